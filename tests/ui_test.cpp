// The window layer on the headless driver: a real application with forms,
// timers, controls and images, driven by injected input on a virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs/MessageForm.h"
#include "platform/ui/Application.h"
#include "platform/widgets/Image.h"
#include "platform/ui/Forms.h"
#include "platform/backend/MemoryScreen.h"
#include "platform/backend/DesktopServices.h"
#include "platform/backend/Drivers.h"
#include "platform/graphics/Png.h"
#include "platform/ui/Timer.h"
#include "tests/support/Headless.h"

using namespace zemtor;
using zemtor::test::HeadlessApp;
using zemtor::test::HeadlessTest;

namespace {

// Builds the one-colour test pictures. The braces give left, top, right and bottom, whereas
// Bounds() takes a position and a size; with the origin at 0 the two look alike here.
TBitmap Solid(int w, int h, TColor c) {
    TBitmap b(w, h);
    b.FillRect({0, 0, w, h}, c);
    return b;
}

// An opaque band that a timer moves: a 10-pixel block at x = 4 * steps.
class TMover : public TGraphicControl {
public:
    // The interval of 1 ms is shorter than a tick, so the handler runs once per tick and steps
    // counts the ticks handled since the control was made.
    explicit TMover(TComponent* owner) : TGraphicControl(owner) {
        // Opaque promises that Paint covers the whole control. Paint keeps that promise by filling
        // ClientRect() before it draws the block.
        SetOpaque(true);
        timer_ = Make<TTimer>();
        timer_->SetInterval(1);
        timer_->SetOnTimer([this](TObject*) {
            // The count goes up before the repaint because Paint takes the block's position from
            // it.
            ++steps;
            Repaint();
        });
    }
    int steps = 0;

protected:
    // Draws from steps alone, so a repaint for any other reason gives the same picture. The navy
    // fill must come first: it wipes the block's old place as well as laying the background.
    void Paint() override {
        Canvas().Brush.Color = clNavy;
        Canvas().FillRect(ClientRect());
        Canvas().Brush.Color = clWhite;
        Canvas().FillRect(Bounds(4 * steps, 0, 10, Height()));
    }

private:
    // A plain pointer to a component obtained from Make; this class does not delete it.
    TTimer* timer_;
};

// The scene shared by the whole-application, run and PNG tests. Their pixel checks depend on these
// numbers: the form at (10, 20), the band in rows 0 to 19 and the image from row 60, all in form
// coordinates.
class TSceneLike : public TForm {
public:
    explicit TSceneLike(TComponent* owner) : TForm(owner) {
        // Without a border the client area starts at the form's own corner, so a control at (x, y)
        // shows on the screen at (10 + x, 20 + y).
        SetBorderStyle(bsNone);
        SetColor(clBlack);
        SetBounds(10, 20, 200, 100);
        Mover = Make<TMover>();
        Mover->SetParent(this);
        Mover->SetBounds(0, 0, 200, 20);
        Image = Make<TImage>();
        Image->SetParent(this);
        Image->SetBounds(0, 60, 20, 10);
        // Wider than the 20-column control and lower than its 10 rows, so one picture tests both
        // the cut at the right edge and the uncovered part below.
        const TBitmap strip = Solid(30, 5, clRed);
        Image->SetPicture(strip);
    }
    TMover* Mover;
    TImage* Image;
};

}  // namespace

// ---------------------------------------------------------------- a whole application

TEST_F(HeadlessTest, FormWithTimerControlAndImageRunsOnTheVirtualClock) {
    auto* form = ui.App().CreateForm<TSceneLike>();
    // The first form created becomes the main form; nothing else has to name it.
    ASSERT_EQ(ui.App().MainForm(), form);
    ui.Show(form);

    // Form at (10, 20): the band, the image cut at its 20 columns, black elsewhere.
    EXPECT_TRUE(ui.PixelIs(10 + 50, 20 + 5, clNavy));
    EXPECT_TRUE(ui.PixelIs(10 + 0, 20 + 0, clWhite));  // block at step 0
    // The image sits at form row 60, which is screen row 20 + 60 = 80. Of its 30 by 5 pixels, 20
    // columns by 5 rows show.
    EXPECT_TRUE(ui.RectIs(Bounds(10, 80, 20, 5), clRed));
    EXPECT_TRUE(ui.PixelIs(10 + 20, 80, clBlack));     // the picture is cut at the control's edge
    EXPECT_TRUE(ui.PixelIs(10 + 5, 80 + 5, clBlack));  // below the 5-row picture
    EXPECT_TRUE(ui.PixelIs(9, 20, clBlack));           // outside the window

    ui.Ticks(3);
    EXPECT_EQ(form->Mover->steps, 3);
    // Three steps put the block at 4 * 3 = 12, that is screen columns 22 to 31. Column 21, checked
    // next, was white at step 0 and must be navy again, which shows that the old block was painted
    // over.
    EXPECT_TRUE(ui.RectIs(Bounds(10 + 12, 20, 10, 20), clWhite));
    EXPECT_TRUE(ui.PixelIs(10 + 11, 20, clNavy));

    // Half a tick more changes nothing; the next tick edge does.
    ui.Advance(7);
    EXPECT_EQ(form->Mover->steps, 3);
    // 7 ms and 9 ms make 16 ms, just past the tick length of 15.625 ms, so exactly one more edge
    // is crossed.
    ui.Advance(9);
    EXPECT_EQ(form->Mover->steps, 4);
}

// The form is not shown before Run, so the OnShow flag proves that Run itself shows it. The
// closing timer is what lets Run return.
TEST(Run, ShowsTheMainFormAndReturnsWhenItCloses) {
    HeadlessApp ui;
    auto* form = ui.App().CreateForm<TSceneLike>();
    bool shownInRun = false;
    form->OnShow = [&](TObject*) { shownInRun = true; };
    auto* closer = form->Make<TTimer>();
    closer->SetInterval(100);
    // Closing the main form terminates the application, so no separate call to end the loop is
    // needed.
    closer->SetOnTimer([&](TObject*) { form->Close(); });
    ui.App().Run();
    EXPECT_TRUE(shownInRun);
    EXPECT_TRUE(ui.App().Terminated());
    // 100 ms is 6.4 ticks: the timer fires at the 7th.
    EXPECT_EQ(ui.NowUs(), 7 * TApplication::TimerTickUs);
    // The band's timer is due at the same 7th tick as the closing one, and its event still counts.
    EXPECT_EQ(form->Mover->steps, 7);
}

// With no form there is nothing that could end the loop later. A wait count of 0 shows that the
// loop did not go to sleep even once, and the empty list that this is not reported as an error.
TEST(Run, ReturnsAtOnceWithoutAMainForm) {
    HeadlessApp ui;
    ui.App().Run();
    EXPECT_EQ(ui.Backend().WaitCount(), 0);
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

// ---------------------------------------------------------------- form events

TEST(FormEvents, CreateShowActivateDeactivateHideInOrder) {
    // Declared outside the inner block because the application's destruction at the end of that
    // block still writes to it through the handlers.
    std::vector<std::string> log;
    {
        HeadlessApp ui;
        auto* form = ui.App().CreateForm<TForm>();
        form->OnShow = [&](TObject*) { log.push_back("show"); };
        form->OnActivate = [&](TObject*) { log.push_back("activate"); };
        form->OnDeactivate = [&](TObject*) { log.push_back("deactivate"); };
        form->OnHide = [&](TObject*) { log.push_back("hide"); };
        ui.Show(form);
        // Focus on no window stands for the user going to another program: the form is deactivated
        // but stays shown, so no hide is logged here.
        ui.Focus(nullptr);
        ui.Focus(form);
        ui.Focus(form);  // already active: no second activation
        log.push_back("end");
    }
    // Hiding the active window at the end also takes the activation away.
    EXPECT_EQ(log,
              (std::vector<std::string>{"show", "activate", "deactivate", "activate", "end", "hide", "deactivate"}));
}

namespace {
// Sets its handler in the constructor, so the handler is in place when CreateForm fires OnCreate
// after construction. The log pointer is captured by value, since the constructor's parameter is
// gone by then.
class TLogged : public TForm {
public:
    TLogged(TComponent* owner, std::vector<std::string>* log) : TForm(owner) {
        OnCreate = [log](TObject*) { log->push_back("create"); };
    }
};
// Throws out of OnCreate, not out of the constructor, so the object is already complete and can
// outlive the error.
class TFailing : public TForm {
public:
    explicit TFailing(TComponent* owner) : TForm(owner) {
        OnCreate = [this](TObject*) {
            // Set before the throw, so the test can tell that the handler ran up to this point.
            built = 1;
            throw Exception("Cannot build the trains");
        };
    }
    int built = 0;
};
}  // namespace

TEST_F(HeadlessTest, OnCreateRunsInsideCreateForm) {
    std::vector<std::string> log;
    // Arguments given to CreateForm follow the owner in the form's constructor.
    ui.App().CreateForm<TLogged>(&log);
    log.push_back("after");
    EXPECT_EQ(log, (std::vector<std::string>{"create", "after"}));
}

TEST_F(HeadlessTest, ExceptionInOnCreateGoesToTheErrorBoxAndTheFormStays) {
    auto* form = ui.App().CreateForm<TFailing>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->built, 1);
    EXPECT_EQ(ui.App().MainForm(), form);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    // The box text ends in a full stop that the exception's message lacks: the reporting adds it.
    // The other error tests below expect the same.
    EXPECT_EQ(ui.MessageBoxes()[0].Text, "Cannot build the trains.");
    EXPECT_EQ(ui.MessageBoxes()[0].Caption, "Zemtor11_32");
    EXPECT_EQ(ui.MessageBoxes()[0].Icon, TBoxIcon::Stop);
    ui.Show(form);
    EXPECT_TRUE(form->Visible());
    // Checks the driver's own record of the window as well, since the form's flag alone would not
    // prove that the window was shown.
    EXPECT_TRUE(ui.Backend().FindWindow(form->BackendWindow())->visible);
}

TEST_F(HeadlessTest, ErrorsInShowAndInHandlersAreReportedAndTheLoopGoesOn) {
    auto* form = ui.App().CreateForm<TForm>();
    form->OnShow = [](TObject*) { throw Exception("show failed"); };
    form->OnKeyDown = [](TObject*, uint16_t&, TShiftState) { throw Exception("key failed"); };
    ui.Show(form);
    // The exception from OnShow must not cut the showing short: the form still becomes active,
    // which it needs to be to receive the key below.
    EXPECT_TRUE(form->Active());
    ui.Key('A');
    ASSERT_EQ(ui.MessageBoxes().size(), 2u);
    EXPECT_EQ(ui.MessageBoxes()[0].Text, "show failed.");
    EXPECT_EQ(ui.MessageBoxes()[1].Text, "key failed.");
}

// ---------------------------------------------------------------- the message filter

TEST_F(HeadlessTest, OnMessageSeesQueuedInputButNotActivation) {
    auto* form = ui.App().CreateForm<TForm>();
    form->SetBounds(0, 0, 300, 200);
    std::vector<UINT> seen;
    ui.App().OnMessage = [&](TMsg& m, bool&) {
        // Paint and timer messages are left out because they come from drawing and the clock, not
        // from the input whose order is compared.
        if (m.message != WM_PAINT && m.message != WM_TIMER) seen.push_back(m.message);
    };
    ui.Show(form);
    ui.MoveMouse(30, 40);
    ui.Key('K');
    ui.Key('S', false, false, true);  // with Alt: system keys
    ui.Focus(nullptr);
    ui.Focus(form);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_MOUSEMOVE, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}));
}

TEST_F(HeadlessTest, OnMessageGetsPositionsAndCanHandleAMessage) {
    auto* form = ui.App().CreateForm<TForm>();
    form->SetBounds(100, 50, 300, 200);
    int keysDispatched = 0;
    form->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++keysDispatched; };
    TMsg last{};
    ui.App().OnMessage = [&](TMsg& m, bool& handled) {
        if (m.message == WM_MOUSEMOVE) last = m;
        // Marking a message as handled keeps it from being dispatched. X therefore stops here, and
        // Y alone reaches OnKeyDown and makes the count 1.
        if (m.message == WM_KEYDOWN && m.wParam == 'X') handled = true;
    };
    ui.Show(form);
    ui.MoveMouse(130, 90);
    EXPECT_EQ(last.hwnd, form->Handle());
    // The form's corner is at (100, 50), so the screen point (130, 90) becomes (30, 40), packed
    // with x in the low word and y in the high word.
    EXPECT_EQ(LoWord(last.lParam), 30);  // client coordinates
    EXPECT_EQ(HiWord(last.lParam), 40);
    ui.Key('X');
    ui.Key('Y');
    EXPECT_EQ(keysDispatched, 1);
}

TEST_F(HeadlessTest, AFilterThatRemovesItselfIsSafe) {
    auto* form = ui.App().CreateForm<TForm>();
    ui.Show(form);
    int calls = 0;
    ui.App().OnMessage = [&](TMsg&, bool&) {
        ++calls;
        // Clears the very function that is running. Key sends a key-down and a key-up, so a count
        // of 1 shows that the filter was already gone for the second message.
        ui.App().OnMessage = nullptr;
    };
    ui.Key('A');
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- timers

namespace {
// A timer on an application, counting its events.
struct Counted {
    // The handler keeps a pointer to this object, so a Counted must stay where it was built, and
    // no tick may be handled once it is gone. The timer belongs to the owner and can outlive it.
    explicit Counted(TComponent* owner, unsigned ms) : timer(owner->Make<TTimer>()) {
        timer->SetInterval(ms);
        timer->SetOnTimer([this](TObject*) { ++count; });
    }
    TTimer* timer;
    int count = 0;
};
}  // namespace

TEST(Timers, IntervalsRoundUpToTicksOfOneSixtyFourthSecond) {
    struct Case {
        unsigned ms;
        int perSecond;
    };
    // A tick is 15.625 ms. 16 ms is 1.02 ticks and becomes 2, giving 64 / 2 = 32 events a second;
    // 32 ms is 2.05 ticks and becomes 3, giving 21 whole periods; 1000 ms is exactly 64 ticks,
    // giving one.
    const Case cases[] = {{1, 64}, {15, 64}, {16, 32}, {20, 32}, {31, 32}, {32, 21}, {47, 16}, {100, 9}, {1000, 1}};
    for (const Case& c : cases) {
        // A new application for each case starts the clock afresh, so every interval is measured
        // from the same phase and no earlier timer is left running.
        HeadlessApp app;
        Counted t(&app.App(), c.ms);
        app.Advance(1000);
        EXPECT_EQ(t.count, c.perSecond) << "interval " << c.ms << " ms";
    }
}

TEST_F(HeadlessTest, ALateTimerFiresOnceNotOncePerMissedTick) {
    Counted a(&ui.App(), 1), b(&ui.App(), 1);
    // 1000 ms hold 64 tick edges, yet each timer gets one event for all of them.
    ui.Stall(1000);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 1);
    // And it keeps the grid afterwards: one more per tick.
    ui.Ticks(2);
    EXPECT_EQ(a.count, 3);
}

// Takes away one of the three conditions at a time, restoring the one before it, so each is shown
// to stop the timer by itself.
TEST_F(HeadlessTest, TimerRunsOnlyWhenEnabledWithIntervalAndHandler) {
    Counted t(&ui.App(), 1);
    ui.Ticks(2);
    EXPECT_EQ(t.count, 2);
    t.timer->SetEnabled(false);
    ui.Ticks(5);
    EXPECT_EQ(t.count, 2);
    t.timer->SetEnabled(true);
    t.timer->SetInterval(0);
    ui.Ticks(5);
    EXPECT_EQ(t.count, 2);
    t.timer->SetInterval(1);
    t.timer->SetOnTimer(nullptr);
    ui.Ticks(5);
    EXPECT_EQ(t.count, 2);
    // With no timer armed there is no deadline, so the loop can wait for input without waking at
    // every tick.
    EXPECT_FALSE(ui.App().NextDeadlineUs().has_value());
}

TEST_F(HeadlessTest, NoEventAfterTheTimerIsSwitchedOffEvenWithItsMessageTaken) {
    Counted t(&ui.App(), 1);
    // The filter sees the WM_TIMER and switches the timer off before dispatch.
    ui.App().OnMessage = [&](TMsg& m, bool&) {
        if (m.message == WM_TIMER) t.timer->SetEnabled(false);
    };
    ui.Ticks(3);
    // The timer's message had already left the queue when the filter ran, so the enabled state has
    // to be looked at again on dispatch.
    EXPECT_EQ(t.count, 0);
}

// Both handlers change their timer while its event is still being delivered: one disables it, the
// other releases it. Four ticks with one event each show that neither comes back.
TEST_F(HeadlessTest, TimerKilledOrDestroyedInsideItsOwnHandler) {
    Counted off(&ui.App(), 1);
    off.timer->SetOnTimer([&](TObject*) {
        ++off.count;
        off.timer->SetEnabled(false);
    });
    auto* doomed = ui.App().Make<TTimer>();
    int doomedCount = 0;
    doomed->SetInterval(1);
    doomed->SetOnTimer([&](TObject* sender) {
        ++doomedCount;
        // The sender is the timer itself, which the application owns and so is asked to release.
        ui.App().Release(static_cast<TComponent*>(sender));
    });
    ui.Ticks(4);
    EXPECT_EQ(off.count, 1);
    EXPECT_EQ(doomedCount, 1);
}

TEST_F(HeadlessTest, ExceptionInATimerHandlerIsReportedAndTheTimerKeepsRunning) {
    int ticks = 0;
    auto* t = ui.App().Make<TTimer>();
    t->SetInterval(1);
    t->SetOnTimer([&](TObject*) {
        ++ticks;
        throw Exception("Tick failed");
    });
    ui.Ticks(3);
    EXPECT_EQ(ticks, 3);
    // One box per tick: the exception is caught around each event, so it neither ends the loop nor
    // disarms the timer.
    ASSERT_EQ(ui.MessageBoxes().size(), 3u);
    EXPECT_EQ(ui.MessageBoxes()[0].Text, "Tick failed.");
    EXPECT_TRUE(t->Enabled());
}

// An interval of 20 ms or 30 ms rounds up to two ticks (1.28 and 1.92). Enabling again after the
// first tick leaves the event due at the second; a restart there would have moved it to the third.
TEST_F(HeadlessTest, ReArmingRestartsThePhaseButEnablingTwiceDoesNot) {
    Counted t(&ui.App(), 20);  // two ticks
    ui.Ticks(1);
    t.timer->SetEnabled(true);  // no change: keeps its phase
    ui.Ticks(1);
    EXPECT_EQ(t.count, 1);
    t.timer->SetInterval(30);  // re-armed from now: due two ticks later
    ui.Ticks(1);
    EXPECT_EQ(t.count, 1);
    ui.Ticks(1);
    EXPECT_EQ(t.count, 2);
}

// ---------------------------------------------------------------- bad input

TEST_F(HeadlessTest, MessagesForAWindowThatNoLongerExists) {
    auto* main = ui.App().CreateForm<TForm>();
    auto* other = ui.App().CreateForm<TForm>();
    ui.Show(main);
    // The handle is read while the form exists and kept as a plain value, since the form cannot be
    // asked for it afterwards.
    const HWND gone = other->Handle();
    int seenForGone = 0;
    ui.App().OnMessage = [&](TMsg& m, bool&) {
        if (m.hwnd == gone) ++seenForGone;
    };
    // A post succeeds as long as the window exists, which is still so after Release: the release
    // waits in the queue behind this message.
    EXPECT_TRUE(ui.App().PostMessage(gone, WM_USER + 1, 0, 0));
    other->Release();  // destroyed once the messages before it are handled
    EXPECT_TRUE(ui.App().PostMessage(gone, WM_USER + 2, 0, 0));
    ui.Process();
    EXPECT_EQ(ui.App().FindWindow(gone), nullptr);
    EXPECT_EQ(seenForGone, 2);  // the one before and the release itself; the later one was dropped
    EXPECT_FALSE(ui.App().PostMessage(gone, WM_USER + 3, 0, 0));
    // Sending to the missing window, or asking for default handling of its close command, yields 0
    // and does nothing; in particular it must not close the application.
    EXPECT_EQ(ui.App().SendMessage(gone, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(DefWindowProcA(gone, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    ui.Process();
    EXPECT_EQ(seenForGone, 2);
    EXPECT_FALSE(ui.App().Terminated());
}

TEST_F(HeadlessTest, InputForADestroyedWindowIsDropped) {
    auto* main = ui.App().CreateForm<TForm>();
    auto* other = ui.App().CreateForm<TForm>();
    other->SetBounds(500, 500, 100, 100);
    ui.Show(main);
    ui.Show(other);
    // The driver's window id, taken before the release so that the event can still name the window
    // afterwards.
    const TWindowId w = other->BackendWindow();
    TBackendEvent e;
    e.kind = TBackendEvent::MouseDown;
    e.window = w;
    e.Button = 1;
    other->Release();
    // Carries out the release first. The click injected next therefore arrives with an id that no
    // longer belongs to a window.
    ui.Process();
    ui.Backend().Inject(e);
    ui.Process();
    EXPECT_TRUE(ui.MessageBoxes().empty());
}

TEST_F(HeadlessTest, ClosingTheMainFormTwiceTerminatesOnce) {
    auto* form = ui.App().CreateForm<TForm>();
    int hides = 0;
    form->OnHide = [&](TObject*) { ++hides; };
    auto* t = form->Make<TTimer>();
    t->SetInterval(1);
    t->SetOnTimer([&](TObject*) {
        // Both calls happen inside one timer event, before the loop can act on the first.
        form->Close();
        form->Close();
    });
    ui.App().Run();
    EXPECT_TRUE(ui.App().Terminated());
    EXPECT_EQ(hides, 0);  // closing the main form ends the loop; hiding comes at destruction
    // Destroys the application here, while the counter captured by the handler still exists and
    // can be checked.
    ui.Destroy();
    EXPECT_EQ(hides, 1);
}

TEST_F(HeadlessTest, ClosingAnotherFormTwiceHidesItOnce) {
    auto* main = ui.App().CreateForm<TForm>();
    auto* other = ui.App().CreateForm<TForm>();
    int hides = 0;
    other->OnHide = [&](TObject*) { ++hides; };
    ui.Show(main);
    ui.Show(other);
    // Unlike the main form, another form is hidden at once by Close and the application goes on.
    // The second call finds it hidden already and must not fire OnHide again.
    other->Close();
    other->Close();
    ui.Process();
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(ui.App().Terminated());
}

namespace {
// Records, when the application is gone, whether it left the cursor shown.
class TRecordingBackend : public THeadlessBackend {
public:
    explicit TRecordingBackend(bool* cursorShownAtEnd) : shown_(cursorShownAtEnd) {}
    // Runs when the application gives up its driver. The base class is still whole at this point,
    // so the cursor state can be read, and the result goes out through the pointer because this
    // object is about to vanish.
    ~TRecordingBackend() override { *shown_ = CursorVisible(); }

private:
    bool* shown_;
};
}  // namespace

TEST(BadInput, TheDisplayGoingAwayEndsTheRunAndRestoresTheCursor) {
    bool shownAtEnd = false;
    {
        auto backend = std::make_unique<TRecordingBackend>(&shownAtEnd);
        // The application takes ownership of the driver, so this pointer is for looking only and
        // is valid until app is destroyed.
        TRecordingBackend* b = backend.get();
        TApplication app(std::move(backend));
        auto* form = app.CreateForm<TForm>();
        form->OnShow = [](TObject*) { ShowCursor(false); };
        // Disconnected before Run, which still shows the form: the cursor hidden by OnShow is
        // still hidden after Run returns. It is the application's destruction that shows it again.
        b->DisconnectDisplay();
        app.Run();
        EXPECT_TRUE(app.DisplayGone());
        EXPECT_FALSE(b->CursorVisible());
    }
    EXPECT_TRUE(shownAtEnd);
    EXPECT_EQ(Application, nullptr);
}

// While ui holds an application a second one is refused with an exception. A missing driver and a
// screen of zero width are refused in the same way.
TEST(BadInput, OneApplicationAtATime) {
    HeadlessApp ui;
    EXPECT_THROW(TApplication(std::make_unique<THeadlessBackend>()), Exception);
    EXPECT_THROW(TApplication(nullptr), Exception);
    EXPECT_THROW(THeadlessBackend(TSize{0, 600}), Exception);
}

namespace {
// An id of 0 means that no window was made, so this driver fails every request for one while the
// rest works as usual.
class TNoWindowsBackend : public THeadlessBackend {
public:
    TWindowId CreateWindow(const TWindowParams&) override { return 0; }
};
}  // namespace

TEST(BadInput, AMainWindowThatCannotBeMadeIsReportedAndTheRunEnds) {
    auto backend = std::make_unique<TNoWindowsBackend>();
    TNoWindowsBackend* b = backend.get();
    TApplication app(std::move(backend));
    app.SetTitle("T");
    app.CreateForm<TForm>();
    app.Run();
    ASSERT_EQ(b->MessageBoxes().size(), 1u);
    EXPECT_EQ(b->MessageBoxes()[0].Text, "Cannot create a window.");
    EXPECT_TRUE(app.Terminated());
}

TEST_F(HeadlessTest, InputQueuedBeforeTheQuitIsStillHandled) {
    auto* form = ui.App().CreateForm<TForm>();
    int closes = 0;
    ui.App().OnMessage = [&](TMsg& m, bool&) {
        if (m.message == WM_KEYDOWN) {
            ++closes;
            form->Close();
        }
    };
    ui.Show(form);
    // Pressed on the driver directly, which queues the keys without handling them; ui.Key would
    // have processed each at once, and nothing would be waiting when Run starts.
    ui.Backend().PressKey('A');
    ui.Backend().PressKey('B');
    ui.App().Run();
    // The first key closed the window; the second, already queued, closes it again.
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(ui.App().Terminated());
}

TEST_F(HeadlessTest, TheScreenIsWrittenAsAPng) {
    auto* form = ui.App().CreateForm<TSceneLike>();
    ui.Show(form);
    ui.Ticks(10);
    const std::string path = std::string(ZEMTOR_BINARY_DIR) + "/ui_test_screen.png";
    std::string error;
    ASSERT_TRUE(ui.Backend().WriteScreenPng(path, &error)) << error;
    TBitmap back;
    ASSERT_TRUE(ReadPng(path, back, &error)) << error;
    // PNG keeps every pixel exactly, so the file read back must equal the screen and not merely
    // resemble it.
    EXPECT_TRUE(back.SamePixels(ui.Backend().Screen()));
    // Ten steps put the block at 4 * 10 = 40, so its first column is screen column 50.
    EXPECT_EQ(back.Pixel(10 + 40, 20), clWhite);
    EXPECT_FALSE(ui.Backend().WriteScreenPng(std::string(ZEMTOR_BINARY_DIR) + "/no/such/dir/x.png", &error));
    EXPECT_FALSE(error.empty());
}

// What the registry makes of a request for the headless driver: the forms
// see the screen divided by the scale, the monitors with it, and the PNG
// shows the screen asked for, every pixel of ours as a block.
TEST(HeadlessRegistry, TheScreenAtTheScaleAskedAndItsPngAtTheSizeAsked) {
    struct Case {
        // An empty list asks for one monitor that covers the whole screen.
        TSize screen;
        std::vector<TRect> monitors;
        int scale;
        TSize ours;
        std::vector<TRect> oursMonitors;
    };
    // clang-format off
    const Case cases[] = {
        {{640, 400}, {}, 1, {640, 400}, {{0, 0, 640, 400}}},
        {{640, 400}, {}, 2, {320, 200}, {{0, 0, 320, 200}}},
        {{641, 401}, {}, 3, {214, 134}, {{0, 0, 214, 134}}},  // rounded up: the display is covered
        {{3840, 2160}, {}, kAutoScale, {1920, 1080}, {{0, 0, 1920, 1080}}},
        // Auto goes by the primary monitor, not the whole screen.
        {{3840, 3240}, {Bounds(0, 0, 3840, 2160), Bounds(0, 2160, 1920, 1080)}, kAutoScale, {1920, 1620},
         {Bounds(0, 0, 1920, 1080), Bounds(0, 1080, 960, 540)}},
    };
    // clang-format on
    const std::string path = std::string(ZEMTOR_BINARY_DIR) + "/ui_test_registry.png";
    for (const Case& c : cases) {
        // Names the case in each failure message, since all cases run through the same lines.
        const std::string what = std::to_string(c.screen.cx) + "x" + std::to_string(c.screen.cy) + " at " +
                                 std::to_string(c.scale);
        TBackendRequest request;
        request.Driver = TDriver::Headless;
        request.ScreenSize = c.screen;
        request.Monitors = c.monitors;
        request.Display.Scale = c.scale;
        std::string why;
        const auto backend = CreateBackend(request, &why);
        ASSERT_TRUE(backend) << what << ": " << why;
        EXPECT_EQ(backend->Monitors(), c.oursMonitors) << what;
        // A window over the whole screen, its top left pixel red.
        const TRect all{0, 0, c.ours.cx, c.ours.cy};
        const TWindowId w = backend->CreateWindow({"shot", all});
        backend->ShowWindow(w, true);
        TBitmap surface = Solid(c.ours.cx, c.ours.cy, clWhite);
        surface.SetPixel(0, 0, clRed);
        backend->Present(w, surface, all);
        ASSERT_TRUE(MemoryScreenOf(*backend)->WriteScreenPng(path, &why)) << what << ": " << why;
        TBitmap back;
        ASSERT_TRUE(ReadPng(path, back, &why)) << what << ": " << why;
        ASSERT_EQ(back.Width(), c.screen.cx) << what;
        ASSERT_EQ(back.Height(), c.screen.cy) << what;
        // The scale is worked out from the two widths because kAutoScale is not itself a factor.
        // Dividing with rounding up undoes the rounding of the smaller size: (641 + 213) / 214
        // gives 3, and (3840 + 1919) / 1920 gives 2.
        const int scale = c.ours.cx == c.screen.cx ? 1 : (c.screen.cx + c.ours.cx - 1) / c.ours.cx;
        // The red pixel must fill a block of scale by scale. This is the block's last pixel; the
        // next two checks are the first pixels beyond it to the right and below. At scale 3 these
        // are (2, 2), (3, 0) and (0, 3).
        EXPECT_EQ(back.Pixel(scale - 1, scale - 1), clRed) << what;
        EXPECT_EQ(back.Pixel(scale, 0), clWhite) << what;
        EXPECT_EQ(back.Pixel(0, scale), clWhite) << what;
    }
}

TEST(HeadlessRegistry, TheLoopEndsAtTheTimeLimitAndBoxesNobodySawAreKept) {
    TBackendRequest request;
    request.Driver = TDriver::Headless;
    // Ten ticks are 156,250 microseconds of virtual time, so the test reaches the limit without
    // really waiting.
    request.TimeLimitUs = 10 * TApplication::TimerTickUs;
    std::string why;
    auto backend = CreateBackend(request, &why);
    ASSERT_TRUE(backend) << why;
    DesktopOf(*backend)->MessageBox("No hay vagones", "Zemtor", TBoxIcon::Stop);
    // Each box is kept as its caption, a colon and its text, so that a run without a user can
    // still report what was said.
    EXPECT_EQ(MemoryScreenOf(*backend)->UnseenMessageBoxes(), std::vector<std::string>{"Zemtor: No hay vagones"});
    // Waiting past the limit ends the loop.
    backend->WaitEvent(20 * TApplication::TimerTickUs);
    TBackendEvent e;
    // The limit arrives as an ordinary Quit event through PollEvent, so a loop needs no special
    // case for it.
    ASSERT_TRUE(backend->PollEvent(e));
    EXPECT_EQ(e.kind, TBackendEvent::Quit);
}

TEST_F(HeadlessTest, ABoxDrawnForTheUserIsNoUnseenOne) {
    ui.Backend().SetBoxesDrawn(true);
    ui.Backend().MessageBox("Visto", "Zemtor", TBoxIcon::Information);
    EXPECT_TRUE(ui.Backend().UnseenMessageBoxes().empty());
}

namespace {

// A driver of the core alone, as a new one starts: only what it must write,
// the rest left to the interface. Its screen is a headless one.
class TCoreOnly final : public TBackend {
public:
    explicit TCoreOnly(THeadlessBackend& screen) : s_(screen) {}
    const char* Name() const override { return "core"; }
    TSize ScreenSize() override { return s_.ScreenSize(); }
    TWindowId CreateWindow(const TWindowParams& p) override { return s_.CreateWindow(p); }
    void DestroyWindow(TWindowId id) override { s_.DestroyWindow(id); }
    void ShowWindow(TWindowId id, bool visible) override { s_.ShowWindow(id, visible); }
    void SetWindowBounds(TWindowId id, const TRect& r) override { s_.SetWindowBounds(id, r); }
    void Present(TWindowId id, const TBitmap& b, const TRect& r) override { s_.Present(id, b, r); }
    bool PollEvent(TBackendEvent& out) override { return s_.PollEvent(out); }
    void WaitEvent(std::optional<uint64_t> deadlineUs) override { s_.WaitEvent(deadlineUs); }
    void Wake() override { s_.Wake(); }
    uint64_t NowUs() override { return s_.NowUs(); }
    TPoint CursorPos() override { return s_.CursorPos(); }

private:
    // Not owned. The screen must outlive this driver, which the test ensures by declaring it
    // before the application.
    THeadlessBackend& s_;
};

}  // namespace

// Without the desktop's services the application draws its boxes itself,
// the bell is silent, and a page it cannot hand to the desktop gets the box
// that says so.
TEST(CoreOnlyDriver, TheApplicationDoesWithoutWhatTheDriverDoesNotOffer) {
    THeadlessBackend screen({640, 480});
    TApplication app(std::make_unique<TCoreOnly>(screen));
    // Supplies the form used for boxes that the application has to draw itself, so it is set
    // before the first box is asked for.
    app.SetMessageFormMaker(&TMessageForm::MakeBox);
    EXPECT_EQ(DesktopOf(app.Backend()), nullptr);
    EXPECT_EQ(MemoryScreenOf(app.Backend()), nullptr);
    app.SetTitle("Zemtor11_32");
    auto* form = app.CreateForm<TForm>();
    form->SetBounds(10, 10, 200, 100);
    form->Show();
    app.ProcessMessages();
    std::vector<std::string> boxes;
    // MessageBox does not return until its box is dismissed, so the key must come from inside its
    // loop. This hook runs when the loop is idle, notes the caption and presses Return. The limit
    // of 5 stops the noting and pressing if a box does not go away.
    screen.OnIdle = [&] {
        if (TCustomForm* box = app.ModalBox(); box && boxes.size() < 5) {
            boxes.push_back(box->Caption());
            screen.PressKey(VK_RETURN);
        }
    };
    app.MessageBox("No hay vagones", "Zemtor11_32", TBoxIcon::Stop);
    EXPECT_EQ(boxes, std::vector<std::string>{"Zemtor11_32"}) << "drawn by the application, and dismissed";
    EXPECT_TRUE(screen.MessageBoxes().empty()) << "never handed to the driver";
    app.Beep();
    // The bell is checked on the screen behind the driver, which would have counted it had the
    // call been passed on.
    EXPECT_EQ(screen.Beeps(), 0);
    app.SetHelpPage(std::string(ZEMTOR_SOURCE_DIR) + "/docs/help/zemtor.html");
    // False tells the caller that the page was not opened. The box about it is dismissed by the
    // same idle hook, which makes it the second entry in boxes.
    EXPECT_FALSE(app.HelpCommand(HELP_CONTENTS, 0));
    EXPECT_EQ(boxes.size(), 2u) << "the page could not be opened: a box says where it is";
    EXPECT_TRUE(screen.OpenedFiles().empty());
}
