#pragma once
// What the SDL driver needs from Wayland itself: to know when the
// compositor has gone away (SDL 2.26 waits for a configure inside
// SDL_ShowWindow, and elsewhere, with no way out when the connection dies
// meanwhile; the loop never gets control back to end in order), and
// whether SDL's Wayland driver can start on a compositor at all.
//
// SDL 2.26's Wayland driver has two faults on compositors that are not
// rare: it takes a seat for granted (its start writes through the seat's
// data, a null pointer when the compositor offers no wl_seat, as Weston's
// headless backend does), and a keymap before the keyboard's first
// modifiers (wlroots 0.15 sends none when the seat's last keyboard was a
// virtual one that has gone, as wtype's after it exits; SDL hands its null
// xkb state and keymap to libxkbcommon). The first is seen before SDL
// starts (FindWaylandSeat); the second is mended under SDL, in
// SdlWayland.cpp: the two libxkbcommon entries SDL calls there take a null
// state or keymap as "nothing yet", until the compositor sends a keymap.

#include <SDL_video.h>

#include <atomic>
#include <string>
#include <thread>

namespace zemtor::sdl {

// Whether a compositor still answers on the Wayland display name (a
// connection of our own, closed at once); false where this build cannot tell.
bool WaylandDisplayAnswers(const std::string& name);

enum class WaylandSeat { Offered, Missing, Unknown };
// Whether the compositor on the Wayland display name offers an input seat
// (a connection of our own, closed at once); Unknown when it does not
// answer, when the connection is handed down (WAYLAND_SOCKET, good for one
// connect) or this build cannot tell, which SDL then finds out itself.
WaylandSeat FindWaylandSeat(const std::string& name);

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
