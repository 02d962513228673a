// The rules of start-up: which window the first argument asks for, and where
// the help file is.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/Startup.h"

using namespace zemtor;

namespace {

// Runs the two rules on a command line (program name first).
TStartMode ModeOf(std::vector<const char*> args) {
    args.push_back(nullptr);
    return ChooseMode(ModeSwitch(static_cast<int>(args.size()) - 1, args.data()));
}

const char* Name(TStartMode m) {
    return m == TStartMode::Saver ? "Saver" : m == TStartMode::Config ? "Config" : "None";
}

}  // namespace

TEST(Startup, SwitchTable) {
    struct Case {
        std::vector<const char*> args;
        TStartMode expected;
    };
    const Case cases[] = {
        {{"zemtor", "/s"}, TStartMode::Saver},
        {{"zemtor", "/S"}, TStartMode::Saver},
        {{"zemtor", "/Saver"}, TStartMode::Saver},
        {{"zemtor", "/s:123"}, TStartMode::Saver},
        {{"zemtor", "/s", "/c"}, TStartMode::Saver},
        {{"zemtor", "/s", "--snapshot=x.png"}, TStartMode::Saver},
        {{"zemtor", "/c"}, TStartMode::Config},
        {{"zemtor", "/C"}, TStartMode::Config},
        {{"zemtor", "/c:123"}, TStartMode::Config},
        {{"zemtor"}, TStartMode::None},
        {{"zemtor", ""}, TStartMode::None},
        {{"zemtor", "/"}, TStartMode::None},
        {{"zemtor", "/p", "1234"}, TStartMode::None},
        {{"zemtor", "/A"}, TStartMode::None},
        {{"zemtor", "-s"}, TStartMode::None},
        {{"zemtor", "s"}, TStartMode::None},
        {{"zemtor", "S"}, TStartMode::None},
        {{"zemtor", " /s"}, TStartMode::None},
        {{"zemtor", "x", "/s"}, TStartMode::None},
        {{"zemtor", "\\s"}, TStartMode::None},
        {{"zemtor", "/\xC5\xA1"}, TStartMode::None},  // "/š": not an ASCII s
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* a : c.args) line += std::string("'") + a + "' ";
        EXPECT_STREQ(Name(ModeOf(c.args)), Name(c.expected)) << line;
    }
    // The switch alone, without its length: a one-character view must not be
    // read past its end.
    EXPECT_EQ(ChooseMode(std::string_view("/sx", 1)), TStartMode::None);
}

TEST(Startup, ModeSwitchUpperCasesOnlyAsciiLetters) {
    const char* args[] = {"zemtor", "/s:a\xC3\xA9z-1", nullptr};
    EXPECT_EQ(ModeSwitch(2, args), "/S:A\xC3\xA9Z-1");
    const char* none[] = {"zemtor", nullptr};
    EXPECT_EQ(ModeSwitch(1, none), "");
}

TEST(Startup, HelpFilePath) {
    struct Case {
        const char* program;
        const char* help;
    };
    const Case cases[] = {
        {"C:\\Savers\\trains.scr", "C:\\Savers\\Zemtor11_32.HLP"},
        {"C:trains.scr", "C:Zemtor11_32.HLP"},
        {"trains.scr", "Zemtor11_32.HLP"},
        {"", "Zemtor11_32.HLP"},
        {"/usr/lib/zemtor/zemtor", "/usr/lib/zemtor/Zemtor11_32.HLP"},
        {"/zemtor", "/Zemtor11_32.HLP"},
        {"/opt/a\\b/zemtor", "/opt/a\\b/Zemtor11_32.HLP"},
        {"C:\\x/y\\z.scr", "C:\\x/y\\Zemtor11_32.HLP"},
    };
    for (const Case& c : cases) EXPECT_EQ(HelpFilePath(c.program), c.help) << c.program;
}

TEST(Startup, ProgramPathIsTheRunningExecutable) {
    const std::string path = ProgramPath("fallback");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(std::filesystem::path(path).filename(), "startup_test");
    EXPECT_TRUE(std::filesystem::equivalent(path, std::string(ZEMTOR_BINARY_DIR) + "/tests/startup_test"));
    EXPECT_EQ(HelpFilePath(path),
              (std::filesystem::canonical(ZEMTOR_BINARY_DIR) / "tests" / "Zemtor11_32.HLP").string());
}
