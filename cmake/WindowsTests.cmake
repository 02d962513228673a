# The tests of the Windows build: GoogleTest built from the sources Debian's
# googletest package ships, with the cross compiler; each tests/*_test.cpp
# that makes sense on Windows built as an .exe and run by ctest under wine
# (CMAKE_CROSSCOMPILING_EMULATOR), in a wine prefix of this build folder's
# own, made once by the fixture test wine_prefix.

set(ZEMTOR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
if(NOT EXISTS ${ZEMTOR_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${ZEMTOR_GTEST_SOURCE}: install Debian's googletest "
                      "(scripts/deps.sh), or configure with -DZEMTOR_TESTS=OFF")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZEMTOR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Left out on Windows, each for its reason; every other tests/*_test.cpp
# runs there.
set(linux_only
  sdl_backend_test  # the SDL driver on Xvfb
  sdl_embed_test    # the SDL driver in another program's X window
  displayloss_test  # an X server that goes away
  monitors_test     # monitors of an X screen (xrandr on Xvfb)
  program_test      # the program on Xvfb and POSIX environment variables
  text_freetype_test  # the faces fontconfig finds, read by FreeType
  together_test     # dialog and scene in forked processes, on shared memory
)

if(NOT ZEMTOR_WIN32_COMPLETE)
  message(STATUS "Windows tests: only those that need none of the missing pieces are built")
endif()
# The GDI text engine's own test needs the graphics layer alone.
set(needs_text_gdi_test zemtor_graphics)
# What a test needs when not the whole program: the tests of the lower
# layers run before the rest of the Windows build is there.
set(needs_bmp_test zemtor_graphics)
set(needs_resources_test zemtor_graphics zemtor_resources)
set(needs_ini_test zemtor_files)

set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
set(wine_env WINEPREFIX=${wine_prefix} WINEDEBUG=-all)
# The first start of a new prefix takes wine's set-up (wineboot, some
# seconds): once per build folder, not once per test.
add_test(NAME wine_prefix
         COMMAND ${CMAKE_COMMAND} -DPREFIX=${wine_prefix} -P ${CMAKE_SOURCE_DIR}/cmake/WinePrefix.cmake)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)

file(GLOB test_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
set(left_out)
foreach(t ${test_srcs})
  get_filename_component(tn ${t} NAME_WE)
  if(tn IN_LIST linux_only)
    list(APPEND left_out ${tn})
    continue()
  endif()
  if(DEFINED needs_${tn})
    set(libs ${needs_${tn}})
  elseif(ZEMTOR_WIN32_COMPLETE)
    set(libs zemtor_app)
  else()
    list(APPEND left_out ${tn})
    continue()
  endif()
  add_executable(${tn} ${t})
  target_link_libraries(${tn} PRIVATE ${libs} gtest gtest_main)
  target_include_directories(${tn} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${tn} PRIVATE ZEMTOR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                            ZEMTOR_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                            ZEMTOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${tn} COMMAND ${tn} --gtest_brief=1)
  # No test opens a window on the screen of whoever runs ctest.
  set_tests_properties(${tn} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED wine ENVIRONMENT "${wine_env}"
                       ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
endforeach()
list(JOIN left_out ", " left_out)
message(STATUS "Windows tests left out: ${left_out}")
