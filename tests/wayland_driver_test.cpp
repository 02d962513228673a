// The Wayland driver's place in the table and its start: only a
// screensaver's own run on a named Wayland display is its own (any other
// run goes on to SDL, with SDL's reason); it starts only where the
// compositor offers layer shell and an output, and says why not otherwise.
// A compositor of a few globals, in this process, stands for a real one.
#include <gtest/gtest.h>
#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/Drivers.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

using namespace zemtor;

namespace {

const TDriverEntry* Entry(const char* name) {
    for (const TDriverEntry* e : DriverTable())
        if (std::string(e->Name) == name) return e;
    return nullptr;
}

TBackendRequest SaverRequest() {
    TBackendRequest r;
    r.Display.HoldInput = true;
    return r;
}

// Interfaces the compositor names without speaking them: the driver binds
// them and, until it makes a window, asks nothing of them.
const wl_interface kLayerShell{"zwlr_layer_shell_v1", 2, 0, nullptr, 0, nullptr};

// A compositor on a socket of its own in a runtime folder of its own,
// offering the globals asked for; its loop runs in a thread.
class TFakeCompositor {
public:
    struct TGlobal {
        const wl_interface* interface;
        int version;
    };
    explicit TFakeCompositor(const std::vector<TGlobal>& globals)
        : runtime_(zemtor::test::MakeTempDir("zemtor-wl")), env_("XDG_RUNTIME_DIR", runtime_.c_str()) {
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        display_ = wl_display_create();
        socket_ = wl_display_add_socket_auto(display_);
        for (const TGlobal& g : globals)
            wl_global_create(display_, g.interface, g.version, nullptr,
                             [](wl_client* c, void*, uint32_t v, uint32_t id) {
                                 // Any object: the driver sends it nothing in these tests.
                                 wl_resource_create(c, &kLayerShell, static_cast<int>(v), id);
                             });
        loop_ = wl_display_get_event_loop(display_);
        thread_ = std::thread([this] {
            while (!stop_) {
                wl_event_loop_dispatch(loop_, 20);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~TFakeCompositor() {
        stop_ = true;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        std::filesystem::remove_all(runtime_);
    }
    const char* Socket() const { return socket_; }

private:
    std::string runtime_;
    zemtor::test::TEnv env_;
    wl_display* display_ = nullptr;
    wl_event_loop* loop_ = nullptr;
    const char* socket_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

TEST(WaylandDriver, TriedBeforeSdlForAScreensaversOwnRunOnAWaylandDisplayOnly) {
    const TDriverEntry* wayland = Entry("wayland");
    ASSERT_NE(wayland, nullptr);
    const auto table = DriverTable();
    const auto at = [&](const TDriverEntry* e) { return std::find(table.begin(), table.end(), e) - table.begin(); };
    if (const TDriverEntry* sdl = Entry("sdl")) {
        EXPECT_LT(at(wayland), at(sdl));
    }

    struct Case {
        const char* what;
        const char* waylandDisplay;
        bool holdInput, embed;
        bool serves;
    };
    const Case cases[] = {
        {"/s on Wayland", "wayland-9", true, false, true},
        {"/c on Wayland: an ordinary window, SDL's", "wayland-9", false, false, false},
        {"embedded: X11's", "wayland-9", true, true, false},
        {"no Wayland display", nullptr, true, false, false},
        {"an empty name names none", "", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zemtor::test::TEnv env("WAYLAND_DISPLAY", c.waylandDisplay);
        TBackendRequest r = SaverRequest();
        r.Display.HoldInput = c.holdInput;
        r.Display.Embed = c.embed;
        std::string why = "untouched";
        EXPECT_EQ(wayland->CanServe(r, &why), c.serves);
        // Not its run: no reason, so that the next driver's is told.
        if (!c.serves) {
            EXPECT_EQ(why, "");
        }
    }

    // Named alone for a run it does not take, it says so.
    zemtor::test::TEnv env("ZEMTOR_DRIVER", "wayland");
    zemtor::test::TEnv display("WAYLAND_DISPLAY", "wayland-9");
    TBackendRequest dialog;
    std::string why;
    EXPECT_EQ(CreateBackend(dialog, &why), nullptr);
    EXPECT_EQ(why, "ZEMTOR_DRIVER=wayland is not for this run");
}

TEST(WaylandDriver, StartsOnlyWhereTheCompositorOffersLayerShellAndAnOutput) {
    const TDriverEntry* wayland = Entry("wayland");
    ASSERT_NE(wayland, nullptr);
    struct Case {
        const char* what;
        std::vector<TFakeCompositor::TGlobal> globals;
        std::string says;  // after "the Wayland display NAME "
    };
    const Case cases[] = {
        {"Weston's or GNOME's: no layer shell",
         {{&wl_compositor_interface, 4}, {&wl_shm_interface, 1}, {&wl_seat_interface, 5}},
         "offers no layer shell (zwlr_layer_shell_v1)"},
        {"layer shell but no output",
         {{&wl_compositor_interface, 4}, {&wl_shm_interface, 1}, {&kLayerShell, 2}},
         "has no output to show the scene on"},
        {"no shared memory", {{&wl_compositor_interface, 4}, {&kLayerShell, 2}}, "offers no wl_compositor or wl_shm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeCompositor compositor(c.globals);
        ASSERT_NE(compositor.Socket(), nullptr);
        zemtor::test::TEnv env("WAYLAND_DISPLAY", compositor.Socket());
        std::string why;
        EXPECT_EQ(wayland->Create(SaverRequest(), &why), nullptr);
        EXPECT_EQ(why, "the Wayland display " + std::string(compositor.Socket()) + " " + c.says);
    }
}

TEST(WaylandDriver, SaysWhichDisplayItCannotOpen) {
    const TDriverEntry* wayland = Entry("wayland");
    ASSERT_NE(wayland, nullptr);
    const std::string runtime = zemtor::test::MakeTempDir("zemtor-wl");
    {
        zemtor::test::TEnv dir("XDG_RUNTIME_DIR", runtime.c_str());
        zemtor::test::TEnv env("WAYLAND_DISPLAY", "zwl-drv-none");
        std::string why;
        EXPECT_EQ(wayland->Create(SaverRequest(), &why), nullptr);
        EXPECT_EQ(why, "cannot open the Wayland display zwl-drv-none");
    }
    {
        zemtor::test::TEnv dir("XDG_RUNTIME_DIR", nullptr);
        zemtor::test::TEnv socket("WAYLAND_SOCKET", nullptr);
        zemtor::test::TEnv env("WAYLAND_DISPLAY", "zwl-drv-none");
        std::string why;
        EXPECT_EQ(wayland->Create(SaverRequest(), &why), nullptr);
        EXPECT_EQ(why, "cannot open the Wayland display zwl-drv-none (XDG_RUNTIME_DIR is not set)");
    }
    std::filesystem::remove_all(runtime);
}
