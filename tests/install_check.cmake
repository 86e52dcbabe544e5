# Installs the build into a scratch prefix and checks that a Linux desktop
# finds what it needs there: the program and its tools, the desktop entry,
# the icon, the man pages and the AppStream metadata; the demo map maker
# stays out of the commands; the installed program and tools start.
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
set(programs vorneka vorneka-record vorneka-sim vorneka-mkmap vorneka-gpx)
set(expected
    "${PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/vorneka/vorneka-demomap"
    "${share}/applications/vorneka.desktop" "${share}/icons/hicolor/scalable/apps/vorneka.svg"
    "${share}/vorneka/ScreenOff.exe" "${share}/metainfo/org.example.vorneka.metainfo.xml"
    "${share}/doc/vorneka/copyright" "${share}/doc/vorneka/changelog.gz")
foreach(program ${programs})
  list(APPEND expected "${bin}/${program}" "${share}/man/man1/${program}.1.gz" "${share}/man/ko/man1/${program}.1.gz")
endforeach()
foreach(path ${expected})
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
if(EXISTS "${bin}/vorneka-demomap")
  message(FATAL_ERROR "the demo map maker is installed as a command: ${bin}/vorneka-demomap")
endif()
file(READ "${share}/applications/vorneka.desktop" entry)
foreach(line "Exec=vorneka" "Icon=vorneka" "Type=Application")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry has no ${line}")
  endif()
endforeach()
foreach(program ${programs})
  foreach(option --help --version)
    execute_process(COMMAND "${bin}/${program}" ${option} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "installed ${program} ${option}: ${status} ${err}")
    endif()
  endforeach()
endforeach()
