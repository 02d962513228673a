#pragma once
// The application object, its message queue and loop, message timers, the
// screen object, the cursor and the default window procedure.
//
// One TApplication exists per run; it becomes the global `Application` and
// owns the backend (the driver that shows windows) and every form made with
// CreateForm. The first form created becomes the main window; closing it
// terminates the application.
//
// The loop: take the next message (posted messages and input first, then a
// paint of a form that needs one, then a due timer), hand it to OnMessage,
// dispatch it unless the filter handled it. The backend is asked for input
// once per round of messages (input that comes meanwhile waits for the end
// of the round). With nothing to do, show what was drawn and wait in the
// backend until the next event or timer deadline: an idle program uses no
// CPU. Activation messages (WM_ACTIVATE,
// WM_NCACTIVATE, WM_ACTIVATEAPP) are sent to the window directly, never
// queued, so OnMessage does not see them.
//
// Timers fire on a grid of ticks of 1/64 s (15.625 ms) on the backend's
// clock: an interval is rounded up to whole ticks and a timer is due at most
// once per tick. WM_TIMER is made when the message is taken, and a late timer
// skips the ticks it missed, so it never piles up more than one message.
// A timer of a form whose window shows frames less often than the ticks (a
// preview pane, TCustomForm::HeldUntilUs) waits for the window's next frame,
// so the loop wakes at the window's rate, and then gets each tick it waited
// over, one message each, at once: those ticks were put off, not missed, and
// what it moves is where it would be at that tick. Ticks missed by a late
// loop are skipped as for every timer, so no more pile up than one of the
// window's frames holds.
// When the backend presents in step with the display (FrameUs() not 0), one
// displayed frame is the tick instead.
//
// An exception that reaches the loop, a window's message handling or a
// form's creation is shown in the error box: the message followed by ".",
// with the title as caption. Nothing else stops.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Core.h"
#include "platform/ui/Forms.h"
#include "platform/core/Messages.h"
#include "platform/backend/Backend.h"
#include "platform/backend/DesktopServices.h"

namespace zemtor {

class TTimer;

// The OnMessage filter: called with every message taken from the queue,
// before it is dispatched; setting Handled keeps it from being dispatched.
using TMessageEvent = std::function<void(TMsg& Msg, bool& Handled)>;

// One monitor of the screen: its place in screen coordinates.
struct TMonitor {
    int MonitorNum = 0;  // index in TScreen::Monitors; 0 is the primary
    TRect BoundsRect;
    bool Primary() const { return MonitorNum == 0; }
    int Left() const { return BoundsRect.Left; }
    int Top() const { return BoundsRect.Top; }
    int Width() const { return BoundsRect.Width(); }
    int Height() const { return BoundsRect.Height(); }
};

class TScreen {
public:
    explicit TScreen(TBackend& backend) : backend_(backend) {}
    int Width() const { return backend_.ScreenSize().cx; }  // the primary screen
    int Height() const { return backend_.ScreenSize().cy; }
    // The monitors as the display told them at start, the primary first.
    int MonitorCount() const { return static_cast<int>(backend_.Monitors().size()); }
    TMonitor Monitors(int i) const;
    // The monitor that holds most of r, else the nearest one.
    TMonitor MonitorFromRect(const TRect& r) const;

private:
    TBackend& backend_;
};

class TApplication : public TComponent {
public:
    // Becomes the global Application (and its screen the global Screen).
    // There is one at a time: a second one raises an error.
    explicit TApplication(std::unique_ptr<TBackend> backend);
    // Destroys the forms (last created first), each hidden first so that
    // its OnHide runs, then restores the cursor.
    ~TApplication() override;

    TBackend& Backend() const { return *backend_; }

    const std::string& Title() const { return title_; }
    // Also what the task bar shows for the program, where the desktop lists
    // applications rather than windows (Windows).
    void SetTitle(const std::string& t) {
        title_ = t;
        backend_->SetApplicationTitle(t);
    }
    const std::string& HelpFile() const { return helpFile_; }
    void SetHelpFile(const std::string& f) { helpFile_ = f; }
    // Our own help, an HTML page, shown when HelpFile is not there.
    const std::string& HelpPage() const { return helpPage_; }
    void SetHelpPage(const std::string& f) { helpPage_ = f; }

    // ---- forms
    // Makes a form owned by the application and runs its OnCreate; an error
    // raised there goes to the error box and the form stays. The first form
    // becomes the main window. nullptr when the constructor itself failed
    // (that error is shown too).
    template <class T, class... Args>
    T* CreateForm(Args&&... args);
    TCustomForm* MainForm() const { return mainForm_; }
    TCustomForm* ActiveForm() const { return activeForm_; }
    // The form of a window handle; nullptr when it does not exist (any more).
    TCustomForm* FindWindow(HWND hwnd) const;

    // ---- the loop
    // Shows the main window and processes messages until terminated; returns
    // at once without a main window.
    void Run();
    // Ends the loop: posts WM_QUIT; Run returns once it is taken.
    void Terminate();
    // Terminate, callable from any thread (what a signal asks for): the
    // loop is woken through its driver and ends as by Terminate.
    void TerminateFromAnyThread();
    bool Terminated() const { return terminated_; }
    // Handles everything that is there now (input, paints, due timers), then
    // shows what was drawn; never waits.
    void ProcessMessages();
    // Handles one message, or shows what was drawn and waits for the next.
    void HandleMessage();
    TMessageEvent OnMessage;

    // Queues a message; false when the window does not exist. hwnd 0 is a
    // message of the thread (seen by OnMessage, dispatched to no window).
    bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Calls the window's handler at once; 0 when the window does not exist.
    LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- message timers (TTimer uses these)
    static constexpr uint64_t TimerTickUs = 15625;  // 1/64 s
    // Arms a timer of interval ms > 0 for t; returns its id (never 0, never reused).
    uint32_t SetTimer(TTimer* t, unsigned ms);
    void KillTimer(uint32_t id);
    // The earliest due timer, in backend microseconds.
    std::optional<uint64_t> NextDeadlineUs() const;
    // While a timer's event runs: whether more of its ticks come right after
    // this one (it was put off over several, see above), so that what it
    // draws can wait for the last.
    bool MoreTicksComing() const { return ticksToCome_ > 0; }
    uint64_t NowUs() const { return backend_->NowUs(); }

    // ---- errors and help
    // The error box: the message followed by ".", the detail of an
    // Exception on the lines under it, caption the title.
    void ShowException(const std::exception& e);
    // A line about something the program did instead of what was asked, for
    // whoever started it (a box would stop a screensaver): to OnReport, set
    // by start-up, else to stderr as it stands.
    std::function<void(const std::string& line)> OnReport;
    void Report(const std::string& line);
    // A monitor came while the program runs (the display's driver follows
    // them): its index, for TScreen::Monitors. Unset: nothing happens.
    std::function<void(int monitor)> OnMonitorAdded;
    // A modal box with one OK button, centred on the active
    // window or the screen; what was drawn is shown first. It returns once
    // the box is dismissed or the application is terminated. Meanwhile the
    // loop goes on, timers and painting included, but without OnMessage (the
    // box has its own loop, as the system's has), and input for every other
    // window of ours is dropped. A box that cannot be shown (the program is
    // ending, the window cannot be made) is written to stderr.
    void MessageBox(const std::string& text, const std::string& caption, TBoxIcon icon = TBoxIcon::None);
    // The form of that box is built of widgets, which sit above this layer:
    // whoever starts the application gives it the maker of that form
    // (start-up: TMessageForm::MakeBox). Without one, a box that the driver
    // does not show is written to stderr.
    using MessageFormMaker = std::unique_ptr<TCustomForm> (*)(const std::string& text, const std::string& caption,
                                                              TBoxIcon icon, const TRect& around, TSize screen);
    void SetMessageFormMaker(MessageFormMaker make) { messageFormMaker_ = make; }
    // The message box that is up (the innermost), or nullptr.
    TCustomForm* ModalBox() const { return modal_.empty() ? nullptr : modal_.back(); }
    // HELP_CONTENTS or HELP_CONTEXT opens HelpFile with the desktop's viewer,
    // or, when that file is missing or unreadable, HelpPage; when neither is
    // there a box names them, and when the desktop has no program for the
    // page a box says where it is, also when its handler fails only after
    // this returned (the driver's OpenFailed). HELP_QUIT does nothing.
    // False when nothing was opened.
    bool HelpCommand(int command, intptr_t data);

    // ---- the desktop, where the driver offers it (else silent, nothing)
    void Beep();
    // The system's screensaver, asked to start.
    void StartScreenSaver();

    // ---- cursor
    // The display count of ShowCursor; the cursor shows while it is >= 0.
    int CursorCount() const { return cursorCount_; }
    int ShowCursor(bool show);

    // The keys and buttons held as of the message being handled.
    uint8_t ShiftState() const { return shift_; }
    // The backend went away (display closed): the loop is ending.
    bool DisplayGone() const { return displayGone_; }

    // ---- used by forms
    HWND RegisterForm(TCustomForm* f);
    void UnregisterForm(TCustomForm* f);
    void ActivateForm(TCustomForm* f);  // sends the activation messages
    void DeactivateForm(TCustomForm* f);
    void ReleaseForm(TCustomForm* f);  // destroyed once its messages are done
    // Calls a window's handler; no exception leaves it (error box).
    LRESULT Deliver(TCustomForm* f, UINT msg, WPARAM wParam, LPARAM lParam);
    // Shows every region the forms drew since the last time.
    void FlushPresents();

private:
    struct Entry {
        TMsg msg;
        uint8_t shift;
    };
    struct Timer {
        uint32_t id;
        TTimer* timer;
        uint64_t periodUs;
        uint64_t dueUs;
        // The tick it was put off to while its form's window held frames
        // back (0: none): the ticks up to it are owed to it, not missed.
        mutable uint64_t owedToUs = 0;
        int burst = 0;  // owed ticks still to come, each its own message, at once
    };
    // Where t's form's window holds frames back past t's due time: the first
    // of t's ticks at or after the window shows again.
    std::optional<uint64_t> HeldTo(const Timer& t) const;
    TCustomForm* AdoptForm(std::unique_ptr<TCustomForm> f);
    bool ProcessMessage();
    bool TakeMessage(Entry& out);
    void Dispatch(const TMsg& msg);
    void PumpBackend();
    void Translate(const TBackendEvent& ev);
    void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void DestroyForm(TCustomForm* f);
    uint64_t TickUs() const;

    std::unique_ptr<TBackend> backend_;
    TDesktopServices* desktop_ = nullptr;  // the driver's, where it has them
    std::unique_ptr<TScreen> screen_;
    std::string title_, helpFile_, helpPage_;
    std::vector<std::unique_ptr<TCustomForm>> forms_;  // made by CreateForm
    std::vector<TCustomForm*> windows_;                // every live form
    TCustomForm* mainForm_ = nullptr;
    TCustomForm* activeForm_ = nullptr;
    bool appActive_ = false;
    std::deque<Entry> queue_;
    std::vector<Timer> timers_;
    int ticksToCome_ = 0;  // of the timer whose event runs
    bool terminated_ = false;
    bool quitPending_ = false;                 // WM_QUIT comes once the queue is empty
    std::atomic<bool> terminateAsked_{false};  // by TerminateFromAnyThread
    bool pumped_ = false;                      // the backend was asked for events in this round
    bool displayGone_ = false;
    std::vector<TRect> presentScratch_;
    MessageFormMaker messageFormMaker_ = nullptr;
    std::vector<TCustomForm*> modal_;  // message boxes up, innermost last
    // Paths HelpCommand handed to the desktop, with the box that says so
    // should their handler fail later; and those boxes, by the id of the
    // message that shows them, until it comes round.
    std::vector<std::pair<std::string, std::string>> handedOver_;
    std::vector<std::pair<WPARAM, std::string>> lateBoxes_;
    WPARAM nextLateBox_ = 1;
    uint8_t heldButtons_ = 0;
    int cursorCount_ = 0;
    uint8_t shift_ = 0;       // as of the message being handled
    uint8_t inputShift_ = 0;  // as of the last input event
    // double clicks: the last button press
    int lastDownButton_ = 0;
    uint64_t lastDownUs_ = 0;
    TPoint lastDownPos_{};
    TWindowId lastDownWindow_ = 0;
};

// The one application of the run (nullptr before and after it).
extern TApplication* Application;
extern TScreen* Screen;

template <class T, class... Args>
T* TApplication::CreateForm(Args&&... args) {
    std::unique_ptr<T> f;
    try {
        f = std::make_unique<T>(this, std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        ShowException(e);
        return nullptr;
    }
    T* raw = f.get();
    AdoptForm(std::move(f));
    return raw;
}

// ---- the Windows functions the program calls

// The cursor's position in screen coordinates.
bool GetCursorPos(TPoint& p);
// Lowers (false) or raises (true) the cursor's display count; returns it.
int ShowCursor(bool show);
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);
// The system's own handling of a window message: system commands (close,
// maximise, restore, minimise, start the screensaver); 0 for the rest.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace zemtor
