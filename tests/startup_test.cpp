// The rules of start-up: which window the first argument asks for, and where
// the help file is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "app/CommandLine.h"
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
    // clang-format off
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
    // clang-format on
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

#ifndef _WIN32
// Linux's places: /proc/self/exe, and folders with "/".
TEST(Startup, ProgramPathIsTheRunningExecutable) {
    const std::string path = ProgramPath("fallback");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(std::filesystem::path(path).filename(), "startup_test");
    EXPECT_TRUE(std::filesystem::equivalent(path, std::string(ZEMTOR_BINARY_DIR) + "/tests/startup_test"));
    EXPECT_EQ(HelpFilePath(path),
              (std::filesystem::canonical(ZEMTOR_BINARY_DIR) / "tests" / "Zemtor11_32.HLP").string());
}

TEST(Startup, TheHelpPageIsFoundBesideTheProgramOrInItsDataFolder) {
    namespace fs = std::filesystem;
    EXPECT_EQ(HelpPagePlaces("/opt/zt/bin/zemtor", "/usr/share"),
              (std::vector<std::string>{"/opt/zt/bin/help/zemtor.html", "/opt/zt/share/zemtor/help/zemtor.html",
                                        "/usr/share/zemtor/help/zemtor.html"}));
    EXPECT_EQ(HelpPagePlaces("zemtor", ""), std::vector<std::string>{});

    // An installed tree (as a package unpacked anywhere), then a build tree.
    const fs::path root = fs::path(ZEMTOR_BINARY_DIR) / "help_page_test";
    fs::remove_all(root);
    fs::create_directories(root / "usr/bin");
    fs::create_directories(root / "usr/share/zemtor/help");
    const std::string program = (root / "usr/bin/zemtor").string();
    const std::string data = (root / "data").string();
    EXPECT_EQ(FindHelpPage(program, data), data + "/zemtor/help/zemtor.html") << "none there: where it belongs";
    std::ofstream(root / "usr/share/zemtor/help/zemtor.html") << "<html>";
    EXPECT_EQ(FindHelpPage(program, data), (root / "usr/share/zemtor/help/zemtor.html").string());
    fs::create_directories(root / "usr/bin/help");
    std::ofstream(root / "usr/bin/help/zemtor.html") << "<html>";
    EXPECT_EQ(FindHelpPage(program, data), (root / "usr/bin/help/zemtor.html").string());
    fs::remove_all(root);

    // This build's program finds the page the build put beside it.
    const std::string built = FindHelpPage(std::string(ZEMTOR_BINARY_DIR) + "/zemtor", "/nowhere");
    EXPECT_EQ(built, std::string(ZEMTOR_BINARY_DIR) + "/help/zemtor.html");
    EXPECT_TRUE(fs::is_regular_file(built));
    // Every picture and link of the page's own is there beside it.
    std::ostringstream page;
    page << std::ifstream(built).rdbuf();
    const std::string html = page.str();
    const std::regex ref(R"re((?:src|href)="([^"#:]+)")re");
    int files = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), ref), end; it != end; ++it, ++files)
        EXPECT_TRUE(fs::is_regular_file(fs::path(built).parent_path() / (*it)[1].str())) << (*it)[1];
    EXPECT_GE(files, 1) << "the page shows the dialog";
}
#endif

#ifdef _WIN32
// The switch table on command lines as Windows passes them: split by
// Windows' rules, the program's own path as argument 0 whatever the line
// says it is.
TEST(Startup, WindowsCommandLines) {
    struct Case {
        const wchar_t* line;
        std::vector<std::string> args;  // after argument 0
        TStartMode expected;
    };
    const Case cases[] = {
        {L"C:\\Savers\\zemtor.scr /s", {"/s"}, TStartMode::Saver},
        {L"\"C:\\Program Files\\Zemtor\\zemtor.scr\" /S", {"/S"}, TStartMode::Saver},
        {L"zemtor.scr /s:123", {"/s:123"}, TStartMode::Saver},
        {L"zemtor.scr \"/s\"", {"/s"}, TStartMode::Saver},
        {L"zemtor.scr \"/s x\" y", {"/s x", "y"}, TStartMode::Saver},
        {L"zemtor.scr  /s \t /c", {"/s", "/c"}, TStartMode::Saver},
        {L"zemtor.scr /c", {"/c"}, TStartMode::Config},
        {L"zemtor.scr /c:1234", {"/c:1234"}, TStartMode::Config},
        {L"zemtor.scr /C:0x00A0B2", {"/C:0x00A0B2"}, TStartMode::Config},
        {L"zemtor.scr /p 1234", {"/p", "1234"}, TStartMode::None},
        {L"zemtor.scr /a", {"/a"}, TStartMode::None},
        {L"zemtor.scr", {}, TStartMode::None},
        {L"", {}, TStartMode::None},
        {L"zemtor.scr \"\"", {""}, TStartMode::None},
        {L"zemtor.scr x /s", {"x", "/s"}, TStartMode::None},
        {L"zemtor.scr -s", {"-s"}, TStartMode::None},
        // Backslashes count only before a quote: two and a quote are one
        // backslash and the start of a quoted part.
        {L"zemtor.scr a\\\\\"b c\" d\\e", {"a\\b c", "d\\e"}, TStartMode::None},
        {L"zemtor.scr /c:\u00e9\u20ac", {"/c:\xC3\xA9\xE2\x82\xAC"}, TStartMode::Config},
    };
    const std::wstring module = L"C:\\Savers\\zemtor.scr";
    for (const Case& c : cases) {
        const std::string line = Utf8FromWide(c.line);
        const std::vector<std::string> args = CommandLineArguments(c.line, module);
        ASSERT_FALSE(args.empty()) << line;
        EXPECT_EQ(args[0], "C:\\Savers\\zemtor.scr") << line;
        EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()), c.args) << line;
        std::vector<const char*> argv;
        argv.reserve(args.size() + 1);
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        EXPECT_STREQ(Name(ChooseMode(ModeSwitch(static_cast<int>(args.size()), argv.data()))), Name(c.expected))
            << line;
    }
}

// The program's path from the module's file name, and the help file beside
// it by the rule of "\" and ":".
TEST(Startup, WindowsProgramPathAndHelpFile) {
    const std::string path = Utf8FromWide(ModuleFileName());
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    EXPECT_EQ(std::filesystem::path(path).filename(), "startup_test.exe") << path;
    EXPECT_EQ(ProgramPath(path), path);
    const std::string dir = path.substr(0, path.find_last_of('\\') + 1);
    EXPECT_EQ(HelpFilePath(path), dir + "Zemtor11_32.HLP");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ModuleFileName())));
}
#endif
