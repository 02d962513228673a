# The Win32 driver, in the Windows build.
if(NOT WIN32)
  return()
endif()
zemtor_driver(win32 PRIVATE_DEPS gdi32 user32 shell32 ole32 winmm HEADERS platform/backend/win32/Win32Backend.h)
