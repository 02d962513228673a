// The application's message box as a user meets it: drawn with our own
// controls (stop sign, message, OK with the focus), centred on its owner,
// modal for the program while the loop goes on, and closed only by OK,
// Return, Space, Escape or its window's close button.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/dialogs/MessageForm.h"
#include "platform/graphics/Png.h"
#include "platform/graphics/TextEngine.h"
#include "platform/ui/Timer.h"
#include "tests/support/Headless.h"

using namespace zemtor;

namespace {

constexpr char kText[] = "Unable to write to Zemtor.INI.";
constexpr char kTitle[] = "Zemtor11_32";

// Shows a box over an owner form and plays a user: each step runs when the
// loop next waits with nothing to do (the box drawn and still), and what it
// injects is handled by the box's own loop. Steps run out: the display
// goes, so that a box nobody can close fails the test instead of hanging it.
class MessageBoxTest : public ::testing::Test {
protected:
    test::HeadlessApp ui{{1024, 768}};
    TForm* owner = nullptr;
    int ownerClicks = 0;

    void SetUp() override {
        ui.Backend().SetBoxesDrawn(true);
        owner = ui.App().CreateForm<TForm>();
        owner->SetBounds(100, 80, 400, 300);
        owner->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { ++ownerClicks; };
        ui.Show(owner);
    }

    using Step = std::function<void(TMessageForm& box)>;
    // Runs the box with the steps; returns how many ran.
    size_t Run(std::vector<Step> steps, const std::string& text = kText) {
        size_t done = 0;
        ui.Backend().OnIdle = [&] {
            auto* box = dynamic_cast<TMessageForm*>(ui.App().ModalBox());
            if (!box || done == steps.size()) {
                ADD_FAILURE() << "the box is still up after every step";
                ui.Backend().DisconnectDisplay();
                return;
            }
            steps[done++](*box);
        };
        ui.App().MessageBox(text, kTitle, TBoxIcon::Stop);
        ui.Backend().OnIdle = nullptr;
        ui.Process();
        return done;
    }
    TRect ScreenRect(const TControl* c) {
        const TPoint p = c->ClientToScreen({0, 0});
        return Bounds(p.x, p.y, c->Width(), c->Height());
    }
    void ClickAt(TPoint p) {
        ui.Backend().MoveMouse(p.x, p.y);
        ui.Backend().PressButton(1);
        ui.Backend().ReleaseButton(1);
    }
    TPoint Centre(const TControl* c) {
        const TRect r = ScreenRect(c);
        return {r.Left + r.Width() / 2, r.Top + r.Height() / 2};
    }
    // Ink: pixels much darker than the face.
    int Dark(const TRect& r) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) n += (ui.Backend().Pixel(x, y) & 0xFF) < 0x60;
        return n;
    }
    int Count(const TRect& r, TColor c) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) n += ui.Backend().Pixel(x, y) == c;
        return n;
    }
};

}  // namespace

TEST_F(MessageBoxTest, LooksLikeTheClassicErrorBoxCentredOnItsOwner) {
    Run({[&](TMessageForm& box) {
        const auto* w = ui.Backend().FindWindow(box.BackendWindow());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->params.Caption, kTitle);
        EXPECT_EQ(w->params.Owner, owner->BackendWindow()) << "a dialog of its owner";
        EXPECT_TRUE(w->visible);
        EXPECT_EQ(ui.Backend().StackingOrder().back(), box.BackendWindow()) << "the box lies on top";
        EXPECT_EQ(ui.Backend().FocusedWindow(), box.BackendWindow()) << "the box has the keyboard";
        // Centred on the owner (400 by 300 at 100, 80).
        EXPECT_LE(std::abs(w->bounds.Left + w->bounds.Width() / 2 - 300), 1);
        EXPECT_LE(std::abs(w->bounds.Top + w->bounds.Height() / 2 - 230), 1);
        ASSERT_TRUE(WritePng(ui.Backend().Screen(), std::string(ZEMTOR_BINARY_DIR) + "/messagebox.png"));

        // The stop sign, top left: red disc, white cross in its middle, the
        // face's colour in its corners.
        ASSERT_NE(box.Icon, nullptr);
        const TRect icon = ScreenRect(box.Icon);
        EXPECT_EQ(icon.Width(), 32);
        EXPECT_EQ(icon.Height(), 32);
        EXPECT_TRUE(ui.PixelIs(icon.Left + 14, icon.Top + 14, clWhite));
        EXPECT_TRUE(ui.PixelIs(icon.Left + 5, icon.Top + 14, clRed));
        EXPECT_TRUE(ui.PixelIs(icon.Left + 14, icon.Top + 5, clRed));
        EXPECT_TRUE(ui.PixelIs(icon.Left, icon.Top, clBtnFace));
        EXPECT_GT(Count(icon, clRed), 300);
        EXPECT_GT(Count(icon, clWhite), 60);

        // The message, one line right of the sign, in black ink.
        ASSERT_EQ(box.Lines.size(), 1u);
        EXPECT_EQ(box.Lines[0]->Caption(), kText);
        const TRect line = ScreenRect(box.Lines[0]);
        EXPECT_GE(line.Left, icon.Right);
        EXPECT_EQ(line.Width(), text::Extent(box.Font(), kText).cx);
        EXPECT_GT(Dark(line), 40);

        // OK below both, centred, the default button with the focus: the
        // dark frame round it and the dotted rectangle inside.
        const TRect ok = ScreenRect(box.OKButton);
        EXPECT_EQ(box.OKButton->Caption(), "OK");
        EXPECT_EQ(box.FocusedControl(), box.OKButton);
        EXPECT_GE(ok.Top, std::max(icon.Bottom, line.Bottom));
        EXPECT_LE(std::abs((ok.Left + ok.Right) / 2 - (w->bounds.Left + w->bounds.Right) / 2), 1);
        EXPECT_EQ(Count({ok.Left, ok.Top, ok.Right, ok.Top + 1}, clBlack), ok.Width());
        EXPECT_GT(Count({ok.Left + 4, ok.Top + 4, ok.Right - 4, ok.Top + 5}, clBtnFace ^ 0xFFFFFF), ok.Width() / 2 - 6);
        EXPECT_GT(Dark({ok.Left + 5, ok.Top + 5, ok.Right - 5, ok.Bottom - 5}), 10) << "the caption";
        ui.Backend().PressKey(VK_RETURN);
    }});
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].Text, kText);
    EXPECT_EQ(ui.MessageBoxes()[0].Caption, kTitle);
    EXPECT_EQ(ui.MessageBoxes()[0].Icon, TBoxIcon::Stop);
    EXPECT_EQ(ui.App().ModalBox(), nullptr);
    EXPECT_EQ(ui.Backend().FocusedWindow(), owner->BackendWindow()) << "the owner gets the keyboard back";
    EXPECT_EQ(ui.App().ActiveForm(), owner);
}

TEST_F(MessageBoxTest, OnlyOkReturnSpaceEscapeOrTheCloseButtonCloseIt) {
    struct Case {
        const char* how;
        std::function<void(test::HeadlessApp&, TMessageForm&)> act;
    };
    const Case closing[] = {
        {"Return", [](test::HeadlessApp& u, TMessageForm&) { u.Backend().PressKey(VK_RETURN); }},
        {"Space", [](test::HeadlessApp& u, TMessageForm&) { u.Backend().PressKey(VK_SPACE); }},
        {"Escape", [](test::HeadlessApp& u, TMessageForm&) { u.Backend().PressKey(VK_ESCAPE); }},
        {"a click on OK", [this](test::HeadlessApp&, TMessageForm& b) { ClickAt(Centre(b.OKButton)); }},
        {"the close button",
         [](test::HeadlessApp& u, TMessageForm& b) { u.Backend().RequestClose(b.BackendWindow()); }},
    };
    for (const Case& c : closing) {
        SCOPED_TRACE(c.how);
        const int beeps = ui.Backend().Beeps();
        int seen = -1;
        const size_t steps = Run({
            // Neither other keys, nor a click beside OK, nor one on the owner.
            [&](TMessageForm&) {
                ui.Backend().PressKey('A');
                ui.Backend().TypeText("a");
                ui.Backend().PressKey(VK_TAB);
            },
            [&](TMessageForm& b) {
                const TRect ok = ScreenRect(b.OKButton);
                ClickAt({ok.Left - 5, ok.Top + 5});
                ClickAt({owner->Left() + 10, owner->Top() + 10});
                ui.Backend().PressKey(VK_RETURN);  // the owner has the keyboard now: still modal
            },
            [&](TMessageForm& b) {
                seen = ownerClicks;
                ui.Backend().FocusWindow(b.BackendWindow());  // the user goes back to the box
            },
            [&](TMessageForm& b) { c.act(ui, b); },
        });
        EXPECT_EQ(steps, 4u) << "closed too early";
        EXPECT_EQ(seen, 0) << "the owner took a click while the box was up";
        EXPECT_EQ(ui.Backend().Beeps(), beeps + 1) << "the click on the owner beeps";
        EXPECT_EQ(ui.App().ModalBox(), nullptr);
        EXPECT_FALSE(ui.App().Terminated());
    }
    // Afterwards the owner hears its input again.
    ui.Click(owner->Left() + 10, owner->Top() + 10);
    EXPECT_EQ(ownerClicks, 1);
}

TEST_F(MessageBoxTest, TheLoopGoesOnButOnMessageSeesNothingOfTheBox) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(100);
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    int filtered = 0;
    ui.App().OnMessage = [&](TMsg&, bool&) { ++filtered; };
    int ticksSeen = 0, filteredSeen = -1;
    std::vector<Step> steps(20, [](TMessageForm&) {});  // time passes: the clock jumps to each timer
    steps.push_back([&](TMessageForm&) {
        ticksSeen = ticks;
        filteredSeen = filtered;
        ui.Backend().PressKey(VK_RETURN);
    });
    const uint64_t start = ui.NowUs();
    Run(steps);
    EXPECT_GE(ticksSeen, 19);
    EXPECT_GE(ui.NowUs() - start, 19 * 100000u);
    EXPECT_EQ(filteredSeen, 0);
    ui.Backend().PressKey('A');
    ui.Process();
    EXPECT_GT(filtered, 0) << "the filter is back once the box is gone";
}

TEST_F(MessageBoxTest, TheDisplayGoingAwayOrTheEndOfTheProgramEndsIt) {
    Run({[&](TMessageForm&) { ui.Backend().DisconnectDisplay(); }});
    EXPECT_TRUE(ui.App().Terminated());
    EXPECT_EQ(ui.App().ModalBox(), nullptr);
    // Once the program is ending a box could not be read: none opens.
    testing::internal::CaptureStderr();
    Run({});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kTitle) + ": " + kText + "\n");
}

TEST_F(MessageBoxTest, WithoutAnOwnerItIsCentredOnTheScreenAndKeptOnIt) {
    owner->Hide();
    ui.Process();
    Run({[&](TMessageForm& box) {
        const TRect b = ui.Backend().FindWindow(box.BackendWindow())->bounds;
        EXPECT_LE(std::abs(b.Left + b.Width() / 2 - 512), 1);
        EXPECT_LE(std::abs(b.Top + b.Height() / 2 - 384), 1);
        ui.Backend().PressKey(VK_ESCAPE);
    }});
    owner->SetBounds(900, 700, 400, 300);  // mostly off the screen
    ui.Show(owner);
    Run({[&](TMessageForm& box) {
        const TRect b = ui.Backend().FindWindow(box.BackendWindow())->bounds;
        EXPECT_EQ(b.Right, 1024);
        EXPECT_EQ(b.Bottom, 768);
        ui.Backend().PressKey(VK_ESCAPE);
    }});
}

TEST_F(MessageBoxTest, LongMessagesWrapAtBlanksAndInsideOverlongWords) {
    const TFont font;
    const int max = text::Extent(font, "Unable to write").cx;
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Unable to write", {"Unable to write"}},
        {"Unable to write to Zemtor.INI.", {"Unable to write", "to Zemtor.INI."}},
        {"two\nlines", {"two", "lines"}},
        {"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(TMessageForm::WrapText(font, c.text, max), c.lines) << c.text;
    // A path longer than a line: cut into pieces that fit, nothing lost,
    // never inside a character.
    const std::string path = "/home/user/.config/zemtor/carpeta-con-ñandú-€/Zemtor.INI.";
    const auto lines = TMessageForm::WrapText(font, "Unable to write to " + path, max);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(text::Extent(font, lines[i]).cx, max) << lines[i];
        EXPECT_FALSE(lines[i].empty());
        EXPECT_NE(static_cast<unsigned char>(lines[i][0]) & 0xC0, 0x80u) << "cut inside a character";
    }
    EXPECT_EQ(lines[0], "Unable to write");
    EXPECT_EQ(lines[1], "to");
    std::string rest;
    for (size_t i = 2; i < lines.size(); ++i) rest += lines[i];
    EXPECT_EQ(rest, path);

    // In the box, every line shows, and the box grows to hold them.
    Run({[&](TMessageForm& box) {
            EXPECT_GT(box.Lines.size(), 1u);
            const TRect last = ScreenRect(box.Lines.back());
            EXPECT_LE(last.Bottom, ScreenRect(box.OKButton).Top);
            ui.Backend().PressKey(VK_RETURN);
        }},
        "Unable to write to /" + std::string(400, 'x') + "/Zemtor.INI.");
}

// The box reaches the application by start-up, in a program linked as any
// other: before it, a box the driver leaves to the application can only go
// to stderr; after it, the box is this form.
TEST(MessageBoxStartUp, StartUpGivesTheApplicationItsBox) {
    auto owned = std::make_unique<THeadlessBackend>(TSize{1024, 768});
    THeadlessBackend& backend = *owned;
    backend.SetBoxesDrawn(true);
    TApplication app(std::move(owned));
    testing::internal::CaptureStderr();
    app.MessageBox(kText, kTitle, TBoxIcon::Stop);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kTitle) + ": " + kText + "\n");

    StartForms(app, TStartMode::None, "zemtor");
    bool shownAsForm = false;
    int idles = 0;
    backend.OnIdle = [&] {
        if (idles++ > 0) {
            ADD_FAILURE() << "Return did not close the box";
            backend.DisconnectDisplay();
            return;
        }
        auto* box = dynamic_cast<TMessageForm*>(app.ModalBox());
        shownAsForm = box && box->Visible();
        backend.PressKey(VK_RETURN);
    };
    testing::internal::CaptureStderr();
    app.MessageBox(kText, kTitle, TBoxIcon::Stop);
    backend.OnIdle = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(shownAsForm);
    EXPECT_EQ(idles, 1);
}
