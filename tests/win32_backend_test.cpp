// The Win32 driver as the system sees it: real windows of the right kind,
// our pixels on them (only the rectangles presented), window messages
// turned into our events, the wait, and the scale.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/DesktopServices.h"
#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32Backend.h"

namespace zemtor {
namespace {

// The command word of WM_SYSCOMMAND as the tests send it. Its low four bits are zero; the system
// keeps those bits for its own use in real messages.
constexpr WPARAM kScreenSave = 0xF140;

struct Driver {
    explicit Driver(TDisplayOptions options = {}) {
        std::string why;
        backend = CreateWin32Backend(&why, options);
        if (!backend) ADD_FAILURE() << "no Win32 driver: " << why;
    }
    TWindowId Make(const TWindowParams& p) {
        const TWindowId id = backend->CreateWindow(p);
        EXPECT_NE(id, 0u);
        return id;
    }
    HWND Hwnd(TWindowId id) { return static_cast<HWND>(Win32WindowHandle(*backend, id)); }
    // Every event there is now, in order.
    std::vector<TBackendEvent> Drain() {
        std::vector<TBackendEvent> got;
        TBackendEvent ev;
        while (backend->PollEvent(ev)) got.push_back(ev);
        return got;
    }
    std::unique_ptr<TBackend> backend;
};

// Only caption and bounds are set; the other fields keep their defaults, and that combination is
// what makes the dialog kind. Bounds are left, top, width and height of the client area, not of
// the outer frame.
TWindowParams Framed(TRect bounds) {
    TWindowParams p;
    p.Caption = "Configuracion v12_32";
    p.Bounds = bounds;
    return p;
}

// GetClientRect gives a rectangle starting at 0,0, so its right and bottom are the width and
// height; adding the client origin in screen coordinates gives the edges. An origin of 100,80 with
// a 538 by 439 client area becomes {100, 80, 638, 519}.
TRect ClientOnScreen(HWND h) {
    RECT c{};
    GetClientRect(h, &c);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    return {static_cast<int>(o.x), static_cast<int>(o.y), static_cast<int>(o.x + c.right),
            static_cast<int>(o.y + c.bottom)};
}

// What the screen shows at a client pixel, as 0x00RRGGBB.
uint32_t ScreenPixel(HWND h, int x, int y) {
    const HDC dc = GetDC(h);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    // A COLORREF holds blue in the high byte and red in the low one, the reverse of our pixels, so
    // the channels are put back in order: 0x302010 from the system is our 0x102030. GetPixel's
    // CLR_INVALID, for a point outside the clipping region, comes out as 0xFFFFFF.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

TEST(Win32Windows, EachKindIsTheSystemsWindowOfThatKind) {
    Driver d;
    // The dialog: a caption bar, a fixed frame, no system menu; its client
    // area exactly where and as large as the form asked.
    const TWindowId dialog = d.Make(Framed(Bounds(100, 80, 538, 439)));
    const HWND dh = d.Hwnd(dialog);
    const LONG_PTR ds = GetWindowLongPtrW(dh, GWL_STYLE);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. A plain nonzero test would pass
    // for a window with only a border, hence the comparison with the whole mask.
    EXPECT_TRUE((ds & WS_CAPTION) == WS_CAPTION);
    EXPECT_FALSE(ds & WS_SYSMENU);
    EXPECT_FALSE(ds & WS_THICKFRAME);
    EXPECT_EQ(ClientOnScreen(dh), Bounds(100, 80, 538, 439));
    wchar_t text[64] = {};
    GetWindowTextW(dh, text, 64);
    EXPECT_EQ(std::wstring(text), L"Configuracion v12_32");

    // The scene: borderless, on top, over the whole primary monitor.
    TWindowParams scene;
    scene.Borderless = true;
    scene.Fullscreen = true;
    // These bounds must lose to Fullscreen: the client area is expected to be the whole screen
    // below, not this rectangle.
    scene.Bounds = Bounds(191, 99, 475, 367);
    const HWND sh = d.Hwnd(d.Make(scene));
    EXPECT_FALSE(GetWindowLongPtrW(sh, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
    EXPECT_TRUE(GetWindowLongPtrW(sh, GWL_STYLE) & WS_POPUP);
    EXPECT_TRUE(GetWindowLongPtrW(sh, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const TSize screen = d.backend->ScreenSize();
    EXPECT_EQ(ClientOnScreen(sh), Bounds(0, 0, screen.cx, screen.cy));
    EXPECT_EQ(screen.cx, GetSystemMetrics(SM_CXSCREEN));

    // A menu takes no focus; a box belongs to its owner.
    TWindowParams menu;
    menu.Popup = true;
    menu.Bounds = Bounds(10, 10, 50, 40);
    const HWND mh = d.Hwnd(d.Make(menu));
    EXPECT_TRUE(GetWindowLongPtrW(mh, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    TWindowParams box = Framed(Bounds(150, 150, 200, 100));
    box.Owner = dialog;
    // Owner is given as one of our ids and must arrive at the system as the real handle; GW_OWNER
    // reads back the owner, which is not the same thing as a parent.
    EXPECT_EQ(GetWindow(d.Hwnd(d.Make(box)), GW_OWNER), dh);

    // The system destroys owned windows along with their owner, so the box goes too. Afterwards
    // the handle must be dead and the id must no longer lead to one.
    d.backend->DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(dh));
    EXPECT_EQ(d.Hwnd(dialog), nullptr);
}

// The dialog, laid out for 96 DPI, in windows the system stretches on a
// monitor of more DPI; the scene's windows in the display's own pixels.
// The thread is as it was once the driver is gone.
TEST(Win32Windows, TheSystemStretchesTheDialogAndNotTheScene) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using TContextOf = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using TThreadContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using TAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto windowContext = reinterpret_cast<TContextOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    const auto threadContext = reinterpret_cast<TThreadContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<TAwareness>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    ASSERT_TRUE(windowContext && threadContext && awareness) << "the system has no DPI contexts";
    const DPI_AWARENESS before = awareness(threadContext());
    for (const bool stretched : {true, false}) {
        TDisplayOptions options;
        options.StretchedBySystem = stretched;
        {
            Driver d(options);
            const HWND h = d.Hwnd(d.Make(Framed(Bounds(100, 80, 538, 439))));
            const DPI_AWARENESS got = awareness(windowContext(h));
            if (stretched) EXPECT_EQ(got, DPI_AWARENESS_UNAWARE);
            else EXPECT_NE(got, DPI_AWARENESS_UNAWARE);
        }
        EXPECT_EQ(awareness(threadContext()), before) << (stretched ? "stretched" : "not stretched");
    }
}

// The windows of this thread that the task bar gives a button: shown,
// top-level and unowned, not a tool window; or asking for one.
std::vector<HWND> TaskBarButtons() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM l) -> BOOL {
            const LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
            if (IsWindowVisible(h) && (ex & WS_EX_APPWINDOW || (!GetWindow(h, GW_OWNER) && !(ex & WS_EX_TOOLWINDOW))))
                reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The task bar shows the application's title, once, whatever windows are up:
// a window of no size carries the button and owns the forms; chosen there it
// hands the keyboard on to the form, and its "Close window" asks the form.
TEST(Win32Windows, TheTaskBarShowsTheApplicationOnceByItsTitle) {
    Driver d;
    d.backend->SetApplicationTitle("Zemtor11_32");
    const TWindowId dialog = d.Make(Framed(Bounds(100, 80, 538, 439)));
    const HWND dh = d.Hwnd(dialog);
    d.backend->ShowWindow(dialog, true);
    TWindowParams box = Framed(Bounds(150, 150, 200, 100));
    box.Caption = "Zemtor11_32";
    box.Owner = dialog;
    d.backend->ShowWindow(d.Make(box), true);

    const std::vector<HWND> buttons = TaskBarButtons();
    ASSERT_EQ(buttons.size(), 1u);
    const HWND app = buttons[0];
    EXPECT_NE(app, dh);
    wchar_t text[64] = {};
    GetWindowTextW(app, text, 64);
    EXPECT_EQ(std::wstring(text), L"Zemtor11_32");
    RECT r{};
    GetWindowRect(app, &r);
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);
    EXPECT_EQ(GetWindow(dh, GW_OWNER), app);
    GetWindowTextW(dh, text, 64);
    EXPECT_EQ(std::wstring(text), L"Configuracion v12_32") << "the form keeps its caption";

    d.backend->DestroyWindow(dialog);  // the box stays the application's
    ASSERT_EQ(TaskBarButtons(), std::vector<HWND>{app});

    const TWindowId again = d.Make(Framed(Bounds(100, 80, 538, 439)));
    d.backend->ShowWindow(again, true);
    d.Drain();
    SetActiveWindow(app);
    EXPECT_EQ(GetActiveWindow(), d.Hwnd(again)) << "the keyboard stays with a form";
    d.Drain();
    SendMessageW(app, WM_CLOSE, 0, 0);
    const std::vector<TBackendEvent> got = d.Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, TBackendEvent::CloseRequest);
    EXPECT_EQ(got[0].window, again);
    EXPECT_TRUE(IsWindow(app));
}

TEST(Win32Windows, BoundsAndFullScreenMoveTheClientArea) {
    Driver d;
    TWindowParams p;
    p.Borderless = true;
    p.Bounds = Bounds(191, 99, 475, 367);
    const TWindowId id = d.Make(p);
    const HWND h = d.Hwnd(id);
    EXPECT_EQ(ClientOnScreen(h), Bounds(191, 99, 475, 367));
    d.backend->SetWindowBounds(id, Bounds(20, 30, 300, 200));
    EXPECT_EQ(ClientOnScreen(h), Bounds(20, 30, 300, 200));
    const TSize screen = d.backend->ScreenSize();
    d.backend->SetFullscreen(id, true);
    EXPECT_EQ(ClientOnScreen(h), Bounds(0, 0, screen.cx, screen.cy));
    EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // The new size reaches the form once.
    int resized = 0;
    for (const TBackendEvent& e : d.Drain())
        if (e.kind == TBackendEvent::Resized) {
            ++resized;
            EXPECT_EQ(e.window, id);
            EXPECT_EQ((TSize{e.X, e.Y}), screen);
        }
    EXPECT_EQ(resized, 1);
    d.backend->SetFullscreen(id, false);
    EXPECT_EQ(ClientOnScreen(h), Bounds(20, 30, 300, 200));
    EXPECT_FALSE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// ---------------------------------------------------------------- pixels

TEST(Win32Present, OnlyThePresentedRectangleReachesTheScreen) {
    Driver d;
    TWindowParams p;
    p.Borderless = true;
    p.Bounds = Bounds(40, 40, 64, 48);
    const TWindowId id = d.Make(p);
    const HWND h = d.Hwnd(id);
    TBitmap surface;
    surface.SetSize(64, 48);
    int stride = 0;
    uint32_t* memory = d.backend->SurfaceMemory(id, {64, 48}, stride);
    ASSERT_NE(memory, nullptr);
    EXPECT_GE(stride, 64);
    surface.UseMemory(memory, stride);
    surface.FillRect({0, 0, 64, 48}, 0x102030);
    d.backend->ShowWindow(id, true);
    d.backend->Present(id, surface, {0, 0, 64, 48});
    d.Drain();
    EXPECT_EQ(ScreenPixel(h, 5, 5), 0x102030u);

    // Drawn everywhere, shown in one rectangle only.
    surface.FillRect({0, 0, 64, 48}, 0xC08040);
    const TRect shown = Bounds(8, 4, 16, 10);
    d.backend->PresentRegions(id, surface, &shown, 1);
    struct {
        int x, y;
        uint32_t want;
    } cases[] = {{8, 4, 0xC08040}, {23, 13, 0xC08040}, {7, 4, 0x102030},  {24, 4, 0x102030},
                 {8, 3, 0x102030}, {8, 14, 0x102030},  {63, 47, 0x102030}};
    for (const auto& c : cases) EXPECT_EQ(ScreenPixel(h, c.x, c.y), c.want) << "at " << c.x << "," << c.y;

    // Shown again from the section when the system asks (WM_PAINT).
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
    EXPECT_EQ(ScreenPixel(h, 30, 30), 0xC08040u);
    surface.UseOwnMemory();
}

// The form skips writing black rows into memory said to be black: only a
// section nobody has drawn in or copied into may be called so.
TEST(Win32Present, OnlyAnUntouchedSectionIsLentAsBlack) {
    // Two windows are needed, since a section that has once lost its claim to be black cannot show
    // the other way of losing it.
    Driver d;
    TWindowParams p;
    p.Borderless = true;
    p.Bounds = Bounds(40, 40, 32, 16);
    int stride = 0;

    const TWindowId lent = d.Make(p);
    uint32_t* memory = d.backend->SurfaceMemory(lent, {32, 16}, stride);
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(d.backend->SurfaceMemoryBlack(lent));
    // ASSERT stops at the first wrong pixel, where EXPECT could report all 512.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(memory[y * stride + x], 0u) << "at " << x << "," << y;
    memory[0] = 0xFFFFFF;  // the form drew in it
    // Asking again at the same size must return the same memory with its pixels kept. The driver
    // is not told about the write above, so the second lending has to drop the promise of black.
    ASSERT_EQ(d.backend->SurfaceMemory(lent, {32, 16}, stride), memory);
    EXPECT_FALSE(d.backend->SurfaceMemoryBlack(lent));

    // Pixels copied in from a surface of the form's own.
    const TWindowId copied = d.Make(p);
    TBitmap own;
    own.SetSize(32, 16);
    own.FillRect({0, 0, 32, 16}, 0x405060);
    // Here the pixels get into the section through Present, before any memory was lent. Even the
    // first SurfaceMemory call for this window must then not be called black.
    d.backend->Present(copied, own, {0, 0, 32, 16});
    ASSERT_NE(d.backend->SurfaceMemory(copied, {32, 16}, stride), nullptr);
    EXPECT_FALSE(d.backend->SurfaceMemoryBlack(copied));
}

TEST(Win32Present, AScaleShowsEveryPixelOfOursAsABlock) {
    TDisplayOptions o;
    o.Scale = 2;
    Driver d(o);
    TWindowParams p;
    p.Borderless = true;
    p.Bounds = Bounds(10, 20, 32, 16);
    const TWindowId id = d.Make(p);
    const HWND h = d.Hwnd(id);
    EXPECT_EQ(ClientOnScreen(h), Bounds(20, 40, 64, 32));
    const TSize screen = d.backend->ScreenSize();
    EXPECT_EQ(screen.cx, (GetSystemMetrics(SM_CXSCREEN) + 1) / 2);
    // Scaled, the form keeps its own surface.
    int stride = 0;
    EXPECT_EQ(d.backend->SurfaceMemory(id, {32, 16}, stride), nullptr);
    TBitmap surface;
    surface.SetSize(32, 16);
    surface.FillRect({0, 0, 32, 16}, 0x000000);
    surface.FillRect(Bounds(3, 2, 1, 1), 0xFFFFFF);
    d.backend->ShowWindow(id, true);
    d.backend->Present(id, surface, {0, 0, 32, 16});
    for (int y = 3; y <= 6; ++y)
        for (int x = 5; x <= 8; ++x)
            EXPECT_EQ(ScreenPixel(h, x, y), (x == 6 || x == 7) && (y == 4 || y == 5) ? 0xFFFFFFu : 0u)
                << "at " << x << "," << y;
    // The pointer in ours.
    SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(13, 9));
    const std::vector<TBackendEvent> got = d.Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ((TPoint{got.back().X, got.back().Y}), (TPoint{6, 4}));
    EXPECT_EQ((TPoint{got.back().ScreenX, got.back().ScreenY}), (TPoint{16, 24}));
}

// ---------------------------------------------------------------- events

struct Sent {
    const char* what;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// What one event must carry. The constructor is not explicit and has defaults, so a table row can
// name just the kind and whatever differs from no key, no text and no Alt.
struct Expected {
    Expected(TBackendEvent::Kind k, int vk = 0, std::string typed = {}, bool withAlt = false)
        : kind(k), key(vk), text(std::move(typed)), alt(withAlt) {}
    TBackendEvent::Kind kind;
    int key;
    std::string text;
    bool alt;
};

TEST(Win32Events, WindowMessagesBecomeOurEvents) {
    Driver d;
    const TWindowId id = d.Make(Framed(Bounds(100, 100, 200, 150)));
    const HWND h = d.Hwnd(id);
    d.Drain();
    // Bit 29 of lParam says that Alt is held, and the low word is the repeat count. F10 alone also
    // comes as WM_SYSKEYDOWN but without that bit, so Alt has to be read from the bit and not from
    // the message.
    const LPARAM altDown = 1 | (1 << 29);
    // One message and the events it must become, in order; an empty list means it must give none.
    // Text is expected as UTF-8, so 0xF1 becomes the two bytes C3 B1.
    struct Case {
        Sent sent;
        std::vector<Expected> want;
    } cases[] = {
        {{"key A", WM_KEYDOWN, 'A', 1}, {{TBackendEvent::KeyDown, 'A'}}},
        {{"key up", WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001)}, {{TBackendEvent::KeyUp, VK_ESCAPE}}},
        {{"F10 alone", WM_SYSKEYDOWN, VK_F10, 1}, {{TBackendEvent::KeyDown, VK_F10}}},
        {{"Alt+X", WM_SYSKEYDOWN, 'X', altDown}, {{TBackendEvent::KeyDown, 'X', "", true}}},
        {{"Alt+F4", WM_SYSKEYDOWN, VK_F4, altDown},
         {{TBackendEvent::KeyDown, VK_F4, "", true}, {TBackendEvent::CloseRequest}}},
        {{"letter", WM_CHAR, L'a', 1}, {{TBackendEvent::TextInput, 0, "a"}}},
        {{"n with tilde", WM_CHAR, 0xF1, 1}, {{TBackendEvent::TextInput, 0, "\xC3\xB1"}}},
        {{"euro sign", WM_CHAR, 0x20AC, 1}, {{TBackendEvent::TextInput, 0, "\xE2\x82\xAC"}}},
        {{"Alt+letter", WM_SYSCHAR, L'o', altDown}, {{TBackendEvent::TextInput, 0, "o", true}}},
        {{"return as a character", WM_CHAR, L'\r', 1}, {}},
        {{"a whole character", WM_UNICHAR, 0x1F682, 1}, {{TBackendEvent::TextInput, 0, "\xF0\x9F\x9A\x82"}}},
        {{"past Unicode", WM_UNICHAR, 0x110000, 1}, {}},
        {{"close", WM_CLOSE, 0, 0}, {{TBackendEvent::CloseRequest}}},
        {{"screensaver due", WM_SYSCOMMAND, kScreenSave, 0}, {{TBackendEvent::ScreenSaverDue}}},
        {{"activated", WM_ACTIVATE, WA_ACTIVE, 0}, {{TBackendEvent::FocusIn}}},
        {{"deactivated", WM_ACTIVATE, WA_INACTIVE, 0}, {{TBackendEvent::FocusOut}}},
    };
    for (const Case& c : cases) {
        // SendMessageW calls the window procedure directly, past the queue, so no WM_CHAR is made
        // from a key message. That is why the key A row expects a KeyDown and no text.
        SendMessageW(h, c.sent.msg, c.sent.wParam, c.sent.lParam);
        std::vector<TBackendEvent> got = d.Drain();
        // The system may add its own (a focus change after WM_ACTIVATE).
        if (c.sent.msg == WM_ACTIVATE && got.size() > c.want.size()) got.resize(c.want.size());
        // Fatal, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(got.size(), c.want.size()) << c.sent.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.want[i].kind) << c.sent.what;
            EXPECT_EQ(got[i].window, id) << c.sent.what;
            EXPECT_EQ(got[i].Key, c.want[i].key) << c.sent.what;
            EXPECT_EQ(got[i].Text, c.want[i].text) << c.sent.what;
            EXPECT_EQ(got[i].Alt, c.want[i].alt) << c.sent.what;
        }
    }
    // A window asked to close is still there: the application decides.
    EXPECT_TRUE(IsWindow(h));
}

TEST(Win32Events, ACharacterInTwoHalvesComesWhole) {
    Driver d;
    const HWND h = d.Hwnd(d.Make(Framed(Bounds(100, 100, 200, 150))));
    d.Drain();
    SendMessageW(h, WM_CHAR, 0xD83D, 1);
    EXPECT_TRUE(d.Drain().empty());
    // The halves join as 0x10000 + (0x3D << 10) + 0x282 = 0x1F682. The first half must be held
    // between messages without an event, and forgotten once used, or the lone second half below
    // would make the character again.
    SendMessageW(h, WM_CHAR, 0xDE82, 1);
    const std::vector<TBackendEvent> got = d.Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Text, "\xF0\x9F\x9A\x82");
    // A second half alone is nothing.
    SendMessageW(h, WM_CHAR, 0xDE82, 1);
    EXPECT_TRUE(d.Drain().empty());
}

TEST(Win32Events, MouseInClientAndScreenPositionsWheelByNotches) {
    Driver d;
    const TWindowId id = d.Make(Framed(Bounds(100, 120, 200, 150)));
    const HWND h = d.Hwnd(id);
    d.Drain();
    SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(7, 9));
    SendMessageW(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 9));
    SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(8, 9));
    // Half a notch is nothing yet; the other half makes one, away from the user.
    SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(110, 130));
    SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(110, 130));
    SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(110, 130));
    const std::vector<TBackendEvent> got = d.Drain();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].kind, TBackendEvent::MouseMove);
    EXPECT_EQ((TPoint{got[0].X, got[0].Y}), (TPoint{7, 9}));
    EXPECT_EQ((TPoint{got[0].ScreenX, got[0].ScreenY}), (TPoint{107, 129}));
    EXPECT_EQ(got[1].kind, TBackendEvent::MouseDown);
    EXPECT_EQ(got[1].Button, 2);
    EXPECT_EQ(got[2].kind, TBackendEvent::MouseUp);
    EXPECT_EQ(got[2].X, 8);
    EXPECT_EQ(got[3].kind, TBackendEvent::MouseWheel);
    EXPECT_EQ(got[3].Delta, 1);
    EXPECT_EQ((TPoint{got[3].X, got[3].Y}), (TPoint{10, 10}));
    EXPECT_EQ(got[4].Delta, -2);
    for (const TBackendEvent& e : got) EXPECT_EQ(e.window, id);
}

TEST(Win32Events, TheScreensaverRequestStaysWithUsUntilPassedOn) {
    Driver d;
    const HWND h = d.Hwnd(d.Make(Framed(Bounds(100, 100, 200, 150))));
    d.Drain();
    // Taken, not handed to the system: the program's command decides.
    EXPECT_EQ(SendMessageW(h, WM_SYSCOMMAND, kScreenSave, 0), 0);
    const std::vector<TBackendEvent> got = d.Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, TBackendEvent::ScreenSaverDue);
}

TEST(Win32Events, TheSessionEndingAndWmQuitEndTheLoopOnce) {
    {
        Driver d;
        const HWND h = d.Hwnd(d.Make(Framed(Bounds(100, 100, 200, 150))));
        d.Drain();
        // Agreeing to the question must not queue anything: the session may still go on. Only
        // WM_ENDSESSION with TRUE ends the loop, and the WM_QUIT posted after it must not add a
        // second Quit.
        EXPECT_EQ(SendMessageW(h, WM_QUERYENDSESSION, 0, 0), TRUE);
        SendMessageW(h, WM_ENDSESSION, TRUE, 0);
        PostQuitMessage(0);
        const std::vector<TBackendEvent> got = d.Drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, TBackendEvent::Quit);
    }
    // A new driver with no window at all: WM_QUIT belongs to the thread, not to a window, so it
    // must be seen here too. It also shows that a Quit already reported by one driver does not
    // silence the next.
    Driver d;
    PostQuitMessage(0);
    const std::vector<TBackendEvent> got = d.Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, TBackendEvent::Quit);
}

// ---------------------------------------------------------------- waiting

TEST(Win32Wait, TheWaitLastsUntilTheDeadlineOrAWake) {
    Driver d;
    const uint64_t start = d.backend->NowUs();
    // The deadline is a point on the NowUs clock in microseconds, not a duration; this one is 40
    // ms ahead.
    d.backend->WaitEvent(start + 40000);
    EXPECT_GE(d.backend->NowUs(), start + 40000);

    // Woken from another thread, a wait without deadline ends.
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        d.backend->Wake();
    });
    // Without a deadline only a wake or input ends the wait, so a lost wake hangs the test here.
    // The thread uses the driver by reference and is joined before the driver is touched again.
    d.backend->WaitEvent(std::nullopt);
    waker.join();

    // Input already queued ends it at once, even if a look saw it before.
    const HWND h = d.Hwnd(d.Make(Framed(Bounds(100, 100, 200, 150))));
    d.Drain();
    PostMessageW(h, WM_KEYDOWN, 'K', 1);
    MSG peeked;
    // A look with PM_NOREMOVE leaves the message queued but marks it as seen. A wait that counts
    // only new input would then sleep on, with no deadline to end it.
    PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE);
    d.backend->WaitEvent(std::nullopt);
    // The key, and the character the system makes of it.
    const std::vector<TBackendEvent> got = d.Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, TBackendEvent::KeyDown);
    EXPECT_EQ(got[0].Key, 'K');
    EXPECT_EQ(got[1].kind, TBackendEvent::TextInput);
    EXPECT_EQ(got[1].Text, "k");
}

// ---------------------------------------------------------------- the rest

TEST(Win32Driver, EmbeddingIsRefusedWithAReason) {
    TDisplayOptions o;
    o.Embed = true;
    std::string why;
    // Called directly and not through Driver, whose constructor would record the refusal as a
    // failure.
    EXPECT_EQ(CreateWin32Backend(&why, o), nullptr);
    EXPECT_NE(why.find("X11"), std::string::npos) << why;
}

TEST(Win32Driver, TheCursorCountMovesByOneEachWay) {
    Driver d;
    // The system's own count, read back by the next change of it.
    d.backend->SetCursorVisible(false);
    d.backend->SetCursorVisible(false);  // already hidden: no second step down
    // ShowCursor returns the count after its change, and the cursor shows while that is 0 or more.
    // From 0, one hide gives -1 and this call returns 0; had the second hide counted, it would
    // return -1. Each probe is undone by the opposite call, so the driver's idea of the count
    // stays right.
    EXPECT_EQ(ShowCursor(TRUE), 0);
    ShowCursor(FALSE);
    d.backend->SetCursorVisible(true);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    ShowCursor(TRUE);
    d.backend->SetCursorShape(TBackend::CursorShape::Drag);
    d.backend->SetCursorShape(TBackend::CursorShape::NoDrop);
    d.backend->SetCursorShape(TBackend::CursorShape::Arrow);
}

TEST(Win32Driver, AFileNoProgramTakesIsReportedAsNotOpened) {
    Driver d;
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"zemtor-no-viewer.zemtor-nothing";
    const HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    char narrow[MAX_PATH * 3];
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
    EXPECT_FALSE(DesktopOf(*d.backend)->OpenWithDesktop(narrow));
    EXPECT_FALSE(DesktopOf(*d.backend)->OpenWithDesktop(""));
    DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace zemtor
