// The SDL driver when the display goes away: a write to the dead X
// connection must come back as an error, which the driver turns into the end
// of the loop, and not as SIGPIPE, which would end the process on the spot.
// The programs it starts get the usual SIGPIPE back. (tests/e2e/faults.sh
// kills the server under the running program.)
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/backend/DesktopServices.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "tests/support/SdlLeaks.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

using namespace zemtor;

namespace {

void (*PipeHandler())(int) {
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    return now.sa_handler;
}

}  // namespace

TEST(DisplayLoss, WritesToADeadPeerAreErrorsWhileTheDriverRuns) {
    zemtor::test::TXvfb server;
    ZEMTOR_START_XVFB(server, 320, 240, 24);
    std::string why;
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(PipeHandler(), SIG_DFL);
    {
        auto backend = CreateSdlBackend(&why);
        ASSERT_NE(backend, nullptr) << why;
        EXPECT_EQ(PipeHandler(), SIG_IGN);
        // What Xlib meets when the server has gone: a socket nobody reads.
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        close(p[0]);
        EXPECT_EQ(write(p[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        close(p[1]);
    }
    EXPECT_EQ(PipeHandler(), SIG_DFL) << "the driver gives the signal back as it found it";
}

// The desktop's opener, started by the driver, is not left ignoring SIGPIPE.
TEST(DisplayLoss, ProgramsStartedGetTheUsualSigpipe) {
    zemtor::test::TXvfb server;
    ZEMTOR_START_XVFB(server, 320, 240, 24);
    std::string why;
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const zemtor::test::TTempDir tmp("zemtor-opener");
    const std::string& dir = tmp.Path();
    const std::string out = dir + "/ignored";
    {
        std::ofstream script(dir + "/xdg-open");
        script << "#!/bin/sh\ngrep '^SigIgn:' /proc/$$/status > '" << out << ".part' && mv '" << out << ".part' '"
               << out << "'\n";
    }
    ASSERT_EQ(chmod((dir + "/xdg-open").c_str(), 0755), 0);
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (dir + ":" + path).c_str(), 1);
    {
        auto backend = CreateSdlBackend(&why);
        ASSERT_NE(backend, nullptr) << why;
        ASSERT_TRUE(DesktopOf(*backend)->OpenWithDesktop("/nowhere/Zemtor11_32.HLP"));
        for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    setenv("PATH", path.c_str(), 1);
    std::ifstream in(out);
    std::string label, mask;
    in >> label >> mask;
    ASSERT_EQ(label, "SigIgn:") << "the opener did not run";
    const unsigned long long ignored = std::stoull(mask, nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "the opener ignores SIGPIPE (mask " << mask << ")";
}
