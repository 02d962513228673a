#pragma once
// Include once in a test program that starts the SDL driver (it defines a
// function). SDL's input-method support asks libdbus for the session bus;
// libdbus keeps what that allocates until a dbus_shutdown() that SDL 2.26
// never calls. That is no leak of ours, also where the display is missing.
// The sanitizer looks its hook up by this reserved name.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
