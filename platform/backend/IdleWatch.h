#pragma once
// The seat's idle time as the compositor tells it, for a screensaver that
// starts itself where no idle daemon runs: the compositor says when nobody
// has touched a key or the pointer for so long, and when somebody does
// again. On Wayland through ext_idle_notify_v1 or, where only that is
// offered (sway 1.7), org_kde_kwin_idle; a connection of its own, apart from
// any driver's. The process sleeps until the compositor speaks: nothing is
// polled.

#include <cstdint>
#include <memory>
#include <string>

namespace zemtor {

// What ended a wait.
enum class TIdleWake {
    Idle,   // the seat has been idle for the time asked since it was last used
    Woken,  // the descriptor the wait was given turned readable
    Lost,   // the compositor went away (LostLine says so)
};

class TIdleWatch {
public:
    virtual ~TIdleWatch() = default;

    // Sleeps until the seat has gone idle for the time asked, counted from
    // its last use: an idle time that began before an earlier wait returned
    // does not count again, so a scene that ends without anybody touching
    // the seat is not started again at once. Returns Woken as soon as wakeFd
    // (-1: none) is readable, without reading it.
    virtual TIdleWake WaitForIdle(int wakeFd) = 0;
    // After Lost: one line that names the display and what happened.
    virtual std::string LostLine() const = 0;
};

// The longest idle time the protocols carry (milliseconds in 32 bits).
inline constexpr uint64_t kMaxIdleMs = UINT32_MAX;

// A watch of idleMs (1 to kMaxIdleMs) on the compositor that WAYLAND_DISPLAY
// names, on its first seat; nullptr with one line naming what is missing
// (no display named, none answers, no seat, neither protocol offered, a
// build without Wayland).
std::unique_ptr<TIdleWatch> WatchIdle(uint64_t idleMs, std::string* whyNot);

}  // namespace zemtor
