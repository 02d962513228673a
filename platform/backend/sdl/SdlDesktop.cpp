// Desktop services: the cursor, the message box where the application
// cannot show one, desktop helpers run as children, the bell.
#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/kit/CursorPictures.h"
#include "platform/backend/sdl/SdlDriver.h"
#include "platform/backend/sdl/SdlX11.h"

extern char** environ;

namespace zemtor::sdl {

// ------------------------------------------------------------------ cursor

TPoint TSdlBackend::CursorPos() {
    int x = 0, y = 0;
    if (!DisplayAlive()) return {x, y};
    // SDL's global position is a cache that moves only with XInput's raw
    // events, which not every server sends (Xvfb with XTEST does not): ask the
    // server itself wherever we can.
    bool asked = Embedded() && X11PointerPosition(host_.sdl, x, y);
    for (auto it = windows_.begin(); !asked && it != windows_.end(); ++it)
        asked = X11PointerPosition(it->second.sdl, x, y);
    if (asked) return {ToOurs(x), ToOurs(y)};
    // Wayland tells where the pointer is only while it is over one of our
    // windows, from that window's corner, and a full-screen window is shown
    // before the pointer is told to be over it: the position of the last
    // pointer event, in the frame that stands in for the screen. SDL's own
    // state would be ahead of the events still queued.
    return pointer_.Last();
}

// Embedded, the cursor is the owner's: SDL would define ours on every window
// it knows, the other program's too.

void TSdlBackend::SetCursorVisible(bool visible) {
    if (DisplayAlive() && !Embedded()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void TSdlBackend::SetCursorShape(CursorShape shape) {
    if (!DisplayAlive() || Embedded()) return;
    const int i = static_cast<int>(shape);
    if (!cursors_[i]) {
        if (shape == CursorShape::Arrow) {
            cursors_[i] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        } else {
            const TCursorPicture pic = CursorPicture(shape == CursorShape::Drag ? CursorPictureOf::Drag
                                                                                : CursorPictureOf::NoDrop);
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pic.argb.data()), pic.width,
                                                                pic.height, 32, pic.width * 4,
                                                                SDL_PIXELFORMAT_ARGB8888);
            if (s) {
                cursors_[i] = SDL_CreateColorCursor(s, pic.hotX, pic.hotY);
                SDL_FreeSurface(s);
            }
        }
    }
    if (cursors_[i]) SDL_SetCursor(cursors_[i]);
}

// ------------------------------------------------------------------ desktop

TBoxShown TSdlBackend::MessageBox(const std::string& text, const std::string& caption, TBoxIcon) {
    // A hack draws and nothing else: no window of its own over the host's.
    // Its host keeps what it says on stderr; so does a terminal when the
    // display is gone.
    if (Embedded() || !DisplayAlive()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return TBoxShown::ByDriver;
    }
    return TBoxShown::ByApplication;
}

bool TSdlBackend::Spawn(std::vector<std::string> args, const std::string& opened) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // We ignore SIGPIPE (see IgnoreSigpipe); the child gets it back.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t usual;
    sigemptyset(&usual);
    sigaddset(&usual, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &usual);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const int failed = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (failed) return false;
    // Reaped as the loop polls; its pidfd wakes the wait when it ends.
    TChild child;
    child.pid = pid;
    // By the system call: the C library's declaration of it is not usable
    // from C++ everywhere yet.
    child.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    child.opened = opened;
    child.verdictUntilUs = NowUs() + kHandlerVerdictUs;
    children_.push_back(std::move(child));
    return true;
}

bool TSdlBackend::OpenWithDesktop(const std::string& path) {
    if (path.empty()) return false;
    // One argument, no shell: the path cannot become a command, and being
    // absolute it cannot pass for an option either.
    std::error_code ec;
    std::string abs = std::filesystem::absolute(path, ec).string();
    if (ec) abs = path;
    return Spawn({"xdg-open", abs}, path);
}

void TSdlBackend::StartScreenSaver() {
    // The desktop's own screensaver, else the X server's.
    if (DisplayAlive() && !Spawn({"xdg-screensaver", "activate"}))
        for (auto& [id, w] : windows_)
            if (X11ActivateScreenSaver(w.sdl)) return;
}

void TSdlBackend::ReapChildren() {
    if (children_.empty()) return;
    const uint64_t now = NowUs();
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [&](TChild& c) {
                                       int status = 0;
                                       const pid_t got = waitpid(c.pid, &status, WNOHANG);
                                       if (got == 0 || (got < 0 && errno == EINTR)) return false;
                                       // got < 0: collected elsewhere (SIGCHLD
                                       // ignored); its outcome is unknown.
                                       const bool ok = got < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
                                       if (!ok && !c.opened.empty() && now <= c.verdictUntilUs) {
                                           TBackendEvent e;
                                           e.kind = TBackendEvent::OpenFailed;
                                           e.Text = c.opened;
                                           queue_.Push(std::move(e));
                                       }
                                       if (c.pidfd >= 0) close(c.pidfd);
                                       return true;
                                   }),
                    children_.end());
}

void TSdlBackend::Beep() {
    if (!DisplayAlive()) return;
    // X11's bell through any of our windows; Wayland has no bell: silence.
    for (auto& [id, w] : windows_)
        if (X11Bell(w.sdl)) return;
}

}  // namespace zemtor::sdl
