// The idle watch against a compositor of the test's own (libwayland-server
// on a thread): which protocol it takes, the timeout it asks for, when a
// wait says idle (only an idle time that began since the last one said so,
// and only while it lasts), waking on a descriptor, the compositor going
// away, and the one line for each thing missing.
#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-server.h>

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ext-idle-notify-v1-server-protocol.h"
#include "idle-server-protocol.h"
#include "platform/backend/IdleWatch.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

using namespace zemtor;

namespace {

// What the compositor offers.
struct TOffer {
    bool seat = true, ext = false, kde = false;
};

// A compositor with the globals offered, run by a thread of its own; every
// call into libwayland-server happens there (Do).
class TFakeCompositor {
public:
    explicit TFakeCompositor(TOffer offer)
        : runtime_("zwl-idle"), env_("XDG_RUNTIME_DIR", runtime_.Path().c_str()), wake_(eventfd(0, EFD_CLOEXEC)) {
        display_ = wl_display_create();
        if (wl_display_add_socket(display_, kSocket) != 0) ADD_FAILURE() << "no socket " << kSocket;
        if (offer.seat) wl_global_create(display_, &wl_seat_interface, 1, this, &TFakeCompositor::BindSeat);
        if (offer.ext) wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, this, &TFakeCompositor::BindExt);
        if (offer.kde) wl_global_create(display_, &org_kde_kwin_idle_interface, 1, this, &TFakeCompositor::BindKde);
        source_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), wake_, WL_EVENT_READABLE,
                                       &TFakeCompositor::OnWake, this);
        thread_ = std::thread([this] { wl_display_run(display_); });
    }
    ~TFakeCompositor() {
        Do([this] { wl_display_terminate(display_); });
        thread_.join();
        wl_event_source_remove(source_);
        wl_display_destroy(display_);
        close(wake_);
    }

    static constexpr char kSocket[] = "zwl-idle-test";

    // Runs f on the compositor's thread and waits for it.
    void Do(std::function<void()> f) {
        std::promise<void> done;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back([&] {
                f();
                wl_display_flush_clients(display_);
                done.set_value();
            });
        }
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
        done.get_future().wait();
    }

    // The seat idle, or in use again, as told to every idle object.
    void Idle() {
        Do([this] {
            for (wl_resource* r : notes_)
                wl_resource_get_class(r) == std::string("ext_idle_notification_v1")
                    ? ext_idle_notification_v1_send_idled(r)
                    : org_kde_kwin_idle_timeout_send_idle(r);
        });
    }
    void Resume() {
        Do([this] {
            for (wl_resource* r : notes_)
                wl_resource_get_class(r) == std::string("ext_idle_notification_v1")
                    ? ext_idle_notification_v1_send_resumed(r)
                    : org_kde_kwin_idle_timeout_send_resumed(r);
        });
    }
    // Every client cut off, as when the compositor ends.
    void DropClients() {
        Do([this] {
            wl_list* clients = wl_display_get_client_list(display_);
            std::vector<wl_client*> all;
            wl_client* c;
            wl_client_for_each(c, clients) all.push_back(c);
            for (wl_client* each : all) wl_client_destroy(each);
        });
    }

    // "ext_idle_notification_v1 6000": the idle objects made, and the timeout
    // each asked for.
    std::vector<std::string> Made() {
        std::vector<std::string> made;
        Do([&] { made = made_; });
        return made;
    }

private:
    static void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    }
    static void Destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
    static void Forget(wl_resource* r) {
        auto* self = static_cast<TFakeCompositor*>(wl_resource_get_user_data(r));
        std::erase(self->notes_, r);
    }
    void Note(wl_client* client, const wl_interface* interface, const void* impl, uint32_t id, uint32_t timeout) {
        wl_resource* r = wl_resource_create(client, interface, 1, id);
        wl_resource_set_implementation(r, impl, this, &TFakeCompositor::Forget);
        notes_.push_back(r);
        made_.push_back(std::string(interface->name) + " " + std::to_string(timeout));
    }

    static void GetExtNote(wl_client* client, wl_resource* r, uint32_t id, uint32_t timeout, wl_resource*) {
        static const struct ext_idle_notification_v1_interface impl { &TFakeCompositor::Destroy };
        static_cast<TFakeCompositor*>(wl_resource_get_user_data(r))
            ->Note(client, &ext_idle_notification_v1_interface, &impl, id, timeout);
    }
    static void BindExt(wl_client* client, void* data, uint32_t, uint32_t id) {
        static const struct ext_idle_notifier_v1_interface impl {
            &TFakeCompositor::Destroy, &TFakeCompositor::GetExtNote
        };
        wl_resource* r = wl_resource_create(client, &ext_idle_notifier_v1_interface, 1, id);
        wl_resource_set_implementation(r, &impl, data, nullptr);
    }

    static void Simulate(wl_client*, wl_resource*) {}
    static void GetKdeTimeout(wl_client* client, wl_resource* r, uint32_t id, wl_resource*, uint32_t timeout) {
        static const struct org_kde_kwin_idle_timeout_interface impl {
            &TFakeCompositor::Destroy, &TFakeCompositor::Simulate
        };
        static_cast<TFakeCompositor*>(wl_resource_get_user_data(r))
            ->Note(client, &org_kde_kwin_idle_timeout_interface, &impl, id, timeout);
    }
    static void BindKde(wl_client* client, void* data, uint32_t, uint32_t id) {
        static const struct org_kde_kwin_idle_interface impl { &TFakeCompositor::GetKdeTimeout };
        wl_resource* r = wl_resource_create(client, &org_kde_kwin_idle_interface, 1, id);
        wl_resource_set_implementation(r, &impl, data, nullptr);
    }

    static int OnWake(int fd, uint32_t, void* data) {
        uint64_t n = 0;
        [[maybe_unused]] ssize_t got = read(fd, &n, sizeof n);
        auto* self = static_cast<TFakeCompositor*>(data);
        std::vector<std::function<void()>> jobs;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            jobs.swap(self->jobs_);
        }
        for (auto& j : jobs) j();
        return 0;
    }

    test::TTempDir runtime_;
    test::TEnv env_;
    int wake_;
    wl_display* display_ = nullptr;
    wl_event_source* source_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::function<void()>> jobs_;
    std::vector<wl_resource*> notes_;
    std::vector<std::string> made_;
};

// A descriptor that is readable from the start: a wait given it says Woken
// at once unless the seat is idle by then, so it shows whether a scene
// would start now, without blocking.
class TReadyFd {
public:
    TReadyFd() : fd_(eventfd(1, EFD_CLOEXEC)) {}
    ~TReadyFd() { close(fd_); }
    int Fd() const { return fd_; }

private:
    int fd_;
};

const char* Name(TIdleWake w) {
    switch (w) {
        case TIdleWake::Idle:
            return "Idle";
        case TIdleWake::Woken:
            return "Woken";
        case TIdleWake::Lost:
            return "Lost";
    }
    return "?";
}

}  // namespace

// Either protocol, with the same rules: a scene starts on an idle time that
// began since the last one started and still lasts.
TEST(IdleWatch, AWaitSaysIdleOnlyForAFreshIdleTimeThatLasts) {
    enum Step { I, R };  // the compositor says idle, or resumed
    struct Case {
        const char* what;
        std::vector<Step> before;   // said before the first wait
        TIdleWake first;            // that wait
        std::vector<Step> between;  // said after it
        TIdleWake second;           // the next wait
    };
    using W = TIdleWake;
    // clang-format off
    const Case cases[] = {
        {"nothing said yet",                        {},        W::Woken, {},        W::Woken},
        {"idle",                                    {I},       W::Idle,  {},        W::Woken},
        {"idle, then used again",                   {I, R},    W::Woken, {I},       W::Idle},
        {"used, idle again",                        {I, R, I}, W::Idle,  {R},       W::Woken},
        {"the scene ended by a key, idle again",    {I},       W::Idle,  {R, I},    W::Idle},
        {"idle again while the scene ran, then the key", {I},  W::Idle,  {R, I, R}, W::Woken},
    };
    // clang-format on
    for (const TOffer offer : {TOffer{true, true, false}, TOffer{true, false, true}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(offer.ext ? "ext_idle_notify_v1: " : "org_kde_kwin_idle: ") + c.what);
            TFakeCompositor compositor(offer);
            test::TEnv display("WAYLAND_DISPLAY", TFakeCompositor::kSocket);
            std::string why;
            const auto watch = WatchIdle(6000, &why);
            ASSERT_TRUE(watch) << why;
            const auto say = [&](const std::vector<Step>& steps) {
                for (Step s : steps) s == I ? compositor.Idle() : compositor.Resume();
            };
            TReadyFd ready;
            say(c.before);
            EXPECT_STREQ(Name(watch->WaitForIdle(ready.Fd())), Name(c.first));
            say(c.between);
            EXPECT_STREQ(Name(watch->WaitForIdle(ready.Fd())), Name(c.second));
        }
    }
}

TEST(IdleWatch, TakesTheNewerProtocolAndAsksForTheTimeGiven) {
    struct Case {
        TOffer offer;
        std::string made;
    };
    const Case cases[] = {
        {{true, true, true}, "ext_idle_notification_v1 90000"},
        {{true, true, false}, "ext_idle_notification_v1 90000"},
        {{true, false, true}, "org_kde_kwin_idle_timeout 90000"},
    };
    for (const Case& c : cases) {
        TFakeCompositor compositor(c.offer);
        test::TEnv display("WAYLAND_DISPLAY", TFakeCompositor::kSocket);
        std::string why;
        const auto watch = WatchIdle(90000, &why);
        ASSERT_TRUE(watch) << why;
        EXPECT_EQ(compositor.Made(), std::vector<std::string>{c.made});
    }
}

// A wait sleeps until the compositor speaks, then says idle; a compositor
// that goes away meanwhile ends it with the line that names the display.
TEST(IdleWatch, SleepsUntilTheCompositorSpeaks) {
    TFakeCompositor compositor({true, false, true});
    test::TEnv display("WAYLAND_DISPLAY", TFakeCompositor::kSocket);
    std::string why;
    const auto watch = WatchIdle(1000, &why);
    ASSERT_TRUE(watch) << why;
    auto idle = std::async(std::launch::async, [&] { return watch->WaitForIdle(-1); });
    compositor.Idle();
    EXPECT_STREQ(Name(idle.get()), "Idle");

    auto lost = std::async(std::launch::async, [&] { return watch->WaitForIdle(-1); });
    compositor.DropClients();
    EXPECT_STREQ(Name(lost.get()), "Lost");
    EXPECT_NE(watch->LostLine().find("the Wayland display zwl-idle-test went away"), std::string::npos)
        << watch->LostLine();
}

// A signal's descriptor turning readable ends a wait that sleeps.
TEST(IdleWatch, ADescriptorWakesTheWait) {
    TFakeCompositor compositor({true, true, false});
    test::TEnv display("WAYLAND_DISPLAY", TFakeCompositor::kSocket);
    std::string why;
    const auto watch = WatchIdle(1000, &why);
    ASSERT_TRUE(watch) << why;
    const int fd = eventfd(0, EFD_CLOEXEC);
    auto woken = std::async(std::launch::async, [&] { return watch->WaitForIdle(fd); });
    const uint64_t one = 1;
    ASSERT_EQ(write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_STREQ(Name(woken.get()), "Woken");
    close(fd);
}

TEST(IdleWatch, WhatIsMissingIsOneLine) {
    struct Case {
        std::optional<TOffer> offer;  // none: nobody listens on the display
        const char* display;          // nullptr: WAYLAND_DISPLAY unset
        std::string says;
    };
    const Case cases[] = {
        {{},
         nullptr,
         "--idle needs a Wayland compositor, and no Wayland display is named (WAYLAND_DISPLAY is not set)"},
        {{}, "", "no Wayland display is named"},
        {{}, "zwl-idle-nobody", "cannot connect to the Wayland display zwl-idle-nobody: "},
        {TOffer{true, false, false}, TFakeCompositor::kSocket,
         "the compositor on the Wayland display zwl-idle-test does not tell when the seat is idle (it offers "
         "neither ext_idle_notify_v1 nor org_kde_kwin_idle)"},
        {TOffer{false, true, true}, TFakeCompositor::kSocket,
         "the compositor on the Wayland display zwl-idle-test has no seat to watch for idle time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::optional<TFakeCompositor> compositor;
        if (c.offer) compositor.emplace(*c.offer);
        test::TTempDir runtime("zwl-idle");
        std::optional<test::TEnv> noRuntime;
        if (!c.offer) noRuntime.emplace("XDG_RUNTIME_DIR", runtime.Path().c_str());
        test::TEnv display("WAYLAND_DISPLAY", c.display);
        std::string why;
        EXPECT_FALSE(WatchIdle(60000, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    }
}
