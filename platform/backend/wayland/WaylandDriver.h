#pragma once
// The Wayland driver's class, shared by its files and private to this
// folder: WaylandBackend.cpp connects, binds the globals and ends it,
// WaylandOutputs.cpp follows the outputs and makes each window's layer
// surface, WaylandPresent.cpp fills the buffers and commits them on frame
// callbacks, WaylandInput.cpp turns the seat's events into ours and waits.
// WaylandLayout.h holds the arithmetic, apart from the protocol.

#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Drivers.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/kit/DriverKit.h"
#include "platform/backend/kit/PointerFrame.h"
#include "platform/backend/wayland/WaylandLayout.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace zemtor::wayland {

// The versions we speak of each global (at most; less where the compositor
// offers less). wl_surface 4 damages in buffer pixels, wl_output 2 tells its
// scale and when its description is done, 3 lets it go.
constexpr uint32_t kCompositorVersion = 4;
constexpr uint32_t kShmVersion = 1;
constexpr uint32_t kLayerShellVersion = 4;
constexpr uint32_t kSeatVersion = 5;
constexpr uint32_t kOutputVersion = 3;
constexpr uint32_t kViewporterVersion = 1;

// What the compositor lists our layer surfaces as.
constexpr const char* kLayerNamespace = "zemtor";

class TWaylandBackend final : public kit::TDriverBase {
public:
    explicit TWaylandBackend(const TDisplayOptions& options) : options_(options) {}
    ~TWaylandBackend() override;

    bool Init(std::string* whyNot);

    const char* Name() const override { return "wayland"; }
    std::string DisplayLost() const override { return gone_ ? lostLine_ : std::string(); }
    TSize ScreenSize() override;
    std::vector<TRect> Monitors() override;

    TWindowId CreateWindow(const TWindowParams& params) override;
    void DestroyWindow(TWindowId id) override;
    void ShowWindow(TWindowId id, bool visible) override;
    void SetWindowBounds(TWindowId id, const TRect& screenBounds) override;
    void Present(TWindowId id, const TBitmap& surface, const TRect& region) override;
    void PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) override;
    void SetFullscreen(TWindowId id, bool on) override;

    bool PollEvent(TBackendEvent& out) override;
    void WaitEvent(std::optional<uint64_t> deadlineUs) override;
    void Wake() override;


    TPoint CursorPos() override { return pointer_.Last(); }
    void SetCursorVisible(bool visible) override;

    // ---- what the compositor tells (the listeners call these)
    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void GlobalRemoved(uint32_t name);
    void OutputGeometry(wl_output* o, int x, int y, int transform);
    void OutputMode(wl_output* o, uint32_t flags, int width, int height);
    void OutputScale(wl_output* o, int factor);
    void OutputDone(wl_output* o);
    void LayerConfigured(zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height);
    void LayerClosed(zwlr_layer_surface_v1* layer);
    void FrameDone(wl_callback* callback);
    void BufferReleased(wl_buffer* buffer);
    void SeatCapabilities(uint32_t caps);
    void PointerEntered(uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void PointerLeft(wl_surface* surface);
    void PointerMoved(wl_fixed_t x, wl_fixed_t y);
    void PointerButton(uint32_t button, uint32_t state);
    void PointerAxis(uint32_t axis, wl_fixed_t value);
    void KeyboardEntered(wl_surface* surface, wl_array* keys);
    void KeyboardLeft(wl_surface* surface);
    void Key(uint32_t key, uint32_t state);

private:
    struct Output {
        wl_output* wl = nullptr;
        uint32_t version = 0;
        TOutputInfo info;
        bool done = false;  // described whole at least once
        bool gone = false;  // its global went away
        int monitor = -1;   // its index among the monitors, once it has one
    };
    struct Buffer {
        wl_buffer* wl = nullptr;
        uint32_t* pixels = nullptr;
        size_t bytes = 0;
        int stride = 0;  // in pixels
    };
    struct Window {
        TWindowParams params;
        TRect bounds;         // ours, as last asked for
        bool covers = false;  // anchored to the output's four edges
        bool shown = false;
        uint32_t output = 0;  // the registry name of its output; 0: none
        wl_surface* surface = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
        bool configured = false;  // the first configure acknowledged
        bool closed = false;      // the compositor closed the layer surface
        int bufferScale = 1;
        TSize surfaceSize{};              // as the last configure said
        wp_viewport* viewport = nullptr;  // the buffer stretched to it (see ChooseBuffer)
        Buffer buffers[TBufferPair::kBuffers];
        TBufferPair pair;
        TPixelScaler scaler;  // the viewport: our pixels on the buffer's
        wl_callback* frame = nullptr;
        // The form's surface last presented: the whole picture, which a
        // buffer freed later is brought up to date from.
        const TBitmap* from = nullptr;
    };

    // ---- outputs and surfaces (WaylandOutputs.cpp)
    // The monitor the bounds (ours) lie on, and its output's name.
    uint32_t OutputFor(const TRect& ours) const;
    void MakeSurface(TWindowId id, Window& w);
    void DropSurface(Window& w);
    // The monitors in the buffer pixels of their outputs, read at start and
    // added to as outputs arrive.
    void AddMonitor(uint32_t name, Output& o);
    void ApplyClosed();

    // ---- buffers (WaylandPresent.cpp)
    bool MakeBuffers(Window& w, TSize size);
    void DropBuffers(Window& w);
    void Draw(Window& w);
    void Commit(Window& w);
    void CopyRect(Window& w, Buffer& b, const TBitmap& from, const TRect& r);

    // ---- the connection (WaylandInput.cpp)
    // Reads and dispatches what the compositor sent, waiting up to timeoutMs
    // (-1: for ever, 0: not at all) for something to come.
    void Pump(int timeoutMs);
    void Lost();
    Window* WindowOf(wl_surface* surface);
    TPoint InBuffer(const Window& w, wl_fixed_t x, wl_fixed_t y) const;
    TWindowId KeyWindow() const;
    void HideCursorNow();
    kit::TModifiers Mods() const { return {shift_ > 0, ctrl_ > 0, alt_ > 0}; }

    TDisplayOptions options_;
    std::string displayName_;
    std::string lostLine_;
    bool gone_ = false;
    int wakeFd_ = -1;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    uint32_t compositorVersion_ = 0;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    uint32_t layerShellVersion_ = 0;
    wl_seat* seat_ = nullptr;
    uint32_t seatName_ = 0;
    wl_pointer* wlPointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;

    std::map<uint32_t, Output> outputs_;  // by registry name
    bool started_ = false;                // Init is done: outputs from now on arrive
    std::vector<TRect> monitors_;         // buffer pixels, the primary first
    std::vector<uint32_t> monitorOutputs_;
    kit::TWindowTable<Window, wl_surface*> windows_;
    bool closedPending_ = false;

    // The pointer: where it is in one frame (see TPointerFrame), over which
    // of our surfaces, and the serial its enter came with (to hide the cursor).
    TPointerFrame pointer_;
    wl_surface* pointerSurface_ = nullptr;
    uint32_t pointerSerial_ = 0;
    TPoint pointerClient_{};
    bool cursorHidden_ = false;
    // The keyboard: the surface it is on, and the modifier keys held.
    wl_surface* keyboardSurface_ = nullptr;
    int shift_ = 0, ctrl_ = 0, alt_ = 0;
};

}  // namespace zemtor::wayland
