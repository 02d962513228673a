// Events and waiting: SDL's events made ours, the wait on the display's
// connection and the wake-up.
#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/backend/sdl/SdlDriver.h"
#include "platform/backend/sdl/SdlKeys.h"
#include "platform/backend/sdl/SdlX11.h"

namespace zemtor::sdl {

// ---- SIGPIPE: a display that goes away makes Xlib's next write fail: as
// an error, which ends the loop in order, not as SIGPIPE, which ends the
// process. Ignored while the driver runs, given back as found after.

void TSdlBackend::IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipeAction_);
    pipeIgnored_ = true;
}

void TSdlBackend::RestoreSigpipe() {
    if (!pipeIgnored_) return;
    sigaction(SIGPIPE, &oldPipeAction_, nullptr);
    pipeIgnored_ = false;
}

bool TSdlBackend::HostWindowGone() const { return host_.gone || X11WindowGone(); }

void TSdlBackend::WatchDisplay(SDL_Window* sw) {
    // Once per connection: the first window leads to it, and WaitEvent
    // waits on it. When the display goes away the next poll hands the loop
    // a Quit (see X11HandleDisplayLoss).
    if (watching_) return;
    watching_ = true;
    xfd_ = X11ConnectionOf(sw);
    xDisplay_ = X11DisplayOf(sw);
    if (wayland_)
        waylandWatch_.Start(
            sw, displayName_, [](void* self) { static_cast<TSdlBackend*>(self)->Wake(); }, this);
}

// ------------------------------------------------------------------ events

void TSdlBackend::Translate(const SDL_Event& e) {
    TBackendEvent ev;
    const auto mods = [](uint16_t m) {
        return kit::TModifiers{(m & KMOD_SHIFT) != 0, (m & KMOD_CTRL) != 0, (m & KMOD_ALT) != 0};
    };
    // Where a pointer event's x and y come from: the event itself, or SDL's
    // state (which may be ahead of the queue; a wheel event has no position).
    enum class PositionFrom { Event, SdlState };
    const auto place = [&](TBackendEvent::Kind kind, uint32_t sdlWindow, int x, int y, int button = 0,
                           PositionFrom from = PositionFrom::Event) {
        const TWindowId window = windows_.IdOf(sdlWindow);
        const TPoint client = scale_.ToOurs(TPoint{x, y});
        TPoint screen;
        if (wayland_) {
            // No screen positions there: the one frame stands in for them.
            screen = from == PositionFrom::Event ? pointer_.Seen(client) : pointer_.Last();
        } else {
            int wx = 0, wy = 0;
            if (Window* w = windows_.Find(window)) SDL_GetWindowPosition(w->sdl, &wx, &wy);
            screen = scale_.ToOurs(TPoint{wx + x, wy + y});
        }
        ev = kit::PointerEvent(kind, window, client, screen, mods(mods_), button);
    };
    const auto button = [](uint8_t b) {
        switch (b) {
            case SDL_BUTTON_LEFT:
                return 1;
            case SDL_BUTTON_RIGHT:
                return 2;
            case SDL_BUTTON_MIDDLE:
                return 3;
            default:
                return 0;
        }
    };
    if (e.type == SDL_SYSWMEVENT) {
        if (Embedded() && X11IsDestroyed(e.syswm.msg, host_.xId)) host_.gone = true;
        NoteDestroyed(&e);
        return;
    }
    if (Embedded()) {
        // Embedded, input and the focus belong to the window's owner: only
        // what happens to the window itself counts.
        if (e.type != SDL_WINDOWEVENT ||
            (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED && e.window.event != SDL_WINDOWEVENT_EXPOSED))
            return;
    }
    switch (e.type) {
        case SDL_QUIT:
            ev.kind = TBackendEvent::Quit;
            break;
        case SDL_MOUSEMOTION:
            place(TBackendEvent::MouseMove, e.motion.windowID, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int b = button(e.button.button);
            if (b == 0) return;
            place(e.type == SDL_MOUSEBUTTONDOWN ? TBackendEvent::MouseDown : TBackendEvent::MouseUp, e.button.windowID,
                  e.button.x, e.button.y, b);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            if (y == 0) return;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            place(TBackendEvent::MouseWheel, e.wheel.windowID, mx, my, 0, PositionFrom::SdlState);
            ev.Delta = y;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            mods_ = e.key.keysym.mod;
            // Held, every key is the holding window's, whatever SDL took
            // to have the focus.
            ev = kit::KeyEvent(e.type == SDL_KEYDOWN ? TBackendEvent::KeyDown : TBackendEvent::KeyUp,
                               windows_.IdOf(e.key.windowID) ? windows_.IdOf(e.key.windowID) : hold_.window,
                               VirtualKey(e.key.keysym.sym, e.key.keysym.scancode), mods(mods_));
            break;
        case SDL_TEXTINPUT:
            // Typed with Alt: the loop makes WM_SYSCHAR of it.
            ev = kit::TextEvent(windows_.IdOf(e.text.windowID) ? windows_.IdOf(e.text.windowID) : hold_.window,
                                e.text.text, mods(mods_));
            break;
        case SDL_WINDOWEVENT:
            ev.window = windows_.IdOf(e.window.windowID);
            if (ev.window == 0) return;
            // Held, the keyboard is the holding window's whoever has X's
            // focus: another program taking it changes nothing for us.
            if (hold_.window &&
                (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
                return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    mods_ = static_cast<uint16_t>(SDL_GetModState());
                    ev.kind = TBackendEvent::FocusIn;
                    focused_ = ev.window;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ev.kind = TBackendEvent::FocusOut;
                    if (focused_ == ev.window) focused_ = 0;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    ev.kind = TBackendEvent::CloseRequest;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    ev.kind = TBackendEvent::Exposed;  // the loop repaints and presents it whole
                    break;
                case SDL_WINDOWEVENT_ENTER:
                case SDL_WINDOWEVENT_MOVED:
                    // Where the display cannot be asked, positions count
                    // from the window's corner, wherever the window is now:
                    // the pointer coming in, or the window moving under it,
                    // starts a new reference (see CursorPos).
                    pointer_.NewReference();
                    return;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    ev.kind = TBackendEvent::Resized;
                    // A compositor may tell a window that moved under a still
                    // pointer as a plain motion, without leave or enter.
                    pointer_.NewReference();
                    Window* w = windows_.Find(ev.window);
                    if (!w) return;
                    const TViewport before = w->scaler.Viewport();
                    SetPhysicalSize(*w, {e.window.data1, e.window.data2});
                    const TViewport& after = w->scaler.Viewport();
                    ev.X = after.Logical.cx, ev.Y = after.Logical.cy;
                    if (after != before && !(after.Integral() && after.Num == 1)) {
                        // Scaled, a new size moves every pixel on the display,
                        // even where ours stay as they were.
                        w->pending.clear();
                        queue_.Push(ev);
                        ev.kind = TBackendEvent::Exposed;
                    }
                    break;
                }
                default:
                    return;
            }
            break;
        default:
            return;  // our own wake-up among them: it has done its job
    }
    queue_.Push(std::move(ev));
}

void TSdlBackend::DestroyedUnderUs(TWindowId id, Window& w) {
    w.gone = true;
    w.pending.clear();
    if (focused_ == id) focused_ = 0;
    if (destroyedLine_.empty() && w.kind == WindowKind::Own) {
        const char* title = SDL_GetWindowTitle(w.sdl);
        destroyedLine_ = std::string("the window \"") + (title ? title : "") + "\" was destroyed by another program";
    }
    TBackendEvent ev;
    ev.kind = TBackendEvent::Destroyed;
    ev.window = id;
    queue_.Push(ev);
}

void TSdlBackend::NoteDestroyed(const SDL_Event* e) {
    for (auto& [id, w] : windows_) {
        if (w.gone || !w.xId || w.kind == WindowKind::Host) continue;
        if (e ? X11IsDestroyed(e->syswm.msg, w.xId) : X11ErrorSaidGone(w.xId)) DestroyedUnderUs(id, w);
    }
}

TSdlBackend::TReadable TSdlBackend::ReadableNow() {
    TReadable r;
    pollfd fds[2] = {{xfd_, POLLIN, 0}, {x11Hold_.Fd(), POLLIN, 0}};
    const nfds_t n = fds[1].fd >= 0 ? 2 : 1;
    if (poll(fds, n, 0) <= 0) return r;
    r.sdl = fds[0].revents != 0;  // a hang-up too: the pump then finds the display gone
    r.hold = n == 2 && fds[1].revents != 0;
    return r;
}

void TSdlBackend::Pump(PumpWhen when) {
    if (!DisplayAlive()) return;
    TReadable readable{true, true};
    bool sdlNews = true;
    // Only SDL on X11 can be asked what it has (on Wayland its pump is what
    // reads). Right after a wait that read everything there is nothing new
    // to look for: what comes meanwhile wakes the next wait at once.
    if (when != PumpWhen::Always && xfd_ >= 0) {
        readable = when == PumpWhen::Readable && !drainedByWait_ ? ReadableNow() : TReadable{};
        sdlNews = readable.sdl || X11QueuedEvents(xDisplay_) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    if (when != PumpWhen::Queued) drainedByWait_ = false;
    // What our grabs took reaches SDL's connection first.
    PassHeldOn(readable.hold ? PumpWhen::Always : PumpWhen::Queued);
    SDL_Event e;
    bool got = sdlNews;
    while (!displayGone_ && got) {
        if (!GuardX11([&] { got = SDL_PollEvent(&e) != 0; })) break;
        if (got) Translate(e);
    }
    KeepHold();
}

bool TSdlBackend::PollEvent(TBackendEvent& out) {
    if (wayland_ && !displayGone_ && waylandWatch_.Gone()) displayGone_ = true;
    Flush();
    ReapChildren();
    if (queue_.Empty()) Pump(PumpWhen::Readable);
    // A request about a window destroyed under us may have failed before
    // its destruction was told.
    NoteDestroyed(nullptr);
    if (EndAsked() && !endQuitSent_) {
        // The window we draw into went away: ended in order.
        if (Embedded() && X11WindowGone()) host_.gone = true;
        TBackendEvent q;
        q.kind = TBackendEvent::Quit;
        queue_.Push(q);
        endQuitSent_ = true;
    }
    // Whatever was queued before still counts; Quit comes last.
    if (displayGone_) queue_.QuitOnce();
    return queue_.Take(out);
}

void TSdlBackend::WaitEvent(std::optional<uint64_t> deadlineUs) {
    // A thumbnail's frame that waits is a deadline too, taken before the
    // flush: one due already is shown by it, and then the wait ends as for
    // any deadline passed, instead of waiting on for nothing.
    if (const auto thumb = NextThumbnailUs(); thumb && (!deadlineUs || *thumb < *deadlineUs)) deadlineUs = thumb;
    if (const auto hold = NextHoldTryUs(); hold && (!deadlineUs || *hold < *deadlineUs)) deadlineUs = hold;
    Flush();
    // The poll below sees what the sockets have; not what was read from them
    // already (a present's round trip reads the events before its answer).
    if (queue_.Empty()) Pump(xfd_ >= 0 && wakeFd_ >= 0 ? PumpWhen::Queued : PumpWhen::Always);
    if (!queue_.Empty()) return;
    if (!endQuitSent_ && EndAsked()) return;  // the next poll ends it
    if (displayGone_) return WaitAfterDisplayGone(deadlineUs);
    int timeoutMs = TimeoutMsUntil(deadlineUs);
    if (timeoutMs == 0) return;
    // A desktop helper's end wakes the wait through its pidfd; where there
    // is none, the wait is cut into slices while its failure would still be
    // told, and it is collected at the next poll after that.
    const uint64_t now = NowUs();
    for (const TChild& c : children_)
        if (c.pidfd < 0 && now <= c.verdictUntilUs && (timeoutMs < 0 || timeoutMs > kWaitSliceMs))
            timeoutMs = kWaitSliceMs;
    if (xfd_ < 0 || wakeFd_ < 0) {
        // Not on X11: SDL's own wait, woken by a pushed event, in slices
        // short enough for a helper's end (no pidfd waited on here) to be
        // seen in time.
        if (timeoutMs < 0 || timeoutMs > kWaitSliceMs) timeoutMs = kWaitSliceMs;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeoutMs)) {
            Translate(e);
            Pump();
        }
        return;
    }
    // On X11 we wait on the connection ourselves: SDL's wait would wake
    // itself through a second connection, which a vanished server turns into
    // the end of the process.
    pollFds_.assign({{xfd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}});
    // What our grabs bring comes on a connection of their own, some of it
    // perhaps read from the socket already.
    const int holdFd = x11Hold_.Fd();
    if (holdFd >= 0) {
        PassHeldOn(PumpWhen::Queued);
        if (displayGone_) return;
        pollFds_.push_back({holdFd, POLLIN, 0});
    }
    for (const TChild& c : children_)
        if (c.pidfd >= 0) pollFds_.push_back({c.pidfd, POLLIN, 0});
    // The deadline, a wake-up or a child that ended (the next poll
    // collects it).
    const int ready = poll(pollFds_.data(), pollFds_.size(), timeoutMs);
    if (ready <= 0) {
        drainedByWait_ = ready == 0;  // nothing on either connection, as of now
        return;
    }
    const pollfd* fds = pollFds_.data();
    if (holdFd >= 0 && fds[2].revents) Pump();
    if (fds[1].revents & POLLIN) {
        uint64_t n;
        while (read(wakeFd_, &n, sizeof n) == sizeof n) {
        }
    }
    if (fds[0].revents) {
        Pump();
        // Readable but nothing to read: the server closed the connection.
        char c;
        if (!displayGone_ && queue_.Empty() &&
            ((fds[0].revents & (POLLHUP | POLLERR)) || recv(xfd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0))
            displayGone_ = true;
    }
    // Whatever was readable has just been read.
    drainedByWait_ = true;
}

void TSdlBackend::Wake() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }
    if (xfd_ < 0 && sdlUp_ && wakeEvent_ != static_cast<uint32_t>(-1)) {
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }
}

}  // namespace zemtor::sdl
