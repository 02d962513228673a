// Presenting: each window is shown from a DIB section of its client's size,
// which holds the form's surface itself where nothing is scaled; only the
// rectangles that changed go to the screen, and WM_PAINT shows the section
// again.
#include <algorithm>
#include <cstring>

#include "platform/backend/win32/Win32Driver.h"

namespace zemtor::win32 {

void TWin32Backend::FreeSection(Window& w) {
    if (w.section) DeleteObject(w.section);
    w.section = nullptr;
    w.bits = nullptr;
    w.sectionSize = {};
}

bool TWin32Backend::EnsureSection(Window& w) {
    const TSize client = w.scaler.Viewport().Physical;
    if (w.section && (w.lent || w.sectionSize == client)) return true;
    if (client.cx <= 0 || client.cy <= 0) return w.section != nullptr;
    FreeSection(w);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = client.cx;
    bi.bmiHeader.biHeight = -client.cy;  // rows from the top, as ours
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;  // 0x00RRGGBB: our pixels as they are
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    w.section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!w.section) return false;
    w.bits = static_cast<uint32_t*>(bits);
    w.sectionSize = client;
    w.sectionFresh = true;  // a new section's memory comes zeroed from the system
    return true;
}

void TWin32Backend::ShowFromSection(Window& w, HDC dc, const RECT& wanted) {
    RECT r{};
    const RECT all{0, 0, w.sectionSize.cx, w.sectionSize.cy};
    if (!w.bits || !IntersectRect(&r, &wanted, &all)) return;
    // The rows of r as a picture of their own, a whole row wide: its top row
    // is its first, however the system counts rows of a top-down picture.
    const int rows = static_cast<int>(r.bottom - r.top);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w.sectionSize.cx;
    bi.bmiHeader.biHeight = -rows;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const uint32_t* first = w.bits + static_cast<size_t>(r.top) * static_cast<size_t>(w.sectionSize.cx);
    SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(r.right - r.left), static_cast<DWORD>(rows), r.left, 0, 0,
                      static_cast<UINT>(rows), first, &bi, DIB_RGB_COLORS);
}

void TWin32Backend::PresentOne(Window& w, HDC dc, const TBitmap& surface, const TRect& region) {
    if (!surface.HasPixelMemory()) return;
    const TViewport& view = w.scaler.Viewport();
    const bool oneToOne = view.Integral() && view.Num == 1;
    const TRect ours = region.Intersect({0, 0, surface.Width(), surface.Height()});
    const TRect r = (oneToOne ? ours : ToPhysical(view, ours)).Intersect({0, 0, w.sectionSize.cx, w.sectionSize.cy});
    if (r.Empty()) return;
    const auto stride = static_cast<size_t>(w.sectionSize.cx);
    if (surface.ScanLine(0) != w.bits) w.sectionFresh = false;
    if (surface.ScanLine(0) == w.bits) {
        // Drawn in place (SurfaceMemory): nothing to copy.
    } else if (oneToOne) {
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memcpy(w.bits + static_cast<size_t>(y) * stride + static_cast<size_t>(r.Left),
                        surface.ScanLine(y) + r.Left, static_cast<size_t>(r.Width()) * 4);
    } else {
        w.scaler.Draw(surface, r, w.bits, stride);
    }
    ShowFromSection(w, dc, {r.Left, r.Top, r.Right, r.Bottom});
}

void TWin32Backend::Present(TWindowId id, const TBitmap& surface, const TRect& region) {
    PresentRegions(id, surface, &region, 1);
}

void TWin32Backend::PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) {
    Window* w = windows_.Find(id);
    if (!w || !w->hwnd || !EnsureSection(*w)) return;
    const HDC dc = GetDC(w->hwnd);
    if (!dc) return;
    for (int i = 0; i < count; ++i) PresentOne(*w, dc, surface, regions[i]);
    ReleaseDC(w->hwnd, dc);
}

uint32_t* TWin32Backend::SurfaceMemory(TWindowId id, TSize size, int& stride) {
    Window* w = windows_.Find(id);
    if (!w || !w->hwnd) return nullptr;
    // Nothing holds the section now; one of the client's size replaces it
    // if it has another.
    w->lent = false;
    w->lentBlack = false;
    const TViewport& view = w->scaler.Viewport();
    // A scaled window draws through the scaler, from a surface of its own.
    if (!(view.Integral() && view.Num == 1) || size != view.Physical) return nullptr;
    if (!EnsureSection(*w) || w->sectionSize != size) return nullptr;
    w->lent = true;
    // Black only the first time: once lent, the form draws in it.
    w->lentBlack = w->sectionFresh;
    w->sectionFresh = false;
    stride = w->sectionSize.cx;
    return w->bits;
}

bool TWin32Backend::SurfaceMemoryBlack(TWindowId id) {
    const Window* w = windows_.Find(id);
    return w && w->lent && w->lentBlack;
}

void TWin32Backend::Paint(Window& w) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(w.hwnd, &ps);
    if (!dc) return;
    ShowFromSection(w, dc, ps.rcPaint);
    // Where the section does not reach (the window grew, the form has not
    // drawn at the new size yet): black, as the scene's background.
    RECT client{};
    GetClientRect(w.hwnd, &client);
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (w.sectionSize.cx < client.right) {
        RECT right{w.sectionSize.cx, 0, client.right, client.bottom};
        FillRect(dc, &right, black);
    }
    if (w.sectionSize.cy < client.bottom) {
        RECT below{0, w.sectionSize.cy, std::min<LONG>(w.sectionSize.cx, client.right), client.bottom};
        FillRect(dc, &below, black);
    }
    EndPaint(w.hwnd, &ps);
}

}  // namespace zemtor::win32
