# cmake -DPREFIX=folder -P WinePrefix.cmake
# Makes the wine prefix the Windows tests run in, once: wineboot sets up a
# new prefix; one already set up is left as it is.
if(EXISTS ${PREFIX}/system.reg)
  return()
endif()
find_program(WINEBOOT wineboot REQUIRED)
find_program(WINESERVER wineserver REQUIRED)
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
execute_process(COMMAND ${WINEBOOT} --init RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wineboot could not set up ${PREFIX} (exit ${rc})")
endif()
# wineboot returns before the prefix's files are all written.
execute_process(COMMAND ${WINESERVER} -w)
if(NOT EXISTS ${PREFIX}/system.reg)
  message(FATAL_ERROR "wineboot left no registry in ${PREFIX}")
endif()
