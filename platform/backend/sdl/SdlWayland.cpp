#include "platform/backend/sdl/SdlWayland.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#if defined(ZEMTOR_HAVE_WAYLAND) && defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client-core.h>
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
    const bool answers = wl_display_roundtrip(d) >= 0;
    wl_display_disconnect(d);
    return answers;
#else
    (void)name;
    return false;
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
    gone_ = true;
    if (wake) wake(context);
    pollfd stop{stopFd_, POLLIN, 0};
    int n;
    while ((n = poll(&stop, 1, kGraceMs)) < 0 && errno == EINTR) {
    }
    if (n > 0) return;
    [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, line.data(), line.size());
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
    thread_.join();
    close(stopFd_);
    stopFd_ = -1;
    fd_ = -1;
}

}  // namespace zemtor::sdl
