# One place registers every test, so that no test target rots outside the
# default build. Tests find fixtures through VORNEKA_SOURCE_DIR and run
# with Qt's offscreen platform.
#
#   vorneka_add_test_executable(NAME SOURCES ... [THREADED ...] [SUPPORT ...] LIBS ...)
#
# THREADED names the test sources whose tests start threads (directly or
# through the code under test: the reader, backups, registration, alarms,
# concurrent drawing, or a built program that starts its own). They are
# built into NAME_threaded and their tests carry the label "threads", which
# the ThreadSanitizer run selects (ctest -L threads). A test of NAME that
# leaves a thread running or runs another program fails.
# SUPPORT sources go into both executables.
find_package(GTest REQUIRED)
include(GoogleTest)

# Fails a test of the non-threaded programs that leaves a thread behind or
# runs another program: its file belongs under THREADED.
set(_VORNEKA_ONE_THREAD_CHECK ${CMAKE_CURRENT_LIST_DIR}/../tests/rules/one_thread_check.cpp)

function(_vorneka_test_target name sources libs labels)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    VORNEKA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VORNEKA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    # One value per property: a list here would be split into property names.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "LC_ALL=set:C.UTF-8"
               TIMEOUT 300
               LABELS "${labels}")
endfunction()

function(vorneka_add_test_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;THREADED;SUPPORT;LIBS" ${ARGN})
  set(threaded "")
  foreach(src IN LISTS ARG_THREADED)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "vorneka_add_test_executable(${name}): no threaded test source ${src}")
    endif()
    list(APPEND threaded ${path})
  endforeach()
  set(plain ${ARG_SOURCES})
  if(threaded)
    list(REMOVE_ITEM plain ${threaded})
  endif()
  _vorneka_test_target(${name} "${plain};${ARG_SUPPORT};${_VORNEKA_ONE_THREAD_CHECK}" "${ARG_LIBS}" "")
  if(threaded)
    _vorneka_test_target(${name}_threaded "${threaded};${ARG_SUPPORT}" "${ARG_LIBS}" threads)
  endif()
endfunction()
