#include "platform/backend/sdl/SdlWayland.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#if defined(ZEMTOR_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <dlfcn.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#endif

namespace zemtor::sdl {

namespace {

// How long the loop has to notice and end in order.
constexpr int kGraceMs = 1000;

}  // namespace

bool WaylandDisplayAnswers(const std::string& name) {
#if defined(ZEMTOR_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
    wl_display* d = wl_display_connect(name.c_str());
    if (!d) return false;
    // Connecting shows only that the socket took us; the round trip needs a reply and gives -1
    // when the connection fails.
    const bool answers = wl_display_roundtrip(d) >= 0;
    wl_display_disconnect(d);
    return answers;
#else
    (void)name;
    return false;
#endif
}

WaylandSeat FindWaylandSeat(const std::string& name) {
#if defined(ZEMTOR_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
    // A connection handed down in WAYLAND_SOCKET is there once: it is SDL's.
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (handed && *handed) return WaylandSeat::Unknown;
    wl_display* d = wl_display_connect(name.c_str());
    if (!d) return WaylandSeat::Unknown;
    bool seat = false;
    static const wl_registry_listener listener = {[](void* data, wl_registry*, uint32_t, const char* interface,
                                                     uint32_t) {
                                                      if (std::strcmp(interface, wl_seat_interface.name) == 0)
                                                          *static_cast<bool*>(data) = true;
                                                  },
                                                  [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(d);
    const bool answered = registry && wl_registry_add_listener(registry, &listener, &seat) == 0 &&
                          wl_display_roundtrip(d) >= 0;
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(d);
    if (!answered) return WaylandSeat::Unknown;
    return seat ? WaylandSeat::Offered : WaylandSeat::Missing;
#else
    (void)name;
    return WaylandSeat::Unknown;
#endif
}

bool TWaylandWatch::Start(SDL_Window* window, const std::string& displayName, void (*wake)(void*), void* context) {
#if defined(ZEMTOR_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (thread_.joinable()) return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display)
        return false;
    const int fd = wl_display_get_fd(info.info.wl.display);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (fd < 0 || stopFd_ < 0) return false;
    fd_ = fd;
    std::string line = std::string(program_invocation_short_name) + ": the Wayland display " + displayName +
                       " went away\n";
    thread_ = std::thread([this, fd, line = std::move(line), wake, context] { Run(fd, line, wake, context); });
    return true;
#else
    (void)window, (void)displayName, (void)wake, (void)context;
    return false;
#endif
}

void TWaylandWatch::Run(int fd, std::string line, void (*wake)(void*), void* context) {
    // Only the hang-up: the data on the connection is SDL's to read.
    pollfd fds[2] = {{fd, POLLRDHUP, 0}, {stopFd_, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    // Stopped, or the connection closed by SDL itself: nothing to do.
    if (fds[1].revents || (fds[0].revents & POLLNVAL)) return;
    // Set before wake, so a loop woken by it already finds Gone() true.
    gone_ = true;
    if (wake) wake(context);
    pollfd stop{stopFd_, POLLIN, 0};
    int n;
    // Run never reads the eventfd, so a Stop that came before this wait ends it at once; 0 means
    // the grace ran out.
    while ((n = poll(&stop, 1, kGraceMs)) < 0 && errno == EINTR) {
    }
    if (n > 0) return;
    [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, line.data(), line.size());
    // No destructors or exit handlers: they could wait for the stuck thread.
    _exit(1);
}

bool TWaylandWatch::Gone() const {
    if (gone_) return true;
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void TWaylandWatch::Stop() {
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
    // Join before close, as Run may still be polling the eventfd; hence never call Stop from wake.
    thread_.join();
    close(stopFd_);
    stopFd_ = -1;
    fd_ = -1;
}

}  // namespace zemtor::sdl

#if defined(ZEMTOR_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
// SDL's keyboard with no keymap yet (see SdlWayland.h): these stand before
// libxkbcommon's own in the program, which exports them to SDL, and pass
// every call with a state or keymap on to libxkbcommon's. Without one,
// there is nothing to update or walk: the modifiers wait for the keymap,
// and keys reach SDL by their evdev codes meanwhile.
extern "C" {
struct xkb_state;
struct xkb_keymap;
using XkbKeyIter = void (*)(xkb_keymap*, uint32_t, void*);

__attribute__((visibility("default"))) int xkb_state_update_mask(xkb_state* state, uint32_t depressedMods,
                                                                 uint32_t latchedMods, uint32_t lockedMods,
                                                                 uint32_t depressedLayout, uint32_t latchedLayout,
                                                                 uint32_t lockedLayout) {
    using Fn = int (*)(xkb_state*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "xkb_state_update_mask"));
    if (!state || !real) return 0;  // no component changed
    return real(state, depressedMods, latchedMods, lockedMods, depressedLayout, latchedLayout, lockedLayout);
}

__attribute__((visibility("default"))) void xkb_keymap_key_for_each(xkb_keymap* keymap, XkbKeyIter iter, void* data) {
    using Fn = void (*)(xkb_keymap*, XkbKeyIter, void*);
    static const auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "xkb_keymap_key_for_each"));
    if (keymap && real) real(keymap, iter, data);
}
}
#endif
