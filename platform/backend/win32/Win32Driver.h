#pragma once
// The Win32 driver's class, shared by its files and private to this folder:
// Win32Backend.cpp starts and ends the driver (window class, clock, the
// monitors), Win32Windows.cpp makes and places windows, Win32Present.cpp
// shows our pixels from each window's DIB section, Win32Events.cpp turns
// window messages into our events and waits for them, and Win32Desktop.cpp
// holds the cursor, the message box and the desktop's services.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/DesktopServices.h"
#include "platform/backend/Drivers.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/kit/DriverKit.h"
#include "platform/backend/win32/Win32Api.h"

namespace zemtor::win32 {

// The class of all our windows.
inline constexpr wchar_t kWindowClass[] = L"ZemtorWindow";

// Pumping stops after this many messages, so that a flood of them cannot
// keep the loop from its timers.
constexpr int kMaxMessagesPerPoll = 512;

class TWin32Backend final : public kit::TDriverBase, public TDesktopServices {
public:
    explicit TWin32Backend(const TDisplayOptions& options) : options_(options) {}
    ~TWin32Backend() override;

    bool Init(std::string* whyNot);

    const char* Name() const override { return "win32"; }
    TSize ScreenSize() override;
    std::vector<TRect> Monitors() override;

    TWindowId CreateWindow(const TWindowParams& params) override;
    void DestroyWindow(TWindowId id) override;
    void ShowWindow(TWindowId id, bool visible) override;
    void SetWindowBounds(TWindowId id, const TRect& screenBounds) override;
    void SetCaption(TWindowId id, const std::string& caption) override;
    void SetApplicationTitle(const std::string& title) override;
    void Present(TWindowId id, const TBitmap& surface, const TRect& region) override;
    void PresentRegions(TWindowId id, const TBitmap& surface, const TRect* regions, int count) override;
    uint32_t* SurfaceMemory(TWindowId id, TSize size, int& stride) override;
    bool SurfaceMemoryBlack(TWindowId id) override;
    void SetFullscreen(TWindowId id, bool on) override;
    void MinimizeWindow(TWindowId id) override;
    void FocusWindow(TWindowId id) override;

    bool PollEvent(TBackendEvent& out) override;
    void WaitEvent(std::optional<uint64_t> deadlineUs) override;
    void Wake() override;

    uint64_t NowUs() override;

    TPoint CursorPos() override;
    void SetCursorVisible(bool visible) override;
    void SetCursorShape(CursorShape shape) override;

    TBoxShown MessageBox(const std::string& text, const std::string& caption, TBoxIcon icon) override;
    bool OpenWithDesktop(const std::string& path) override;
    void Beep() override;
    void StartScreenSaver() override;

    HWND Handle(TWindowId id) {
        const Window* w = windows_.Find(id);
        return w ? w->hwnd : nullptr;
    }
    // The application's window: see appWindow_.
    HWND ApplicationWindow() const { return appWindow_; }

private:
    struct Window {
        HWND hwnd = nullptr;
        bool popup = false;       // a menu: on top, never activated
        bool fullscreen = false;  // covers its monitor, on top
        bool framed = false;      // a caption bar and a frame round the client area
        TRect bounds;             // ours, the client area as last asked for
        TPixelScaler scaler;      // the client area: our pixels on the screen's
        TSize told;               // our client size as the form last heard it
        // The DIB section the window is shown from, the client's size when
        // made; a form's surface may live in it (lent).
        HBITMAP section = nullptr;
        uint32_t* bits = nullptr;
        TSize sectionSize;
        bool lent = false;
        // The section as the system made it, all zero (black): nothing was
        // copied into it nor drawn in it yet; and whether it was lent so.
        bool sectionFresh = false;
        bool lentBlack = false;
    };

    kit::TWindowTable<Window, HWND> windows_;

    // ---- windows (Win32Windows.cpp)
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The screen's rectangle (its pixels) of the monitor that holds most of
    // bounds (ours).
    RECT MonitorRect(const TRect& bounds) const;
    // The window's outer rectangle, in the screen's pixels, for a client
    // area of ours.
    RECT OuterRect(const Window& w, const TRect& client) const;
    void ClientSized(Window& w, TSize physical);
    // While a window is full screen (the scene) the system's timer runs at
    // 1 ms: by default Windows ends a wait only on its own 15.6 ms tick, so
    // a wait for the loop's next 1/64 s tick could oversleep a whole tick.
    void UpdateTimerPeriod();
    HWND ActiveHandle() const;

    // ---- pixels (Win32Present.cpp)
    // A section of the client's size, unless a form holds the current one.
    bool EnsureSection(Window& w);
    void FreeSection(Window& w);
    // Our pixels of region into the section (unless they live there) and on
    // to the screen.
    void PresentOne(Window& w, HDC dc, const TBitmap& surface, const TRect& region);
    void ShowFromSection(Window& w, HDC dc, const RECT& r);
    void Paint(Window& w);

    // ---- events (Win32Events.cpp)
    LRESULT Handle(Window& w, TWindowId id, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleApplicationWindow(UINT msg, WPARAM wParam, LPARAM lParam);
    void Pump();
    void MouseEvent(TWindowId id, TBackendEvent::Kind kind, int button, POINT client, int delta = 0);
    void KeyEvent(TWindowId id, TBackendEvent::Kind kind, WPARAM vk, LPARAM lParam, bool sys);
    void TextEvent(TWindowId id, uint32_t codePoint, bool alt);

    TDisplayOptions options_;
    HINSTANCE instance_ = nullptr;
    HANDLE wake_ = nullptr;
    LARGE_INTEGER frequency_{}, start_{};
    bool comUp_ = false;
    // The thread's DPI awareness before StretchedBySystem changed it, given
    // back at the end; null: unchanged.
    DPI_AWARENESS_CONTEXT dpiBefore_ = nullptr;
    bool finePeriod_ = false;     // timeBeginPeriod(1) in force
    std::vector<RECT> monitors_;  // the screen's pixels, the primary first
    TWindowId creating_ = 0;      // the window CreateWindowExW is making
    // The application's own window, titled by the application's title: a
    // top-level window of no size that owns all of ours, so that the task
    // bar shows one button, its, and none for each form. Shown (out of
    // sight) with the first of ours; activated from the task bar, it hands
    // the keyboard on to the window of ours that had it last.
    HWND appWindow_ = nullptr;
    bool appWindowShown_ = false;
    HWND lastActive_ = nullptr;
    int wheelRest_ = 0;          // wheel motion short of a whole step
    wchar_t highSurrogate_ = 0;  // the first half of a character typed
    bool cursorShown_ = true;
    CursorShape shape_ = CursorShape::Arrow;
    HCURSOR cursors_[3] = {nullptr, nullptr, nullptr};
    bool cursorMade_[3] = {false, false, false};  // ours to destroy, not the system's
};

}  // namespace zemtor::win32
