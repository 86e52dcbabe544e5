# Installs the build into a scratch prefix and checks that a Linux desktop
# finds what it needs there: the program and its tools, the desktop entry
# and the icon; the installed program and tools start.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
include(GNUInstallDirs)
set(bin "${PREFIX}/${CMAKE_INSTALL_BINDIR}")
set(share "${PREFIX}/${CMAKE_INSTALL_DATADIR}")
foreach(path
    "${bin}/vorneka" "${bin}/vorneka-record" "${bin}/vorneka-sim" "${bin}/vorneka-mkmap" "${bin}/vorneka-demomap"
    "${share}/applications/vorneka.desktop" "${share}/icons/hicolor/scalable/apps/vorneka.svg"
    "${share}/vorneka/ScreenOff.exe")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${share}/applications/vorneka.desktop" entry)
foreach(line "Exec=vorneka" "Icon=vorneka" "Type=Application")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry has no ${line}")
  endif()
endforeach()
foreach(program vorneka vorneka-record vorneka-sim vorneka-mkmap)
  execute_process(COMMAND "${bin}/${program}" --help RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "installed ${program} --help: ${status} ${err}")
  endif()
endforeach()
