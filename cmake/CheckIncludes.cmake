# cmake -DROOT=source -DDIRS=a,b -DOUTSIDE_DIRS=c,d -DSTAMP=file -P CheckIncludes.cmake
# Stops the build when a source of the program outside platform/backend/sdl/
# includes a header of SDL, X11 or Wayland: their types stay in the driver.
# The native Wayland driver (platform/backend/wayland/) includes Wayland's
# own headers and those made from its protocols, and nothing of SDL or X11.
# Nor does anything outside that folder, tests and tools (OUTSIDE_DIRS) too,
# include a header of the driver's own but SdlBackend.h: the rest is its
# insides, reached through the backend interface.
# Above platform/backend/ the program sees the drivers only through the
# interface there: no source of it outside that folder includes a header of
# a driver's folder or of the drivers' kit (platform/backend/*/); only the
# table (platform/backend/Backends.cpp) names the drivers.
# The Windows API's headers (<windows.h> and the rest) are the Win32
# driver's (platform/backend/win32/) and, in the program's own code, only
# those of a few Windows-only sources: a layer's *Win32.cpp, the GDI text
# engine's *Gdi.cpp and the entry point app/WinMain.cpp. No header of ours
# outside the driver includes them, so their macros never spread.
# An include names its header from the source root: one with "../" could
# reach past the view of headers a module is given.
set(windows_headers "windows|win[a-z0-9]*|shellapi|shlobj|shlwapi|mmsystem|objbase|knownfolders|commctrl|[a-z]*api")
set(windows_allowed "^(platform/backend/win32/|app/WinMain\\.cpp$|(platform/[a-z]+|app|resources)/[^/]*(Win32|Gdi)\\.cpp$)")
set(bad)
string(REPLACE "," ";" DIRS "${DIRS}")
string(REPLACE "," ";" OUTSIDE_DIRS "${OUTSIDE_DIRS}")
foreach(d ${DIRS} ${OUTSIDE_DIRS})
  # Tests and tools may talk to X themselves; the program's own code may not.
  list(FIND DIRS "${d}" at)
  set(own_code FALSE)
  if(at GREATER -1)
    set(own_code TRUE)
  endif()
  file(GLOB_RECURSE files ${ROOT}/${d}/*.h ${ROOT}/${d}/*.cpp)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*/)?\\.\\./")
    foreach(l ${lines})
      string(STRIP "${l}" l)
      list(APPEND bad "${rel}: ${l} (from the source root, without ../)")
    endforeach()
    if(own_code AND NOT rel MATCHES "${windows_allowed}")
      file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<(${windows_headers})\\.h>")
      foreach(l ${lines})
        string(STRIP "${l}" l)
        list(APPEND bad "${rel}: ${l} (the Windows API only in platform/backend/win32/ and *Win32.cpp, *Gdi.cpp, app/WinMain.cpp)")
      endforeach()
    endif()
    if(own_code AND NOT rel MATCHES "^platform/backend/")
      file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]platform/backend/[^/>\"]+/")
      foreach(l ${lines})
        string(STRIP "${l}" l)
        list(APPEND bad "${rel}: ${l} (a driver's or the drivers' kit's header above platform/backend/)")
      endforeach()
    endif()
    if(rel MATCHES "^platform/backend/sdl/")
      continue()
    endif()
    set(system_headers "SDL|X11/|wayland-")
    if(rel MATCHES "^platform/backend/wayland/")
      set(system_headers "SDL|X11/")
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](platform/backend/sdl/|${system_headers})")
    foreach(l ${lines})
      string(STRIP "${l}" l)
      if(l MATCHES "[<\"]platform/backend/sdl/")
        if(NOT l MATCHES "[<\"]platform/backend/sdl/SdlBackend\\.h[>\"]")
          list(APPEND bad "${rel}: ${l}")
        endif()
      elseif(own_code)
        list(APPEND bad "${rel}: ${l}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "Only the SDL driver (platform/backend/sdl/) includes SDL, X11 or Wayland (the Wayland "
                      "driver, platform/backend/wayland/, Wayland alone), "
                      "only its SdlBackend.h is included from outside it, nothing above platform/backend/ "
                      "includes a driver's or the kit's headers, the Windows API stays in the "
                      "Windows-only sources, and no include climbs with ../:\n  ${text}")
endif()
file(TOUCH ${STAMP})
