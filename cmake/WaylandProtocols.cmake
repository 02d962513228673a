# Wayland's protocols as C, one way for the driver, the idle watch and the
# tests' tools: wayland-scanner makes each XML's header (and code) when CMake
# runs, so that a build folder of only the compile database has them too; a
# changed XML runs CMake again.
#
#   zemtor_wayland_protocols(TARGET SIDE XML...)
#
# SIDE client: TARGET gets <name>-client-protocol.h and the protocol's code;
# SIDE server: <name>-server-protocol.h alone (the interfaces are the same
# code, which TARGET links through the client side's library). The headers
# are in a folder of TARGET's own.
#
# ZEMTOR_WAYLAND_SCANNER: the scanner, false without it;
# ZEMTOR_WAYLAND_PROTOCOLS_DIR: wayland-protocols' XML, empty without it.
find_program(ZEMTOR_WAYLAND_SCANNER wayland-scanner)
pkg_get_variable(ZEMTOR_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

function(zemtor_wayland_protocols target side)
  set(out ${CMAKE_BINARY_DIR}/generated/wayland/${target})
  file(MAKE_DIRECTORY ${out})
  set(made)
  foreach(xml ${ARGN})
    get_filename_component(name ${xml} NAME_WE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xml})
    set(steps "${side}-header;${out}/${name}-${side}-protocol.h")
    if(side STREQUAL client)
      list(APPEND steps private-code ${out}/${name}-protocol.c)
    endif()
    while(steps)
      list(POP_FRONT steps kind file)
      execute_process(COMMAND ${ZEMTOR_WAYLAND_SCANNER} ${kind} ${xml} ${file} RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "wayland-scanner could not read ${xml}")
      endif()
      list(APPEND made ${file})
    endwhile()
  endforeach()
  target_sources(${target} PRIVATE ${made})
  target_include_directories(${target} PRIVATE ${out})
endfunction()
