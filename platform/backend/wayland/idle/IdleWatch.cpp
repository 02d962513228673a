// The idle time of a Wayland seat (see platform/backend/IdleWatch.h): a
// connection of our own, one timeout object on the first seat, and a wait in
// poll() on the connection's descriptor.
#include "platform/backend/IdleWatch.h"

#ifdef ZEMTOR_HAVE_IDLE_PROTOCOLS
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#endif

namespace zemtor {

#ifdef ZEMTOR_HAVE_IDLE_PROTOCOLS

namespace {

// Open() does the setup once, and WaitForIdle() may then be called again and again. Both run the
// connection's events themselves, so the listener callbacks happen inside those calls and the two
// flags they set need no lock.
class TWaylandIdleWatch final : public TIdleWatch {
public:
    // Also runs after an Open() that failed halfway, hence a test for each pointer. The objects go
    // before the connection they live on: disconnecting first would leave their destroy calls a
    // freed display.
    ~TWaylandIdleWatch() override {
        if (extNote_) ext_idle_notification_v1_destroy(extNote_);
        if (kdeTimeout_) org_kde_kwin_idle_timeout_release(kdeTimeout_);
        if (ext_) ext_idle_notifier_v1_destroy(ext_);
        if (kde_) org_kde_kwin_idle_destroy(kde_);
        if (seat_) wl_seat_destroy(seat_);
        if (registry_) wl_registry_destroy(registry_);
        if (display_) wl_display_disconnect(display_);
    }

    // On false the reason is in whyNot, if given, and the object is only fit to be destroyed.
    bool Open(uint64_t idleMs, std::string* whyNot) {
        const auto fail = [whyNot](std::string why) {
            if (whyNot) *whyNot = std::move(why);
            return false;
        };
        const char* name = std::getenv("WAYLAND_DISPLAY");
        // Checked here because wl_display_connect would fall back to a default display name when
        // given null.
        if (!name || !*name)
            return fail(
                "--idle needs a Wayland compositor, and no Wayland display is named (WAYLAND_DISPLAY is not set)");
        name_ = name;
        display_ = wl_display_connect(name);
        if (!display_) return fail("cannot connect to the Wayland display " + name_ + ": " + std::strerror(errno));
        registry_ = wl_display_get_registry(display_);
        // Static, because libwayland keeps the pointer to a listener and does not copy the table;
        // the same holds for the two below.
        static const wl_registry_listener registry{&TWaylandIdleWatch::Global, &TWaylandIdleWatch::GlobalGone};
        wl_registry_add_listener(registry_, &registry, this);
        // The globals are announced as events, so ext_, kde_ and seat_ are filled by Global()
        // during this round trip and mean nothing before it.
        if (wl_display_roundtrip(display_) < 0) return fail(Lost());
        if (!ext_ && !kde_)
            return fail("the compositor on the Wayland display " + name_ +
                        " does not tell when the seat is idle (it offers neither ext_idle_notify_v1 nor "
                        "org_kde_kwin_idle): start zemtor /s from the desktop's idle daemon instead");
        if (!seat_)
            return fail("the compositor on the Wayland display " + name_ + " has no seat to watch for idle time");
        // WatchIdle has already held idleMs to kMaxIdleMs; the narrowing relies on that limit
        // fitting 32 bits.
        const auto ms = static_cast<uint32_t>(idleMs);
        // With both protocols on offer the ext one wins, and only one timeout object is ever made.
        if (ext_) {
            extNote_ = ext_idle_notifier_v1_get_idle_notification(ext_, ms, seat_);
            static const ext_idle_notification_v1_listener note{&TWaylandIdleWatch::ExtIdled,
                                                                &TWaylandIdleWatch::ExtResumed};
            ext_idle_notification_v1_add_listener(extNote_, &note, this);
        } else {
            kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kde_, seat_, ms);
            static const org_kde_kwin_idle_timeout_listener timeout{&TWaylandIdleWatch::KdeIdle,
                                                                    &TWaylandIdleWatch::KdeResumed};
            org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &timeout, this);
        }
        // A compositor that refuses the request says so now, not in the wait.
        if (wl_display_roundtrip(display_) < 0) return fail(Lost());
        return true;
    }

    // Returns Idle once for each time the seat falls idle, Woken when wakeFd has something to
    // tell, Lost when the connection fails. wakeFd is not read here: while it stays readable, the
    // next wait ends at once too. A negative wakeFd means there is none.
    TIdleWake WaitForIdle(int wakeFd) override {
        // Whatever the compositor said while the scene ran (the key that
        // ended it was use of the seat, told before the key reached the
        // scene) is here before we judge.
        if (wl_display_roundtrip(display_) < 0) return LostNow();
        const int fd = wl_display_get_fd(display_);
        for (;;) {
            // Both flags are needed. Say the seat idles and we return Idle: idle_ stays true, but
            // the second flag is now false, so calling again without any use of the seat sleeps
            // on. If the seat idled and was used again before we looked, idle_ is false and
            // nothing is reported.
            if (idle_ && idledSinceReturn_) {
                idledSinceReturn_ = false;
                return TIdleWake::Idle;
            }
            // A read can be prepared only while the queue is empty, so what is queued is
            // dispatched first. Once prepared, each way out must either read the events or cancel
            // the read.
            while (wl_display_prepare_read(display_) != 0)
                if (wl_display_dispatch_pending(display_) < 0) return LostNow();
            // EAGAIN means only that the socket is full for now, not that the connection is lost.
            if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
                wl_display_cancel_read(display_);
                return LostNow();
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            const int n = poll(fds, wakeFd >= 0 ? 2 : 1, -1);
            if (n < 0) {
                wl_display_cancel_read(display_);
                if (errno == EINTR) continue;
                return LostNow();
            }
            // Looked at before the display, so a wake wins when both are ready; the unread events
            // are fetched by the round trip of the next call.
            if (wakeFd >= 0 && fds[1].revents) {
                wl_display_cancel_read(display_);
                return TIdleWake::Woken;
            }
            // Readable data comes before a hang-up: the compositor's last words, such as a
            // protocol error, may still be in the socket when it closes.
            if (fds[0].revents & POLLIN) {
                if (wl_display_read_events(display_) < 0) return LostNow();
            } else {
                wl_display_cancel_read(display_);
                if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return LostNow();
            }
            if (wl_display_dispatch_pending(display_) < 0) return LostNow();
        }
    }

    // Empty until a wait has returned Lost; failures of Open() go to whyNot instead.
    std::string LostLine() const override { return lost_; }

private:
    // Called once per global. The null tests keep the first of each kind, and binding version 1
    // limits us to the requests and events of that version.
    static void Global(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t) {
        auto* self = static_cast<TWaylandIdleWatch*>(data);
        // The first seat is the one a desktop without several has.
        if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, 1));
        else if (!self->ext_ && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
            self->ext_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, id, &ext_idle_notifier_v1_interface, 1));
        else if (!self->kde_ && std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
            self->kde_ = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, id, &org_kde_kwin_idle_interface, 1));
    }
    // The listener needs an entry here, since libwayland calls through it when a global is
    // removed.
    static void GlobalGone(void*, wl_registry*, uint32_t) {}

    void Idled() {
        idle_ = true;
        idledSinceReturn_ = true;
    }
    // idledSinceReturn_ may stay true, as it counts only together with idle_, which the next
    // Idled() sets again.
    void Resumed() { idle_ = false; }
    static void ExtIdled(void* data, ext_idle_notification_v1*) { static_cast<TWaylandIdleWatch*>(data)->Idled(); }
    static void ExtResumed(void* data, ext_idle_notification_v1*) { static_cast<TWaylandIdleWatch*>(data)->Resumed(); }
    static void KdeIdle(void* data, org_kde_kwin_idle_timeout*) { static_cast<TWaylandIdleWatch*>(data)->Idled(); }
    static void KdeResumed(void* data, org_kde_kwin_idle_timeout*) { static_cast<TWaylandIdleWatch*>(data)->Resumed(); }

    // The connection's error, in words.
    std::string Lost() const {
        const int error = display_ ? wl_display_get_error(display_) : 0;
        // EPROTO is how libwayland reports a protocol error raised by the compositor, as opposed
        // to a broken socket.
        if (error == EPROTO) return "the compositor on the Wayland display " + name_ + " refused our idle watch";
        return "the Wayland display " + name_ + " went away" + (error ? std::string(": ") + std::strerror(error) : "");
    }
    // Keeps the reason for LostLine() at the moment of the loss.
    TIdleWake LostNow() {
        lost_ = Lost();
        return TIdleWake::Lost;
    }

    std::string name_;
    std::string lost_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* ext_ = nullptr;
    org_kde_kwin_idle* kde_ = nullptr;
    ext_idle_notification_v1* extNote_ = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
    bool idle_ = false;
    // Set by Idled(), cleared when WaitForIdle() reports it.
    bool idledSinceReturn_ = false;
};

}  // namespace

// The range is tested before anything is connected, so a bad time costs no round trip.
std::unique_ptr<TIdleWatch> WatchIdle(uint64_t idleMs, std::string* whyNot) {
    if (idleMs == 0 || idleMs > kMaxIdleMs) {
        if (whyNot) *whyNot = "an idle time of " + std::to_string(idleMs) + " ms cannot be watched";
        return nullptr;
    }
    auto watch = std::make_unique<TWaylandIdleWatch>();
    // Returning drops the half-opened watch, whose destructor gives back whatever Open() had got.
    if (!watch->Open(idleMs, whyNot)) return nullptr;
    return watch;
}

#else

// The same signature without the protocols, so callers need no #ifdef: they get the null and
// reason of any other failure.
std::unique_ptr<TIdleWatch> WatchIdle(uint64_t, std::string* whyNot) {
    if (whyNot)
        *whyNot =
            "--idle needs a Wayland compositor, and this build has no Wayland (libwayland-client, "
            "wayland-protocols or plasma-wayland-protocols was missing when it was built)";
    return nullptr;
}

#endif

}  // namespace zemtor
