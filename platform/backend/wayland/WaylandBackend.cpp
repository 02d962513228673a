// The Wayland driver connected, its globals bound, and ended; see
// WaylandDriver.h for where the rest lives.
#include "platform/backend/wayland/WaylandBackend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/backend/wayland/WaylandDriver.h"

namespace zemtor {
namespace wayland {
namespace {

TWaylandBackend* Self(void* data) { return static_cast<TWaylandBackend*>(data); }

const wl_registry_listener kRegistry = [] {
    wl_registry_listener l{};
    l.global = [](void* d, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
        Self(d)->Global(r, name, interface, version);
    };
    l.global_remove = [](void* d, wl_registry*, uint32_t name) { Self(d)->GlobalRemoved(name); };
    return l;
}();

const wl_output_listener kOutput = [] {
    wl_output_listener l{};
    l.geometry = [](void* d, wl_output* o, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t transform) { Self(d)->OutputGeometry(o, x, y, transform); };
    l.mode = [](void* d, wl_output* o, uint32_t flags, int32_t w, int32_t h, int32_t) {
        Self(d)->OutputMode(o, flags, w, h);
    };
    l.done = [](void* d, wl_output* o) { Self(d)->OutputDone(o); };
    l.scale = [](void* d, wl_output* o, int32_t factor) { Self(d)->OutputScale(o, factor); };
    return l;
}();

const wl_seat_listener kSeat = [] {
    wl_seat_listener l{};
    l.capabilities = [](void* d, wl_seat*, uint32_t caps) { Self(d)->SeatCapabilities(caps); };
    l.name = [](void*, wl_seat*, const char*) {};
    return l;
}();

}  // namespace

void TWaylandBackend::Global(wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
    const auto bind = [&](const wl_interface* i, uint32_t most) {
        return wl_registry_bind(r, name, i, std::min(version, most));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !compositor_) {
        compositorVersion_ = std::min(version, kCompositorVersion);
        compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, kCompositorVersion));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !shm_) {
        shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, kShmVersion));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !layerShell_) {
        layerShellVersion_ = std::min(version, kLayerShellVersion);
        layerShell_ = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, kLayerShellVersion));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !viewporter_) {
        viewporter_ = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, kViewporterVersion));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_) {
        // One seat is the user's: a second (rare) would only add its keys.
        seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, kSeatVersion));
        seatName_ = name;
        wl_seat_add_listener(seat_, &kSeat, this);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
        // Version 1 tells neither the scale nor when its description is done.
        Output& o = outputs_[name];
        o.version = std::min(version, kOutputVersion);
        o.wl = static_cast<wl_output*>(bind(&wl_output_interface, kOutputVersion));
        wl_output_add_listener(o.wl, &kOutput, this);
    }
}

bool TWaylandBackend::Init(std::string* whyNot) {
    const auto fail = [&](std::string why) {
        if (whyNot) *whyNot = std::move(why);
        return false;
    };
    if (options_.Scale != kAutoScale) options_.Scale = std::clamp(options_.Scale, kMinScale, kMaxScale);
    const char* name = std::getenv("WAYLAND_DISPLAY");
    displayName_ = name ? name : "";
    lostLine_ = "the Wayland display " + displayName_ + " went away";
    // libwayland finds a relative socket name in XDG_RUNTIME_DIR; without
    // one it would only complain on stderr in words of its own.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!displayName_.empty() && displayName_.front() != '/' && !std::getenv("WAYLAND_SOCKET") &&
        !(runtime && *runtime))
        return fail("cannot open the Wayland display " + displayName_ + " (XDG_RUNTIME_DIR is not set)");
    display_ = wl_display_connect(nullptr);
    if (!display_) return fail("cannot open the Wayland display " + displayName_);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return fail("cannot make an eventfd to wake the loop");
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    // The globals, then what the outputs and the seat say of themselves.
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0)
        return fail("the Wayland display " + displayName_ + " went away while we started");
    if (!compositor_ || !shm_)
        return fail("the Wayland display " + displayName_ + " offers no wl_compositor or wl_shm");
    if (!layerShell_)
        return fail("the Wayland display " + displayName_ + " offers no layer shell (zwlr_layer_shell_v1)");
    for (auto& [n, o] : outputs_)
        if (o.done && o.monitor < 0) AddMonitor(n, o);
    if (monitors_.empty()) return fail("the Wayland display " + displayName_ + " has no output to show the scene on");
    started_ = true;
    if (options_.Scale == kAutoScale) options_.Scale = AutoScale(monitors_[0].Height());
    scale_.SetScale(options_.Scale);
    return true;
}

TWaylandBackend::~TWaylandBackend() {
    for (auto& [id, w] : windows_) DropSurface(w);
    windows_.Clear();
    if (wlPointer_) wl_pointer_destroy(wlPointer_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (seat_) wl_seat_destroy(seat_);
    for (auto& [n, o] : outputs_)
        if (o.wl) wl_output_destroy(o.wl);
    // Its destroy request is version 3's; before that the proxy only goes.
    if (layerShell_) {
        if (layerShellVersion_ >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) zwlr_layer_shell_v1_destroy(layerShell_);
        else wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
    }
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
        // What we destroyed reaches the compositor before we go; a gone one
        // takes nothing more.
        if (!gone_) wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
    if (wakeFd_ >= 0) close(wakeFd_);
}

}  // namespace wayland

std::unique_ptr<TBackend> CreateWaylandBackend(std::string* whyNot, const TDisplayOptions& options) {
    auto b = std::make_unique<wayland::TWaylandBackend>(options);
    if (!b->Init(whyNot)) return nullptr;
    return b;
}

namespace {

// Only a screensaver's own windows, on a named Wayland display. Any other
// run is not this driver's at all: no reason, so that the next driver's is
// the one told. A connection handed down in WAYLAND_SOCKET is good for one
// connect, which a driver that then gives way would have used up: SDL's.
bool WaylandCanServe(const TBackendRequest& request, std::string* whyNot) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (!name || !*name || (handed && *handed) || request.Display.Embed || !request.Display.HoldInput) {
        if (whyNot) whyNot->clear();
        return false;
    }
    return true;
}

}  // namespace

extern const TDriverEntry kWaylandDriver{"wayland", TDriver::Display, WaylandCanServe,
                                         [](const TBackendRequest& request, std::string* whyNot) {
                                             return CreateWaylandBackend(whyNot, request.Display);
                                         },
                                         // SDL says best why nothing shows: it tries X11 too.
                                         /*GivesWay=*/true};

}  // namespace zemtor
