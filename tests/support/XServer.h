#pragma once
// One X server for a whole test program, with our own Xlib connection to it
// for reading pixels and making windows; each test makes its own driver.
// Include this last: Xlib's macros would rename our event kinds, so they are
// taken back here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/Xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef FocusIn
#undef FocusOut
#undef None
#undef CursorShape

namespace zemtor::test {

class TXServer {
public:
    // Started on first use, a 1024 by 768 screen at 24 bits; DISPLAY points
    // at it and the SDL driver is told to use X11 there, whatever the
    // desktop the tests run on.
    static TXServer& Get() {
        static TXServer server;
        return server;
    }
    bool Ready() const { return x_ != nullptr; }
    bool Missing() const { return server_.Missing(); }
    const std::string& Why() const { return why_; }
    Display* X() const { return x_; }
    const std::string& Name() const { return server_.Display(); }

    // Any X error on our connection is counted instead of ending the
    // program, for tests that check there was none.
    static void CountErrors() {
        XSetErrorHandler([](Display*, XErrorEvent*) { return ++Errors(), 0; });
        Errors() = 0;
    }
    static int& Errors() {
        static int n = 0;
        return n;
    }

private:
    TXServer() {
        if (!server_.Start(1024, 768, 24, &why_)) return;
        setenv("DISPLAY", server_.Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("XSCREENSAVER_WINDOW");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        x_ = XOpenDisplay(server_.Display().c_str());
        if (!x_) why_ = "cannot connect to " + server_.Display();
    }
    ~TXServer() {
        if (x_) XCloseDisplay(x_);
    }
    TXvfb server_;
    Display* x_ = nullptr;
    std::string why_;
};

}  // namespace zemtor::test

// In a fixture's SetUp: the shared server, or a loud skip without Xvfb, or a
// failure when it is there but cannot be used.
#define ZEMTOR_REQUIRE_X_SERVER()                                                                   \
    do {                                                                                            \
        if (!::zemtor::test::TXServer::Get().Ready()) {                                             \
            if (::zemtor::test::TXServer::Get().Missing()) GTEST_SKIP() << ::zemtor::test::kNoXvfb; \
            FAIL() << "no X server: " << ::zemtor::test::TXServer::Get().Why();                     \
        }                                                                                           \
    } while (0)
