#pragma once
// Test support: a real TApplication on the headless driver, with its clock,
// input and screen at hand. Nothing sleeps; time passes when a test says so.
//
//   zemtor::test::HeadlessApp ui;               // 1920x1080 screen, clock at 0
//   auto* form = ui.App().CreateForm<TForm>();  // OnCreate runs here
//   ui.Show(form);                              // shown, painted, active
//   ui.Ticks(3);                                // three ticks of 1/64 s pass
//   EXPECT_TRUE(ui.PixelIs(10, 10, clBlack));
//   ui.Click(30, 40);                           // screen coordinates
//   ui.Key(VK_RETURN);
//
// Every input call is handled at once (the messages go through the loop,
// OnMessage included), so its effects are visible on the next line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/dialogs/MessageForm.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/backend/headless/HeadlessBackend.h"

namespace zemtor::test {

class HeadlessApp {
public:
    explicit HeadlessApp(TSize screen = {1920, 1080}, const std::string& title = "Zemtor11_32")
        : HeadlessApp(std::make_unique<THeadlessBackend>(screen), title) {}
    // On a headless driver of the test's own (one that overrides some of
    // what a display's driver does).
    explicit HeadlessApp(std::unique_ptr<THeadlessBackend> backend, const std::string& title = "Zemtor11_32") {
        backend_ = backend.get();
        app_ = std::make_unique<TApplication>(std::move(backend));
        app_->SetTitle(title);
        // The box start-up gives the program (StartForms).
        app_->SetMessageFormMaker(&TMessageForm::MakeBox);
    }
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    THeadlessBackend& Backend() { return *backend_; }
    TApplication& App() { return *app_; }
    // Ends the application now (forms hidden, OnHide, destroyed), as at the
    // end of a run; the backend's record stays readable until then only.
    void Destroy() {
        if (app_) app_->ProcessMessages();
        app_.reset();
        backend_ = nullptr;
    }

    // ---- time
    uint64_t NowUs() const { return backend_->NowUs(); }
    // Time passes with the loop keeping up: every timer due on the way fires
    // at its own time, the last ones at the end of the span included.
    void AdvanceUs(uint64_t us) {
        const uint64_t end = backend_->NowUs() + us;
        for (;;) {
            app_->ProcessMessages();
            const auto next = app_->NextDeadlineUs();
            if (!next || *next > end) break;
            backend_->SetNowUs(std::max(*next, backend_->NowUs()));
        }
        backend_->SetNowUs(end);
        app_->ProcessMessages();
    }
    void Advance(double ms) { AdvanceUs(static_cast<uint64_t>(std::llround(ms * 1000.0))); }
    // n ticks of the timer resolution (1/64 s).
    void Ticks(int n) { AdvanceUs(static_cast<uint64_t>(n) * TApplication::TimerTickUs); }
    // The clock jumps while the program is busy elsewhere; the loop sees it
    // only afterwards (late timers fire once, not once per missed tick).
    void Stall(double ms) {
        backend_->AdvanceUs(static_cast<uint64_t>(std::llround(ms * 1000.0)));
        app_->ProcessMessages();
    }
    // Handles everything pending now, and shows what was drawn.
    void Process() { app_->ProcessMessages(); }

    // ---- windows
    void Show(TCustomForm* f) {
        f->Show();
        Process();
    }

    // ---- input, in screen coordinates
    void MoveMouse(int x, int y) {
        backend_->MoveMouse(x, y);
        Process();
    }
    void Press(int button = 1) {
        backend_->PressButton(button);
        Process();
    }
    void Release(int button = 1) {
        backend_->ReleaseButton(button);
        Process();
    }
    void Click(int x, int y, int button = 1) {
        MoveMouse(x, y);
        Press(button);
        Release(button);
    }
    // Press at (x0, y0), move to (x1, y1) in `steps` moves, release there.
    void Drag(int x0, int y0, int x1, int y1, int steps = 4) {
        MoveMouse(x0, y0);
        Press(1);
        for (int i = 1; i <= steps; ++i) MoveMouse(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        Release(1);
    }
    void Wheel(int delta) {
        backend_->Wheel(delta);
        Process();
    }
    void KeyDown(int vk, bool shift = false, bool ctrl = false, bool alt = false) {
        backend_->PressKey(vk, shift, ctrl, alt);
        Process();
    }
    void KeyUp(int vk, bool shift = false, bool ctrl = false, bool alt = false) {
        backend_->ReleaseKey(vk, shift, ctrl, alt);
        Process();
    }
    void Key(int vk, bool shift = false, bool ctrl = false, bool alt = false) {
        KeyDown(vk, shift, ctrl, alt);
        KeyUp(vk, shift, ctrl, alt);
    }
    void Type(const std::string& utf8) {
        backend_->TypeText(utf8);
        Process();
    }
    // The window manager moves the focus to f's window (nullptr: away from
    // every window of ours).
    void Focus(TCustomForm* f) {
        backend_->FocusWindow(f ? f->BackendWindow() : 0);
        Process();
    }

    // ---- the screen
    TColor Pixel(int x, int y) {
        app_->FlushPresents();
        return backend_->Pixel(x, y);
    }
    ::testing::AssertionResult PixelIs(int x, int y, TColor want) {
        const TColor got = Pixel(x, y);
        if (got == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << "): got " << Hex(got) << ", expected " << Hex(want);
    }
    // Every pixel of r is want; reports the first that is not.
    ::testing::AssertionResult RectIs(const TRect& r, TColor want) {
        app_->FlushPresents();
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (backend_->Pixel(x, y) != want) return PixelIs(x, y, want);
        return ::testing::AssertionSuccess();
    }
    const std::vector<THeadlessBackend::Box>& MessageBoxes() const { return backend_->MessageBoxes(); }

    static std::string Hex(TColor c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(c));
        return buf;
    }

private:
    THeadlessBackend* backend_;
    std::unique_ptr<TApplication> app_;
};

// A GoogleTest fixture with one headless application per test.
class HeadlessTest : public ::testing::Test {
protected:
    HeadlessApp ui;
};

}  // namespace zemtor::test
