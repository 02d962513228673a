# Cross-compiling for 64-bit Windows with Debian's mingw-w64, posix thread
# model (std::thread, std::mutex and friends through winpthread):
#   cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake
# Tests run under wine, in a prefix of the build folder's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEMTOR_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZEMTOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMTOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMTOR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEMTOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The .scr and the test programs run alone: libgcc, libstdc++ and
# winpthread linked in, no DLL of the compiler's beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(ZEMTOR_WINE NAMES wine wine64)
if(ZEMTOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEMTOR_WINE})
endif()
