# cmake -DCHECK=cmake/CheckIncludes.cmake -DWORK=folder -P include_check.cmake
# The build's include check on small trees of one file each: what it must
# stop, and what it must let through.
set(cases
  # file                           include                                 verdict
  "app/Climb.cpp|#include \"../platform/core/Strings.h\"|stop"
  "scene/Climb.h|#include \"platform/ui/../core/Strings.h\"|stop"
  "tests/climb_test.cpp|#include <tests/../platform/core/Strings.h>|stop"
  "app/Plain.cpp|#include \"platform/core/Strings.h\"|pass"
  "app/Dots.cpp|#include \"platform/core/Version..h\"|pass"
  "scene/Sdl.cpp|#include <SDL.h>|stop"
  "platform/backend/sdl/Sdl.cpp|#include <SDL.h>|pass"
  "platform/backend/wayland/Wl.cpp|#include <wayland-client.h>|pass"
  "platform/backend/wayland/Wl.cpp|#include <SDL.h>|stop"
  "platform/backend/headless/Wl.cpp|#include <wayland-client.h>|stop"
  "tests/x_test.cpp|#include <X11/Xlib.h>|pass"
  "tests/driver_test.cpp|#include \"platform/backend/sdl/SdlDriver.h\"|stop"
  "tests/driver_test.cpp|#include \"platform/backend/sdl/SdlBackend.h\"|pass"
  "app/Window.cpp|#include <windows.h>|stop"
  "platform/files/FileSystemWin32.cpp|#include <windows.h>|pass")
set(failures)
set(n 0)
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 verdict)
  math(EXPR n "${n} + 1")
  set(root ${WORK}/case${n})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DDIRS=app,scene,platform -DOUTSIDE_DIRS=tests
                          -DSTAMP=${root}/stamp -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(verdict STREQUAL "stop" AND rc EQUAL 0)
    list(APPEND failures "${file}: ${line} went through")
  elseif(verdict STREQUAL "pass" AND NOT rc EQUAL 0)
    list(APPEND failures "${file}: ${line} was stopped: ${err}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The include check is wrong:\n  ${text}")
endif()
