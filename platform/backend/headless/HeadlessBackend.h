#pragma once
// The headless driver: a screen in memory, a virtual clock and an input
// queue that the caller fills. It is a real driver: forms present into the
// screen as they would on a display, so tests read back the pixels a user
// would see, and the scene's snapshot mode writes the screen as a PNG.
//
// Time never passes by itself; the caller moves the clock. WaitEvent (the
// loop being idle) jumps the clock to the loop's next deadline, so
// TApplication::Run goes through virtual time as fast as it can. It stops
// with a Quit event at the time limit, if one is set, or when there is
// nothing left to wait for (no user will ever come).
//
// Input is injected as a display would send it: positions in screen
// coordinates go to the window under the pointer, or to the window where a
// button was pressed while one is held; keys go to the focused window. A
// window that is shown takes the focus, unless it is a pop-up.
//
// The screen may be split into monitors (SetMonitors): a full-screen window
// then covers the monitor that holds most of it, and ScreenSize is the
// primary monitor's, as on a display with several; the screen as a whole is
// what Screen() and WriteScreenPng show.
//
// The screen may stand for a display of more pixels (SetShownAs: the scene
// at a scale): the PNG then shows it as that display would, every pixel of
// ours blown up to the display's.
//
// Like a display's driver, it offers each window memory for the form's
// surface (SurfaceMemory), with rows longer than the window is wide; asking
// again or destroying the window frees what was offered before.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/DesktopServices.h"
#include "platform/backend/MemoryScreen.h"
#include "platform/backend/Viewport.h"

namespace zemtor {

class THeadlessBackend : public TBackend, public TDesktopServices, public TMemoryScreen {
public:
    explicit THeadlessBackend(TSize screen = {1920, 1080});

    // ---- TBackend
    const char* Name() const override { return "headless"; }
    TSize ScreenSize() override { return {monitors_[0].Width(), monitors_[0].Height()}; }
    std::vector<TRect> Monitors() override { return monitors_; }
    TWindowId CreateWindow(const TWindowParams& params) override;
    void DestroyWindow(TWindowId id) override;
    void ShowWindow(TWindowId id, bool visible) override;
    void SetWindowBounds(TWindowId id, const TRect& screenBounds) override;
    void SetCaption(TWindowId id, const std::string& caption) override;
    void Present(TWindowId id, const TBitmap& surface, const TRect& region) override;
    uint32_t* SurfaceMemory(TWindowId id, TSize size, int& stride) override;
    bool SurfaceMemoryBlack(TWindowId) override { return true; }  // every offer is fresh
    void SetFullscreen(TWindowId id, bool on) override;
    void MinimizeWindow(TWindowId id) override;
    bool PollEvent(TBackendEvent& out) override;
    void WaitEvent(std::optional<uint64_t> deadlineUs) override;
    void Wake() override {}  // the wait never blocks
    uint64_t NowUs() override { return now_; }
    TPoint CursorPos() override { return cursor_; }
    void SetCursorVisible(bool v) override { cursorVisible_ = v; }
    void SetCursorShape(CursorShape s) override { cursorShape_ = s; }

    // ---- TDesktopServices, recorded
    // Every box is recorded (MessageBoxes); it is drawn as on a display only
    // when SetBoxesDrawn is on.
    TBoxShown MessageBox(const std::string& text, const std::string& caption, TBoxIcon icon) override;
    bool OpenWithDesktop(const std::string& path) override;
    void Beep() override { ++beeps_; }
    void StartScreenSaver() override { ++screenSaverRequests_; }

    // ---- TMemoryScreen
    std::vector<std::string> UnseenMessageBoxes() const override;
    bool WriteScreenPng(const std::string& path, std::string* error) const override;

    // The monitors, the primary first; each within the screen, none empty.
    // Raises an error for a list that breaks that. Windows made before keep
    // their places.
    void SetMonitors(const std::vector<TRect>& monitors);

    // On: a box is drawn by the application and stays up, modal, until it
    // is dismissed (OnIdle is where a test acts on it); off (the default):
    // a box is only recorded and the program goes on at once.
    void SetBoxesDrawn(bool on) { boxesDrawn_ = on; }
    // Called whenever the loop would wait with no input left: a user who
    // acts once the screen is still. Input it injects ends that wait.
    std::function<void()> OnIdle;

    // Off: no window memory is offered, forms keep their own.
    void SetOffersMemory(bool on) { offersMemory_ = on; }
    static constexpr int kMemorySlack = 3;  // pixels past each row of offered memory

    // The display the screen stands for: its Logical size is the screen's.
    // Raises an error for a viewport of another size.
    void SetShownAs(const TViewport& view);

    // ---- the clock
    void SetNowUs(uint64_t us) { now_ = us; }
    void AdvanceUs(uint64_t us) { now_ += us; }
    // Run ends (a Quit event) once the loop would wait past this time.
    void SetTimeLimitUs(std::optional<uint64_t> us) { limit_ = us; }
    // How often the loop waited: an idle loop waits once and stays.
    int WaitCount() const { return waits_; }

    // ---- input
    void Inject(const TBackendEvent& e) { events_.push_back(e); }
    void MoveMouse(int x, int y);
    void PressButton(int button);  // 1 left, 2 right, 3 middle; at the cursor
    void ReleaseButton(int button);
    // The button goes up where no window of ours hears of it (in a modal
    // box, or under another program's grab): the event names no window.
    void ReleaseButtonUnseen(int button);
    void Wheel(int delta);
    void PressKey(int vk, bool shift = false, bool ctrl = false, bool alt = false);
    void ReleaseKey(int vk, bool shift = false, bool ctrl = false, bool alt = false);
    void TypeText(const std::string& utf8);
    // Gives the focus to a window (0: to none), as a window manager does.
    void FocusWindow(TWindowId id) override;
    // The user asks to close a window (its close button).
    void RequestClose(TWindowId id);
    // The display goes away: the program must end.
    void DisconnectDisplay();
    bool HasPendingEvents() const { return !events_.empty(); }

    // ---- reading back
    const TBitmap& Screen() const { return screen_; }
    TColor Pixel(int x, int y) const { return screen_.Pixel(x, y); }

    struct Window {
        TWindowId id = 0;
        TWindowParams params;
        TRect bounds;  // the client area on the screen
        bool visible = false, fullscreen = false, minimized = false;
        TPixelBlock memory;  // offered for the form's surface, black when offered
    };
    const Window* FindWindow(TWindowId id) const;
    // Visible windows, bottom first.
    std::vector<TWindowId> StackingOrder() const;
    TWindowId FocusedWindow() const { return focused_; }

    struct Box {
        std::string Text, Caption;
        TBoxIcon Icon;
        bool Drawn = false;  // drawn by the application, seen by the user
    };
    const std::vector<Box>& MessageBoxes() const { return boxes_; }
    void ClearMessageBoxes() { boxes_.clear(); }

    bool CursorVisible() const { return cursorVisible_; }
    CursorShape CurrentCursorShape() const { return cursorShape_; }
    const std::vector<std::string>& OpenedFiles() const { return opened_; }
    void SetOpenResult(bool ok) { openResult_ = ok; }
    int Beeps() const { return beeps_; }
    int ScreenSaverRequests() const { return screenSaverRequests_; }
    uint64_t PresentCalls() const { return presentCalls_; }
    uint64_t PresentedPixels() const { return presentedPixels_; }

private:
    Window* Find(TWindowId id);
    TWindowId WindowAt(TPoint p) const;
    TBackendEvent MouseEvent(TBackendEvent::Kind kind);
    void KeyEvent(TBackendEvent::Kind kind, int vk, bool shift, bool ctrl, bool alt);
    void Raise(TWindowId id);
    void Uncover(const TRect& area);  // a window left this area: the ones beneath show again

    TRect MonitorFor(const TRect& bounds) const;  // what a full-screen window covers

    TBitmap screen_;
    TViewport shownAs_;  // the identity unless the screen stands for a larger display
    std::vector<TRect> monitors_;
    std::vector<Window> windows_;  // bottom first
    std::deque<TBackendEvent> events_;
    TWindowId nextId_ = 1;
    TWindowId focused_ = 0;
    TWindowId grab_ = 0;
    int buttons_ = 0;
    bool shift_ = false, ctrl_ = false, alt_ = false;
    uint64_t now_ = 0;
    std::optional<uint64_t> limit_;
    int waits_ = 0;
    TPoint cursor_{};
    bool cursorVisible_ = true;
    CursorShape cursorShape_ = CursorShape::Arrow;
    std::vector<Box> boxes_;
    std::vector<std::string> opened_;
    bool openResult_ = true;
    int beeps_ = 0, screenSaverRequests_ = 0;
    uint64_t presentCalls_ = 0, presentedPixels_ = 0;
    bool offersMemory_ = true;
    bool boxesDrawn_ = false;
};

}  // namespace zemtor
