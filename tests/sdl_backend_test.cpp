// The SDL driver on a real X server: a private Xvfb, pixels read back with
// XGetImage, input made by xdotool (through XTEST, as a person would).
#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/widgets/Image.h"
#include "platform/ui/Forms.h"
#include "platform/dialogs/MessageForm.h"
#include "platform/core/Messages.h"
#include "platform/ui/Timer.h"
#include "platform/backend/DesktopServices.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/graphics/Png.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/sdl/SdlBackend.h"

#include "tests/support/Env.h"
#include "tests/support/SdlLeaks.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include "tests/support/XServer.h"  // last: Xlib's macros

using namespace zemtor;
using zemtor::test::TEnv;
using zemtor::test::TXServer;
using zemtor::test::TXvfb;

namespace {

// A window's title, from _NET_WM_NAME (UTF-8) or else WM_NAME.
std::string TitleOf(Display* d, Window w) {
    std::string title;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    char* name = nullptr;
    if (title.empty() && XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The top-level X window titled title, or 0.
Window FindTopLevel(Display* d, const std::string& title) {
    Window root, parent, *kids = nullptr, found = 0;
    unsigned n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n);
    for (unsigned i = 0; i < n && !found; ++i)
        if (TitleOf(d, kids[i]) == title) found = kids[i];
    if (kids) XFree(kids);
    return found;
}

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZEMTOR_REQUIRE_X_SERVER();
        std::string why;
        backend = CreateSdlBackend(&why);
        ASSERT_NE(backend, nullptr) << why;
        x = TXServer::Get().X();
    }
    void TearDown() override { backend.reset(); }

    // Events until pred accepts one or a few seconds pass; everything seen
    // goes to seen for the failure message.
    bool WaitFor(const std::function<bool(const TBackendEvent&)>& pred, TBackendEvent* got = nullptr,
                 uint64_t withinUs = 5'000'000) {
        const uint64_t end = backend->NowUs() + withinUs;
        while (backend->NowUs() < end) {
            TBackendEvent e;
            while (backend->PollEvent(e)) {
                history.push_back(e);
                seen << int(e.kind) << "(" << e.X << "," << e.Y << " b" << e.Button << " k" << e.Key << " '" << e.Text
                     << "') ";
                if (pred(e)) {
                    if (got) *got = e;
                    return true;
                }
            }
            backend->WaitEvent(backend->NowUs() + 100'000);
        }
        return false;
    }
    bool WaitForKind(TBackendEvent::Kind k, TBackendEvent* got = nullptr, uint64_t withinUs = 5'000'000) {
        return WaitFor([k](const TBackendEvent& e) { return e.kind == k; }, got, withinUs);
    }
    // For what must not come: a short look is enough, events come in milliseconds.
    static constexpr uint64_t kAWhile = 500'000;
    void Drain() {
        TBackendEvent e;
        XSync(x, False);
        for (int i = 0; i < 3; ++i) {
            backend->WaitEvent(backend->NowUs() + 20'000);
            while (backend->PollEvent(e)) {
            }
        }
    }
    // Presented pixels reach the server at the next poll.
    void Show() {
        TBackendEvent e;
        while (backend->PollEvent(e)) {
        }
        XSync(x, False);
    }
    TColor ScreenPixel(XImage* img, int px, int py) {
        const unsigned long p = XGetPixel(img, px, py);
        const auto ch = [&](unsigned long mask) {
            const int shift = __builtin_ctzl(mask);
            const unsigned long max = mask >> shift;
            return static_cast<int>(((p & mask) >> shift) * 255 / max);
        };
        return RGB(ch(img->red_mask), ch(img->green_mask), ch(img->blue_mask));
    }
    // The screen's pixels in r, as TColors.
    TBitmap Screen(const TRect& r) {
        TBitmap out(r.Width(), r.Height());
        XImage* img = XGetImage(x, DefaultRootWindow(x), r.Left, r.Top, r.Width(), r.Height(), AllPlanes, ZPixmap);
        if (!img) return out;
        for (int py = 0; py < r.Height(); ++py)
            for (int px = 0; px < r.Width(); ++px) out.SetPixel(px, py, ScreenPixel(img, px, py));
        XDestroyImage(img);
        return out;
    }
    Window FindWindow(const std::string& caption) { return FindTopLevel(x, caption); }
    static void Xdo(const std::string& args) {
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << "xdotool " << args;
    }
    TWindowId ShownWindow(const TRect& bounds, const char* caption, bool borderless = false) {
        TWindowParams p;
        p.Caption = caption;
        p.Bounds = bounds;
        p.Borderless = borderless;
        const TWindowId id = backend->CreateWindow(p);
        EXPECT_NE(id, 0u);
        backend->ShowWindow(id, true);
        EXPECT_TRUE(WaitFor([id](const TBackendEvent& e) {
            return e.kind == TBackendEvent::FocusIn && e.window == id;
        })) << "a shown window becomes the active one: "
            << seen.str();
        return id;
    }

    std::unique_ptr<TBackend> backend;
    Display* x = nullptr;
    std::ostringstream seen;
    std::vector<TBackendEvent> history;  // every event taken, in order
};

TBitmap Pattern(int w, int h) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int px = 0; px < w; ++px) b.SetPixel(px, y, RGB(px * 255 / w, y * 255 / h, (px ^ y) & 255));
    return b;
}

std::string Diff(const TBitmap& got, const TBitmap& want) {
    for (int y = 0; y < want.Height(); ++y)
        for (int x = 0; x < want.Width(); ++x)
            if (got.Pixel(x, y) != want.Pixel(x, y)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "at %d,%d got %06X expected %06X", x, y, got.Pixel(x, y),
                              want.Pixel(x, y));
                return buf;
            }
    return "";
}

}  // namespace

TEST_F(SdlBackendTest, WindowHasItsSizeAndShowsExactlyThePresentedRegions) {
    const TRect bounds = Bounds(30, 40, 200, 150);
    const TWindowId id = ShownWindow(bounds, "Configuracion v12_32");
    const Window xw = FindWindow("Configuracion v12_32");
    ASSERT_NE(xw, 0u) << "no X window with the caption";
    XWindowAttributes a;
    XGetWindowAttributes(x, xw, &a);
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 150);
    // A fixed-size window: the size hints pin minimum and maximum.
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(x, xw, &hints, &supplied);
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, 200);
    EXPECT_EQ(hints.max_width, 200);

    TBitmap surface = Pattern(200, 150);
    backend->Present(id, surface, {0, 0, 200, 150});
    Show();
    EXPECT_EQ(Diff(Screen(bounds), surface), "");

    // Change everything, present one band: only that band changes on screen.
    const TBitmap before = surface;
    surface.FillRect({0, 0, 200, 150}, clRed);
    const TRect band{0, 60, 200, 110};
    backend->Present(id, surface, band);
    Show();
    TBitmap expect = before;
    expect.FillRect(band, clRed);
    EXPECT_EQ(Diff(Screen(bounds), expect), "");

    // A region reaching outside the surface is clipped, not refused.
    surface.FillRect({0, 0, 200, 150}, clBlue);
    backend->Present(id, surface, {150, -20, 400, 30});
    Show();
    expect.FillRect({150, 0, 200, 30}, clBlue);
    EXPECT_EQ(Diff(Screen(bounds), expect), "");
}

TEST_F(SdlBackendTest, FullscreenCoversThePrimaryScreenFromTheTopLeft) {
    EXPECT_EQ(backend->ScreenSize(), (TSize{1024, 768}));
    TWindowParams p;
    p.Caption = "Zemtor11_32";
    p.Bounds = Bounds(0, 0, 320, 200);
    p.Borderless = true;
    p.Fullscreen = true;
    const TWindowId id = backend->CreateWindow(p);
    ASSERT_NE(id, 0u);
    backend->ShowWindow(id, true);
    WaitForKind(TBackendEvent::FocusIn);
    TBitmap surface(1024, 768);
    surface.FillRect({0, 0, 1024, 768}, 0x102030);
    surface.FillRect({0, 100, 1024, 150}, 0xC08040);  // a band where the first train runs
    backend->Present(id, surface, {0, 0, 1024, 768});
    Show();
    EXPECT_EQ(Diff(Screen({0, 0, 1024, 768}), surface), "");
}

TEST_F(SdlBackendTest, MouseReachesTheWindowInClientAndScreenCoordinates) {
    const TWindowId id = ShownWindow(Bounds(100, 80, 300, 200), "mouse");
    Drain();
    Xdo("mousemove 130 125");
    TBackendEvent e;
    ASSERT_TRUE(WaitFor([](const TBackendEvent& ev) { return ev.kind == TBackendEvent::MouseMove && ev.X == 30; }, &e))
        << seen.str();
    EXPECT_EQ(e.window, id);
    EXPECT_EQ(e.Y, 45);
    EXPECT_EQ(e.ScreenX, 130);
    EXPECT_EQ(e.ScreenY, 125);
    EXPECT_EQ(backend->CursorPos(), (TPoint{130, 125}));

    // X buttons 1 2 3 are left, middle, right; ours 1 left, 2 right, 3 middle.
    for (auto [xbutton, ours] : {std::pair{1, 1}, {3, 2}, {2, 3}}) {
        Xdo("click " + std::to_string(xbutton));
        ASSERT_TRUE(WaitForKind(TBackendEvent::MouseDown, &e)) << seen.str();
        EXPECT_EQ(e.Button, ours) << "X button " << xbutton;
        EXPECT_EQ(e.X, 30);
        ASSERT_TRUE(WaitForKind(TBackendEvent::MouseUp, &e)) << seen.str();
        EXPECT_EQ(e.Button, ours);
    }
    Xdo("keydown shift click 1 keyup shift");
    ASSERT_TRUE(WaitForKind(TBackendEvent::MouseDown, &e)) << seen.str();
    EXPECT_TRUE(e.Shift);
    // Wheel: X buttons 4 and 5, away from and towards the user.
    Xdo("click 4");
    ASSERT_TRUE(WaitForKind(TBackendEvent::MouseWheel, &e)) << seen.str();
    EXPECT_EQ(e.Delta, 1);
    EXPECT_EQ(e.X, 30);
    Xdo("click 5");
    ASSERT_TRUE(WaitForKind(TBackendEvent::MouseWheel, &e)) << seen.str();
    EXPECT_EQ(e.Delta, -1);
}

TEST_F(SdlBackendTest, CursorPosIsWhereThePointerIsNow) {
    ShownWindow(Bounds(0, 0, 200, 150), "pointer");
    // Asked after every move, with no events taken in between: no cache may
    // lag behind.
    for (TPoint p : {TPoint{10, 20}, TPoint{13, 20}, TPoint{16, 20}, TPoint{300, 200}}) {
        Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
        XSync(x, False);
        EXPECT_EQ(backend->CursorPos(), p);
    }
}

TEST_F(SdlBackendTest, KeysArriveAsVirtualKeysWithTheirModifiersAndText) {
    const TWindowId id = ShownWindow(Bounds(10, 10, 100, 100), "keys");
    Drain();
    struct Case {
        const char* xdotool;
        int vk;
        bool shift, ctrl, alt;
        // clang-format off
    } cases[] = {
        {"a", 'A', false, false, false},        {"shift+a", 'A', true, false, false},
        {"ctrl+c", 'C', false, true, false},    {"alt+x", 'X', false, false, true},
        {"7", '7', false, false, false},        {"Escape", VK_ESCAPE, false, false, false},
        {"Return", VK_RETURN, false, false, false}, {"space", VK_SPACE, false, false, false},
        {"F1", VK_F1, false, false, false},     {"Left", VK_LEFT, false, false, false},
        {"Delete", VK_DELETE, false, false, false}, {"alt+F4", VK_F1 + 3, false, false, true},
        {"minus", 0xBD, false, false, false},   {"KP_5", 0x65, false, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdotool);
        Xdo(std::string("key ") + c.xdotool);
        TBackendEvent e;
        ASSERT_TRUE(
            WaitFor([&](const TBackendEvent& ev) { return ev.kind == TBackendEvent::KeyDown && ev.Key == c.vk; }, &e))
            << seen.str();
        EXPECT_EQ(e.window, id);
        EXPECT_EQ(e.Shift, c.shift);
        EXPECT_EQ(e.Ctrl, c.ctrl);
        EXPECT_EQ(e.Alt, c.alt);
        ASSERT_TRUE(WaitFor([&](const TBackendEvent& ev) { return ev.kind == TBackendEvent::KeyUp && ev.Key == c.vk; }))
            << seen.str();
    }
    Xdo("type 'Hola 5'");
    std::string typed;
    ASSERT_TRUE(WaitFor([&](const TBackendEvent& ev) {
        if (ev.kind == TBackendEvent::TextInput) typed += ev.Text;
        return typed == "Hola 5";
    })) << typed;

    // On a Spanish keyboard "ñ" is text of its own and, having no key code of
    // its own, the key of its place.
    ASSERT_EQ(std::system("setxkbmap es"), 0);
    Xdo("key ntilde");
    typed.clear();
    TBackendEvent e;
    ASSERT_TRUE(WaitForKind(TBackendEvent::KeyDown, &e)) << seen.str();
    EXPECT_EQ(e.Key, 0xBA);
    ASSERT_TRUE(WaitFor([&](const TBackendEvent& ev) {
        if (ev.kind == TBackendEvent::TextInput) typed += ev.Text;
        return typed == "ñ";
    })) << typed;
    ASSERT_EQ(std::system("setxkbmap us"), 0);
}

TEST_F(SdlBackendTest, FocusMovesBetweenWindowsAndCloseIsOnlyARequest) {
    const TWindowId first = ShownWindow(Bounds(10, 10, 100, 100), "first");
    const TWindowId second = ShownWindow(Bounds(200, 10, 100, 100), "second");
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const TBackendEvent& ev) {
        return ev.kind == TBackendEvent::FocusOut && ev.window == first;
    })) << seen.str();
    TBackendEvent e;

    // A window manager's close: WM_DELETE_WINDOW to the window.
    const Window xw = FindWindow("second");
    ASSERT_NE(xw, 0u);
    XEvent ce{};
    ce.xclient.type = ClientMessage;
    ce.xclient.window = xw;
    ce.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    ce.xclient.format = 32;
    ce.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    ce.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, xw, False, NoEventMask, &ce);
    XSync(x, False);
    ASSERT_TRUE(WaitForKind(TBackendEvent::CloseRequest, &e)) << seen.str();
    EXPECT_EQ(e.window, second);
    // Closing is the application's business: no Quit follows, the window stays.
    EXPECT_FALSE(WaitForKind(TBackendEvent::Quit, nullptr, kAWhile)) << seen.str();
    EXPECT_NE(FindWindow("second"), 0u);
    // A pop-up (a menu) is shown without taking the focus, outside the
    // window manager's care.
    TWindowParams pp;
    pp.Caption = "menu";
    pp.Bounds = Bounds(220, 40, 60, 40);
    pp.Popup = true;
    const TWindowId menu = backend->CreateWindow(pp);
    backend->ShowWindow(menu, true);
    XSync(x, False);
    const Window xm = FindWindow("menu");
    ASSERT_NE(xm, 0u);
    XWindowAttributes ma;
    XGetWindowAttributes(x, xm, &ma);
    EXPECT_TRUE(ma.override_redirect);
    TBackendEvent lost;
    EXPECT_FALSE(WaitFor([&](const TBackendEvent& ev) { return ev.kind == TBackendEvent::FocusOut; }, &lost, kAWhile))
        << "window " << lost.window << " of " << first << "," << second << "," << menu << ": " << seen.str();
    Window focus;
    int revert;
    XGetInputFocus(x, &focus, &revert);
    EXPECT_EQ(focus, FindWindow("second"));
    backend->DestroyWindow(menu);

    backend->DestroyWindow(second);
    backend->DestroyWindow(second);  // twice is harmless
    XSync(x, False);
    EXPECT_EQ(FindWindow("second"), 0u);
    backend->Present(second, TBitmap(10, 10), {0, 0, 10, 10});  // a window that is gone: nothing
}

TEST_F(SdlBackendTest, WaitBlocksUntilTheDeadlineOrAWake) {
    ShownWindow(Bounds(10, 10, 50, 50), "wait");
    Drain();
    TBackendEvent e;
    // Nothing happens: the wait lasts until the deadline and uses no CPU.
    const auto cpu = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
    };
    const uint64_t t0 = backend->NowUs();
    const double c0 = cpu();
    backend->WaitEvent(t0 + 200'000);
    const uint64_t waited = backend->NowUs() - t0;
    const double used = cpu() - c0;
    EXPECT_GE(waited, 200'000u);
    EXPECT_LT(used, waited / 2.0) << "the wait spins";
    EXPECT_FALSE(backend->PollEvent(e));

    // A deadline already past returns at once.
    backend->WaitEvent(backend->NowUs() - 1);

    // Wake from another thread ends a wait without deadline; the wake-up is
    // not an event of its own.
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        backend->Wake();
    });
    backend->WaitEvent(std::nullopt);
    waker.join();
    EXPECT_FALSE(backend->PollEvent(e));
    // A wake before the wait is not lost.
    backend->Wake();
    backend->WaitEvent(std::nullopt);
    EXPECT_FALSE(backend->PollEvent(e));
}

// The loop reads the display only when it has something, and nothing that
// came is left waiting: not what a present's round trip read before its
// answer (the socket is empty then), nor what came while the loop was busy
// after a wait, nor what a loop that polls without waiting looks for.
TEST_F(SdlBackendTest, WhatTheDisplaySendsIsTakenWhereverItWasRead) {
    const TWindowId id = ShownWindow(Bounds(10, 10, 100, 80), "reads");
    const Window xw = FindWindow("reads");
    ASSERT_NE(xw, 0u);
    const TBitmap pic = Pattern(100, 80);
    // An exposure of the whole window, sent to the driver's connection
    // before the test goes on.
    const auto expose = [&] {
        XClearArea(x, xw, 0, 0, 0, 0, True);
        XSync(x, False);
    };
    const auto exposed = [id](const TBackendEvent& e) { return e.kind == TBackendEvent::Exposed && e.window == id; };
    enum class Then { PresentAndWait, WaitAfterAQuietWait, PollOnly };
    for (const Then then : {Then::PresentAndWait, Then::WaitAfterAQuietWait, Then::PollOnly}) {
        SCOPED_TRACE(static_cast<int>(then));
        Drain();
        TBackendEvent e;
        backend->WaitEvent(backend->NowUs() + 20'000);  // nothing comes: a quiet end
        bool got = false;
        const uint64_t deadline = backend->NowUs() + 3'000'000;
        switch (then) {
            case Then::PresentAndWait:
                // The flush before the wait reads the exposure with its answer.
                expose();
                backend->Present(id, pic, {0, 0, 100, 80});
                backend->WaitEvent(deadline);
                break;
            case Then::WaitAfterAQuietWait:
                // Came while the loop was busy: its first poll does not look,
                // the next wait wakes at once.
                expose();
                while (backend->PollEvent(e)) got = got || exposed(e);
                if (!got) backend->WaitEvent(deadline);
                break;
            case Then::PollOnly:
                // A loop that polls on and never waits still sees it.
                while (backend->PollEvent(e)) got = got || exposed(e);
                expose();
                for (int i = 0; i < 1000 && !got && backend->NowUs() < deadline; ++i)
                    while (backend->PollEvent(e)) got = got || exposed(e);
                break;
        }
        while (backend->PollEvent(e)) got = got || exposed(e);
        EXPECT_TRUE(got) << "the exposure did not come";
        EXPECT_LT(backend->NowUs(), deadline) << "the wait ran to its deadline with the exposure read";
    }
}

TEST_F(SdlBackendTest, LeavesTheSystemScreensaverAlone) {
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    ShownWindow(Bounds(10, 10, 50, 50), "saver");
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(SdlBackendTest, CursorCanBeHiddenAndShaped) {
    ShownWindow(Bounds(0, 0, 200, 200), "cursor");
    Xdo("mousemove 50 50");
    backend->SetCursorVisible(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    backend->SetCursorVisible(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    for (auto shape : {TBackend::CursorShape::Drag, TBackend::CursorShape::NoDrop, TBackend::CursorShape::Arrow}) {
        backend->SetCursorShape(shape);
        ASSERT_NE(SDL_GetCursor(), nullptr);
    }
    backend->SetCursorShape(TBackend::CursorShape::Drag);
    const SDL_Cursor* drag = SDL_GetCursor();
    backend->SetCursorShape(TBackend::CursorShape::NoDrop);
    EXPECT_NE(SDL_GetCursor(), drag);
    backend->SetCursorShape(TBackend::CursorShape::Drag);
    EXPECT_EQ(SDL_GetCursor(), drag);  // made once, kept
}

TEST_F(SdlBackendTest, DesktopOpensThePathAsOneArgumentWithoutAShell) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ZEMTOR_BINARY_DIR) / ("sdl_test_bin." + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "args.txt";
    fs::remove(out);
    {
        std::ofstream s(dir / "xdg-open");
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" << out.string() << ".tmp\"\nmv \""
          << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    const std::string tricky = "/tmp/Zemtor11_32 $(touch pwned); `id` -x.HLP";
    const bool handed = DesktopOf(*backend)->OpenWithDesktop(tricky);
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string opened;
    {
        std::ifstream in(out);
        std::stringstream got;
        got << in.rdbuf();
        opened = got.str();
    }
    // The screensaver request goes to the desktop's own tool the same way.
    fs::remove(out);
    fs::copy_file(dir / "xdg-open", dir / "xdg-screensaver", fs::copy_options::overwrite_existing);
    DesktopOf(*backend)->StartScreenSaver();
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream saver(out);
    std::stringstream saverArgs;
    saverArgs << saver.rdbuf();
    EXPECT_EQ(saverArgs.str(), "[activate]\n");
    fs::remove_all(dir);
    setenv("PATH", (dir / "none").c_str(), 1);
    const bool missing = DesktopOf(*backend)->OpenWithDesktop("/tmp/whatever.HLP");
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(handed);
    EXPECT_FALSE(missing) << "no xdg-open on PATH";
    EXPECT_EQ(opened, "[" + tricky + "]\n");
    EXPECT_FALSE(fs::exists("pwned"));
}

// The desktop's handler is watched without blocking: one that fails soon
// (xdg-open with no browser exits 3) is told as OpenFailed, one that ends
// well or runs on (the browser it waits for) is not; each is collected once
// it ends, and no other child of the process is taken from it.
TEST_F(SdlBackendTest, AHandlerThatFailsIsToldAndEveryHandlerIsCollected) {
    zemtor::test::TTempDir dir("sdl-handler");
    // The stand-in notes its pid beside the page, then does what the page's
    // name says; "runs" ends well once a line comes down its pipe.
    {
        std::ofstream s(dir / "xdg-open");
        s << "#!/bin/sh\necho $$ > \"$1.pid.part\" && mv \"$1.pid.part\" \"$1.pid\"\n"
             "case \"$1\" in\n"
             "  *fails.html) exit 3 ;;\n"
             "  *crashes.html) kill -KILL $$ ;;\n"
             "  *runs.html) read line < \"$1.fifo\" ;;\n"
             "esac\nexit 0\n";
    }
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    TEnv path("PATH", (dir.Path() + ":" + oldPath).c_str());
    ShownWindow(Bounds(10, 10, 50, 50), "handler");
    Drain();

    // A child of the process's own, which ends meanwhile: it stays ours.
    pid_t own = 0;
    char trueName[] = "true";
    char* trueArgv[] = {trueName, nullptr};
    ASSERT_EQ(posix_spawnp(&own, "true", nullptr, nullptr, trueArgv, environ), 0);

    const auto pidOf = [&](const std::string& page) {
        pid_t pid = 0;
        for (int i = 0; i < 500 && !pid; ++i) {
            std::ifstream(page + ".pid") >> pid;
            if (!pid) backend->WaitEvent(backend->NowUs() + 10'000);
        }
        return pid;
    };
    // Collected: gone from the process table, not left a zombie.
    const auto collected = [](pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); };
    // Takes events until pid is collected (or a few seconds pass); whether
    // OpenFailed came for page meanwhile.
    const auto runUntilCollected = [&](pid_t pid, const std::string& page) {
        bool failed = false;
        const uint64_t end = backend->NowUs() + 5'000'000;
        while (!collected(pid) && backend->NowUs() < end) {
            TBackendEvent e;
            while (backend->PollEvent(e)) failed |= e.kind == TBackendEvent::OpenFailed && e.Text == page;
            if (!collected(pid)) backend->WaitEvent(backend->NowUs() + 100'000);
        }
        TBackendEvent e;
        while (backend->PollEvent(e)) failed |= e.kind == TBackendEvent::OpenFailed && e.Text == page;
        return failed;
    };

    struct Case {
        const char* page;
        bool told;
    };
    const Case cases[] = {{"fails.html", true}, {"crashes.html", true}, {"shows.html", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string page = dir / c.page;
        ASSERT_TRUE(DesktopOf(*backend)->OpenWithDesktop(page));
        const pid_t pid = pidOf(page);
        ASSERT_NE(pid, 0) << "the stand-in never ran";
        EXPECT_EQ(runUntilCollected(pid, page), c.told);
        EXPECT_TRUE(collected(pid)) << "left a zombie";
    }

    // One that runs on: nothing is told while it runs, and the waits go on
    // ending at their deadlines; it ends well and is collected.
    const std::string runs = dir / "runs.html";
    ASSERT_EQ(mkfifo((runs + ".fifo").c_str(), 0600), 0);
    ASSERT_TRUE(DesktopOf(*backend)->OpenWithDesktop(runs));
    const pid_t pid = pidOf(runs);
    ASSERT_NE(pid, 0);
    EXPECT_FALSE(WaitForKind(TBackendEvent::OpenFailed, nullptr, kAWhile)) << seen.str();
    EXPECT_FALSE(collected(pid)) << "it still runs";
    std::ofstream(runs + ".fifo") << "done\n";
    EXPECT_FALSE(runUntilCollected(pid, runs));
    EXPECT_TRUE(collected(pid)) << "left a zombie";

    int status = -1;
    EXPECT_EQ(waitpid(own, &status, 0), own) << "the driver took a child that was not its own";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The error box on a real display: our own window, drawn by the
// application and modal in its loop. A timer of ours, which goes on while
// the box is up, plays the user: it waits until the box is on the screen,
// keeps a picture of it and presses Return through the server.
TEST_F(SdlBackendTest, ErrorBoxIsDrawnOverItsOwnerAndReturnClosesIt) {
    TApplication app(std::move(backend));
    app.SetTitle("Zemtor11_32");
    app.SetMessageFormMaker(&TMessageForm::MakeBox);
    auto* owner = app.CreateForm<TForm>();
    owner->SetCaption("owner");
    owner->SetBounds(200, 150, 500, 400);
    owner->Show();
    const std::string shotPath = std::string(ZEMTOR_BINARY_DIR) + "/sdl_message_box.png";
    std::filesystem::remove(shotPath);
    TBitmap shot;
    TRect onScreen{};
    bool pressed = false, forced = false;
    Window transientFor = 0;
    const uint64_t giveUp = app.NowUs() + 10'000'000;
    auto* user = owner->Make<TTimer>();
    user->SetInterval(20);
    user->SetOnTimer([&](TObject*) {
        TCustomForm* box = app.ModalBox();
        if (!box || pressed) return;
        if (app.NowUs() > giveUp) {
            forced = true;
            box->Close();
            return;
        }
        const Window w = FindWindow("Zemtor11_32");
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable) return;
        int bx = 0, by = 0;
        Window child;
        XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &bx, &by, &child);
        onScreen = Bounds(bx, by, a.width, a.height);
        shot = Screen(onScreen);
        // Drawn: the stop sign's white cross stands in its red disc.
        const auto* form = dynamic_cast<TMessageForm*>(box);
        const TPoint icon = form->Icon->ClientToScreen({0, 0});
        if (shot.Pixel(icon.x - onScreen.Left + 14, icon.y - onScreen.Top + 14) != clWhite) return;
        WritePng(shot, shotPath);
        XGetTransientForHint(x, w, &transientFor);
        pressed = true;
        Xdo("key Return");
    });
    app.MessageBox("Unable to write to /nonexistent/Zemtor.INI.", "Zemtor11_32", TBoxIcon::Stop);
    EXPECT_TRUE(pressed) << "the box never showed drawn";
    EXPECT_FALSE(forced) << "Return did not close the box";
    EXPECT_EQ(app.ModalBox(), nullptr);
    // The keyboard is the owner's again.
    app.ProcessMessages();
    XSync(x, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    EXPECT_EQ(focus, FindWindow("owner"));
    EXPECT_EQ(transientFor, FindWindow("owner")) << "a window manager keeps the box above its owner";
    // Centred on the owner, with its pixels: the face, the red sign, text.
    EXPECT_LE(std::abs(onScreen.Left + onScreen.Width() / 2 - 450), 1) << onScreen.Left;
    EXPECT_LE(std::abs(onScreen.Top + onScreen.Height() / 2 - 350), 1) << onScreen.Top;
    int red = 0, ink = 0;
    for (int yy = 0; yy < shot.Height(); ++yy)
        for (int xx = 0; xx < shot.Width(); ++xx) {
            red += shot.Pixel(xx, yy) == clRed;
            ink += (shot.Pixel(xx, yy) & 0xFF) < 0x60 && shot.Pixel(xx, yy) != 0x800000;
        }
    EXPECT_GT(red, 300);
    EXPECT_GT(ink, 100) << "the message and the button's caption";
    EXPECT_EQ(shot.Pixel(shot.Width() / 2, 3), clBtnFace);
}

// The display going away ends the driver's wait with a Quit, in a child
// process: Xlib would otherwise end the whole program.
TEST(SdlBackendDisplay, DisplayGoingAwayEndsInQuit) {
    if (const char* role = getenv("ZEMTOR_SDL_CHILD"); role && std::string(role) == "display-gone") {
        std::string why;
        auto b = CreateSdlBackend(&why);
        ASSERT_NE(b, nullptr) << why;
        TWindowParams p;
        p.Bounds = Bounds(0, 0, 64, 64);
        const TWindowId id = b->CreateWindow(p);
        b->ShowWindow(id, true);
        b->SetCursorVisible(false);
        std::printf("ready\n");
        std::fflush(stdout);
        TBackendEvent e;
        for (;;) {
            b->WaitEvent(std::nullopt);
            bool quit = false;
            while (b->PollEvent(e)) quit |= e.kind == TBackendEvent::Quit;
            if (quit) break;
        }
        // After the display is gone everything is a harmless no-op.
        b->Present(id, TBitmap(64, 64), {0, 0, 64, 64});
        b->SetCursorVisible(true);
        b->DestroyWindow(id);
        b.reset();
        std::printf("quit\n");
        std::fflush(stdout);
        return;
    }
    TXvfb server;
    ZEMTOR_START_XVFB(server, 320, 240, 24);
    std::string why;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("ZEMTOR_SDL_CHILD", "display-gone", 1);
        // With its display gone the driver leaves SDL's shutdown out on
        // purpose (it would end the process); what SDL held is no leak of ours.
        const std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        execl(self.c_str(), self.c_str(), "--gtest_filter=SdlBackendDisplay.DisplayGoingAwayEndsInQuit", nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    const auto readUntil = [&](const std::string& word) {
        pollfd p{fds[0], POLLIN, 0};
        char buf[256];
        while (out.find(word) == std::string::npos && poll(&p, 1, 10000) > 0) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out.find(word) != std::string::npos;
    };
    const bool ready = readUntil("ready");
    server.Stop();
    const bool quit = ready && readUntil("quit");
    if (!quit) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    EXPECT_TRUE(ready) << out;
    EXPECT_TRUE(quit) << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
}

// A 3840 by 2160 screen at the automatic scale looks as 1920 by 1080 does.
TEST(SdlBackendAutoScale, AScreenOf2160RowsIsShownAtTwo) {
    TXvfb server;
    ZEMTOR_START_XVFB(server, 3840, 2160, 24);
    std::string why;
    TEnv display("DISPLAY", server.Display().c_str()), driver("SDL_VIDEODRIVER", "x11");
    for (const auto& [scale, ours] : {std::pair{kAutoScale, TSize{1920, 1080}}, std::pair{1, TSize{3840, 2160}}}) {
        TDisplayOptions o;
        o.Scale = scale;
        auto b = CreateSdlBackend(&why, o);
        ASSERT_NE(b, nullptr) << why;
        EXPECT_EQ(b->ScreenSize(), ours) << "scale " << scale;
    }
}

// A window at a whole scale shows every pixel of ours as a block, and of a
// frame only the rectangles presented: enlarged by the X server from memory
// the form draws into, where the server has XRender, else by the driver
// into the window's own surface.
TEST(SdlBackendScaled, EveryPixelOfOursIsABlockWhoeverEnlargesIt) {
    for (const bool render : {true, false})
        for (const int scale : {2, 3}) {
            SCOPED_TRACE(std::string(render ? "XRender" : "no XRender") + ", scale " + std::to_string(scale));
            TXvfb server;
            std::string why;
            if (!server.Start(320, 240, 24, &why,
                              render ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "RENDER"})) {
                if (server.Missing()) GTEST_SKIP() << zemtor::test::kNoXvfb;
                FAIL() << why;
            }
            TEnv display("DISPLAY", server.Display().c_str()), driver("SDL_VIDEODRIVER", "x11");
            TDisplayOptions o;
            o.Scale = scale;
            auto b = CreateSdlBackend(&why, o);
            ASSERT_NE(b, nullptr) << why;
            TWindowParams p;
            p.Bounds = Bounds(0, 0, 37, 23);
            p.Borderless = true;
            const TWindowId id = b->CreateWindow(p);
            b->ShowWindow(id, true);
            TBitmap surface(37, 23);
            int stride = 0;
            uint32_t* lent = b->SurfaceMemory(id, {37, 23}, stride);
            EXPECT_EQ(lent != nullptr, render) << "memory the server enlarges, where it can";
            if (lent) {
                EXPECT_TRUE(b->SurfaceMemoryBlack(id)) << "fresh memory, black";
                surface.UseMemory(lent, stride, true);
            }
            const TBitmap first = Pattern(37, 23);
            surface.Draw(0, 0, first);
            // Frame by frame, as the loop presents them: each shown at once.
            const TRect whole{0, 0, 37, 23};
            b->PresentRegions(id, surface, &whole, 1);
            // Then all of it changed, one rectangle of it presented.
            TBitmap want = first;
            surface.FillRect(whole, clRed);
            const TRect band{5, 3, 20, 11};
            b->PresentRegions(id, surface, &band, 1);
            want.FillRect(band, clRed);
            TBackendEvent e;
            while (b->PollEvent(e)) {
            }
            Display* d = XOpenDisplay(server.Display().c_str());
            ASSERT_NE(d, nullptr);
            XSync(d, False);
            XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, 37 * scale, 23 * scale, AllPlanes, ZPixmap);
            ASSERT_NE(img, nullptr);
            std::string wrong;
            for (int y = 0; y < 23 * scale && wrong.empty(); ++y)
                for (int x = 0; x < 37 * scale && wrong.empty(); ++x)
                    if (const auto got = static_cast<uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
                        got != want.Pixel(x / scale, y / scale)) {
                        char buf[96];
                        std::snprintf(buf, sizeof buf, "at %d,%d got %06X expected %06X", x, y, got,
                                      want.Pixel(x / scale, y / scale));
                        wrong = buf;
                    }
            EXPECT_EQ(wrong, "");
            XDestroyImage(img);
            XCloseDisplay(d);
            surface.UseOwnMemory();
            b->DestroyWindow(id);
        }
}

// A 16-bit screen: the window surface is not our format, the driver converts.
TEST(SdlBackendDepth16, PresentConvertsToTheWindowsFormat) {
    TXvfb server;
    ZEMTOR_START_XVFB(server, 320, 240, 16);
    std::string why;
    TEnv display("DISPLAY", server.Display().c_str()), driver("SDL_VIDEODRIVER", "x11");
    {
        auto b = CreateSdlBackend(&why);
        ASSERT_NE(b, nullptr) << why;
        TWindowParams p;
        p.Bounds = Bounds(0, 0, 64, 32);
        p.Borderless = true;
        const TWindowId id = b->CreateWindow(p);
        b->ShowWindow(id, true);
        TBitmap s(64, 32);
        s.FillRect({0, 0, 32, 32}, 0xF80000);  // exact in 5-6-5
        s.FillRect({32, 0, 64, 32}, 0x00FC00);
        b->Present(id, s, {0, 0, 64, 32});
        TBackendEvent e;
        while (b->PollEvent(e)) {
        }
        Display* d = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(d, nullptr);
        XSync(d, False);
        XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, 64, 32, AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->red_mask, 0xF800u);
        EXPECT_EQ(XGetPixel(img, 5, 5), 0xF800u);
        EXPECT_EQ(XGetPixel(img, 40, 20), 0x07E0u);
        XDestroyImage(img);
        XCloseDisplay(d);
    }
}

// Monitors defined on the server (xrandr --setmonitor, which SDL 2.26 does
// not see): the driver lists them, the primary first, in our pixels, and a
// full-screen window covers the one it is on, not the whole screen.
TEST(SdlBackendMonitors, ServerMonitorsAreListedAndAFullScreenWindowCoversItsOwn) {
    TXvfb server;
    ZEMTOR_START_XVFB(server, 2560, 720, 24);
    std::string why;
    TEnv display("DISPLAY", server.Display().c_str()), driver("SDL_VIDEODRIVER", "x11");
    // The right one is the primary; the left takes the server's one output.
    ASSERT_EQ(std::system("xrandr --setmonitor L 1280/338x720/190+0+0 screen >/dev/null && "
                          "xrandr --setmonitor '*R' 1280/338x720/190+1280+0 none >/dev/null"),
              0);
    const auto geometry = [](Display* d, const char* title) {
        XSync(d, False);
        const Window w = FindTopLevel(d, title);
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(d, w, &a)) return TRect{};
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        return Bounds(x, y, a.width, a.height);
    };
    Display* d = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(d, nullptr);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        TDisplayOptions o;
        o.Scale = scale;
        auto b = CreateSdlBackend(&why, o);
        ASSERT_NE(b, nullptr) << why;
        const int n = 1280 / scale;
        EXPECT_EQ(b->Monitors(), (std::vector<TRect>{Bounds(n, 0, n, 720 / scale), Bounds(0, 0, n, 720 / scale)}));
        EXPECT_EQ(b->ScreenSize(), (TSize{n, 720 / scale})) << "the primary monitor";

        // Made full screen on the left monitor, then moved to the right one.
        TWindowParams p;
        p.Caption = "left";
        p.Bounds = Bounds(100, 100, 200, 150);
        p.Borderless = true;
        const TWindowId id = b->CreateWindow(p);
        b->ShowWindow(id, true);
        b->SetFullscreen(id, true);
        TBackendEvent e;
        for (int i = 0; i < 50 && geometry(d, "left") != Bounds(0, 0, 1280, 720); ++i) {
            while (b->PollEvent(e)) {
            }
            b->WaitEvent(b->NowUs() + 20'000);
        }
        EXPECT_EQ(geometry(d, "left"), Bounds(0, 0, 1280, 720));
        b->SetFullscreen(id, false);
        b->SetWindowBounds(id, Bounds(n + 10, 10, 100, 100));
        b->SetFullscreen(id, true);
        for (int i = 0; i < 50 && geometry(d, "left") != Bounds(1280, 0, 1280, 720); ++i) {
            while (b->PollEvent(e)) {
            }
            b->WaitEvent(b->NowUs() + 20'000);
        }
        EXPECT_EQ(geometry(d, "left"), Bounds(1280, 0, 1280, 720));
    }
    XCloseDisplay(d);
}

// ---------------------------------------------------------------- the loop on SDL

namespace {

// A form with what the scene has: a band a timer moves (three steps, then
// it stands still so the picture can be compared), an image cut by its
// control, text, black around them.
class TBandForm : public TForm {
public:
    explicit TBandForm(TComponent* owner) : TForm(owner) {
        SetBorderStyle(bsNone);
        SetColor(clBlack);
        SetBounds(10, 20, 200, 100);
        band_ = Make<TPaintBox>(this);
        image_ = Make<TImage>();
        image_->SetParent(this);
        image_->SetBounds(0, 60, 20, 10);
        TBitmap strip(30, 5);
        strip.FillRect({0, 0, 30, 5}, clRed);
        image_->SetPicture(strip);
        mover_ = Make<TTimer>();
        mover_->SetInterval(1);
        mover_->SetOnTimer([this](TObject*) {
            if (++band_->steps == 3) mover_->SetEnabled(false);
            band_->Repaint();
        });
    }

private:
    class TPaintBox : public TGraphicControl {
    public:
        explicit TPaintBox(TComponent* owner, TWinControl* parent) : TGraphicControl(owner) {
            SetOpaque(true);
            SetParent(parent);
            SetBounds(0, 0, 200, 40);
        }
        int steps = 0;

    protected:
        void Paint() override {
            Canvas().Brush.Color = clNavy;
            Canvas().FillRect(ClientRect());
            Canvas().Brush.Color = clWhite;
            Canvas().FillRect(Bounds(4 * steps, 0, 10, 20));
            Canvas().Font.Color = clWhite;
            Canvas().Brush.Color = clNavy;
            Canvas().TextOut(60, 22, "D.Tracción");
        }
    };
    TPaintBox* band_;
    TImage* image_;
    TTimer* mover_;
};

}  // namespace

TEST_F(SdlBackendTest, TheTestFormRunsOnSdlAsItDoesHeadless) {
    const TRect place = Bounds(10, 20, 200, 100);
    // Headless first: the reference picture after the band's three steps.
    TBitmap reference(place.Width(), place.Height());
    {
        auto hb = std::make_unique<THeadlessBackend>(TSize{1024, 768});
        THeadlessBackend* headless = hb.get();
        TApplication app(std::move(hb));
        auto* form = app.CreateForm<TBandForm>();
        form->Show();
        for (int i = 0; i < 10; ++i) {
            app.ProcessMessages();
            headless->AdvanceUs(TApplication::TimerTickUs);
        }
        app.ProcessMessages();
        reference.CopyRect(0, 0, headless->Screen(), place);
    }

    // The same form under the SDL driver, driven from the loop by a script.
    TApplication app(std::move(backend));
    app.SetTitle("Zemtor11_32");
    auto* form = app.CreateForm<TBandForm>();
    form->SetCaption("band form");
    std::vector<TMsg> input;
    app.OnMessage = [&](TMsg& m, bool&) {
        if (m.message == WM_MOUSEMOVE || m.message == WM_KEYDOWN) input.push_back(m);
    };
    std::vector<uint64_t> ticks;  // when a 1 ms timer fired
    auto* ticker = form->Make<TTimer>();
    ticker->SetInterval(1);
    ticker->SetOnTimer([&](TObject*) { ticks.push_back(app.NowUs()); });

    TBitmap shot;
    int phase = 0;
    bool closedByScript = false, watchdog = false;
    auto* script = form->Make<TTimer>();
    script->SetInterval(100);
    script->SetOnTimer([&](TObject*) {
        switch (phase++) {
            case 0:
                shot = Screen(place);
                break;
            case 1:
                Xdo("mousemove 60 45");
                break;  // client (50, 25)
            case 2:
                Xdo("key a");
                break;
            case 3: {
                // The window manager's close button.
                const Window xw = FindWindow("band form");
                XEvent ce{};
                ce.xclient.type = ClientMessage;
                ce.xclient.window = xw;
                ce.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
                ce.xclient.format = 32;
                ce.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
                XSendEvent(x, xw, False, NoEventMask, &ce);
                XSync(x, False);
                closedByScript = true;
                break;
            }
            default:
                if (phase > 60) {  // six seconds without the close arriving
                    watchdog = true;
                    form->Close();
                }
        }
    });
    const uint64_t start = app.NowUs();
    app.Run();
    const uint64_t ran = app.NowUs() - start;

    EXPECT_TRUE(closedByScript);
    EXPECT_FALSE(watchdog) << "closing the main window did not end the loop";
    EXPECT_TRUE(app.Terminated());
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(Diff(shot, reference), "") << "the SDL window shows other pixels than the headless screen";
    WritePng(shot, std::string(ZEMTOR_BINARY_DIR) + "/sdl_band_form.png");

    // Where the pointer was may come first; then where xdotool took it.
    EXPECT_TRUE(std::any_of(input.begin(), input.end(), [](const TMsg& m) {
        return m.message == WM_MOUSEMOVE && LoWord(m.lParam) == 50 && HiWord(m.lParam) == 25;
    }));
    EXPECT_TRUE(std::any_of(input.begin(), input.end(),
                            [](const TMsg& m) { return m.message == WM_KEYDOWN && m.wParam == 'A'; }));

    // A 1 ms timer fires at most once per tick of 1/64 s, on the tick grid.
    ASSERT_GT(ticks.size(), 10u);
    for (size_t i = 1; i < ticks.size(); ++i)
        ASSERT_GT(ticks[i] / TApplication::TimerTickUs, ticks[i - 1] / TApplication::TimerTickUs)
            << "two events in one tick at " << ticks[i - 1] << " and " << ticks[i];
    EXPECT_LE(ticks.size(), ran / TApplication::TimerTickUs + 1);
}

// The scene's way: a borderless form maximised at its first activation
// covers the screen; a key press closes it.
TEST_F(SdlBackendTest, AFormMaximisedAtActivationCoversTheScreen) {
    TApplication app(std::move(backend));
    auto* form = app.CreateForm<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetColor(0x204060);
    form->SetBounds(50, 60, 100, 80);
    bool first = true;
    form->OnActivate = [&](TObject*) {
        if (first) form->SetWindowState(wsMaximized);
        first = false;
    };
    bool closedByKey = false;
    app.OnMessage = [&](TMsg& m, bool& handled) {
        if (m.message == WM_KEYDOWN) form->Close(), handled = true, closedByKey = true;
    };
    TBitmap shot;
    bool inWindowMemory = false;
    int phase = 0;
    auto* script = form->Make<TTimer>();
    script->SetInterval(200);
    script->SetOnTimer([&](TObject*) {
        if (phase++ == 0) {
            shot = Screen({0, 0, 1024, 768});
            inWindowMemory = form->Surface().BorrowsMemory();
            Xdo("key Escape");
        } else if (phase > 30) {
            form->Close();  // the key never came
        }
    });
    app.Run();
    // The script's timer may come round once more before the key is read
    // (xdotool can take longer than its interval on a busy machine): what
    // counts is that the key, not the script's last resort, closed the form.
    EXPECT_TRUE(closedByKey) << "the key press did not close the form";
    EXPECT_EQ(form->Width(), 1024);
    EXPECT_EQ(form->Height(), 768);
    ASSERT_FALSE(shot.Empty());
    TBitmap expect(1024, 768);
    expect.FillRect({0, 0, 1024, 768}, 0x204060);
    EXPECT_EQ(Diff(shot, expect), "");
    // Drawn where the driver shows it from: presenting copies nothing.
    EXPECT_TRUE(inWindowMemory);
}
