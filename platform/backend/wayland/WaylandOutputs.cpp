// The outputs as monitors, and each window's layer surface on its output.
#include <algorithm>

#include "platform/backend/Monitors.h"
#include "platform/backend/wayland/WaylandDriver.h"

namespace zemtor::wayland {
namespace {

TWaylandBackend* Self(void* data) { return static_cast<TWaylandBackend*>(data); }

const zwlr_layer_surface_v1_listener kLayer = [] {
    zwlr_layer_surface_v1_listener l{};
    l.configure = [](void* d, zwlr_layer_surface_v1* s, uint32_t serial, uint32_t w, uint32_t h) {
        Self(d)->LayerConfigured(s, serial, w, h);
    };
    l.closed = [](void* d, zwlr_layer_surface_v1* s) { Self(d)->LayerClosed(s); };
    return l;
}();

}  // namespace

// ------------------------------------------------------------------ outputs

void TWaylandBackend::OutputGeometry(wl_output* wo, int x, int y, int transform) {
    for (auto& [n, o] : outputs_)
        if (o.wl == wo) {
            o.info.X = x, o.info.Y = y;
            o.info.Turned = (transform & 1) != 0;  // 90 and 270, flipped or not
        }
}

void TWaylandBackend::OutputMode(wl_output* wo, uint32_t flags, int width, int height) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    for (auto& [n, o] : outputs_)
        if (o.wl == wo) o.info.ModeW = width, o.info.ModeH = height;
}

void TWaylandBackend::OutputScale(wl_output* wo, int factor) {
    for (auto& [n, o] : outputs_)
        if (o.wl == wo) o.info.Scale = std::max(1, factor);
}

void TWaylandBackend::OutputDone(wl_output* wo) {
    for (auto& [n, o] : outputs_) {
        if (o.wl != wo) continue;
        o.done = true;
        // At start Init lays them all out at once; one that comes later
        // gets its place once it has said what it is.
        if (started_ && o.monitor < 0) AddMonitor(n, o);
    }
}

void TWaylandBackend::AddMonitor(uint32_t name, Output& o) {
    if (OutputPixels(o.info).cx == 0) return;
    if (!started_) {
        // All that are there at start, in the compositor's order.
        std::vector<uint32_t> names;
        std::vector<TOutputInfo> infos;
        for (auto& [n, out] : outputs_)
            if (out.done && OutputPixels(out.info).cx > 0) names.push_back(n), infos.push_back(out.info);
        std::vector<size_t> order;
        const std::vector<TRect> rects = LayOutOutputs(infos, &order);
        monitors_.clear();
        monitorOutputs_.clear();
        for (size_t i : order) {
            outputs_[names[i]].monitor = static_cast<int>(monitors_.size());
            monitors_.push_back(rects[i]);
            monitorOutputs_.push_back(names[i]);
        }
        return;
    }
    // Later ones to the right of all: the monitors known keep their places.
    int right = 0;
    for (const TRect& m : monitors_) right = std::max(right, m.Right);
    const TSize s = OutputPixels(o.info);
    o.monitor = static_cast<int>(monitors_.size());
    monitors_.push_back({right, 0, right + s.cx, s.cy});
    monitorOutputs_.push_back(name);
    TBackendEvent e;
    e.kind = TBackendEvent::MonitorAdded;
    e.X = o.monitor;
    queue_.Push(e);
}

void TWaylandBackend::GlobalRemoved(uint32_t name) {
    if (name == seatName_ && seat_) {
        if (wlPointer_) wl_pointer_destroy(wlPointer_), wlPointer_ = nullptr;
        if (keyboard_) wl_keyboard_destroy(keyboard_), keyboard_ = nullptr;
        wl_seat_destroy(seat_);
        seat_ = nullptr;
        pointerSurface_ = keyboardSurface_ = nullptr;
        shift_ = ctrl_ = alt_ = 0;
        return;
    }
    auto it = outputs_.find(name);
    if (it == outputs_.end()) return;
    Output& o = it->second;
    // Its windows lose their surfaces: they show nowhere until the program
    // ends, and the scene goes on on the other outputs.
    for (auto& [id, w] : windows_)
        if (w.output == name) DropSurface(w), w.output = 0;
    if (o.wl) {
        if (o.version >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(o.wl);
        else wl_output_destroy(o.wl);
    }
    o.wl = nullptr;
    o.gone = true;
}

std::vector<TRect> TWaylandBackend::Monitors() {
    std::vector<TRect> ours;
    for (const TRect& m : monitors_) ours.push_back(MonitorInOurs(m, scale_.Scale()));
    return ours;
}

TSize TWaylandBackend::ScreenSize() {
    if (monitors_.empty()) return {0, 0};
    return MakeViewport({monitors_[0].Width(), monitors_[0].Height()}, scale_.Scale()).Logical;
}

uint32_t TWaylandBackend::OutputFor(const TRect& ours) const {
    const std::vector<TRect> all = const_cast<TWaylandBackend*>(this)->Monitors();
    if (all.empty()) return 0;
    const uint32_t name = monitorOutputs_[static_cast<size_t>(MonitorOf(all, ours))];
    auto it = outputs_.find(name);
    return it != outputs_.end() && !it->second.gone ? name : 0;
}

// ------------------------------------------------------------------ windows

TWindowId TWaylandBackend::CreateWindow(const TWindowParams& p) {
    const auto [id, w] = windows_.Add();
    w.params = p;
    w.bounds = p.Bounds;
    // A screensaver's borderless window covers its monitor from the start:
    // a layer surface of the stored size first would show for a frame.
    w.covers = p.Fullscreen || (p.Borderless && !p.Popup);
    w.output = OutputFor(p.Bounds);
    return id;
}

void TWaylandBackend::DestroyWindow(TWindowId id) {
    Window* w = windows_.Find(id);
    if (!w) return;
    DropSurface(*w);
    windows_.Remove(id);
}

void TWaylandBackend::ShowWindow(TWindowId id, bool visible) {
    Window* w = windows_.Find(id);
    if (!w || w->shown == visible) return;
    w->shown = visible;
    // A layer surface hidden is one destroyed: showing it again is a new
    // one, configured anew.
    if (visible) MakeSurface(id, *w);
    else DropSurface(*w);
}

void TWaylandBackend::SetWindowBounds(TWindowId id, const TRect& b) {
    Window* w = windows_.Find(id);
    if (!w) return;
    w->bounds = b;
    // A window placed on another monitor moves to that output; its size is
    // the output's (covering) or asked for anew.
    const uint32_t output = OutputFor(b);
    if (output != w->output || (!w->covers && w->layer)) {
        w->output = output;
        if (w->shown) {
            DropSurface(*w);
            MakeSurface(id, *w);
        }
    }
}

void TWaylandBackend::SetFullscreen(TWindowId id, bool on) {
    Window* w = windows_.Find(id);
    if (!w) return;
    const bool covers = on || (w->params.Borderless && !w->params.Popup);
    if (covers == w->covers) return;
    w->covers = covers;
    if (w->shown) {
        DropSurface(*w);
        MakeSurface(id, *w);
    }
}

void TWaylandBackend::MakeSurface(TWindowId id, Window& w) {
    if (gone_ || w.surface) return;
    auto it = outputs_.find(w.output);
    if (it == outputs_.end() || it->second.gone || !it->second.wl) return;  // its output went: shown nowhere
    const Output& o = it->second;
    w.surface = wl_compositor_create_surface(compositor_);
    w.layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, w.surface, o.wl, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                    kLayerNamespace);
    zwlr_layer_surface_v1_add_listener(w.layer, &kLayer, this);
    if (w.covers) {
        // Over everything, moving nothing aside: bars and full-screen
        // windows stay as they are beneath it.
        zwlr_layer_surface_v1_set_anchor(w.layer,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(w.layer, 0, 0);
        zwlr_layer_surface_v1_set_exclusive_zone(w.layer, -1);
    } else {
        // Centred on its output, as big as asked, in surface coordinates.
        const int s = std::max(1, o.info.Scale);
        const auto side = [&](int ours) { return static_cast<uint32_t>((ToDisplay(std::max(1, ours)) + s - 1) / s); };
        zwlr_layer_surface_v1_set_size(w.layer, side(w.bounds.Width()), side(w.bounds.Height()));
    }
    zwlr_layer_surface_v1_set_keyboard_interactivity(w.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    w.configured = false;
    w.closed = false;
    windows_.Bind(id, w.surface);
    // No buffer until the first configure says the size.
    wl_surface_commit(w.surface);
}

void TWaylandBackend::DropSurface(Window& w) {
    if (w.frame) wl_callback_destroy(w.frame), w.frame = nullptr;
    DropBuffers(w);
    if (w.viewport) wp_viewport_destroy(w.viewport), w.viewport = nullptr;
    if (w.layer) zwlr_layer_surface_v1_destroy(w.layer), w.layer = nullptr;
    if (w.surface) {
        if (pointerSurface_ == w.surface) pointerSurface_ = nullptr;
        if (keyboardSurface_ == w.surface) keyboardSurface_ = nullptr;
        windows_.Unbind(w.surface);
        wl_surface_destroy(w.surface);
        w.surface = nullptr;
    }
    w.configured = false;
}

void TWaylandBackend::LayerConfigured(zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    for (auto& [id, w] : windows_) {
        if (w.layer != layer) continue;
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        auto it = outputs_.find(w.output);
        const TOutputInfo info = it != outputs_.end() ? it->second.info : TOutputInfo{};
        const TSize surface{static_cast<int>(width), static_cast<int>(height)};
        // Damage in buffer pixels (wl_surface 4) goes with a viewport.
        const bool viewports = viewporter_ && compositorVersion_ >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
        const TBufferChoice choice = ChooseBuffer(surface, info.Scale, OutputPixels(info), w.covers, viewports);
        const TSize buffer = choice.Buffer;
        if (buffer.cx <= 0 || buffer.cy <= 0) return;  // a size of 0 is ours to choose: we asked for one
        w.configured = true;
        w.surfaceSize = surface;
        if (buffer == w.pair.Size() && choice.Scale == w.bufferScale && choice.Viewport == (w.viewport != nullptr) &&
            w.buffers[0].wl) {
            // The same size again: the frame as it is, acknowledged.
            wl_surface_commit(w.surface);
            return;
        }
        if (!MakeBuffers(w, buffer)) {
            // No memory for them: shown as nothing, as a window on a gone output.
            DropSurface(w);
            return;
        }
        w.bufferScale = choice.Scale;
        if (compositorVersion_ >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
            wl_surface_set_buffer_scale(w.surface, choice.Scale);
        if (choice.Viewport) {
            if (!w.viewport) w.viewport = wp_viewporter_get_viewport(viewporter_, w.surface);
            wp_viewport_set_destination(w.viewport, surface.cx, surface.cy);
        } else if (w.viewport) {
            wp_viewport_destroy(w.viewport);
            w.viewport = nullptr;
        }
        const TViewport before = w.scaler.Viewport();
        w.scaler.SetViewport(scale_.ViewportOf(buffer));
        const TViewport& view = w.scaler.Viewport();
        // The form takes the output's size in ours and paints it whole into
        // the new buffers.
        if (view.Logical != TSize{w.bounds.Width(), w.bounds.Height()} || view.Logical != before.Logical)
            queue_.Push(kit::ResizedEvent(id, view.Logical));
        queue_.Push(kit::WindowEvent(TBackendEvent::Exposed, id));
        // A picture of that size already drawn need not wait for the repaint.
        if (w.from && TSize{w.from->Width(), w.from->Height()} == view.Logical) Draw(w);
        return;
    }
}

void TWaylandBackend::LayerClosed(zwlr_layer_surface_v1* layer) {
    for (auto& [id, w] : windows_)
        if (w.layer == layer) w.closed = true, closedPending_ = true;
}

void TWaylandBackend::ApplyClosed() {
    if (!closedPending_ || gone_) return;
    closedPending_ = false;
    // An output that goes closes its surfaces too, and its global may be
    // told gone just after: what the compositor sent with it is read first.
    if (wl_display_roundtrip(display_) < 0) {
        Lost();
        return;
    }
    for (auto& [id, w] : windows_) {
        if (!w.closed) continue;
        w.closed = false;
        DropSurface(w);
        auto it = outputs_.find(w.output);
        if (it == outputs_.end() || it->second.gone) {
            w.output = 0;  // its output went: that part of the scene with it
            continue;
        }
        // Closed for its own sake: the window is asked to close, which ends
        // the scene in order.
        queue_.Push(kit::WindowEvent(TBackendEvent::CloseRequest, id));
    }
}

}  // namespace zemtor::wayland
