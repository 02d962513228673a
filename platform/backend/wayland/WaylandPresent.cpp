// Presenting: our pixels into the free one of a surface's two wl_shm
// buffers, scaled where the viewport asks, committed with their damage when
// the compositor's frame callback says the last frame is shown.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/backend/wayland/WaylandDriver.h"

namespace zemtor::wayland {
namespace {

TWaylandBackend* Self(void* data) { return static_cast<TWaylandBackend*>(data); }

const wl_buffer_listener kBuffer = [] {
    wl_buffer_listener l{};
    l.release = [](void* d, wl_buffer* b) { Self(d)->BufferReleased(b); };
    return l;
}();

const wl_callback_listener kFrame = [] {
    wl_callback_listener l{};
    l.done = [](void* d, wl_callback* c, uint32_t) { Self(d)->FrameDone(c); };
    return l;
}();

}  // namespace

bool TWaylandBackend::MakeBuffers(Window& w, TSize size) {
    DropBuffers(w);
    if (size.cx > kMaxScreenSide || size.cy > kMaxScreenSide) return false;
    const int stride = size.cx;
    const size_t bytes = static_cast<size_t>(stride) * 4 * static_cast<size_t>(size.cy);
    for (Buffer& b : w.buffers) {
        // Memory the compositor maps too, sealed by nothing else: a file of
        // no name, gone with the last of its mappings.
        const int fd = memfd_create("zemtor-buffer", MFD_CLOEXEC);
        if (fd < 0) return DropBuffers(w), false;
        if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
            close(fd);
            return DropBuffers(w), false;
        }
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            close(fd);
            return DropBuffers(w), false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(bytes));
        b.wl = wl_shm_pool_create_buffer(pool, 0, size.cx, size.cy, stride * 4, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);  // the buffer keeps what it needs of it
        close(fd);
        wl_buffer_add_listener(b.wl, &kBuffer, this);
        b.pixels = static_cast<uint32_t*>(p);
        b.bytes = bytes;
        b.stride = stride;
    }
    w.pair.Reset(size);
    return true;
}

void TWaylandBackend::DropBuffers(Window& w) {
    // A buffer the compositor still holds may go: it keeps what it showed.
    for (Buffer& b : w.buffers) {
        if (b.wl) wl_buffer_destroy(b.wl);
        if (b.pixels) munmap(b.pixels, b.bytes);
        b = Buffer{};
    }
    w.pair.Reset({0, 0});
}

void TWaylandBackend::Present(TWindowId id, const TBitmap& surface, const TRect& region) {
    PresentRegions(id, surface, &region, 1);
}

void TWaylandBackend::PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) {
    Window* w = windows_.Find(id);
    if (!w || gone_) return;
    w->from = &surface;
    if (!w->configured || !w->buffers[0].wl) return;  // the first configure brings it whole
    const TViewport& view = w->scaler.Viewport();
    const bool oneToOne = view.Integral() && view.Num == 1;
    for (int i = 0; i < count; ++i) {
        const TRect ours = regions[i].Intersect({0, 0, surface.Width(), surface.Height()});
        if (ours.Empty()) continue;
        w->pair.Changed(oneToOne ? ours : ToPhysical(view, ours));
    }
    Draw(*w);
}

void TWaylandBackend::Draw(Window& w) {
    if (!w.from || !w.configured || gone_) return;
    const int i = w.pair.Target();
    if (i < 0) return;  // both held: the first released gets it
    // What this buffer lacks, of the picture as it is now.
    for (const TRect& r : w.pair.Lacks(i)) CopyRect(w, w.buffers[i], *w.from, r);
    w.pair.Drawn(i);
    if (!w.frame) Commit(w);
}

void TWaylandBackend::CopyRect(Window& w, Buffer& b, const TBitmap& from, const TRect& r) {
    if (!from.HasPixelMemory()) return;
    const TViewport& view = w.scaler.Viewport();
    if (!(view.Integral() && view.Num == 1)) {
        w.scaler.Draw(from, r, b.pixels, static_cast<size_t>(b.stride));
        return;
    }
    // Our pixels are the buffer's: row by row, where both have them.
    const TSize size = w.pair.Size();
    const TRect c = r.Intersect({0, 0, std::min(size.cx, from.Width()), std::min(size.cy, from.Height())});
    if (c.Empty()) return;
    for (int y = c.Top; y < c.Bottom; ++y)
        std::memcpy(b.pixels + static_cast<ptrdiff_t>(y) * b.stride + c.Left, from.ScanLine(y) + c.Left,
                    static_cast<size_t>(c.Width()) * 4);
}

void TWaylandBackend::Commit(Window& w) {
    if (!w.pair.ReadyToCommit() || !w.surface || gone_) return;
    std::vector<TRect> damage;
    const int i = w.pair.Commit(damage);
    if (i < 0) return;
    wl_surface_attach(w.surface, w.buffers[i].wl, 0, 0);
    for (const TRect& r : damage) {
        if (compositorVersion_ >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage_buffer(w.surface, r.Left, r.Top, r.Width(), r.Height());
        } else {
            // In surface coordinates, rounded out to whole ones.
            const int s = std::max(1, w.bufferScale);
            const int x0 = r.Left / s, y0 = r.Top / s;
            wl_surface_damage(w.surface, x0, y0, (r.Right + s - 1) / s - x0, (r.Bottom + s - 1) / s - y0);
        }
    }
    w.frame = wl_surface_frame(w.surface);
    wl_callback_add_listener(w.frame, &kFrame, this);
    wl_surface_commit(w.surface);
}

void TWaylandBackend::FrameDone(wl_callback* callback) {
    wl_callback_destroy(callback);
    for (auto& [id, w] : windows_) {
        if (w.frame != callback) continue;
        w.frame = nullptr;
        // The frame drawn meanwhile goes now; changes that found both
        // buffers held are drawn first.
        if (w.pair.Waiting()) Draw(w);
        Commit(w);
        return;
    }
}

void TWaylandBackend::BufferReleased(wl_buffer* buffer) {
    for (auto& [id, w] : windows_)
        for (int i = 0; i < TBufferPair::kBuffers; ++i) {
            if (w.buffers[i].wl != buffer) continue;
            w.pair.Released(i);
            if (w.pair.Waiting()) Draw(w);
            return;
        }
}

}  // namespace zemtor::wayland
