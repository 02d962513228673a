#include "app/EndSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/core/Core.h"
#include "platform/ui/Application.h"

namespace zemtor {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_received = 0;
// The handler writes a byte into it for each signal; the watch reads them.
int g_pipe[2] = {-1, -1};
struct sigaction g_before[std::size(kEndSignals)] = {};
bool g_installed = false;

constexpr char kSignalled = 1;

void OnSignal(int sig) {
    const int saved = errno;
    if (!g_received) g_received = sig;
    if (g_pipe[1] >= 0) [[maybe_unused]]
        ssize_t n = write(g_pipe[1], &kSignalled, 1);
    errno = saved;
}

}  // namespace

TEndSignals::TEndSignals() {
    if (g_installed) throw Exception("The signals that end the program are watched already");
    if (pipe2(g_pipe, O_CLOEXEC) != 0) throw Exception("Cannot make a pipe to hear signals with");
    // A handler never blocks, whatever number of signals comes.
    fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    g_received = 0;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kEndSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;  // the loop wakes through its driver, nothing else is cut short
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        sigaction(kEndSignals[i], nullptr, &g_before[i]);
        const bool ignored = !(g_before[i].sa_flags & SA_SIGINFO) && g_before[i].sa_handler == SIG_IGN;
        if (kEndSignals[i] != SIGTERM && ignored) continue;
        sigaction(kEndSignals[i], &sa, nullptr);
    }
    g_installed = true;
}

TEndSignals::~TEndSignals() {
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &g_before[i], nullptr);
    const int r = g_pipe[0], w = g_pipe[1];
    g_pipe[0] = g_pipe[1] = -1;
    close(r);
    close(w);
    g_installed = false;
}

TEndSignals::TWatch::TWatch(TEndSignals&, TApplication& app) {
    if (pipe2(stop_, O_CLOEXEC) != 0) throw Exception("Cannot make a pipe to stop the signals' watch with");
    // The signals go on landing on the loop's thread, as without the watch:
    // the watch's thread starts with them blocked.
    sigset_t ends, before;
    sigemptyset(&ends);
    for (int sig : kEndSignals) sigaddset(&ends, sig);
    pthread_sigmask(SIG_BLOCK, &ends, &before);
    thread_ = std::thread([from = g_pipe[0], stop = stop_[0], &app] {
        pollfd fds[2] = {{from, POLLIN, 0}, {stop, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            char c[16];
            if (read(from, c, sizeof c) > 0) app.TerminateFromAnyThread();
        }
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // Noted before the watch, its byte read by an earlier one.
    if (g_received) app.TerminateFromAnyThread();
}

TEndSignals::TWatch::~TWatch() {
    const char stop = 0;
    [[maybe_unused]] ssize_t n = write(stop_[1], &stop, 1);
    thread_.join();
    close(stop_[0]);
    close(stop_[1]);
}

int TEndSignals::WakeFd() const { return g_pipe[0]; }

int EndSignalReceived() { return g_received; }

}  // namespace zemtor
