// The Win32 driver started and ended, its clock and the monitors; see
// Win32Driver.h for where the rest lives.
#include "platform/backend/win32/Win32Backend.h"

#include <algorithm>

#include "platform/backend/Monitors.h"
#include "platform/backend/win32/Win32Driver.h"
#include <mmsystem.h>
#include <objbase.h>

namespace zemtor {
namespace win32 {
namespace {

// The program's icon: its first icon group, as the desktop shows it.
BOOL CALLBACK TakeFirstIcon(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPWSTR*>(found) = name;
    return FALSE;
}

HICON ProgramIcon(HINSTANCE instance, int size) {
    LPWSTR name = nullptr;
    EnumResourceNamesW(instance, reinterpret_cast<LPCWSTR>(RT_GROUP_ICON), TakeFirstIcon,
                       reinterpret_cast<LONG_PTR>(&name));
    if (!name) return nullptr;
    return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM found) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        auto* list = reinterpret_cast<std::vector<std::pair<RECT, bool>>*>(found);
        list->push_back({info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

// SetThreadDpiAwarenessContext where the system has it (Windows 10 1607
// and later): the context before, or null.
DPI_AWARENESS_CONTEXT SetThreadDpiContext(DPI_AWARENESS_CONTEXT context) {
    using TSet = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto set = reinterpret_cast<TSet>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    return set ? set(context) : nullptr;
}

}  // namespace

bool TWin32Backend::Init(std::string* whyNot) {
    if (options_.Embed) {
        if (whyNot)
            *whyNot =
                "drawing into another program's window (--root, --window-id) needs X11, which Windows does "
                "not have";
        return false;
    }
    // Our pixels are the screen's: the scene is laid out in pixels, and the
    // system must not stretch it. zemtor.scr's manifest says so (per
    // monitor); this is for a program without one (the tests), and fails
    // harmlessly where the manifest has spoken.
    SetProcessDPIAware();
    if (options_.StretchedBySystem) {
        // Windows made on this thread from now on are DPI-unaware: the
        // system stretches them on a monitor of more than 96 DPI, and every
        // position the thread sees is in their 96-DPI pixels. Only Windows
        // 10 (1607) and later can; before, they show at their own size.
        dpiBefore_ = SetThreadDpiContext(DPI_AWARENESS_CONTEXT_UNAWARE);
    }
    instance_ = GetModuleHandleW(nullptr);
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance_;
        wc.hIcon = ProgramIcon(instance_, GetSystemMetrics(SM_CXICON));
        wc.hIconSm = ProgramIcon(instance_, GetSystemMetrics(SM_CXSMICON));
        // No cursor and no background of the class: WM_SETCURSOR gives the
        // shape of the moment, and every pixel is ours.
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            if (whyNot) *whyNot = "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
        registered = true;
    }
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wake_) {
        if (whyNot) *whyNot = "cannot make an event to wake the loop (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
    // ShellExecuteW may hand the file to a handler that needs COM.
    comUp_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));

    std::vector<std::pair<RECT, bool>> found;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&found));
    std::vector<TRect> rects;
    int primary = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        const RECT& r = found[i].first;
        rects.push_back(
            {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)});
        if (found[i].second) primary = static_cast<int>(i);
    }
    for (const TRect& r : DistinctMonitors(rects, primary)) monitors_.push_back({r.Left, r.Top, r.Right, r.Bottom});
    if (monitors_.empty()) monitors_.push_back({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    // By the primary monitor, where the scene proper is.
    scale_.SetScale(options_.Scale == kAutoScale ? AutoScale(monitors_[0].bottom - monitors_[0].top)
                                                 : std::clamp(options_.Scale, kMinScale, kMaxScale));
    cursors_[static_cast<int>(CursorShape::Arrow)] = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A window menu for the task bar's sake (its button's menu, minimising
    // from it); no size, and out of sight besides, where a window of no
    // size is still a pixel (wine) and one with a caption a frame.
    appWindow_ = CreateWindowExW(0, kWindowClass, L"", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                                 GetSystemMetrics(SM_XVIRTUALSCREEN) - 100, GetSystemMetrics(SM_YVIRTUALSCREEN) - 100,
                                 0, 0, nullptr, nullptr, instance_, this);
    if (!appWindow_) {
        if (whyNot) *whyNot = "cannot make the application's window (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

TWin32Backend::~TWin32Backend() {
    for (auto& [id, w] : windows_) {
        w.lent = false;
        FreeSection(w);
        if (w.hwnd) ::DestroyWindow(w.hwnd);
    }
    windows_.Clear();
    if (appWindow_) ::DestroyWindow(appWindow_);
    if (!cursorShown_) ShowCursor(TRUE);
    for (int i = 0; i < 3; ++i)
        if (cursorMade_[i]) DestroyCursor(cursors_[i]);
    if (finePeriod_) timeEndPeriod(1);
    if (wake_) CloseHandle(wake_);
    if (comUp_) CoUninitialize();
    if (dpiBefore_) SetThreadDpiContext(dpiBefore_);
}

uint64_t TWin32Backend::NowUs() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - start_.QuadPart);
    const uint64_t f = static_cast<uint64_t>(frequency_.QuadPart);
    // In two parts, so that a long run cannot overflow the product.
    return ticks / f * 1000000 + ticks % f * 1000000 / f;
}

TSize TWin32Backend::ScreenSize() {
    const RECT& m = monitors_[0];
    return MakeViewport({static_cast<int>(m.right - m.left), static_cast<int>(m.bottom - m.top)}, scale_.Scale())
        .Logical;
}

std::vector<TRect> TWin32Backend::Monitors() {
    std::vector<TRect> ours;
    for (const RECT& m : monitors_)
        ours.push_back(MonitorInOurs({static_cast<int>(m.left), static_cast<int>(m.top), static_cast<int>(m.right),
                                      static_cast<int>(m.bottom)},
                                     scale_.Scale()));
    return ours;
}

}  // namespace win32

std::unique_ptr<TBackend> CreateWin32Backend(std::string* whyNot, const TDisplayOptions& options) {
    auto b = std::make_unique<win32::TWin32Backend>(options);
    if (!b->Init(whyNot)) return nullptr;
    return b;
}

// Windows always has its screen; the driver itself refuses what needs X11.
extern const TDriverEntry kWin32Driver{
    "win32", TDriver::Display, [](const TBackendRequest&, std::string*) { return true; },
    [](const TBackendRequest& request, std::string* whyNot) { return CreateWin32Backend(whyNot, request.Display); }};

void* Win32WindowHandle(TBackend& backend, TWindowId id) {
    auto* b = dynamic_cast<win32::TWin32Backend*>(&backend);
    return b ? b->Handle(id) : nullptr;
}

}  // namespace zemtor
