#pragma once
// Root reads and writes whatever the modes of files and folders say, so a
// test of what they forbid must run as an ordinary user. Run as root (as CI
// runs), such a test starts itself once more in a child process of the same
// program as the scratch user nobody, through setpriv, and ends with that
// run's verdict; anyone else runs it as it is:
//
//   TEST_F(IniTest, ReadOnlyFolders) {
//       ZEMTOR_AS_ORDINARY_USER();
//       ... what the modes must forbid
//   }
//
// The child makes a fixture of its own, so its folders are nobody's. POSIX
// only: Windows has no root, and its tests do not use this.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace zemtor::test {

// Runs the current test as nobody; "" when it ran there and passed, else
// what went wrong, with the child's output.
inline std::string RerunAsScratchUser() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return "cannot find this program: " + ec.message();
    // No report file of the child's: nobody may not write where root's goes.
    std::vector<std::string> args = {
        "setpriv", "--reuid=nobody",         "--regid=nogroup", "--clear-groups",  "env", "-u", "GTEST_OUTPUT",
        self,      "--gtest_filter=" + name, "--gtest_brief=0", "--gtest_color=no"};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "setpriv", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed) {
        close(out[0]);
        return "cannot run setpriv (package util-linux): " + std::string(strerror(failed));
    }
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Passed, not skipped: only a passed test has its OK line.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[       OK ] " + name) != std::string::npos)
        return "";
    return "as nobody, " + name + " did not pass:\n" + output;
}

}  // namespace zemtor::test

#define ZEMTOR_AS_ORDINARY_USER()                                                   \
    do {                                                                            \
        if (geteuid() == 0) {                                                       \
            const std::string zemtorVerdict = ::zemtor::test::RerunAsScratchUser(); \
            if (!zemtorVerdict.empty()) ADD_FAILURE() << zemtorVerdict;             \
            return;                                                                 \
        }                                                                           \
    } while (false)
