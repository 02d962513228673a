# The seat's idle time on Wayland (IdleWatch.cpp, for zemtor --idle): a
# library of its own, apart from the driver (a folder of its own, which the
# driver's sources do not take in), from the two protocols' XML as Debian
# ships them (wayland-protocols, plasma-wayland-protocols), through
# wayland-scanner. Without them the library only says that this build has
# no Wayland.
add_library(zemtor_idle STATIC ${CMAKE_CURRENT_LIST_DIR}/IdleWatch.cpp)
target_link_libraries(zemtor_idle PUBLIC zemtor_backend)
add_dependencies(zemtor_idle zemtor_include_check)
find_package(PlasmaWaylandProtocols CONFIG QUIET)
set(idle_xml)
if(ZEMTOR_WAYLAND_PROTOCOLS_DIR)
  list(APPEND idle_xml ${ZEMTOR_WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml)
endif()
if(PLASMA_WAYLAND_PROTOCOLS_DIR)
  list(APPEND idle_xml ${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml)
endif()
list(LENGTH idle_xml idle_xml_count)
if(NOT WAYLAND_FOUND OR NOT ZEMTOR_WAYLAND_SCANNER OR NOT idle_xml_count EQUAL 2)
  message(STATUS "No libwayland-client, wayland-scanner, wayland-protocols or plasma-wayland-protocols: "
                 "zemtor --idle says this build has no Wayland")
  return()
endif()
zemtor_wayland_protocols(zemtor_idle client ${idle_xml})
target_compile_definitions(zemtor_idle PRIVATE ZEMTOR_HAVE_IDLE_PROTOCOLS=1)
target_link_libraries(zemtor_idle PRIVATE PkgConfig::WAYLAND)
# For the tests, which play the compositor.
set(ZEMTOR_IDLE_XML ${idle_xml})
