// The program's own loop on the Win32 driver: what the scene does between
// the system's windows and its timers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/win32/Win32Backend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timer.h"

// Not <windows.h>: its macros would rename the program's own names (WM_...,
// HWND, CreateWindow). The one function needed, as the system declares it.
extern "C" __declspec(dllimport) int __stdcall PostMessageW(void* window, unsigned int msg, uintptr_t wParam,
                                                            intptr_t lParam);

namespace zemtor {
namespace {

// The program's loop on the system's windows, as the scene runs: timers on
// the 1/64 s grid between waits, and a key pressed in the window reaching
// the application's message filter, which ends the run.
TEST(Win32Wait, TheLoopTicksAndAKeyInTheWindowEndsIt) {
    std::string why;
    TApplication app(CreateWin32Backend(&why, {}));
    TForm* f = app.CreateForm<TForm>();
    f->SetBorderStyle(bsNone);
    f->SetBounds(10, 10, 120, 60);
    TTimer timer(f);
    std::vector<uint64_t> ticks;
    const uint64_t tick = TApplication::TimerTickUs;
    timer.SetInterval(1);
    timer.SetOnTimer([&](TObject*) {
        ticks.push_back(app.Backend().NowUs());
        // As a person would, once the scene is running.
        if (ticks.size() == 5)
            PostMessageW(Win32WindowHandle(app.Backend(), f->BackendWindow()), 0x0100 /* WM_KEYDOWN */, 'Q', 1);
    });
    timer.SetEnabled(true);
    UINT keyed = 0;
    app.OnMessage = [&](TMsg& m, bool&) {
        if (m.message == WM_KEYDOWN) {
            keyed = static_cast<UINT>(m.wParam);
            app.Terminate();
        }
    };
    app.Run();
    EXPECT_EQ(keyed, static_cast<UINT>('Q'));
    ASSERT_GE(ticks.size(), 5u);
    // Each tick on or after its place on the grid, none twice in one.
    for (size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i], ticks[0] / tick * tick + i * tick) << "tick " << i;
        EXPECT_GT(ticks[i] / tick, ticks[i - 1] / tick) << "tick " << i;
    }
    app.OnMessage = nullptr;
}

}  // namespace
}  // namespace zemtor
