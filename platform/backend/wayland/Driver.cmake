# The native Wayland driver, where Wayland's client library and its
# protocol compiler are there: layer surfaces over every output, for a
# screensaver's run. Everything else on Wayland stays with SDL.
if(WIN32 OR NOT WAYLAND_FOUND)
  return()
endif()
find_program(ZEMTOR_WAYLAND_SCANNER wayland-scanner)
if(NOT ZEMTOR_WAYLAND_SCANNER)
  message(STATUS "No wayland-scanner: this build has no wayland driver")
  return()
endif()
# The protocols the driver speaks besides Wayland's own, one file each (the
# folder's own definitions, or those of wayland-protocols). Each gives a
# header <name>-client.h and its code in the build tree. xdg-shell only
# because a layer surface names xdg_popup in a request we never make;
# viewporter for outputs of a fractional scale.
pkg_get_variable(wayland_protocols_dir wayland-protocols pkgdatadir)
if(NOT wayland_protocols_dir)
  message(STATUS "No wayland-protocols: this build has no wayland driver")
  return()
endif()
set(zemtor_wayland_protocols
    ${wayland_protocols_dir}/stable/xdg-shell/xdg-shell.xml
    ${wayland_protocols_dir}/stable/viewporter/viewporter.xml
    ${CMAKE_SOURCE_DIR}/platform/backend/wayland/wlr-layer-shell-unstable-v1.xml)
set(wayland_generated ${CMAKE_BINARY_DIR}/generated/wayland)
file(MAKE_DIRECTORY ${wayland_generated})
set(wayland_generated_code)
foreach(xml ${zemtor_wayland_protocols})
  get_filename_component(name ${xml} NAME_WE)
  add_custom_command(
    OUTPUT ${wayland_generated}/${name}-client.h ${wayland_generated}/${name}.c
    COMMAND ${ZEMTOR_WAYLAND_SCANNER} client-header ${xml} ${wayland_generated}/${name}-client.h
    COMMAND ${ZEMTOR_WAYLAND_SCANNER} private-code ${xml} ${wayland_generated}/${name}.c
    DEPENDS ${xml}
    COMMENT "The ${name} protocol's client code"
    VERBATIM)
  list(APPEND wayland_generated_code ${wayland_generated}/${name}-client.h ${wayland_generated}/${name}.c)
endforeach()
zemtor_driver(wayland PRIVATE_DEPS PkgConfig::WAYLAND HEADERS platform/backend/wayland/WaylandBackend.h)
target_sources(zemtor_wayland PRIVATE ${wayland_generated_code})
target_include_directories(zemtor_wayland PRIVATE ${wayland_generated})
