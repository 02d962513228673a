// The program's command line: the start switches, our own options and their
// mistakes, and the options for a Linux desktop: as an xscreensaver hack
// (--root, --window-id), with a scale, the line for ~/.xscreensaver, and
// every command line that zemtor.xml lets xscreensaver's settings make.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/Program.h"
#include "app/Startup.h"
#include "platform/graphics/Png.h"
#include "platform/backend/Drivers.h"
#include "platform/backend/Viewport.h"
#include "tests/support/Env.h"
#include "tests/support/RunZemtor.h"
#include "tests/support/SdlLeaks.h"  // a display that is not there still starts SDL
#include "tests/support/Settings.h"

using namespace zemtor;
using zemtor::test::TEnv;
using zemtor::test::ReadFileBytes;
using zemtor::test::RunZemtor;
using zemtor::test::TRunResult;
using zemtor::test::WriteFileBytes;

namespace {

// Splits at any white space, so runs of blanks, tabs and line ends collapse and no empty word
// comes out. Shell quoting means nothing here: a quoted path with a blank in it would come back as
// two words.
std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// Adds nothing to its base; root_ and SettingsFile() come from there. The tests that need no
// folder are plain TESTs in a suite of their own, ProgramOptions, because GoogleTest fails a suite
// that mixes TEST and TEST_F.
class ProgramTest : public zemtor::test::SettingsDirTest {};

}  // namespace

TEST(ProgramOptions, HackOptionsAndTheirMistakes) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    // Each mistake is given both as a separate word and after an equals sign where that makes a
    // difference, since the two forms reach the value by different ways. The expected text is the
    // beginning of the message, not the whole of it.
    const Case cases[] = {
        {{"--root"}, ""},
        {{"--root", "--scale", "2"}, ""},
        {{"--root", "--scale=4", "--window-id", "0x200E22"}, ""},  // xscreensaver's preview
        {{"--window-id=12345"}, ""},
        {{"--print-xscreensaver-entry"}, ""},
        {{"--snapshot=a.png", "--screen=640x400", "--scale=2"}, ""},
        {{"--window-id"}, "--window-id needs a window id"},
        {{"--window-id", "0"}, "--window-id takes an X window id"},
        {{"--window-id", "0xZZ"}, "--window-id takes an X window id"},
        {{"--window-id=-5"}, "--window-id takes an X window id"},
        {{"--scale"}, "--scale needs a number"},
        {{"--scale=0"}, "--scale takes a whole number from 1 to 4"},
        {{"--scale", "5"}, "--scale takes a whole number from 1 to 4"},
        {{"--scale=1.5"}, "--scale takes a whole number from 1 to 4"},
        {{"--scale=auto"}, ""},
        {{"--root", "--scale", "auto"}, ""},
        {{"--scale=AUTO"}, "--scale takes a whole number from 1 to 4 or auto"},
        {{"--scale=autox"}, "--scale takes a whole number from 1 to 4 or auto"},
        {{"--snapshot=a.png", "--root"}, "--snapshot draws without a display"},
        {{"--window-id", "0x10", "--snapshot=a.png"}, "--snapshot draws without a display"},
        {{"--rot"}, "unknown option --rot"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so that a message left by one case cannot satisfy the next.
        std::string why;
        const auto o = ParseRunOptions(c.args, &why);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(o.has_value(), c.error.empty()) << line << ": " << why;
        if (!c.error.empty()) {
            // rfind with position 0 can match at the start alone, which makes it a prefix test.
            // That is why "from 1 to 4" and the longer "from 1 to 4 or auto" can both stand in the
            // table for the same option.
            EXPECT_EQ(why.rfind(c.error, 0), 0u) << line << ": " << why;
        }
    }
    // The place for the message may be null. The same call shows that a separate value is taken
    // together with its option: "3" and "0x200E22" are not left over as words of their own, and
    // the id is read as hexadecimal (2100770).
    const auto preview = ParseRunOptions({"--root", "--scale", "3", "--window-id", "0x200E22"}, nullptr);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->Root);
    EXPECT_EQ(preview->Scale, 3);
    EXPECT_EQ(preview->WindowId, 0x200E22u);
}

TEST(ProgramOptions, IdleStartsAndTheirMistakes) {
    struct Case {
        std::vector<std::string> args;  // the whole line after the program's name
        std::string error;              // empty: accepted
        uint64_t ms = 0;
    };
    const Case cases[] = {
        {{"--idle", "5"}, "", 300000},
        {{"--idle=5"}, "", 300000},
        {{"--idle", "2.5"}, "", 150000},
        {{"--idle", "0.25"}, "", 15000},
        {{"--idle", "0.1"}, "", 6000},       // the least
        {{"--idle", "1440"}, "", 86400000},  // a day, the most
        {{"--idle", "1440.00"}, "", 86400000},
        {{"--idle", "007"}, "", 420000},
        {{"--idle", "5", "--scale", "2"}, "", 300000},
        {{"--idle", "5", "--scale=auto", "extra"}, "", 300000},  // words without -- are ignored, as after /s
        {{"--idle"}, "--idle needs minutes: --idle 5"},
        {{"--idle="}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "0"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "0.09"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "1440.01"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "99999999999999999999"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "2.555"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "2,5"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", ".5"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "5."}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "-5"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "+5"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", " 5"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "1e2"}, "--idle takes minutes from 0.1 to 1440"},
        {{"--idle", "5", "--idle", "6"}, "--idle comes first, instead of /s: zemtor --idle MINUTES"},
        {{"--idle", "5", "--scale", "9"}, "--scale takes a whole number from 1 to 4"},
        {{"--idle", "5", "--root"}, "--idle shows the scene on the compositor's outputs; it does not go with --root"},
        {{"--idle", "5", "--window-id", "0x10"},
         "--idle shows the scene on the compositor's outputs; it does not go "
         "with --window-id"},
        {{"--idle", "5", "--print-xscreensaver-entry"}, "--idle shows the scene on the compositor's outputs"},
        {{"--idle", "5", "--snapshot=a.png"},
         "--idle shows the scene on the compositor's outputs; it does not go "
         "with --snapshot"},
        {{"--idle", "5", "--ticks=3"}, "--ticks and --screen go with --snapshot"},
        {{"--idle", "5", "--bogus"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto o = ParseIdleStart(c.args, &why);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        ASSERT_EQ(o.has_value(), c.error.empty()) << line << ": " << why;
        if (o) {
            EXPECT_EQ(o->IdleMs, c.ms) << line;
        } else {
            EXPECT_EQ(why.rfind(c.error, 0), 0u) << line << ": " << why;
        }
    }
    // Only first: after a switch it is a mistake that says where it goes.
    std::string why;
    EXPECT_FALSE(ParseRunOptions({"--idle", "5"}, &why));
    EXPECT_EQ(why, "--idle comes first, instead of /s: zemtor --idle MINUTES [--scale N]");
    const TRunResult after = RunZemtor({"/s", "--idle=5"});
    EXPECT_EQ(after.code, 2);
    EXPECT_EQ(after.err, "zemtor: --idle comes first, instead of /s: zemtor --idle MINUTES [--scale N]\n");
    const TRunResult bad = RunZemtor({"--idle", "0"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err.rfind("zemtor: --idle takes minutes", 0), 0u) << bad.err;
    // Without a Wayland display: what is missing, in one line, and 1.
    TEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const TRunResult none = RunZemtor({"--idle", "5", "--scale", "2"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err,
              "zemtor: --idle needs a Wayland compositor, and no Wayland display is named (WAYLAND_DISPLAY is not "
              "set)\n");
}

TEST(ProgramOptions, WindowIds) {
    struct Case {
        const char* text;
        std::optional<uint64_t> id;
    };
    // clang-format off
    const Case cases[] = {
        {"0x1a00003", 0x1a00003},  {"0X1A00003", 0x1a00003}, {"27262979", 27262979}, {"4294967295", 4294967295u},
        {"0xffffffff", 0xffffffffu}, {"0x100000000", {}},      {"4294967296", {}},      {"0", {}},
        {"0x0", {}},               {"0x", {}},                {"", {}},                {"-1", {}},
        {"+1", {}},                {" 12", {}},               {"12 ", {}},             {"0x1g", {}},
        {"1e3", {}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(ParseWindowId(c.text), c.id) << "\"" << c.text << "\"";
}

TEST(ProgramOptions, TheWindowToDrawInto) {
    // The result has three meanings that must stay apart: empty is an error, 0 is the root window,
    // and any other value is the window to draw into. A variable that is unset (null) and one that
    // is set but empty both give the root window.
    TRunOptions root;
    root.Root = true;
    EXPECT_EQ(EmbedWindow(root, nullptr, nullptr), 0u);  // the root window itself
    EXPECT_EQ(EmbedWindow(root, "", nullptr), 0u);
    EXPECT_EQ(EmbedWindow(root, "0x40000c", nullptr), 0x40000cu);
    // The variable may hold decimal as well: 4194316 is 0x40000c, so both spellings must give the
    // same window.
    EXPECT_EQ(EmbedWindow(root, "4194316", nullptr), 0x40000cu);
    std::string why;
    EXPECT_FALSE(EmbedWindow(root, "window 7", &why));
    EXPECT_NE(why.find("XSCREENSAVER_WINDOW holds \"window 7\""), std::string::npos) << why;
    TRunOptions preview = root;
    preview.WindowId = 0x200E22;
    EXPECT_EQ(EmbedWindow(preview, "0x40000c", nullptr), 0x200E22u);  // the given one wins
    // With an id on the command line, even an unreadable variable is no error.
    EXPECT_EQ(EmbedWindow(preview, "junk", nullptr), 0x200E22u);
}

// Windows' start switches, our own options and their mistakes.
TEST_F(ProgramTest, StartUpByTheSwitchTable) {
    const std::string png = root_ + "/shot.png";
    // Any start but /s or /c ends at once with 0, whatever follows.
    for (const char* sw : {"", "/", "/p", "/A", "-s", "s", "S", "x"}) {
        SCOPED_TRACE(sw);
        // After /s an unknown option ends with code 2 and a message. Code 0, a silent stderr and
        // no picture together show that these starts end before the options are looked at.
        const TRunResult o = RunZemtor({sw, "--snapshot=" + png, "--nonsense"});
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    EXPECT_EQ(RunZemtor({}).code, 0);
    // The letter after the slash decides, in either case, and what follows it in the same word is
    // ignored.
    for (const char* sw : {"/s", "/S", "/Saver", "/s:123"}) {
        SCOPED_TRACE(sw);
        // The later /c must not turn the start into the dialog: the first argument alone picks the
        // mode. The width read back from the picture shows that the options after it were still
        // obeyed.
        const TRunResult o = RunZemtor({sw, "/c", "--snapshot=" + png, "--screen=320x200"});
        EXPECT_EQ(o.code, 0) << o.err;
        TBitmap shot;
        EXPECT_TRUE(ReadPng(png, shot));
        EXPECT_EQ(shot.Width(), 320);
        // Without this the next switch could pass on the picture left by the one before it.
        std::filesystem::remove(png);
    }
}

TEST_F(ProgramTest, WithoutADisplayTheProgramSaysSoInOneLine) {
    const char* saved[2] = {std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")};
    // The pointers from getenv may go stale once the environment changes, so the texts are copied
    // first. Afterwards the pointers serve only to tell a variable that was unset from one that
    // was empty, and an unset one stays unset.
    const std::string keep[2] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : ""};
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const TRunResult s = RunZemtor({"/s"});
    const TRunResult c = RunZemtor({"/c"});
    // Restored before the checks, so the tests that follow find the environment as it was,
    // whatever the results are.
    if (saved[0]) setenv("DISPLAY", keep[0].c_str(), 1);
    if (saved[1]) setenv("WAYLAND_DISPLAY", keep[1].c_str(), 1);
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(c.code, 1);
    EXPECT_NE(s.err.find("zemtor: cannot show the screensaver: no display"), std::string::npos) << s.err;
    EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'), 1) << s.err;
}

// ZEMTOR_DRIVER picks a driver of the build by name; any other name, or one
// that cannot serve the run, is one line and exit code 1.
TEST_F(ProgramTest, ZemtorDriverPicksADriverByName) {
    std::string names, display;
    for (const TDriverEntry* e : DriverTable()) {
        names += (names.empty() ? "" : ", ") + std::string(e->Name);
        if (display.empty() && e->Serves == TDriver::Display) display = e->Name;
    }
    const std::string png = (std::filesystem::path(ZEMTOR_BINARY_DIR) / "zemtor-driver-test.png").string();
    struct Case {
        std::string driver;
        std::vector<std::string> args;
        int code;
        std::string says;  // the line on stderr; empty: none
    };
    // clang-format off
    std::vector<Case> cases = {
        {"nonesuch", {"/s"}, 1,
         "zemtor: cannot show the screensaver: ZEMTOR_DRIVER=nonesuch is no driver of this build, which has " +
             names},
        {"nonesuch", {"/c", "--snapshot=" + png}, 1,
         "zemtor: cannot show the dialog: ZEMTOR_DRIVER=nonesuch is no driver of this build, which has " + names},
        {"headless", {"/s"}, 1,
         "zemtor: cannot show the screensaver: ZEMTOR_DRIVER=headless shows nothing: it only draws snapshots"},
        {"headless", {"/s", "--snapshot=" + png, "--screen=64x48"}, 0, ""},
    };
    // clang-format on
    if (!display.empty())
        cases.push_back({display,
                         {"/s", "--snapshot=" + png, "--screen=64x48"},
                         1,
                         "zemtor: cannot show the screensaver: ZEMTOR_DRIVER=" + display +
                             " shows a display: it draws no snapshots"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver + " " + c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::filesystem::remove(png);
        TRunResult o;
        {
            zemtor::test::TEnv d("ZEMTOR_DRIVER", c.driver.c_str());
            o = RunZemtor(c.args);
        }
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.err, c.says.empty() ? "" : c.says + "\n");
        EXPECT_EQ(std::filesystem::exists(png), c.code == 0);
    }
    std::filesystem::remove(png);
}

TEST_F(ProgramTest, OurOptionsAndTheirMistakes) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    // The accepted rows sit on the limits: 4294967295 is the largest tick count and 16384 the
    // largest side, and one more of either is refused further down. A capital X separates the
    // sides too, words without dashes are passed over, and no options at all is a valid command
    // line.
    const Case cases[] = {
        {{"--snapshot=a.png", "--ticks=0", "--screen=1x1"}, ""},
        {{"--snapshot=a.png", "--ticks=4294967295", "--screen=16384X16384"}, ""},
        {{"1234", "/c", "--snapshot=a.png"}, ""},
        {{}, ""},
        {{"--snapshot="}, "--snapshot needs a file name"},
        {{"--snapshot=a.png", "--ticks=-1"}, "--ticks takes a whole number"},
        {{"--snapshot=a.png", "--ticks=4294967296"}, "--ticks takes a whole number"},
        {{"--snapshot=a.png", "--ticks=1e3"}, "--ticks takes a whole number"},
        {{"--snapshot=a.png", "--screen=800"}, "--screen takes WIDTHxHEIGHT"},
        {{"--snapshot=a.png", "--screen=0x600"}, "--screen takes WIDTHxHEIGHT"},
        {{"--snapshot=a.png", "--screen=16385x600"}, "--screen takes WIDTHxHEIGHT"},
        {{"--snapshot=a.png", "--screen=800x600x2"}, "--screen takes WIDTHxHEIGHT"},
        {{"--ticks=3"}, "--ticks and --screen go with --snapshot"},
        {{"--snapshop=a.png"}, "unknown option --snapshop=a.png"},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto o = ParseRunOptions(c.args, &why);
        // One case has no arguments, and back() on an empty vector is undefined, hence the check
        // before it.
        EXPECT_EQ(o.has_value(), c.error.empty()) << (c.args.empty() ? "" : c.args.back()) << ": " << why;
        if (!c.error.empty()) {
            EXPECT_EQ(why.rfind(c.error, 0), 0u) << why;
        }
    }
    // The two exit codes differ on purpose: 2 for a command line that cannot be understood, 1 for
    // a good command line whose work then failed, as with the folder below that does not exist.
    const TRunResult bad = RunZemtor({"/s", "--ticks=x", "--snapshot=a.png"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.err.rfind("zemtor: --ticks takes", 0), 0u) << bad.err;
    const TRunResult unwritable = RunZemtor({"/s", "--snapshot=" + root_ + "/no/such/folder/a.png"});
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(unwritable.err.rfind("zemtor: cannot write the snapshot", 0), 0u) << unwritable.err;
}

// Monitors given for a snapshot, and what is wrong with them.
TEST_F(ProgramTest, MonitorsOptionMistakes) {
    const std::string png = root_ + "/monitors.png";
    struct Bad {
        std::vector<std::string> args;
        const char* error;
    };
    // Without --screen the screen is as large as the monitors need: 16000 wide at x 1000 reaches
    // 17000, over the limit of 16384. With --screen each monitor must lie inside it: the second
    // one reaches 1280 + 1280 = 2560 on a screen 2000 wide. Its message names that monitor, not
    // the whole list.
    const Bad bad[] = {
        {{"--snapshot=" + png, "--monitors=1280x720"}, "zemtor: --monitors takes WIDTHxHEIGHT+X+Y"},
        {{"--snapshot=" + png, "--monitors=1280x720+0+0,"}, "zemtor: --monitors takes"},
        {{"--snapshot=" + png, "--monitors=0x720+0+0"}, "zemtor: --monitors takes"},
        {{"--snapshot=" + png, "--monitors=1280x720+-1+0"}, "zemtor: --monitors takes"},
        {{"--snapshot=" + png, "--monitors=1280x720+0+0;640x480+1280+0"}, "zemtor: --monitors takes"},
        {{"--snapshot=" + png, "--monitors=16000x720+1000+0"}, "zemtor: --monitors need a screen of 17000x720"},
        {{"--snapshot=" + png, "--screen=2000x720", "--monitors=1280x720+0+0,1280x720+1280+0"},
         "zemtor: monitor 1280x720+1280+0 does not fit on the screen of 2000x720"},
        {{"--monitors=1280x720+0+0"}, "zemtor: --monitors goes with --snapshot=FILE.png"},
    };
    // Taken by value because /s is put in front of the arguments while the table is const. The
    // trace still shows the faulty option, which is the last one in each row.
    for (Bad b : bad) {
        SCOPED_TRACE(b.args.back());
        b.args.insert(b.args.begin(), "/s");
        const TRunResult o = RunZemtor(b.args);
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.err.rfind(b.error, 0), 0u) << o.err;
    }
    // One check for all rows: the mistakes are found before anything is drawn, so no row may leave
    // a file.
    EXPECT_FALSE(std::filesystem::exists(png));
}

namespace {

// What a folder holds, as lstat sees each entry: a rename, a new node or a
// node taken away all show.
std::map<std::string, std::string> Entries(const std::string& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0) continue;
        all[e.path().filename()] = "type " + std::to_string(st.st_mode & S_IFMT) + " inode " +
                                   std::to_string(st.st_ino) + " device " + std::to_string(st.st_rdev);
    }
    return all;
}

}  // namespace

// Where the snapshot goes: a file there is replaced whole (its mode kept; a
// link followed, and still a link); anything else that stands there is
// refused before the scene is drawn, in one line, without being opened, and
// nothing in its folder changes.
TEST_F(ProgramTest, TheSnapshotReplacesAFileAndRefusesAnythingElse) {
    namespace fs = std::filesystem;
    const std::string dir = root_ + "/shots";
    std::string shot = dir + "/shot.png";  // the cases return it by value
    int fifoReader = -1;
    const auto fifo = [&](const std::string& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // A reader, so that a writer would not block the test for ever.
        fifoReader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    };
    struct Case {
        const char* name;
        std::function<std::string()> make;  // makes what stands there; the target named
        std::string refused;                // the reason after the path; empty: written
        std::string final = {};             // the file the target leads to, where not itself
    };
    const std::vector<Case> cases = {
        {"nothing there", [&] { return shot; }, ""},
        {"a file",
         [&] {
             WriteFileBytes(shot, "the picture before");
             chmod(shot.c_str(), 0640);
             // Another user's, where we may give it away (root): it stays theirs.
             if (lchown(shot.c_str(), 65534, 65534) != 0)
                 std::cerr << "the file stays ours: " << strerror(errno) << "\n";
             return shot;
         },
         ""},
        {"a link to a file",
         [&] {
             WriteFileBytes(dir + "/before.png", "the picture before");
             chmod((dir + "/before.png").c_str(), 0640);
             fs::create_symlink("before.png", shot);
             return shot;
         },
         "", dir + "/before.png"},
        {"a FIFO", [&] { return fifo(shot), shot; }, " is a named pipe (FIFO), not a file"},
        {"a link to a FIFO",
         [&] {
             fifo(dir + "/pipe");
             fs::create_symlink("pipe", shot);
             return shot;
         },
         " is a named pipe (FIFO), not a file", dir + "/pipe"},
        {"a device",
         [&] {
             // Like /dev/null, but ours; the real one only where no node can be made.
             if (mknod(shot.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return shot;
             std::cerr << "cannot make a device node (" << strerror(errno) << "): /dev/null, left as it is\n";
             return std::string("/dev/null");
         },
         " is a device, not a file"},
        {"a socket",
         [&] {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             EXPECT_LT(shot.size(), sizeof a.sun_path);
             shot.copy(a.sun_path, sizeof a.sun_path - 1);
             EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << strerror(errno);
             close(s);
             return shot;
         },
         " is a socket, not a file"},
        {"a folder",
         [&] {
             fs::create_directory(shot);
             WriteFileBytes(shot + "/inside", "kept");
             return shot;
         },
         " is a folder, not a file"},
        {"a missing folder", [&] { return dir + "/no/such/shot.png"; }, ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string target = c.make();
        const std::string final = c.final.empty() ? target : c.final;
        const auto before = Entries(dir);
        struct stat was {};
        const bool existed = lstat(final.c_str(), &was) == 0;
        const TRunResult o = RunZemtor({"/s", "--snapshot=" + target, "--screen=64x48", "--ticks=0"});
        struct stat is {};
        const bool exists = lstat(final.c_str(), &is) == 0;
        if (c.refused.empty()) {
            EXPECT_EQ(o.code, 0) << o.err;
            TBitmap back;
            std::string why;
            EXPECT_TRUE(ReadPng(final, back, &why)) << why;
            EXPECT_EQ(back.Width(), 64);
            EXPECT_EQ(back.Height(), 48);
            if (existed) {
                EXPECT_EQ(is.st_mode & 07777, 0640u);
                EXPECT_EQ(is.st_uid, was.st_uid);
                EXPECT_EQ(is.st_gid, was.st_gid);
            }
            // The link is still a link; nothing but the target changed, and
            // nothing new stands beside it (no temporary file).
            auto after = Entries(dir);
            after.erase(fs::path(final).filename());
            auto kept = before;
            kept.erase(fs::path(final).filename());
            EXPECT_EQ(after, kept);
        } else {
            EXPECT_EQ(o.code, 1);
            const bool missing = c.refused.starts_with(":");
            EXPECT_EQ(o.err, "zemtor: cannot write the snapshot: " + std::string(missing ? "cannot write " : "") +
                                 final + c.refused + "\n");
            EXPECT_EQ(Entries(dir), before);
            EXPECT_EQ(exists, existed);
            EXPECT_EQ(is.st_ino, was.st_ino);
            EXPECT_EQ(is.st_rdev, was.st_rdev);
        }
        if (fifoReader >= 0) {
            char b;
            EXPECT_LE(read(fifoReader, &b, 1), 0) << "the FIFO was written to";
            close(fifoReader);
            fifoReader = -1;
        }
        if (fs::is_directory(shot)) {
            EXPECT_EQ(ReadFileBytes(shot + "/inside"), "kept");
        }
    }
}

// A full disk: the snapshot fails and says why, and the picture that was
// there is there byte for byte, alone; with room again the same command
// writes it. On a small tmpfs in a mount namespace of the program's own.
TEST_F(ProgramTest, ASnapshotOnAFullDiskLeavesTheOldPictureWhole) {
    const std::string mnt = root_ + "/full", zemtor = std::string(ZEMTOR_BINARY_DIR) + "/zemtor";
    std::filesystem::create_directories(mnt);
    TBitmap picture(5, 3);
    for (int x = 0; x < 5; ++x) picture.SetPixel(x, 1, RGB(40 * x, 200, 7));
    std::string why;
    ASSERT_TRUE(WritePng(picture, root_ + "/old.png", &why)) << why;
    const std::string script = R"(
: >"$2/inside"
mount -t tmpfs -o size=64k tmpfs "$1" 2>"$2/mount.err" || exit 77
cp "$2/old.png" "$1/shot.png"
head -c 1M /dev/zero >"$1/filler" 2>/dev/null  # up to the brim
"$3" /s --snapshot="$1/shot.png" --screen=64x48 --ticks=0 2>"$2/err"; echo $? >"$2/code"
cp "$1/shot.png" "$2/after.png"; ls -A "$1" >"$2/list"
rm "$1/filler"
"$3" /s --snapshot="$1/shot.png" --screen=64x48 --ticks=0 2>"$2/room.err"; echo $? >"$2/room.code"
cp "$1/shot.png" "$2/room.png"
)";
    WriteFileBytes(root_ + "/full.sh", script);
    int rc = -1;
    // Root has mounts of its own to make; anyone else may get them in a
    // user namespace where the system allows those.
    for (const char* unshare : {"unshare -m", "unshare -Urm"}) {
        rc = std::system((std::string(unshare) + " sh '" + root_ + "/full.sh' '" + mnt + "' '" + root_ + "' '" +
                          zemtor + "' 2>'" + root_ + "/unshare.err'")
                             .c_str());
        if (std::filesystem::exists(root_ + "/inside")) break;
    }
    if (!std::filesystem::exists(root_ + "/inside"))
        GTEST_SKIP() << "NOT TRIED: no mount namespace here: " << ReadFileBytes(root_ + "/unshare.err");
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 77)
        GTEST_SKIP() << "NOT TRIED: cannot mount a tmpfs here: " << ReadFileBytes(root_ + "/mount.err");
    ASSERT_EQ(rc, 0) << ReadFileBytes(root_ + "/unshare.err");
    EXPECT_EQ(ReadFileBytes(root_ + "/code"), "1\n");
    EXPECT_EQ(ReadFileBytes(root_ + "/err"),
              "zemtor: cannot write the snapshot: cannot write " + mnt + "/shot.png: No space left on device\n");
    EXPECT_EQ(ReadFileBytes(root_ + "/after.png"), ReadFileBytes(root_ + "/old.png"));
    EXPECT_EQ(ReadFileBytes(root_ + "/list"), "filler\nshot.png\n");
    EXPECT_EQ(ReadFileBytes(root_ + "/room.code"), "0\n") << ReadFileBytes(root_ + "/room.err");
    TBitmap back;
    ASSERT_TRUE(ReadPng(root_ + "/room.png", back, &why)) << why;
    EXPECT_EQ(back.Width(), 64);
}

TEST_F(ProgramTest, TheXscreensaverEntry) {
    namespace fs = std::filesystem;
    const std::string bin = root_ + "/bin", other = root_ + "/other", hacks = root_ + "/hacks";
    for (const auto& d : {bin, other, hacks}) fs::create_directories(d);
    WriteFileBytes(bin + "/zemtor", "#!/bin/sh\n");
    // The folder name holds both a blank and an apostrophe: the first calls for quotes, the second
    // breaks the simple kind of quoting.
    const std::string odd = root_ + "/it's here/zemtor";
    WriteFileBytes(odd, "#!/bin/sh\n");
    // In the file this is a backslash and an n, then one more backslash: the mark that ends a
    // hack, then the continuation of the line. No real line end is in it.
    const std::string tail = " /s --root  \\n\\";

    // Found by name on PATH, or in xscreensaver's own folder (through a link).
    EXPECT_EQ(XscreensaverEntry(bin + "/zemtor", ("/nowhere:" + bin).c_str(), hacks), "  zemtor" + tail);
    // The link leads to the same program, so its bare name is good enough although PATH does not
    // have it.
    fs::create_symlink(bin + "/zemtor", hacks + "/zemtor");
    EXPECT_EQ(XscreensaverEntry(bin + "/zemtor", "/usr/bin", hacks), "  zemtor" + tail);
    // Not found, or another zemtor first on the way: the full path.
    EXPECT_EQ(XscreensaverEntry(bin + "/zemtor", "/usr/bin", other), "  " + bin + "/zemtor" + tail);
    // Now a different program of the same name comes before ours on PATH. A bare name would start
    // that one, so the entry must fall back to the full path even though our folder is on PATH as
    // well.
    WriteFileBytes(other + "/zemtor", "#!/bin/sh\n");
    EXPECT_EQ(XscreensaverEntry(bin + "/zemtor", (other + ":" + bin).c_str(), root_ + "/none"),
              "  " + bin + "/zemtor" + tail);
    // A path the shell would split or interpret stays one word.
    const std::string entry = XscreensaverEntry(odd, nullptr, other);
    // Inside single quotes the shell knows no escape. The apostrophe is therefore written by
    // closing the quotes, giving a backslash and an apostrophe, and opening them again.
    EXPECT_EQ(entry, "  '" + root_ + "/it'\\''s here/zemtor'" + tail);
    // ... as /bin/sh, which runs xscreensaver's programs, reads it.
    const std::string command = entry.substr(2, entry.size() - 2 - tail.size());
    const std::string got = root_ + "/word.txt";
    // printf %s writes its arguments one after another with nothing between them. If the shell
    // split the path in two, the blank would be gone from the file and the comparison below would
    // fail.
    ASSERT_EQ(std::system(("printf %s " + command + " > '" + got + "'").c_str()), 0);
    EXPECT_EQ(ReadFileBytes(got), odd);

    // The program prints it and ends; the option goes with /s only.
    const TRunResult printed = RunZemtor({"/s", "--print-xscreensaver-entry"});
    EXPECT_EQ(printed.code, 0) << printed.err;
    EXPECT_EQ(printed.err, "");
    ASSERT_FALSE(printed.out.empty());
    EXPECT_EQ(printed.out.back(), '\n');
    EXPECT_NE(printed.out.find(" /s --root"), std::string::npos) << printed.out;
    // A single line end although the text contains backslash and n: those are two characters of
    // the entry and must not be turned into a real one.
    EXPECT_EQ(std::count(printed.out.begin(), printed.out.end(), '\n'), 1) << printed.out;
}

TEST_F(ProgramTest, DesktopOptionsGoWithTheSceneOnly) {
    for (const auto& opt :
         {std::vector<std::string>{"--root"}, {"--scale=2"}, {"--window-id", "0x10"}, {"--print-xscreensaver-entry"}}) {
        std::vector<std::string> args{"/c"};
        args.insert(args.end(), opt.begin(), opt.end());
        const TRunResult o = RunZemtor(args);
        EXPECT_EQ(o.code, 2) << opt[0];
        EXPECT_EQ(o.err, "zemtor: --scale, --root, --window-id and --print-xscreensaver-entry go with /s\n");
        EXPECT_EQ(o.out, "");
    }
    // Any other start still ends at once, silently, whatever follows.
    const TRunResult none = RunZemtor({"/p", "--root", "--print-xscreensaver-entry"});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out + none.err, "");
}

TEST_F(ProgramTest, HackStartsThatCannotDraw) {
    TEnv x("DISPLAY", nullptr);
    {
        // A Wayland session: the scene could run in its own window, not as a hack.
        TEnv w("WAYLAND_DISPLAY", "wayland-0");
        // The command line is right and the session is not, hence code 1 and not 2.
        const TRunResult o = RunZemtor({"/s", "--root"});
        EXPECT_EQ(o.code, 1);
        EXPECT_NE(o.err.find("needs an X session"), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    TEnv w("WAYLAND_DISPLAY", nullptr);
    TEnv bad("XSCREENSAVER_WINDOW", "oops");
    const TRunResult o = RunZemtor({"/s", "--root"});
    // There is no display of either kind at this point, yet the complaint is about the variable
    // and the code is 2. So the window is worked out before a display is asked for.
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err.rfind("zemtor: XSCREENSAVER_WINDOW holds \"oops\"", 0), 0u) << o.err;
}

TEST_F(ProgramTest, AScaledSnapshotShowsEveryPixelAsABlock) {
    WriteFileBytes(SettingsFile(), ReadFileBytes(std::string(ZEMTOR_TEST_DATA) + "/scene/Zemtor.INI"));
    const std::string one = root_ + "/one.png", two = root_ + "/two.png";
    ASSERT_EQ(RunZemtor({"/s", "--snapshot=" + one, "--screen=1000x600", "--ticks=30"}).code, 0);
    const TRunResult o = RunZemtor({"/s", "--snapshot=" + two, "--screen=2000x1200", "--ticks=30", "--scale=2"});
    ASSERT_EQ(o.code, 0) << o.err;
    TBitmap a, b;
    ASSERT_TRUE(ReadPng(one, a));
    ASSERT_TRUE(ReadPng(two, b));
    ASSERT_EQ(b.Width(), 2000);
    ASSERT_EQ(b.Height(), 1200);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) ASSERT_EQ(b.Pixel(x, y), a.Pixel(x / 2, y / 2)) << "at " << x << "," << y;
}

TEST_F(ProgramTest, AnAutomaticScaleAndTheEntryThatAsksForIt) {
    WriteFileBytes(SettingsFile(), ReadFileBytes(std::string(ZEMTOR_TEST_DATA) + "/scene/Zemtor.INI"));
    // The snapshot's screen is the screen: auto at 2160 rows is 2, at 1440 it is 1.
    struct Case {
        const char* screen;
        int same;  // the scale whose picture auto must give
    } cases[] = {{"3840x2160", 2}, {"2560x1440", 1}};
    for (const Case& c : cases) {
        const std::string a = root_ + "/auto.png", n = root_ + "/n.png";
        const std::string screen = std::string("--screen=") + c.screen;
        // Both files are written again for each screen. The run must succeed before its file is
        // read, or the picture from the round before would be compared.
        ASSERT_EQ(RunZemtor({"/s", "--snapshot=" + a, screen, "--ticks=20", "--scale=auto"}).code, 0);
        ASSERT_EQ(RunZemtor({"/s", "--snapshot=" + n, screen, "--ticks=20", "--scale=" + std::to_string(c.same)}).code,
                  0);
        // Compares the files and not the pixels, which relies on the PNG writer giving the same
        // bytes for the same picture.
        EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(n)) << c.screen << ": auto is not scale " << c.same;
    }

    // The entry carries the scale given with it, in xscreensaver's two words,
    // and reads back to that scale; 1 is the default and says nothing.
    for (const auto& [words, scale] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--scale", "3"}, 3}, {{"--scale=auto"}, kAutoScale}, {{"--scale", "1"}, 1}, {{}, 1}}) {
        std::vector<std::string> args{"/s", "--print-xscreensaver-entry"};
        // Goes in after /s, because the first argument chooses the mode and --scale in that place
        // would end the program silently.
        args.insert(args.begin() + 1, words.begin(), words.end());
        const TRunResult o = RunZemtor(args);
        ASSERT_EQ(o.code, 0) << o.err;
        // For scale 3 the words are the program, /s, --root, --scale, 3 and the closing mark. The
        // program's path must hold no blank here, or the positions used below would shift.
        const std::vector<std::string> w = Words(o.out);
        ASSERT_GE(w.size(), 4u) << o.out;
        EXPECT_EQ(w.back(), "\\n\\") << o.out;
        EXPECT_EQ(std::vector<std::string>(w.begin() + 1, w.begin() + 3), (std::vector<std::string>{"/s", "--root"}));
        // Leaves out the program and /s in front and the mark at the end, so the parser gets just
        // what the program would get as options when started from this entry.
        const auto parsed = ParseRunOptions({w.begin() + 2, w.end() - 1}, nullptr);
        ASSERT_TRUE(parsed) << o.out;
        EXPECT_EQ(parsed->Scale, scale) << o.out;
        EXPECT_EQ(o.out.find("--scale") != std::string::npos, scale != 1) << o.out;
    }
}

// Every command line the settings program can make from zemtor.xml: each
// choice of each control, with the fixed command words, as the hack and as
// its preview (with "--window-id 0x..." appended).
TEST(ProgramOptions, EveryCommandTheXscreensaverEntryCanMakeIsAccepted) {
    const std::string xml = ReadFileBytes(std::string(ZEMTOR_TEST_DATA) + "/../../desktop/zemtor.xml");
    ASSERT_FALSE(xml.empty()) << "no desktop/zemtor.xml";
    const std::regex tag(R"(<(/?)(\w[\w-]*)((?:\s+[\w-]+="[^"]*")*)\s*(/?)>)");
    const std::regex attr(R"re(([\w-]+)="([^"]*)")re");
    auto attrs = [&](const std::string& s) {
        std::map<std::string, std::string> m;
        for (std::sregex_iterator it(s.begin(), s.end(), attr), end; it != end; ++it) m[(*it)[1]] = (*it)[2];
        return m;
    };

    std::string fixed;                              // the <command> words
    std::vector<std::vector<std::string>> choices;  // one list per control
    bool inSelect = false;
    int selectsWithoutArgSet = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), tag), end; it != end; ++it) {
        const std::string name = (*it)[2];
        const bool closing = (*it)[1] == "/";
        auto a = attrs((*it)[3]);
        if (name == "screensaver" && !closing) {
            EXPECT_EQ(a["name"], "zemtor") << "the hack is found by its name";
        }
        if (name == "command") fixed += " " + a["arg"];
        if (name == "select") {
            inSelect = !closing;
            if (!closing) {
                choices.emplace_back();
                selectsWithoutArgSet = 0;
            }
        }
        if (name == "option") {
            ASSERT_TRUE(inSelect) << "an option outside a select";
            EXPECT_FALSE(a["id"].empty()) << "an option without an id";
            if (!a.count("arg-set")) {
                EXPECT_LE(++selectsWithoutArgSet, 1) << "two defaults in one select";
            }
            choices.back().push_back(a["arg-set"]);
        }
        if (name == "boolean") choices.push_back({a["arg-set"], a["arg-unset"]});
        if (name == "number") {
            std::vector<std::string> v;
            for (const char* k : {"low", "high", "default"})
                v.push_back(std::regex_replace(a["arg"], std::regex("%"), a[k]));
            choices.push_back(v);
        }
        EXPECT_TRUE(std::set<std::string>({"screensaver", "command", "select", "option", "boolean", "number",
                                           "_description", "hgroup", "vgroup"})
                        .count(name))
            << "this test does not know <" << name << ">";
    }
    ASSERT_EQ(Words(fixed), (std::vector<std::string>{"/s", "--root"}));
    ASSERT_FALSE(choices.empty()) << "the scale is offered";

    std::vector<std::string> lines{fixed};
    for (const auto& control : choices) {
        std::vector<std::string> next;
        for (const auto& l : lines)
            for (const auto& c : control) next.push_back(l + " " + c);
        lines = next;
    }
    std::set<int> scales;
    for (const std::string& line : lines) {
        for (const std::string& form : {line, line + " --window-id 0x200E22"}) {
            std::vector<std::string> w = Words(form);
            const char* argv[] = {"zemtor", w[0].c_str(), nullptr};
            EXPECT_EQ(ChooseMode(ModeSwitch(2, argv)), TStartMode::Saver) << form;
            std::string why;
            const auto o = ParseRunOptions({w.begin() + 1, w.end()}, &why);
            ASSERT_TRUE(o) << "zemtor" << form << ": " << why;
            EXPECT_TRUE(o->Root);
            scales.insert(o->Scale);
        }
    }
    EXPECT_EQ(scales, (std::set<int>{kAutoScale, 1, 2, 3, 4}));
}

TEST_F(ProgramTest, HelpAndVersionForALinuxUser) {
    for (const char* word : {"--help", "-h"}) {
        // Help has to be the first argument; the /s after it does not start the screensaver.
        const TRunResult o = RunZemtor({word, "/s"});
        EXPECT_EQ(o.code, 0) << word;
        EXPECT_EQ(o.err, "") << word;
        EXPECT_EQ(o.out.rfind("Usage: zemtor /s", 0), 0u) << o.out;
        for (const char* part : {"zemtor /c", "man zemtor", "~/.config/zemtor/Zemtor.INI"})
            EXPECT_NE(o.out.find(part), std::string::npos) << word << " says nothing of " << part;
        // This user's own file, as the dialog and the scene find it.
        EXPECT_NE(o.out.find(root_ + "/config/zemtor/Zemtor.INI"), std::string::npos) << o.out;
    }
    // Every option that the program takes is in the usage.
    std::string why;
    // The message for an unknown option ends in a list of the known ones. The list is taken from
    // there and not repeated here, so a new option that the usage leaves out fails without a
    // change to this test.
    ASSERT_FALSE(ParseRunOptions({"--nonsense"}, &why));
    const std::string known = why.substr(why.find("known: ") + 7);
    const std::string usage = RunZemtor({"--help"}).out;
    // Stops at the first character that is no small letter or dash, so a value shown after an
    // equals sign is not part of the name.
    const std::regex option("--[a-z-]+");
    int options = 0;
    for (std::sregex_iterator it(known.begin(), known.end(), option), end; it != end; ++it, ++options)
        EXPECT_NE(usage.find(it->str()), std::string::npos) << it->str() << " is missing from the usage";
    // Guards against a message whose list is short or empty, with which the loop above would pass
    // without checking anything.
    EXPECT_GE(options, 7) << known;

    const TRunResult v = RunZemtor({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "zemtor 12.32\n");
    EXPECT_EQ(v.err, "");

    // Any other first argument still ends at once, without a word; after the
    // switch they are options like any other.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--HELP"}, {"-H"}, {"-help"}, {"--help=1"}, {"--versions"}, {"help"}, {" --help"}, {"x", "--help"}}) {
        const TRunResult o = RunZemtor(args);
        EXPECT_EQ(o.code, 0) << args[0];
        EXPECT_EQ(o.out + o.err, "") << args[0];
    }
    const TRunResult after = RunZemtor({"/s", "--help"});
    EXPECT_EQ(after.code, 2);
    EXPECT_EQ(after.out, "");
    EXPECT_EQ(after.err.rfind("zemtor: unknown option --help", 0), 0u) << after.err;
}

namespace {

// The long option words (--name) of a text, and whether it names each short
// one of `shorts` (-h) as a word of its own.
struct TNamed {
    std::set<std::string> longs;
    std::set<std::string> shorts;
};

void Collect(const std::string& text, const std::vector<std::string>& shorts, TNamed& named) {
    // A word of its own: not the tail of a longer one (xscreensaver-settings).
    static const std::regex word("(?:^|[^A-Za-z0-9_-])(--?[a-z][a-z-]*)");
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
        std::string w = (*it)[1].str();
        while (w.back() == '-') w.pop_back();  // "--scale=", "--snapshot=" and the like end at the name
        if (w.rfind("--", 0) == 0) named.longs.insert(w);
        else if (std::find(shorts.begin(), shorts.end(), w) != shorts.end()) named.shorts.insert(w);
    }
}

// The manual page's words: all of it is about this program. Its hyphens
// are written \- and its fonts \fB and the like.
TNamed ManPageWords(std::string page, const std::vector<std::string>& shorts) {
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    TNamed named;
    Collect(page, shorts, named);
    return named;
}

// The README's words for this program: in a piece of code (a `span` or a
// line of a fenced block, without its # comment), those after "zemtor " and
// those of a piece that begins with one. Other commands' options (cmake,
// ctest, xscreensaver) are not ours.
TNamed ReadmeWords(const std::string& readme, const std::vector<std::string>& shorts) {
    TNamed named;
    const auto piece = [&](std::string code, bool block) {
        if (block) code = code.substr(0, code.find(" #"));
        if (code.rfind('-', 0) == 0) return Collect(code, shorts, named);
        static const std::regex zemtor(R"((?:^|[\s/`'])zemtor\s)");
        std::smatch m;
        if (std::regex_search(code, m, zemtor)) Collect(code.substr(static_cast<size_t>(m.position(0))), shorts, named);
    };
    std::istringstream in(readme);
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced) {
            piece(line, true);
            continue;
        }
        for (size_t open = line.find('`'); open != std::string::npos;) {
            const size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            piece(line.substr(open + 1, close - open - 1), false);
            open = line.find('`', close + 1);
        }
    }
    return named;
}

}  // namespace

// The option table is the one list: the manual page and the README name
// exactly its long options, and each of its short ones.
TEST(ProgramDocs, TheManualAndTheReadmeNameExactlyTheOptionsTheProgramTakes) {
    TNamed table;
    std::vector<std::string> shorts;
    for (const std::string& w : OptionWords()) {
        if (w.rfind("--", 0) == 0) table.longs.insert(w);
        else shorts.push_back(w), table.shorts.insert(w);
    }
    ASSERT_TRUE(table.longs.count("--snapshot") && table.longs.count("--help") && table.shorts.count("-h"));
    const std::string source = ZEMTOR_SOURCE_DIR;
    const TNamed man = ManPageWords(ReadFileBytes(source + "/desktop/zemtor.6"), shorts);
    const TNamed readme = ReadmeWords(ReadFileBytes(source + "/README.md"), shorts);
    EXPECT_EQ(man.longs, table.longs) << "desktop/zemtor.6";
    EXPECT_EQ(man.shorts, table.shorts) << "desktop/zemtor.6";
    EXPECT_EQ(readme.longs, table.longs) << "README.md";
    EXPECT_EQ(readme.shorts, table.shorts) << "README.md";
}

namespace {

// The lines of the programs resource of an ~/.xscreensaver file, and the
// file's other lines.
struct TXscreensaverFile {
    // Every line of the file goes into one of the two, in its order there and without its line
    // end.
    std::vector<std::string> list, others;
};

TXscreensaverFile SplitXscreensaverFile(const std::string& text) {
    TXscreensaverFile f;
    std::istringstream in(text);
    bool inList = false;
    for (std::string line; std::getline(in, line);) {
        // The start is tested before the line is stored and the end after it, so the first and the
        // last line of the resource both belong to the list. A lone "programs:" without a
        // backslash opens and closes it in one step.
        if (!inList && line.rfind("programs:", 0) == 0) inList = true;
        (inList ? f.list : f.others).push_back(line);
        if (inList && (line.empty() || line.back() != '\\')) inList = false;
    }
    return f;
}

// The hacks as xscreensaver counts them for selected: the resource's lines
// joined, split at each "\n", blanks trimmed, empty ones skipped.
std::vector<std::string> Hacks(const TXscreensaverFile& f) {
    std::string value;
    for (std::string line : f.list) {
        // Takes off the backslash that continues the line. The "\n" before it is two plain
        // characters and stays, as the separator that the loop below looks for.
        if (!line.empty() && line.back() == '\\') line.pop_back();
        value += line;
    }
    // For a file without the resource the text is empty, and erase then removes nothing, since it
    // stops at the end of the string.
    value.erase(0, std::string("programs:").size());
    std::vector<std::string> hacks;
    // Steps past the two characters of each separator. With a, backslash, n, b the first piece
    // ends at 1 and the next starts at 3; that one ends at the size, 4, and 6 ends the loop.
    for (size_t from = 0; from <= value.size();) {
        size_t to = value.find("\\n", from);
        if (to == std::string::npos) to = value.size();
        std::string hack = value.substr(from, to - from);
        const size_t a = hack.find_first_not_of(" \t"), b = hack.find_last_not_of(" \t");
        // Blank pieces, such as the one after the last separator, are dropped. A disabled hack
        // with its leading dash is kept, because it still takes up a number that selected: counts.
        if (a != std::string::npos) hacks.push_back(hack.substr(a, b - a + 1));
        from = to + 2;
    }
    return hacks;
}

// The block of shell commands that follows the line `marker` in the README.
std::string ReadmeBlock(const std::string& readme, const std::string& marker) {
    std::istringstream in(readme);
    std::string block, line;
    bool found = false, inside = false;
    while (std::getline(in, line)) {
        // A blank line has no first character, and the search then gives npos. min turns that into
        // the line's length, so that substr returns an empty text and does not throw. The indent
        // goes because the block may stand inside a list.
        const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (!found) {
            found = trimmed == marker;
        } else if (!inside) {
            // The fence must be the very next line after the marker. With text between them the
            // result is empty, and the caller's search for the option then fails the test.
            if (trimmed != "```sh") return {};
            inside = true;
        } else if (trimmed == "```") {
            return block;
        } else {
            block += trimmed + "\n";
        }
    }
    // Reached when the marker is missing or the block is not closed: half a script is not
    // returned.
    return {};
}

}  // namespace

// The README's step that puts Zemtor into ~/.xscreensaver, run as it stands
// on the files a user may have and from the folders a user may stand in:
// the entry goes at the end of the list, the hack that selected: counts to
// stays the same, nothing else changes, a second run changes nothing and
// keeps the first backup; the README's undo takes the entry out again.
// The block names the installed script; the tree's own stands in for it
// at that name (the release check compares the two), as the build's
// program stands in for the installed one on PATH.
TEST_F(ProgramTest, TheReadmesXscreensaverStepKeepsTheSelectedHack) {
    namespace fs = std::filesystem;
    const std::string source = fs::canonical(fs::path(ZEMTOR_TEST_DATA) / "../..");
    const std::string readme = ReadFileBytes(source + "/README.md");
    const std::string installed = "/usr/share/zemtor/xscreensaver-add.awk";
    auto withScript = [&](std::string block, const std::string& script) {
        const size_t at = block.find(installed);
        if (at != std::string::npos) block.replace(at, installed.size(), script);
        return block;
    };
    const std::string addBlock = ReadmeBlock(readme, "<!-- tests/program_test.cpp runs this block as it stands -->");
    const std::string undoBlock = ReadmeBlock(readme, "<!-- tests/program_test.cpp runs this block too -->");
    ASSERT_NE(addBlock.find("--print-xscreensaver-entry"), std::string::npos) << "no such block in the README";
    ASSERT_NE(addBlock.find(installed), std::string::npos) << "the block does not run the installed script";
    ASSERT_NE(undoBlock, "") << "no undo block in the README";
    const std::string add = withScript(addBlock, source + "/desktop/xscreensaver-add.awk");

    // As xscreensaver-settings writes the file, with a GL hack right before
    // the selected one and a disabled one after it.
    const std::string written =
        "# XScreenSaver Preferences File\n"
        "mode:\t\tone\n"
        "selected:\t2\n"
        "programs:\t\t\t\t\t\t\t\t      \\\n"
        "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
        "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
        "\t\t\t\tqix -root -solid\t\t\t    \\n\\\n"
        "-\t\t\t\txjack -root\t\t\t\t    \\n\\\n"
        "  \"Qix (mono)\"  \t\tqix -root -count 1\t\t    \\n\\\n"
        "\n"
        "\n"
        "pointerHysteresis:\t10\n";
    const struct Case {
        const char* name;
        std::optional<std::string> before;  // none: no file yet
    } cases[] = {
        {"as written by xscreensaver-settings", written},
        {"a last hack without a continuation",
         "selected: 1\nprograms: \\\n  maze -root \\n\\\n  qix -root -solid \\n\nlock: False\n"},
        {"a last hack without its \\n either", "selected: 0\nprograms: \\\n  maze -root \\n\\\n  qix -root\n"},
        {"a file that ends inside the list", "selected: 0\nprograms: \\\n  maze -root \\n\\"},
        {"an empty list", "selected: -1\nprograms:\ntimeout: 0:10:00\n"},
        {"no list at all", "timeout: 0:10:00\n"},
        {"no file at all", std::nullopt},
    };
    // The top folder, build/ (where building leaves the reader) and the root.
    const std::string folders[] = {source, ZEMTOR_BINARY_DIR, "/"};
    const std::string home = root_ + "/home", file = home + "/.xscreensaver", backup = file + ".before-zemtor";
    const std::string path = std::string(ZEMTOR_BINARY_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "");
    // The entry as the built program prints it for this PATH.
    ASSERT_EQ(std::system(("PATH='" + path + "' zemtor /s --print-xscreensaver-entry > '" + root_ + "/entry'").c_str()),
              0);
    const std::string entry = ReadFileBytes(root_ + "/entry");
    ASSERT_GT(entry.size(), 2u);
    const std::vector<std::string> entryHack = Hacks({{"programs: " + entry.substr(0, entry.size() - 2)}, {}});
    ASSERT_EQ(entryHack.size(), 1u) << entry;
    auto run = [&](const std::string& block, const std::string& folder, const std::string& pathHere) {
        const std::string script = root_ + "/step.sh";
        WriteFileBytes(script, block);
        const std::string command = "cd '" + folder + "' && HOME='" + home + "' PATH='" + pathHere + "' bash '" +
                                    script + "' > '" + root_ + "/step.out' 2>&1";
        return std::system(command.c_str());
    };
    auto leftOver = [&] { return zemtor::test::OtherEntries(home, ".xscreensaver") - (fs::exists(backup) ? 1 : 0); };
    for (const std::string& folder : folders)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", from " + folder);
            fs::remove_all(home);
            fs::create_directories(home);
            if (c.before) WriteFileBytes(file, *c.before);
            ASSERT_EQ(run(add, folder, path), 0) << ReadFileBytes(root_ + "/step.out");
            const std::string after = ReadFileBytes(file);
            const TXscreensaverFile was = SplitXscreensaverFile(c.before.value_or("")),
                                    is = SplitXscreensaverFile(after);
            std::vector<std::string> expected = Hacks(was);
            if (!c.before || was.list.empty()) expected.clear();
            const std::vector<std::string> without = expected;
            expected.push_back(entryHack[0]);
            EXPECT_EQ(Hacks(is), expected) << after;
            EXPECT_EQ(is.others, was.others) << after;
            const std::string original = ReadFileBytes(backup);
            if (c.before) {
                EXPECT_EQ(original, *c.before);
            }
            // Once is enough: a second run leaves the file as it is, and the
            // backup is still the file from before the first.
            ASSERT_EQ(run(add, folder, path), 0) << ReadFileBytes(root_ + "/step.out");
            EXPECT_EQ(ReadFileBytes(file), after);
            EXPECT_EQ(ReadFileBytes(backup), original);
            EXPECT_EQ(leftOver(), 0) << "a temporary file stayed in the home folder";
            // The undo takes out the entry and nothing else.
            ASSERT_EQ(run(undoBlock, folder, path), 0) << ReadFileBytes(root_ + "/step.out");
            const TXscreensaverFile undone = SplitXscreensaverFile(ReadFileBytes(file));
            EXPECT_EQ(Hacks(undone), without) << ReadFileBytes(file);
            EXPECT_EQ(undone.others, was.others) << ReadFileBytes(file);
            EXPECT_EQ(leftOver(), 0) << "a temporary file stayed in the home folder";
        }
    // The hack that selected: 2 counted to before is still the third.
    fs::remove_all(home);
    fs::create_directories(home);
    WriteFileBytes(file, written);
    ASSERT_EQ(run(add, source, path), 0);
    EXPECT_EQ(Hacks(SplitXscreensaverFile(ReadFileBytes(file)))[2], "qix -root -solid");

    // Without the script (the package not installed), or without zemtor on
    // PATH, the step fails and the file stays whole.
    const struct Broken {
        const char* name;
        std::string block, path;
    } broken[] = {
        {"no script", withScript(addBlock, root_ + "/missing.awk"), path},
        {"no zemtor", add, "/usr/bin:/bin"},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.name);
        fs::remove_all(home);
        fs::create_directories(home);
        WriteFileBytes(file, written);
        EXPECT_NE(run(b.block, ZEMTOR_BINARY_DIR, b.path), 0) << "the step says it worked";
        EXPECT_EQ(ReadFileBytes(file), written);
        EXPECT_EQ(leftOver(), 0) << "a temporary file stayed in the home folder";
    }
}

namespace {

// The anchor GitHub gives a heading: lower case, blanks as hyphens, other
// punctuation (a code span's backticks, commas) dropped; a repeated one
// gets -1, -2, ...
std::set<std::string> HeadingAnchors(const std::string& page) {
    std::set<std::string> anchors;
    std::istringstream in(page);
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced || line.empty() || line[0] != '#') continue;
        std::string id;
        for (unsigned char c : line.substr(std::min(line.find_first_not_of('#'), line.size()))) {
            if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80) id += static_cast<char>(std::tolower(c));
            else if (c == ' ') id += '-';
        }
        if (!id.empty() && id[0] == '-') id.erase(0, 1);
        std::string unique = id;
        for (int n = 1; anchors.count(unique); ++n) unique = id + "-" + std::to_string(n);
        anchors.insert(unique);
    }
    return anchors;
}

// The links of a Markdown page, outside its code, that lead nowhere: a
// relative path that is not there beside the page, or an anchor that the
// page it names (Markdown headings, HTML ids) does not have.
std::vector<std::string> BrokenLinks(const std::filesystem::path& page) {
    namespace fs = std::filesystem;
    static const std::regex link(R"(\]\(([^()\s]+)\))"), code("`[^`]*`"), scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
    static const std::regex htmlId(R"re(\s(?:id|name)="([^"]+)")re");
    auto anchorsOf = [](const fs::path& target) {
        const std::string text = ReadFileBytes(target.string());
        if (target.extension() == ".md") return HeadingAnchors(text);
        std::set<std::string> ids;
        for (std::sregex_iterator it(text.begin(), text.end(), htmlId), end; it != end; ++it) ids.insert((*it)[1]);
        return ids;
    };
    std::vector<std::string> broken;
    std::istringstream in(ReadFileBytes(page.string()));
    bool fenced = false;
    for (std::string line; std::getline(in, line);) {
        const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (trimmed.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced || trimmed.rfind("```", 0) == 0) continue;
        line = std::regex_replace(line, code, "");
        for (std::sregex_iterator it(line.begin(), line.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            if (std::regex_search(target, scheme)) continue;  // the web, mail: not ours to check
            const size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path to = file.empty() ? page : page.parent_path() / file;
            if (!fs::exists(to) ||
                (hash != std::string::npos && !fs::is_directory(to) && !anchorsOf(to).count(target.substr(hash + 1))))
                broken.push_back(target);
        }
    }
    return broken;
}

}  // namespace

// The README and the guides in docs/ link one another, the pictures and the
// sources: every relative link leads to a file that is there, and to a
// heading that page has; and every guide is linked from the README.
TEST_F(ProgramTest, EveryLinkOfTheReadmeAndTheGuidesLeadsSomewhere) {
    namespace fs = std::filesystem;
    // The check itself, on a small tree.
    fs::create_directories(root_ + "/tree/docs");
    WriteFileBytes(root_ + "/tree/docs/guide.md", "# A guide\n\n## What `--scale` does, and why\n\n## A guide\n");
    WriteFileBytes(root_ + "/tree/docs/page.html", "<h2 id=\"run\">Run</h2>\n");
    WriteFileBytes(root_ + "/tree/README.md",
                   "# Top, first\n\n"
                   "[a](docs/guide.md) [b](docs/guide.md#what---scale-does-and-why) [c](#top-first) [d](docs/)\n"
                   "[e](docs/guide.md#a-guide-1) [f](docs/page.html#run) [web](https://example.org/nowhere.md)\n"
                   "[gone](docs/gone.md) [as it reads](docs/guide.md#what-scale-does) ![picture](docs/none.png)\n"
                   "[twice](docs/guide.md#a-guide-2) [no id](docs/page.html#stop) [none here](#top)\n"
                   "`[in code](nowhere.md)`\n"
                   "   ```sh\n   [ -e x ](nowhere)\n   ```\n");
    EXPECT_EQ(BrokenLinks(root_ + "/tree/README.md"),
              (std::vector<std::string>{"docs/gone.md", "docs/guide.md#what-scale-does", "docs/none.png",
                                        "docs/guide.md#a-guide-2", "docs/page.html#stop", "#top"}));

    const fs::path source = ZEMTOR_SOURCE_DIR;
    const std::string readme = ReadFileBytes((source / "README.md").string());
    std::vector<fs::path> pages{source / "README.md"};
    for (const fs::directory_entry& e : fs::directory_iterator(source / "docs"))
        if (e.path().extension() == ".md") pages.push_back(e.path());
    ASSERT_GT(pages.size(), 1u) << "no guides in docs/";
    for (const fs::path& page : pages) {
        EXPECT_EQ(BrokenLinks(page), std::vector<std::string>{}) << page.filename();
        if (page.filename() != "README.md") {
            EXPECT_NE(readme.find("](docs/" + page.filename().string() + ")"), std::string::npos)
                << page.filename() << " is not linked from the README";
        }
    }
}

// Installed from the package, the example trains show from the first start:
// with only the system's file (/etc/xdg/zemtor/Zemtor.INI, here the test's
// own XDG_CONFIG_DIRS), the scene and the dialog show what they show with
// that file as the user's, and write nothing; with no file anywhere the
// tracks stay empty.
TEST_F(ProgramTest, TheSystemsExampleTrainsShowFromTheFirstStart) {
    const std::string example = ReadFileBytes(std::string(ZEMTOR_SOURCE_DIR) + "/docs/Zemtor.INI");
    ASSERT_NE(example, "");
    auto shot = [&](const char* mode, const std::string& name, TBitmap& picture) {
        const std::string png = root_ + "/" + name + ".png";
        const TRunResult o = RunZemtor({mode, "--snapshot=" + png, "--ticks=64", "--screen=800x600"});
        ASSERT_EQ(o.code, 0) << o.err;
        ASSERT_TRUE(ReadPng(png, picture)) << png;
    };
    for (const char* mode : {"/s", "/c"}) {
        SCOPED_TRACE(mode);
        TBitmap none, system, own;
        shot(mode, "none", none);
        WriteFileBytes(SystemFile(), example);
        shot(mode, "system", system);
        EXPECT_FALSE(std::filesystem::exists(SettingsDir())) << "a snapshot wrote the user's settings";
        WriteFileBytes(SettingsFile(), example);
        shot(mode, "own", own);
        EXPECT_TRUE(system.SamePixels(own)) << "the system's file is not what the program showed";
        EXPECT_FALSE(none.SamePixels(own)) << "the example trains showed without a file";
        EXPECT_EQ(ReadFileBytes(SystemFile()), example);
        std::filesystem::remove_all(SettingsDir());
        std::filesystem::remove(SystemFile());
        if (std::string(mode) == "/s") {
            bool black = true;
            for (int y = 0; y < none.Height() && black; ++y)
                for (int x = 0; x < none.Width() && black; ++x) black = none.Pixel(x, y) == 0;
            EXPECT_TRUE(black) << "a track without a train is not black";
        }
    }
}

// A display that is named but not there: one line on stderr that names it,
// exit code 1, and no fall-back to a driver that shows nothing (SDL's
// off-screen one would run on, invisible, for ever).
TEST_F(ProgramTest, DisplaysThatAreNotThereEndAtOnceWithOneLine) {
    // A display number no server takes.
    const std::string x = ":65432";
    // The folder exists and is empty, so the Wayland failure comes from the missing socket and not
    // from a missing folder.
    const std::string runtime = (std::filesystem::path(SettingsFile()).parent_path() / "run").string();
    std::filesystem::create_directories(runtime);
    struct Case {
        const char *display, *wayland, *runtimeDir, *driver;
        std::string says;
    };
    // A null leaves the variable unset. The rows with a driver show that the SDL setting changes
    // neither the outcome nor the message, and with both displays named the message must name
    // both.
    const Case cases[] = {
        {x.c_str(), nullptr, nullptr, nullptr, "cannot open the X display " + x},
        {x.c_str(), nullptr, nullptr, "offscreen", "cannot open the X display " + x},
        {x.c_str(), nullptr, nullptr, "wayland", "cannot open the X display " + x},
        {nullptr, "zemtor-none", runtime.c_str(), nullptr, "cannot open the Wayland display zemtor-none"},
        {nullptr, "zemtor-none", nullptr, nullptr,
         "cannot open the Wayland display zemtor-none (XDG_RUNTIME_DIR is not set)"},
        {x.c_str(), "zemtor-none", runtime.c_str(), "dummy",
         "cannot open the X display " + x + " nor the Wayland display zemtor-none"},
    };
    // A run that fell back to a driver of SDL's own would never return.
    alarm(60);
    for (const Case& c : cases)
        for (const char* mode : {"/s", "/c"}) {
            TEnv d("DISPLAY", c.display), w("WAYLAND_DISPLAY", c.wayland), r("XDG_RUNTIME_DIR", c.runtimeDir),
                v("SDL_VIDEODRIVER", c.driver);
            ::testing::internal::CaptureStderr();
            const TRunResult o = RunZemtor({mode});
            // The message may arrive through the process's own stderr or through the result of the
            // run. Joined and compared whole, they also catch a second line that a library might
            // print.
            const std::string err = ::testing::internal::GetCapturedStderr() + o.err;
            // One side is made a std::string so that the texts are compared; two plain pointers
            // would compare addresses.
            const std::string want = std::string("zemtor: cannot show the ") +
                                     (mode == std::string("/s") ? "screensaver" : "dialog") + ": " + c.says + "\n";
            EXPECT_EQ(o.code, 1) << mode << " " << want;
            EXPECT_EQ(err, want) << mode;
        }
    // Cancels the timer; left running, its signal would end the whole test process in the middle
    // of a later test.
    alarm(0);
}
