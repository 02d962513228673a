// Desktop services: the cursor, the system's message box, opening a file
// with its program, the bell and the system's screensaver.
#include <vector>

#include "platform/backend/kit/CursorPictures.h"
#include "platform/backend/win32/Win32Driver.h"
// After the driver's header: it brings <windows.h>, which these need first.
#include <shellapi.h>

namespace zemtor::win32 {
namespace {

constexpr WPARAM kScreenSave = 0xF140;  // SC_SCREENSAVE

// A cursor of one of our pictures: colour with its alpha, and the mask
// that shows the same where the system takes no alpha.
HCURSOR MakeCursor(const TCursorPicture& pic) {
    BITMAPV5HEADER h{};
    h.bV5Size = sizeof h;
    h.bV5Width = pic.width;
    h.bV5Height = -pic.height;
    h.bV5Planes = 1;
    h.bV5BitCount = 32;
    h.bV5Compression = BI_BITFIELDS;
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
    h.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr,
                                            0);
    ReleaseDC(nullptr, screen);
    if (!colour) return nullptr;
    auto* px = static_cast<uint32_t*>(bits);
    // Rows of whole 16-bit words, a set bit where the screen shows through.
    const int maskRow = (pic.width + 15) / 16 * 2;
    std::vector<uint8_t> mask(static_cast<size_t>(maskRow) * static_cast<size_t>(pic.height), 0);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const uint32_t argb =
                pic.argb[static_cast<size_t>(y) * static_cast<size_t>(pic.width) + static_cast<size_t>(x)];
            const bool clear = (argb >> 24) == 0;
            px[static_cast<size_t>(y) * static_cast<size_t>(pic.width) + static_cast<size_t>(x)] = clear ? 0 : argb;
            if (clear)
                mask[static_cast<size_t>(y) * static_cast<size_t>(maskRow) + static_cast<size_t>(x / 8)] |=
                    static_cast<uint8_t>(0x80 >> (x % 8));
        }
    const HBITMAP andMask = CreateBitmap(pic.width, pic.height, 1, 1, mask.data());
    ICONINFO info{};
    info.fIcon = FALSE;
    info.xHotspot = static_cast<DWORD>(pic.hotX);
    info.yHotspot = static_cast<DWORD>(pic.hotY);
    info.hbmMask = andMask;
    info.hbmColor = colour;
    const HCURSOR c = andMask ? reinterpret_cast<HCURSOR>(CreateIconIndirect(&info)) : nullptr;
    if (andMask) DeleteObject(andMask);
    DeleteObject(colour);
    return c;
}

}  // namespace

// ------------------------------------------------------------------ cursor

TPoint TWin32Backend::CursorPos() {
    POINT p{};
    if (!GetCursorPos(&p)) return {};
    return {ToOurs(p.x), ToOurs(p.y)};
}

void TWin32Backend::SetCursorVisible(bool visible) {
    // The system keeps a display count too: ours moves it by one each way.
    if (visible == cursorShown_) return;
    cursorShown_ = visible;
    ShowCursor(visible ? TRUE : FALSE);
}

void TWin32Backend::SetCursorShape(CursorShape shape) {
    const int i = static_cast<int>(shape);
    if (!cursors_[i]) {
        cursors_[i] = MakeCursor(
            CursorPicture(shape == CursorShape::Drag ? CursorPictureOf::Drag : CursorPictureOf::NoDrop));
        cursorMade_[i] = cursors_[i] != nullptr;
    }
    shape_ = cursors_[i] ? shape : CursorShape::Arrow;
    // At once where the pointer is over us (during a drag it is ours held);
    // WM_SETCURSOR keeps it from then on.
    POINT p{};
    const HWND under = GetCursorPos(&p) ? WindowFromPoint(p) : nullptr;
    if (GetCapture() || (under && windows_.IdOf(under))) SetCursor(cursors_[static_cast<int>(shape_)]);
}

// ------------------------------------------------------------------ desktop

TBoxShown TWin32Backend::MessageBox(const std::string& text, const std::string& caption, TBoxIcon icon) {
    UINT type = MB_OK | MB_SETFOREGROUND;
    if (icon == TBoxIcon::Stop) type |= MB_ICONSTOP;
    if (icon == TBoxIcon::Information) type |= MB_ICONINFORMATION;
    // Owned by our active window, which it keeps from input while it is up;
    // without one it holds every window of ours.
    const HWND owner = ActiveHandle();
    if (!owner) type |= MB_TASKMODAL;
    MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), type);
    return TBoxShown::ByDriver;
}

bool TWin32Backend::OpenWithDesktop(const std::string& path) {
    if (path.empty()) return false;
    // Absolute, so that the handler finds it wherever it starts.
    const std::wstring wide = WideFromUtf8(path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(n && n < full.size() ? n : 0);
    if (full.empty()) full = wide;
    // The file's own program, no command line of ours: a name without one
    // (a help file of the old viewer, say) is refused here, and the caller
    // says so.
    const HINSTANCE r = ShellExecuteW(ActiveHandle(), L"open", full.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(r) > 32;
}

void TWin32Backend::Beep() { MessageBeep(MB_OK); }

void TWin32Backend::StartScreenSaver() {
    // What the system asked of a window of ours and the program passed on:
    // the system's own handling of the command starts its screensaver.
    if (const HWND h = ActiveHandle()) DefWindowProcW(h, WM_SYSCOMMAND, kScreenSave, 0);
}

}  // namespace zemtor::win32
