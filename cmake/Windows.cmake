# The Windows build (mingw-w64, see cmake/mingw-w64-x86_64.cmake): what
# stands in there for what the Linux build takes from its libraries, and
# which pieces of a layer are Linux's alone.
#
# A layer's Windows half may not be written yet; it is then left out here,
# by name and with a message, and nothing that would need it is linked.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_CXX_COMPILER MATCHES "mingw")
  message(WARNING "The Windows build is made and tested with Debian's mingw-w64 (posix thread model)")
endif()

# Unicode throughout: the W functions, and wWinMain as the entry point.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

set(ZEMTOR_WIN32_MISSING)

# Text: FreeType and fontconfig on Linux, GDI here.
set(ZEMTOR_WIN32_GRAPHICS_EXCLUDE "/TextEngine\\.cpp$" "/Png\\.cpp$")
file(GLOB gdi_text CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/graphics/*Gdi.cpp)
if(NOT gdi_text)
  list(APPEND ZEMTOR_WIN32_MISSING "the GDI text engine (platform/graphics/TextEngineGdi.cpp)")
endif()

# Files: the POSIX file system and the INI file's save on it.
file(GLOB files_win32 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/files/*Win32.cpp)
if(files_win32)
  set(ZEMTOR_WIN32_FILES_EXCLUDE)
else()
  # Until then only what needs no file system builds.
  set(ZEMTOR_WIN32_FILES_EXCLUDE "/FileSystem\\.cpp$" "/IniFile\\.cpp$")
  list(APPEND ZEMTOR_WIN32_MISSING "the Windows file system (platform/files/*Win32.cpp)")
endif()

# The driver that shows windows: platform/backend/win32/.
file(GLOB win32_driver CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/backend/win32/*.cpp)
if(NOT win32_driver)
  list(APPEND ZEMTOR_WIN32_MISSING "the Win32 driver (platform/backend/win32/)")
endif()

if(ZEMTOR_WIN32_MISSING)
  list(JOIN ZEMTOR_WIN32_MISSING "\n  " missing)
  message(STATUS "Windows build: not there yet, so zemtor.scr and the tests that need them are not linked:\n"
                 "  ${missing}")
  set(ZEMTOR_WIN32_COMPLETE FALSE)
else()
  set(ZEMTOR_WIN32_COMPLETE TRUE)
endif()

# No Google Benchmark or libFuzzer for mingw in Debian.
if(ZEMTOR_BENCH)
  message(STATUS "Windows build: the benchmarks are Linux's (no Google Benchmark for mingw)")
  set(ZEMTOR_BENCH OFF)
endif()
if(ZEMTOR_FUZZ)
  message(STATUS "Windows build: the fuzz targets are Linux's (libFuzzer)")
  set(ZEMTOR_FUZZ OFF)
endif()

# zemtor.scr: a GUI program (-mwindows) entered at wWinMain (-municode),
# named .scr as Windows wants a screensaver, with the pictures, the icon
# and the version as resources.
function(zemtor_windows_program)
  if(NOT ZEMTOR_WIN32_COMPLETE)
    message(STATUS "Windows build: zemtor.scr is not linked until the pieces above are there")
    return()
  endif()
  add_executable(zemtor WIN32 ${CMAKE_SOURCE_DIR}/app/WinMain.cpp)
  target_link_options(zemtor PRIVATE -municode)
  target_link_libraries(zemtor PRIVATE zemtor_app shell32)
  set_target_properties(zemtor PROPERTIES SUFFIX .scr)
endfunction()
