# The native Wayland driver, where Wayland's client library and its
# protocol compiler are there: layer surfaces over every output, for a
# screensaver's run. Everything else on Wayland stays with SDL.
if(WIN32 OR NOT WAYLAND_FOUND)
  return()
endif()
if(NOT ZEMTOR_WAYLAND_SCANNER OR NOT ZEMTOR_WAYLAND_PROTOCOLS_DIR)
  message(STATUS "No wayland-scanner or wayland-protocols: this build has no wayland driver")
  return()
endif()
# The protocols the driver speaks besides Wayland's own, one file each (the
# folder's own definitions, or those of wayland-protocols). xdg-shell only
# because a layer surface names xdg_popup in a request we never make;
# viewporter for outputs of a fractional scale.
set(zemtor_wayland_protocols
    ${ZEMTOR_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
    ${ZEMTOR_WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
    ${CMAKE_SOURCE_DIR}/platform/backend/wayland/wlr-layer-shell-unstable-v1.xml)
zemtor_driver(wayland PRIVATE_DEPS PkgConfig::WAYLAND HEADERS platform/backend/wayland/WaylandBackend.h)
zemtor_wayland_protocols(zemtor_wayland client ${zemtor_wayland_protocols})
