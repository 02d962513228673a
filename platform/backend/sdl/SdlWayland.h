#pragma once
// The one thing the SDL driver needs from Wayland itself: to know when the
// compositor has gone away. SDL 2.26 waits for a configure inside
// SDL_ShowWindow (and elsewhere) with no way out when the connection dies
// meanwhile; the loop never gets control back to end in order.

#include <SDL_video.h>

#include <atomic>
#include <string>
#include <thread>

namespace zemtor::sdl {

// Whether a compositor still answers on the Wayland display name (a
// connection of our own, closed at once); false where this build cannot tell.
bool WaylandDisplayAnswers(const std::string& name);

class TWaylandWatch {
public:
    TWaylandWatch() = default;
    TWaylandWatch(const TWaylandWatch&) = delete;
    TWaylandWatch& operator=(const TWaylandWatch&) = delete;
    ~TWaylandWatch() { Stop(); }

    // Watches the Wayland connection behind window from a thread of its own,
    // which reads nothing from it. When the compositor closes it, Gone()
    // turns true and wake() runs (on that thread); if the watch is not
    // stopped within a second, the loop is stuck inside SDL, and the process
    // ends there with one line on stderr naming the display, and exit code
    // 1. False when window is not on Wayland (or this build cannot tell).
    bool Start(SDL_Window* window, const std::string& displayName, void (*wake)(void* context), void* context);
    // The program ends in order: no more watching.
    void Stop();
    // Also true as soon as the connection has hung up, before the watch
    // has said so.
    bool Gone() const;

private:
    void Run(int fd, std::string line, void (*wake)(void*), void* context);
    std::thread thread_;
    std::atomic<bool> gone_{false};
    int fd_ = -1;
    int stopFd_ = -1;
};

}  // namespace zemtor::sdl
