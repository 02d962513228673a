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
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/Drivers.h"
#include "platform/backend/wayland/WaylandBackend.h"
#include "tests/support/Env.h"
#include "tests/support/TempDir.h"

using namespace zemtor;

namespace {

// Looks up drivers by name, then tests the Wayland one at three depths: whether it claims a run,
// why it refuses to start, and how its windows behave once started. Two compositors run in threads
// of this process, each on a socket in a temporary runtime folder that WAYLAND_DISPLAY and
// XDG_RUNTIME_DIR lead the driver to. The first merely advertises globals, enough for a start that
// fails. The second keeps a record of each surface's requests, which the tests read and answer
// through Do, on the compositor's own thread. PollUntil meanwhile keeps the driver running until
// the expected state is reached.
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
        // Must not exceed the version in the interface itself, or libwayland refuses to create the
        // global.
        int version;
    };
    explicit TFakeCompositor(const std::vector<TGlobal>& globals)
        : runtime_(zemtor::test::MakeTempDir("zemtor-wl")), env_("XDG_RUNTIME_DIR", runtime_.c_str()) {
        // The runtime folder is meant to be its owner's alone, so the mode is set outright and not
        // left to the umask.
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        display_ = wl_display_create();
        // Takes the first free socket name inside XDG_RUNTIME_DIR, so env_ has to be set by now.
        // It returns null when no socket can be made, which the test checks through Socket().
        socket_ = wl_display_add_socket_auto(display_);
        // Whatever the global, a bind is answered with an object that has no requests at all. A
        // request sent to it would be a protocol error, so this compositor suits only runs that
        // stop after binding.
        for (const TGlobal& g : globals)
            wl_global_create(display_, g.interface, g.version, nullptr,
                             [](wl_client* c, void*, uint32_t v, uint32_t id) {
                                 // Any object: the driver sends it nothing in these tests.
                                 wl_resource_create(c, &kLayerShell, static_cast<int>(v), id);
                             });
        loop_ = wl_display_get_event_loop(display_);
        thread_ = std::thread([this] {
            while (!stop_) {
                // Waits at most 20 ms, so that a change of stop_ is noticed even when no client
                // sends anything.
                wl_event_loop_dispatch(loop_, 20);
                // Events are only buffered until flushed; without this the client would wait for
                // its globals for ever.
                wl_display_flush_clients(display_);
            }
        });
    }
    ~TFakeCompositor() {
        stop_ = true;
        // The loop thread uses display_, and libwayland's server side is not meant for two threads
        // at once, so the thread must be gone before anything is destroyed.
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        // Last, because destroying the display removes its socket from this folder.
        std::filesystem::remove_all(runtime_);
    }
    // The name belongs to display_ and is good only as long as this object lives.
    const char* Socket() const { return socket_; }

private:
    std::string runtime_;
    // Declared after runtime_, since members are initialised in declaration order and this one is
    // given runtime_'s characters.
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
    // Finds an entry by its address, not its name, so it relies on each call of DriverTable giving
    // the same entries.
    const auto at = [&](const TDriverEntry* e) { return std::find(table.begin(), table.end(), e) - table.begin(); };
    // The order is checked only where the table has an SDL entry; without one there is nothing to
    // come before.
    if (const TDriverEntry* sdl = Entry("sdl")) {
        EXPECT_LT(at(wayland), at(sdl));
    }

    struct Case {
        const char* what;
        const char* waylandDisplay;
        bool holdInput, embed;
        bool serves;
        // Null in all cases but the last, which alone names an inherited connection. There the
        // display name and HoldInput would otherwise qualify the run.
        const char* handedDown = nullptr;  // WAYLAND_SOCKET
    };
    const Case cases[] = {
        {"/s on Wayland", "wayland-9", true, false, true},
        {"/c on Wayland: an ordinary window, SDL's", "wayland-9", false, false, false},
        {"embedded: X11's", "wayland-9", true, true, false},
        {"no Wayland display", nullptr, true, false, false},
        {"an empty name names none", "", true, false, false},
        {"a connection handed down, good for one connect: SDL's", "wayland-9", true, false, false, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zemtor::test::TEnv env("WAYLAND_DISPLAY", c.waylandDisplay);
        zemtor::test::TEnv socket("WAYLAND_SOCKET", c.handedDown);
        TBackendRequest r = SaverRequest();
        r.Display.HoldInput = c.holdInput;
        r.Display.Embed = c.embed;
        // Starts as a text no driver gives, so that an empty string afterwards shows CanServe
        // cleared it and did not merely leave it alone.
        std::string why = "untouched";
        EXPECT_EQ(wayland->CanServe(r, &why), c.serves);
        // Not its run: no reason, so that the next driver's is told.
        if (!c.serves) {
            EXPECT_EQ(why, "");
        }
    }

    // Named alone for a run it does not take, it says so.
    zemtor::test::TEnv env("ZEMTOR_DRIVER", "wayland");
    // A display is named here, so the refusal comes from the request and not from a missing
    // display.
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
        // The missing pieces differ from case to case, so each text also shows which check stopped
        // the start.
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
        // The socket name is picked at run time, so the variable can be set only after the
        // compositor exists; the expected message is built from the same name.
        zemtor::test::TEnv env("WAYLAND_DISPLAY", compositor.Socket());
        std::string why;
        EXPECT_EQ(wayland->Create(SaverRequest(), &why), nullptr);
        EXPECT_EQ(why, "the Wayland display " + std::string(compositor.Socket()) + " " + c.says);
    }
}

TEST(WaylandDriver, SaysWhichDisplayItCannotOpen) {
    const TDriverEntry* wayland = Entry("wayland");
    ASSERT_NE(wayland, nullptr);
    // An existing but empty folder: the first attempt fails because no socket of that name is in
    // it, not because the folder is missing.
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
        // With WAYLAND_SOCKET set, libwayland would use that descriptor and never look for the
        // display by name, so it is cleared to reach the failure wanted here.
        zemtor::test::TEnv socket("WAYLAND_SOCKET", nullptr);
        zemtor::test::TEnv env("WAYLAND_DISPLAY", "zwl-drv-none");
        std::string why;
        EXPECT_EQ(wayland->Create(SaverRequest(), &why), nullptr);
        EXPECT_EQ(why, "cannot open the Wayland display zwl-drv-none (XDG_RUNTIME_DIR is not set)");
    }
    std::filesystem::remove_all(runtime);
}

// ---------------------------------------------------------------- surfaces

extern "C" {
// The driver's own definition of layer shell, which the compositor below
// speaks too.
extern const wl_interface zwlr_layer_shell_v1_interface;
// Shared with the driver so that both ends agree on opcodes and argument types. The handler tables
// below must list their functions in the order of these interfaces' requests.
extern const wl_interface zwlr_layer_surface_v1_interface;
}

namespace {

// A compositor that does what the driver needs of one: outputs, surfaces
// with shared-memory buffers and frame callbacks, and layer shell, each
// request noted. It runs in a thread; the test hands it work through Do.
class TLayerCompositor {
public:
    // One monitor. Width and height are the mode's pixels, while x is its place in the
    // compositor's space, which counts scaled units. Each bind adds one entry to resources.
    struct TOutput {
        wl_global* global = nullptr;
        int width, height, scale, x;
        std::vector<wl_resource*> resources;
    };
    // What a client has asked for on one surface. The entry outlives the protocol objects: destroy
    // requests only null the pointers, so a test can still look at Surfaces()[0] afterwards.
    struct TSurface {
        wl_resource* resource = nullptr;
        wl_resource* layer = nullptr;
        wl_resource* output = nullptr;
        wl_resource* attached = nullptr;  // the buffer of the next commit
        wl_resource* frame = nullptr;
        // The starting values differ from what the driver is expected to send: a size of 0 by 0 or
        // layer 3 can be seen only if the request really came.
        uint32_t layerNumber = 99, anchor = 0, keyboard = 0, sizeW = 1, sizeH = 1;
        int32_t exclusive = 0, bufferScale = 1;
        std::string scope;
        std::vector<TRect> damage;
        // commits counts every commit, withBuffer only those that had a buffer attached, which
        // tells a surface's bare first commit from a drawn frame.
        int commits = 0, withBuffer = 0, bufferW = 0, bufferH = 0;
        uint32_t firstPixel = 0;
        // Set by any acknowledged configure and never reset; the serial is not compared.
        bool acked = false;
    };

    TLayerCompositor() : runtime_(zemtor::test::MakeTempDir("zemtor-wl")), env_("XDG_RUNTIME_DIR", runtime_.c_str()) {
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        display_ = wl_display_create();
        socket_ = wl_display_add_socket_auto(display_);
        // Uses libwayland's own wl_shm, unlike the bare global of the other compositor, because
        // the commit handler reads pixels through wl_shm_buffer.
        wl_display_init_shm(display_);
        wl_global_create(display_, &wl_compositor_interface, 4, this, BindCompositor);
        wl_global_create(display_, &zwlr_layer_shell_v1_interface, 4, this, BindShell);
        thread_ = std::thread([this] {
            while (!stop_) {
                // The 5 ms limit is also the longest an idle loop leaves a job from Do waiting,
                // since queueing one does not wake the loop.
                wl_event_loop_dispatch(wl_display_get_event_loop(display_), 5);
                std::vector<std::function<void()>> work;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Taken out in one go so that the jobs run without the lock held, and so that
                    // a job queued during this turn waits for the next one, after another
                    // dispatch.
                    work.swap(work_);
                }
                for (auto& w : work) w();
                // Comes after the jobs, so the events they post go out in the same turn.
                wl_display_flush_clients(display_);
            }
        });
    }
    ~TLayerCompositor() {
        stop_ = true;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        std::filesystem::remove_all(runtime_);
    }
    const char* Socket() const { return socket_; }

    // Runs f on the compositor's thread and waits for it.
    void Do(std::function<void()> f) {
        std::promise<void> done;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Capturing by reference works because Do does not return before the job has run. For
            // the same reason Do must not be called from within a job: the thread would wait for
            // itself.
            work_.push_back([&] {
                f();
                done.set_value();
            });
        }
        done.get_future().wait();
    }
    // Only on the compositor's thread (within Do).
    std::vector<TOutput>& Outputs() { return outputs_; }
    // References and pointers into this vector hold only within one job, as a new surface may move
    // the entries.
    std::vector<TSurface>& Surfaces() { return surfaces_; }

    void AddOutput(int width, int height, int scale, int x) {
        // The entry goes in before the global is offered, because BindOutput reads its figures
        // from outputs_. Call this through Do, like everything that touches the display once the
        // thread runs.
        outputs_.push_back({nullptr, width, height, scale, x, {}});
        outputs_.back().global = wl_global_create(display_, &wl_output_interface, 3, this, BindOutput);
    }

private:
    // Works for the resources given an implementation in this class, which all carry the
    // compositor as their user data.
    static TLayerCompositor* Self(wl_resource* r) {
        return static_cast<TLayerCompositor*>(wl_resource_get_user_data(r));
    }
    // Accepts either the wl_surface or its layer surface. Handlers look the entry up each time and
    // keep no pointer to it, since surfaces_ may have grown in between.
    TSurface* SurfaceOf(wl_resource* r) {
        for (TSurface& s : surfaces_)
            if (s.resource == r || s.layer == r) return &s;
        return nullptr;
    }

    static void BindCompositor(wl_client* c, void* data, uint32_t version, uint32_t id) {
        static const struct wl_compositor_interface impl = {
            [](wl_client* c, wl_resource* r, uint32_t id) {
                auto* self = Self(r);
                // The surface inherits the version of the compositor object it came from. At
                // version 4 the client may use both buffer scale and damage in buffer pixels.
                wl_resource* s = wl_resource_create(c, &wl_surface_interface, wl_resource_get_version(r), id);
                wl_resource_set_implementation(s, &kSurface, self, nullptr);
                self->surfaces_.push_back({});
                self->surfaces_.back().resource = s;
            },
            [](wl_client*, wl_resource*, uint32_t) {},
        };
        wl_resource* r = wl_resource_create(c, &wl_compositor_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(r, &impl, data, nullptr);
    }
    static const struct wl_surface_interface kSurface;

    static void BindOutput(wl_client* c, void* data, uint32_t version, uint32_t id) {
        auto* self = static_cast<TLayerCompositor*>(data);
        static const struct wl_output_interface impl = {[](wl_client*, wl_resource* r) { wl_resource_destroy(r); }};
        wl_resource* r = wl_resource_create(c, &wl_output_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(r, &impl, data, nullptr);
        // The driver binds the outputs in the order they were offered.
        TOutput& o = self->outputs_[self->bound_++ % self->outputs_.size()];
        o.resources.push_back(r);
        wl_output_send_geometry(r, o.x, 0, 0, 0, 0, "zemtor", "test", 0);
        // The mode is in hardware pixels and the refresh rate in thousandths of a hertz: 60000 is
        // 60 Hz.
        wl_output_send_mode(r, WL_OUTPUT_MODE_CURRENT, o.width, o.height, 60000);
        wl_output_send_scale(r, o.scale);
        // Closes the group: a client takes the geometry, mode and scale together when done
        // arrives.
        wl_output_send_done(r);
    }

    static void BindShell(wl_client* c, void* data, uint32_t version, uint32_t id) {
        // The requests in the protocol's order: get_layer_surface, destroy.
        struct TShell {
            void (*get)(wl_client*, wl_resource*, uint32_t, wl_resource*, wl_resource*, uint32_t, const char*);
            void (*destroy)(wl_client*, wl_resource*);
        };
        static const TShell impl = {
            [](wl_client* c, wl_resource* r, uint32_t id, wl_resource* surface, wl_resource* output, uint32_t layer,
               const char* scope) {
                auto* self = Self(r);
                // Found without a null check, because the client must have created the surface
                // through BindCompositor first.
                TSurface* s = self->SurfaceOf(surface);
                s->layer = wl_resource_create(c, &zwlr_layer_surface_v1_interface, wl_resource_get_version(r), id);
                wl_resource_set_implementation(s->layer, &kLayer, self, nullptr);
                s->output = output;
                s->layerNumber = layer;
                s->scope = scope;
            },
            [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
        };
        wl_resource* r = wl_resource_create(c, &zwlr_layer_shell_v1_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(r, &impl, data, nullptr);
    }
    // Again laid out by opcode. Requests the tests do not look at still need an entry, or those
    // after them would be called for the wrong opcode.
    struct TLayerImpl {
        void (*setSize)(wl_client*, wl_resource*, uint32_t, uint32_t);
        void (*setAnchor)(wl_client*, wl_resource*, uint32_t);
        void (*setExclusive)(wl_client*, wl_resource*, int32_t);
        void (*setMargin)(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t);
        void (*setKeyboard)(wl_client*, wl_resource*, uint32_t);
        void (*getPopup)(wl_client*, wl_resource*, wl_resource*);
        void (*ack)(wl_client*, wl_resource*, uint32_t);
        void (*destroy)(wl_client*, wl_resource*);
        void (*setLayer)(wl_client*, wl_resource*, uint32_t);
    };
    static const TLayerImpl kLayer;

    std::string runtime_;
    zemtor::test::TEnv env_;
    wl_display* display_ = nullptr;
    const char* socket_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    // Guarded by mutex_, being the one container both threads touch; outputs_ and surfaces_ need
    // no lock as long as they are used inside Do.
    std::vector<std::function<void()>> work_;
    std::vector<TOutput> outputs_;
    size_t bound_ = 0;
    std::vector<TSurface> surfaces_;
    std::thread thread_;
};

// Handlers in the order of wl_surface's requests. Plain damage is ignored, and only damage given
// in buffer pixels is recorded. The null at the end belongs to a request newer than version 4, the
// highest offered here, so a client cannot send it.
const struct wl_surface_interface TLayerCompositor::kSurface = {
    [](wl_client*, wl_resource* r) {
        if (TSurface* s = Self(r)->SurfaceOf(r)) s->resource = nullptr;
        wl_resource_destroy(r);
    },
    [](wl_client*, wl_resource* r, wl_resource* buffer, int32_t, int32_t) { Self(r)->SurfaceOf(r)->attached = buffer; },
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client* c, wl_resource* r, uint32_t id) {
        // The callback is kept unanswered, which lets a test hold the driver between two frames
        // for as long as it likes.
        Self(r)->SurfaceOf(r)->frame = wl_resource_create(c, &wl_callback_interface, 1, id);
    },
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource* r) {
        TSurface* s = Self(r)->SurfaceOf(r);
        ++s->commits;
        // A layer surface's first commit carries no buffer and merely asks for a configure, so it
        // stops here and counts in commits alone.
        if (!s->attached) return;
        ++s->withBuffer;
        wl_shm_buffer* shm = wl_shm_buffer_get(s->attached);
        s->bufferW = wl_shm_buffer_get_width(shm);
        s->bufferH = wl_shm_buffer_get_height(shm);
        // Between begin and end, libwayland catches the fault that reading would cause if the
        // client had shrunk its shared memory.
        wl_shm_buffer_begin_access(shm);
        // Drops the top byte, which holds alpha or nothing: 0xFF123456 is noted as 0x123456 and
        // compares directly with a colour.
        s->firstPixel = *static_cast<const uint32_t*>(wl_shm_buffer_get_data(shm)) & 0xFFFFFF;
        wl_shm_buffer_end_access(shm);
        // Copied at once, as a renderer that uploads does: released now.
        wl_buffer_send_release(s->attached);
        // An attach counts for one commit only; left set, a later commit without a buffer would be
        // taken for another frame.
        s->attached = nullptr;
    },
    [](wl_client*, wl_resource*, int32_t) {},
    [](wl_client*, wl_resource* r, int32_t scale) { Self(r)->SurfaceOf(r)->bufferScale = scale; },
    [](wl_client*, wl_resource* r, int32_t x, int32_t y, int32_t w, int32_t h) {
        // Piles up over commits in order of arrival until a test clears it.
        Self(r)->SurfaceOf(r)->damage.push_back(Bounds(x, y, w, h));
    },
    nullptr,
};

const TLayerCompositor::TLayerImpl TLayerCompositor::kLayer = {
    [](wl_client*, wl_resource* r, uint32_t w, uint32_t h) {
        TSurface* s = Self(r)->SurfaceOf(r);
        s->sizeW = w, s->sizeH = h;
    },
    [](wl_client*, wl_resource* r, uint32_t a) { Self(r)->SurfaceOf(r)->anchor = a; },
    [](wl_client*, wl_resource* r, int32_t z) { Self(r)->SurfaceOf(r)->exclusive = z; },
    [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    [](wl_client*, wl_resource* r, uint32_t k) { Self(r)->SurfaceOf(r)->keyboard = k; },
    [](wl_client*, wl_resource*, wl_resource*) {},
    [](wl_client*, wl_resource* r, uint32_t) { Self(r)->SurfaceOf(r)->acked = true; },
    [](wl_client*, wl_resource* r) {
        // The tests read this null as the sign that the driver has destroyed its layer surface.
        if (TSurface* s = Self(r)->SurfaceOf(r)) s->layer = nullptr;
        wl_resource_destroy(r);
    },
    [](wl_client*, wl_resource*, uint32_t) {},
};

// Polls the driver until pred holds of what it gave (each event to seen),
// for at most a few seconds.
bool PollUntil(TBackend& b, std::vector<TBackendEvent>& seen, const std::function<bool()>& pred) {
    // 500 turns of at most 10 ms of waiting each, about five seconds besides the time pred itself
    // takes.
    for (int i = 0; i < 500; ++i) {
        TBackendEvent e;
        while (b.PollEvent(e)) seen.push_back(e);
        if (pred()) return true;
        // The deadline is an absolute time in microseconds. It is kept short because pred often
        // looks at the compositor, whose progress need not bring the driver an event to wake it.
        b.WaitEvent(b.NowUs() + 10'000);
    }
    // One more look, for what arrived during the last wait.
    return pred();
}

bool Has(const std::vector<TBackendEvent>& seen, TBackendEvent::Kind kind, TWindowId w) {
    return std::any_of(seen.begin(), seen.end(),
                       [&](const TBackendEvent& e) { return e.kind == kind && e.window == w; });
}

}  // namespace

TEST(WaylandDriver, EachWindowIsAnOverlayOverItsOutputInBufferPixelsCommittedOnFrames) {
    TLayerCompositor compositor;
    // The outputs have to exist before the driver connects, as it refuses to start without one.
    compositor.Do([&] {
        compositor.AddOutput(800, 600, 1, 0);
        compositor.AddOutput(1920, 1080, 2, 800);  // 960 by 540 in the compositor's space
    });
    zemtor::test::TEnv env("WAYLAND_DISPLAY", compositor.Socket());
    std::string why;
    auto b = CreateWaylandBackend(&why, TDisplayOptions{});
    ASSERT_NE(b, nullptr) << why;
    // The second monitor begins at 800, its place in the compositor's space, but is 1920 by 1080
    // in size: the mode's pixels, not the 960 by 540 they cover there.
    EXPECT_EQ(b->Monitors(), (std::vector<TRect>{Bounds(0, 0, 800, 600), Bounds(800, 0, 1920, 1080)}));

    TWindowParams p;
    p.Borderless = true;
    // Starts at x 991, inside the second monitor's 800 to 2720. The smaller size only helps to
    // choose the monitor, since the surface is later expected to fill the whole output.
    p.Bounds = Bounds(800 + 191, 99, 475, 367);  // the scene's stored place, on the second monitor
    const TWindowId w = b->CreateWindow(p);
    b->ShowWindow(w, true);
    std::vector<TBackendEvent> seen;
    bool asked = false;
    ASSERT_TRUE(PollUntil(*b, seen, [&] {
        // The surface exists before it has its layer role, so both are awaited before the requests
        // are examined.
        compositor.Do([&] { asked = compositor.Surfaces().size() == 1 && compositor.Surfaces()[0].layer; });
        return asked;
    }));
    compositor.Do([&] {
        TLayerCompositor::TSurface& s = compositor.Surfaces()[0];
        EXPECT_EQ(s.output, compositor.Outputs()[1].resources.at(0)) << "not on its monitor's output";
        EXPECT_EQ(s.layerNumber, 3u) << "the overlay layer";
        // The four edges are the bits 1, 2, 4 and 8. With opposite edges anchored, a size of 0 by
        // 0 leaves both dimensions to the compositor.
        EXPECT_EQ(s.anchor, 15u) << "anchored to all four edges";
        EXPECT_EQ(s.sizeW, 0u);
        EXPECT_EQ(s.sizeH, 0u);
        // Minus one asks to reach under panels that reserve space, where 0 would be moved out of
        // their way.
        EXPECT_EQ(s.exclusive, -1);
        EXPECT_EQ(s.keyboard, 1u) << "exclusive keyboard interactivity";
        EXPECT_EQ(s.scope, "zemtor");
        // The protocol makes it an error to attach a buffer before the first configure has been
        // acknowledged.
        EXPECT_EQ(s.withBuffer, 0) << "a buffer before the first configure";
        // Event 0 with serial 7 and a size in the compositor's units. The arguments are variadic,
        // so the suffixes make them the unsigned type the interface declares.
        wl_resource_post_event(s.layer, 0, 7u, 960u, 540u);  // configure
    });
    ASSERT_TRUE(PollUntil(*b, seen, [&] { return Has(seen, TBackendEvent::Exposed, w); }));
    const auto resized = std::find_if(seen.begin(), seen.end(), [&](const TBackendEvent& e) {
        return e.kind == TBackendEvent::Resized && e.window == w;
    });
    ASSERT_NE(resized, seen.end());
    // The configured 960 by 540 times the output's scale of 2.
    EXPECT_EQ((TSize{resized->X, resized->Y}), (TSize{1920, 1080})) << "the output's buffer pixels";

    TBitmap picture(1920, 1080);
    picture.FillRect(Bounds(0, 0, 1920, 1080), 0x123456);
    b->PresentRegions(w, picture, std::vector<TRect>{Bounds(0, 0, 1920, 1080)}.data(), 1);
    bool committed = false;
    ASSERT_TRUE(PollUntil(*b, seen, [&] {
        compositor.Do([&] { committed = compositor.Surfaces()[0].withBuffer == 1; });
        return committed;
    }));
    compositor.Do([&] {
        TLayerCompositor::TSurface& s = compositor.Surfaces()[0];
        EXPECT_TRUE(s.acked);
        EXPECT_EQ((TSize{s.bufferW, s.bufferH}), (TSize{1920, 1080}));
        EXPECT_EQ(s.bufferScale, 2);
        EXPECT_EQ(s.firstPixel, 0x123456u);
        EXPECT_NE(s.frame, nullptr) << "no frame callback asked for";
        // Forgets the full-window damage of the first frame, so that the later comparison sees
        // just the two small rectangles.
        s.damage.clear();
    });
    // Two frames' changes before the compositor's frame callback: none
    // committed until it comes, then both at once.
    picture.FillRect(Bounds(10, 20, 30, 40), 0xFF0000);
    b->PresentRegions(w, picture, std::vector<TRect>{Bounds(10, 20, 30, 40)}.data(), 1);
    picture.FillRect(Bounds(0, 0, 1, 1), 0x00FF00);
    b->PresentRegions(w, picture, std::vector<TRect>{Bounds(0, 0, 1, 1)}.data(), 1);
    // Whatever it would send is sent by the next poll; the compositor has
    // read it once a whole turn of its loop has passed after that.
    TBackendEvent e;
    while (b->PollEvent(e)) seen.push_back(e);
    compositor.Do([] {});
    // The empty job may have run in a turn whose dispatch was over before the driver's bytes
    // arrived. This one is queued after it and so runs behind one more full dispatch, which would
    // have read a premature commit.
    compositor.Do([&] {
        TLayerCompositor::TSurface& s = compositor.Surfaces()[0];
        EXPECT_EQ(s.withBuffer, 1) << "committed before the frame callback";
        wl_callback_send_done(s.frame, 0);
        // A frame callback fires once, so it is destroyed right after done; clearing the pointer
        // leaves room for the one the next commit may ask for.
        wl_resource_destroy(s.frame);
        s.frame = nullptr;
    });
    ASSERT_TRUE(PollUntil(*b, seen, [&] {
        compositor.Do([&] { committed = compositor.Surfaces()[0].withBuffer == 2; });
        return committed;
    }));
    compositor.Do([&] {
        TLayerCompositor::TSurface& s = compositor.Surfaces()[0];
        // The top left pixel was changed by the second present, so green here shows that the held
        // frame carries the newest picture.
        EXPECT_EQ(s.firstPixel, 0x00FF00u);
        // The rectangles of both presents, in order and not merged into one.
        EXPECT_EQ(s.damage, (std::vector<TRect>{Bounds(10, 20, 30, 40), Bounds(0, 0, 1, 1)}));
    });
}

TEST(WaylandDriver, ASurfaceClosedAsksItsWindowToCloseUnlessItsOutputWent) {
    for (const bool outputGoes : {false, true}) {
        SCOPED_TRACE(outputGoes ? "its output went" : "closed for its own sake");
        TLayerCompositor compositor;
        compositor.Do([&] { compositor.AddOutput(640, 480, 1, 0); });
        zemtor::test::TEnv env("WAYLAND_DISPLAY", compositor.Socket());
        std::string why;
        auto b = CreateWaylandBackend(&why, TDisplayOptions{});
        ASSERT_NE(b, nullptr) << why;
        TWindowParams p;
        p.Borderless = true;
        p.Bounds = Bounds(0, 0, 640, 480);
        const TWindowId w = b->CreateWindow(p);
        b->ShowWindow(w, true);
        std::vector<TBackendEvent> seen;
        bool asked = false;
        ASSERT_TRUE(PollUntil(*b, seen, [&] {
            compositor.Do([&] { asked = compositor.Surfaces().size() == 1 && compositor.Surfaces()[0].layer; });
            return asked;
        }));
        compositor.Do([&] {
            TLayerCompositor::TSurface& s = compositor.Surfaces()[0];
            // The configure and the close go out in one flush, so the driver may meet the close
            // before it has drawn anything.
            wl_resource_post_event(s.layer, 0, 1u, 640u, 480u);
            // As a compositor does when an output goes: its layer surfaces
            // closed, then its global removed.
            wl_resource_post_event(s.layer, 1);
            if (outputGoes) wl_global_remove(compositor.Outputs()[0].global);
        });
        bool dropped = false;
        ASSERT_TRUE(PollUntil(*b, seen, [&] {
            compositor.Do([&] { dropped = compositor.Surfaces()[0].layer == nullptr; });
            // A close request can be awaited, but its absence cannot: when the output goes, the
            // wait ends with the layer surface's destruction, and the check below looks at the
            // events gathered until then.
            return dropped && (outputGoes || Has(seen, TBackendEvent::CloseRequest, w));
        })) << "the layer surface was not destroyed, or its window not asked to close";
        EXPECT_EQ(Has(seen, TBackendEvent::CloseRequest, w), !outputGoes);
        // Losing a surface, or even the only output, must not be reported as losing the connection
        // to the display.
        EXPECT_EQ(b->DisplayLost(), "");
    }
}
