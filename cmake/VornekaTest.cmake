# One place registers every test, so that no test target rots outside the
# default build. Tests find fixtures through VORNEKA_SOURCE_DIR and run
# with Qt's offscreen platform.
find_package(GTest REQUIRED)
include(GoogleTest)

function(vorneka_add_test_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VORNEKA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VORNEKA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
               TIMEOUT 300)
endfunction()
