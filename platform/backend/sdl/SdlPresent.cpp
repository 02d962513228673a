// Presenting: our pixels copied into a window surface, scaled where the
// viewport asks, and shown a frame's rectangles at once; a thumbnail's
// frames wait for its next tick.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backend/sdl/SdlDriver.h"
#include "platform/backend/sdl/SdlX11.h"

namespace zemtor::sdl {

void AddRegion(std::vector<TRect>& list, const TRect& r) {
    if (std::any_of(list.begin(), list.end(), [&](const TRect& o) { return o.Intersect(r) == r; })) return;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const TRect& o) { return r.Intersect(o) == o; }),
               list.end());
    list.push_back(r);
    if (list.size() > kMaxPendingRects) list.assign(1, Hull(list));
}

void MergeOverlapping(std::vector<TRect>& list) {
    const auto area = [](const TRect& r) { return int64_t{r.Width()} * r.Height(); };
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j) {
                const TRect hull = list[i].Union(list[j]);
                if (list[i].Intersect(list[j]).Empty() || area(hull) > area(list[i]) + area(list[j])) continue;
                list[i] = hull;
                list.erase(list.begin() + static_cast<ptrdiff_t>(j--));
                joined = true;
            }
    }
}

namespace {

// Whether p lies in a System V shared memory segment: SDL's X11 window
// surface is one where the server can share it (MIT-SHM), made anew for
// each new surface, and such a segment starts all zero. Any other memory
// SDL gives (plain heap memory elsewhere) may hold anything.
bool InSharedSegment(const void* p) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    const auto at = reinterpret_cast<uintptr_t>(p);
    char line[512];
    bool shared = false;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line, "%llx-%llx", &from, &to) != 2 || at < from || at >= to) continue;
        shared = std::strstr(line, " /SYSV") != nullptr;
        break;
    }
    std::fclose(maps);
    return shared;
}

}  // namespace

bool TSdlBackend::CopyIntoWindowSurface(Window& w, const TBitmap& surface, const TRect* regions, int count) {
    // A window gone under us gets no new surface: SDL would make its
    // drawing context on a window that is not there.
    if (!surface.HasPixelMemory() || w.gone || (w.kind == WindowKind::Host && HostWindowGone())) return false;
    w.serverShows = w.serverScaled && surface.ScanLine(0) == w.serverScaled->Pixels();
    if (w.serverShows) {
        // Drawn in the memory the server enlarges: only the display's
        // rectangles to tell.
        for (int i = 0; i < count; ++i) {
            const TRect r = ToPhysical(w.scaler.Viewport(),
                                       regions[i].Intersect({0, 0, surface.Width(), surface.Height()}));
            if (!r.Empty()) AddRegion(w.pending, r);
        }
        MergeOverlapping(w.pending);
        return !w.pending.empty();
    }
    SDL_Surface* ws = w.lent;
    if (!ws && !GuardX11([&] { ws = SDL_GetWindowSurface(w.sdl); })) return false;
    if (!ws) return false;
    if (w.scaler.Viewport().Physical != TSize{ws->w, ws->h}) SetPhysicalSize(w, {ws->w, ws->h});
    const TViewport& view = w.scaler.Viewport();
    const bool oneToOne = AsIs(w, surface);
    // A pane's own pixels of a size gone by (the window was resized since
    // its form last asked): its form draws them anew at the new size.
    if (!oneToOne && Thumbnail(w) && surface.Width() != view.Logical.cx) return false;
    // On the display, where parts of ours meet or overlap (a train's places
    // over the ticks a thumbnail waited, rows shared when shrinking), each
    // display pixel is still drawn once.
    copies_.clear();
    for (int i = 0; i < count; ++i) {
        const TRect ours = regions[i].Intersect({0, 0, surface.Width(), surface.Height()});
        const TRect r = oneToOne ? ours.Intersect({0, 0, ws->w, ws->h}) : ToPhysical(view, ours);
        if (!r.Empty()) copies_.push_back(r);
    }
    if (copies_.empty()) return false;
    MergeOverlapping(copies_);

    if (bool fresh = false; FirstSight(w, ws, fresh)) {
        // A surface new to us: where it is fresh shared memory, all its rows
        // are black, and black rows of ours need not be copied there.
        w.blackRows.assign(fresh ? static_cast<size_t>(ws->h) : 0, true);
    }
    if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
    for (const TRect& r : copies_) CopyRect(w, ws, surface, r);
    if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
    return true;
}

void TSdlBackend::CopyRect(Window& w, SDL_Surface* ws, const TBitmap& surface, const TRect& r) {
    const bool oneToOne = AsIs(w, surface);
    auto* base = static_cast<uint8_t*>(ws->pixels);
    const uint32_t fmt = ws->format->format;
    if (surface.ScanLine(0) == ws->pixels) {
        // Drawn in place (SurfaceMemory): nothing to copy.
    } else if (!oneToOne) {
        // Scaled: straight into a surface of our format, else through a
        // buffer that SDL converts. Into fresh shared memory, black rows of
        // ours are not written (the first frame's whole screen of them).
        if (fmt == SDL_PIXELFORMAT_RGB888 && !w.blackRows.empty()) {
            w.scaler.DrawOverBlack(surface, r, reinterpret_cast<uint32_t*>(base), static_cast<size_t>(ws->pitch) / 4,
                                   w.blackRows);
        } else if (fmt == SDL_PIXELFORMAT_RGB888 || fmt == SDL_PIXELFORMAT_ARGB8888) {
            w.blackRows.clear();
            w.scaler.Draw(surface, r, reinterpret_cast<uint32_t*>(base), static_cast<size_t>(ws->pitch) / 4,
                          fmt == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0);
        } else {
            w.blackRows.clear();
            w.scratch.assign(static_cast<size_t>(r.Width()) * static_cast<size_t>(r.Height()), 0);
            w.scaler.Draw(surface, r, w.scratch.data(), static_cast<size_t>(r.Width()), 0, {r.Left, r.Top});
            SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, w.scratch.data(), r.Width() * 4, fmt,
                              base + static_cast<ptrdiff_t>(r.Top) * ws->pitch +
                                  static_cast<ptrdiff_t>(r.Left) * ws->format->BytesPerPixel,
                              ws->pitch);
        }
    } else if (fmt == SDL_PIXELFORMAT_RGB888 || fmt == SDL_PIXELFORMAT_ARGB8888) {
        // Our pixels are already the window's: a row copy (opaque alpha where
        // the window has an alpha channel).
        const uint32_t alpha = fmt == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0;
        for (int y = r.Top; y < r.Bottom; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * ws->pitch) + r.Left;
            const uint32_t* src = surface.ScanLine(y) + r.Left;
            if (!alpha) {
                if (static_cast<size_t>(y) < w.blackRows.size()) {
                    if (w.blackRows[static_cast<size_t>(y)] && surface.RowKnownBlack(y)) continue;
                    w.blackRows[static_cast<size_t>(y)] = false;
                }
                std::memcpy(dst, src, static_cast<size_t>(r.Width()) * 4);
            } else {
                for (int x = 0; x < r.Width(); ++x) dst[x] = src[x] | alpha;
            }
        }
    } else {
        w.blackRows.clear();
        SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, surface.ScanLine(r.Top) + r.Left,
                          surface.Stride() * 4, fmt,
                          base + static_cast<ptrdiff_t>(r.Top) * ws->pitch +
                              static_cast<ptrdiff_t>(r.Left) * ws->format->BytesPerPixel,
                          ws->pitch);
    }
    AddRegion(w.pending, r);
}

void TSdlBackend::Present(TWindowId id, const TBitmap& surface, const TRect& region) {
    // Shown together with whatever else is drawn before the next poll or wait.
    if (Window* w = windows_.Find(id); w && DisplayAlive()) CopyIntoWindowSurface(*w, surface, &region, 1);
}

void TSdlBackend::PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) {
    Window* w = windows_.Find(id);
    if (!w || !DisplayAlive()) return;
    if (Thumbnail(*w)) {
        // Kept until its next frame is due; what is drawn by then comes too,
        // each place once.
        for (int i = 0; i < count; ++i) AddRegion(w->deferred, regions[i]);
        w->deferredFrom = &surface;
        if (NowUs() + kThumbnailSlackUs >= w->shownUs + kThumbnailFrameUs) ShowDeferred(*w);
        return;
    }
    CopyIntoWindowSurface(*w, surface, regions, count);
    FlushWindow(*w);  // one frame: all its rectangles in one update
}

std::optional<uint64_t> TSdlBackend::HeldUntilUs(TWindowId id) {
    // Held only while the next flush is sure not to show it either: one
    // slack more than presenting allows.
    const Window* w = windows_.Find(id);
    if (!w || !DisplayAlive() || !Thumbnail(*w)) return std::nullopt;
    const uint64_t until = w->shownUs + kThumbnailFrameUs - 2 * kThumbnailSlackUs;
    if (NowUs() >= until) return std::nullopt;
    return until;
}

std::optional<TViewport> TSdlBackend::PaneViewport(TWindowId id) {
    const Window* w = windows_.Find(id);
    if (!w || !DisplayAlive() || !Thumbnail(*w)) return std::nullopt;
    return w->scaler.Viewport();
}

bool TSdlBackend::SurfaceMemoryBlack(TWindowId id) {
    const Window* w = windows_.Find(id);
    return w && w->lentBlack && (w->lent || (w->serverScaled && w->serverScaled->IsOpen()));
}

uint32_t* TSdlBackend::SurfaceMemory(TWindowId id, TSize size, int& stride) {
    Window* w = windows_.Find(id);
    if (!w || !DisplayAlive() || w->gone) return nullptr;
    w->lent = nullptr;
    w->lentBlack = false;
    // Another program's window too, as long as it is there: when its owner
    // resizes it, SDL makes a new surface only once asked, which the form
    // does after the size has reached it, out of the old one first. A
    // scaled viewport draws through the scaler and keeps its own, unless
    // the X server enlarges one of ours.
    if (!Allows(w->kind, WindowDeed::LendSurface) || (w->kind == WindowKind::Host && HostWindowGone())) return nullptr;
    if (const TViewport& v = w->scaler.Viewport(); w->kind != WindowKind::Host && v.Integral() && v.Num > 1)
        if (uint32_t* m = LendServerScaled(*w, size, stride)) return m;
    EndServerScale(*w);
    SDL_Surface* ws = nullptr;
    if (!GuardX11([&] { ws = SDL_GetWindowSurface(w->sdl); })) return nullptr;
    if (ws && w->scaler.Viewport().Physical != TSize{ws->w, ws->h}) SetPhysicalSize(*w, {ws->w, ws->h});
    const TViewport& view = w->scaler.Viewport();
    if (!(view.Integral() && view.Num == 1)) return nullptr;
    // Only our own pixel format at the asked size, unlocked, will do.
    if (!ws || ws->format->format != SDL_PIXELFORMAT_RGB888 || ws->w != size.cx || ws->h != size.cy ||
        ws->pitch % 4 != 0 || SDL_MUSTLOCK(ws))
        return nullptr;
    // A surface we never drew into nor lent before, that SDL has just made
    // of fresh shared memory, is all black: the form's black rows need no
    // writing.
    bool fresh = false;
    if (!FirstSight(*w, ws, fresh) && w->blackRows.size() == static_cast<size_t>(ws->h)) {
        // Copied into so far, with the rows still black known (another
        // program's window keeps the surface it had before the form took
        // its size): black again where we drew, and so black for certain,
        // for the price of those rows alone.
        for (int y = 0; y < ws->h; ++y)
            if (!w->blackRows[static_cast<size_t>(y)])
                std::memset(static_cast<uint8_t*>(ws->pixels) + static_cast<ptrdiff_t>(y) * ws->pitch, 0,
                            static_cast<size_t>(ws->w) * 4);
        fresh = true;
    }
    w->lentBlack = fresh;
    w->blackRows.clear();  // the form draws there itself now
    w->lent = ws;
    if (w->kind == WindowKind::Host) ForgetSizeHeld(id, size);
    stride = ws->pitch / 4;
    return static_cast<uint32_t*>(ws->pixels);
}

uint32_t* TSdlBackend::LendServerScaled(Window& w, TSize size, int& stride) {
    // The server's enlarging costs it about what reading the display-sized
    // picture would, and spares us the scaling and the copy.
    const TViewport& v = w.scaler.Viewport();
    if (serverCannotScale_ || wayland_ || v.Logical != size) return nullptr;
    if (!w.serverScaled) w.serverScaled = std::make_unique<TX11ScaledShow>();
    TX11ScaledShow& s = *w.serverScaled;
    const bool fresh = !s.IsOpen() || s.Width() != size.cx || s.Height() != size.cy || s.Scale() != v.Num;
    if (fresh) {
        bool open = false;
        if (!GuardX11([&] { open = s.Open(w.sdl, size.cx, size.cy, v.Num); })) return nullptr;
        if (!open) {
            serverCannotScale_ = true;
            return nullptr;
        }
    }
    w.lentBlack = fresh;
    w.blackRows.clear();
    stride = size.cx;
    return s.Pixels();
}

void TSdlBackend::EndServerScale(Window& w) {
    if (!w.serverScaled) return;
    if (!DisplayAlive() || w.gone || !GuardX11([&] { w.serverScaled->Close(); })) w.serverScaled->Forget();
    w.serverScaled.reset();
    w.serverShows = false;
}

void TSdlBackend::ForgetSizeHeld(TWindowId id, TSize size) {
    // Another program's window does not change its memory unless its size
    // changes; a form told the size it has already, with that memory lent,
    // would only ask again and be given the same, every row copied back.
    // Told nothing, where some other size is still to come.
    const auto resized = [id](const TBackendEvent& e) { return e.kind == TBackendEvent::Resized && e.window == id; };
    if (!queue_.Any([&](const TBackendEvent& e) { return resized(e) && (e.X != size.cx || e.Y != size.cy); }))
        queue_.DropFrom(0, resized);
}

bool TSdlBackend::FirstSight(Window& w, const SDL_Surface* ws, bool& fresh) {
    fresh = false;
    if (ws == w.seen && ws->pixels == w.seenPixels) return false;
    fresh = InSharedSegment(ws->pixels);
    w.seen = ws;
    w.seenPixels = ws->pixels;
    return true;
}

void TSdlBackend::ShowDeferred(Window& w) {
    if (w.deferredFrom)
        CopyIntoWindowSurface(w, *w.deferredFrom, w.deferred.data(), static_cast<int>(w.deferred.size()));
    w.deferred.clear();
    w.deferredFrom = nullptr;
    w.shownUs = NowUs();
    FlushWindow(w);
}

std::optional<uint64_t> TSdlBackend::NextThumbnailUs() const {
    std::optional<uint64_t> next;
    for (const auto& [id, w] : windows_)
        if (!w.deferred.empty() && (!next || w.shownUs + kThumbnailFrameUs < *next))
            next = w.shownUs + kThumbnailFrameUs;
    return next;
}

void TSdlBackend::FlushWindow(Window& w) {
    if (w.pending.empty() || !DisplayAlive() || w.gone || (w.kind == WindowKind::Host && host_.gone)) return;
    update_.clear();
    for (const TRect& r : w.pending) update_.push_back({r.Left, r.Top, r.Width(), r.Height()});
    if (w.serverShows && w.serverScaled)
        GuardX11([&] { w.serverScaled->Show(update_.data(), static_cast<int>(update_.size())); });
    else GuardX11([&] { SDL_UpdateWindowSurfaceRects(w.sdl, update_.data(), static_cast<int>(update_.size())); });
    w.pending.clear();
}

void TSdlBackend::Flush() {
    const uint64_t now = NowUs();
    for (auto& [id, w] : windows_) {
        if (!w.deferred.empty() && now + kThumbnailSlackUs >= w.shownUs + kThumbnailFrameUs) ShowDeferred(w);
        FlushWindow(w);
    }
}

}  // namespace zemtor::sdl
