#pragma once
// A private X server for tests and benchmarks: Xvfb on a display number it
// picks itself (-displayfd), so parallel runs never collide. Header-only
// because every tests/*.cpp is a program of its own.
//
// A test without Xvfb is skipped with the words "skipped: no Xvfb", which
// the test run looks for: a quiet pass would hide that nothing was tested.
// An Xvfb that is there but does not start is a failure.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zemtor::test {

// What a test skipped for want of Xvfb says; tests/CMakeLists.txt matches it.
inline constexpr const char* kNoXvfb = "skipped: no Xvfb (package xvfb)";

class TXvfb {
public:
    TXvfb() = default;
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;
    ~TXvfb() { Stop(); }

    // Starts "Xvfb -screen 0 WxHxDepth" (and the extra arguments) and waits
    // until it takes connections. False with a reason when Xvfb is missing
    // or does not start.
    bool Start(int width, int height, int depth, std::string* why, const std::vector<std::string>& extra = {}) {
        missing_ = false;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return Fail(why, "pipe failed");
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        pid_ = fork();
        if (pid_ == 0) {
            // The server must not outlive a test that dies.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(fds[1], 3);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<const char*> args{"Xvfb",         "-displayfd", "3",   "-screen", "0",
                                          screen.c_str(), "-nolisten",  "tcp", "-noreset"};
            for (const std::string& a : extra) args.push_back(a.c_str());
            args.push_back(nullptr);
            execvp("Xvfb", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            pid_ = 0;
            return Fail(why, "fork failed");
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            int status = 0;
            Stop(&status);
            missing_ = WIFEXITED(status) && WEXITSTATUS(status) == 127;
            return Fail(why, missing_ ? kNoXvfb : "Xvfb did not start");
        }
        display_ = ":" + number;
        return true;
    }

    void Stop(int* status = nullptr) {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, status, 0);
        pid_ = 0;
    }

    const std::string& Display() const { return display_; }
    pid_t Pid() const { return pid_; }
    // The last Start failed because there is no Xvfb to run.
    bool Missing() const { return missing_; }

private:
    static bool Fail(std::string* why, const char* text) {
        if (why) *why = text;
        return false;
    }
    pid_t pid_ = 0;
    bool missing_ = false;
    std::string display_;
};

}  // namespace zemtor::test

// Starts `server` (a TXvfb) in a test body or SetUp: skips the test loudly
// without Xvfb, fails it when Xvfb does not start.
#define ZEMTOR_START_XVFB(server, width, height, depth)                      \
    do {                                                                     \
        std::string zemtorXvfbWhy_;                                          \
        if (!(server).Start((width), (height), (depth), &zemtorXvfbWhy_)) {  \
            if ((server).Missing()) GTEST_SKIP() << ::zemtor::test::kNoXvfb; \
            FAIL() << zemtorXvfbWhy_;                                        \
        }                                                                    \
    } while (0)
