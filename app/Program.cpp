#include "app/Program.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>

#include "app/EndSignals.h"
#include "app/Startup.h"
#include "dialog/UConfig.h"
#include "platform/ui/Application.h"
#include "platform/dialogs/MessageForm.h"
#include "platform/core/SysUtils.h"
#include "platform/files/IniFile.h"
#include "platform/files/WholeFile.h"
#include "platform/backend/Drivers.h"
#include "platform/backend/IdleWatch.h"
#include "platform/backend/MemoryScreen.h"
#include "platform/backend/Viewport.h"
#include "scene/USalva.h"
#include "settings/TrainSettings.h"

namespace zemtor {

namespace {

// Digits only: no sign, no blanks, no trailing text.
bool ParseCount(std::string_view s, uint64_t max, uint64_t& out) {
    if (s.empty()) return false;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v > max) return false;
    out = v;
    return true;
}

bool ParseScreen(std::string_view s, TSize& out) {
    const size_t x = s.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    uint64_t w = 0, h = 0;
    if (!ParseCount(s.substr(0, x), kMaxScreenSide, w) || !ParseCount(s.substr(x + 1), kMaxScreenSide, h)) return false;
    if (w == 0 || h == 0) return false;
    out = {static_cast<int>(w), static_cast<int>(h)};
    return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Takes the digits before one of stops (or the end) off the front of s.
bool TakeCount(std::string_view& s, std::string_view stops, uint64_t max, uint64_t& out) {
    const size_t end = std::min(s.find_first_of(stops), s.size());
    if (!ParseCount(s.substr(0, end), max, out)) return false;
    s.remove_prefix(end);
    return true;
}

// Where Debian's xscreensaver looks for its hacks (it puts this folder
// before $PATH).
constexpr char kXscreensaverHackDir[] = "/usr/libexec/xscreensaver";

// s as one word for /bin/sh, which runs xscreensaver's programs list.
std::string ShellWord(const std::string& s) {
    const bool plain = !s.empty() && s.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789/._-+") == std::string::npos;
    if (plain) return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

std::optional<std::vector<TRect>> ParseMonitors(std::string_view s) {
    std::vector<TRect> out;
    for (;;) {
        uint64_t w = 0, h = 0, x = 0, y = 0;
        const auto skip = [&s](char c) {
            if (s.empty() || s.front() != c) return false;
            s.remove_prefix(1);
            return true;
        };
        if (!TakeCount(s, "xX", kMaxScreenSide, w) || !(skip('x') || skip('X')) ||
            !TakeCount(s, "+", kMaxScreenSide, h) || !skip('+') || !TakeCount(s, "+", kMaxScreenSide, x) ||
            !skip('+') || !TakeCount(s, ",", kMaxScreenSide, y) || w == 0 || h == 0)
            return std::nullopt;
        out.push_back(Bounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)));
        if (s.empty()) return out;
        if (!skip(',')) return std::nullopt;
    }
}

std::optional<uint64_t> ParseWindowId(std::string_view s) {
    int base = 10;
    if (StartsWith(s, "0x") || StartsWith(s, "0X")) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || end != s.data() + s.size() || v == 0 || v > UINT32_MAX) return std::nullopt;
    return v;
}

std::optional<uint64_t> EmbedWindow(const TRunOptions& o, const char* xscreensaverWindow, std::string* error) {
    if (o.WindowId) return *o.WindowId;
    if (!xscreensaverWindow || !*xscreensaverWindow) return 0;  // the root window itself
    if (const auto id = ParseWindowId(xscreensaverWindow)) return *id;
    if (error)
        *error = std::string("XSCREENSAVER_WINDOW holds \"") + xscreensaverWindow +
                 "\", not a window id (0x followed by hexadecimal digits, or decimal)";
    return std::nullopt;
}

std::string XscreensaverEntry(const std::string& programPath, const char* path, const std::string& hackDir, int scale) {
    namespace fs = std::filesystem;
    // Found under its own name, the entry also matches zemtor.xml, which
    // xscreensaver's settings program looks up by that name.
    std::vector<std::string> dirs{hackDir};
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        dirs.emplace_back(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    std::string command = ShellWord(programPath);
    for (const std::string& d : dirs) {
        std::error_code ec;
        if (!d.empty() && fs::equivalent(fs::path(d) / "zemtor", programPath, ec)) {
            command = "zemtor";
            break;
        }
        // The first zemtor on the way is the one that runs, even another one.
        if (!d.empty() && fs::exists(fs::path(d) / "zemtor", ec)) break;
    }
    // The default scale is no option: zemtor.xml's first choice, as
    // xscreensaver's settings show it.
    std::string options = " /s --root";
    if (scale == kAutoScale) options += " --scale auto";
    else if (scale != 1) options += " --scale " + std::to_string(scale);
    return "  " + command + options + "  \\n\\";
}

namespace {

// What a word that stands instead of the switch asks for.
enum class TAnswer { None, Usage, Version };

// Parsing in progress: the options so far, and what only the whole line
// can judge.
struct TParse {
    TRunOptions o;
    bool ticksGiven = false, screenGiven = false;
    TAnswer answer = TAnswer::None;
};

// What an option's setter makes of its value: nullopt when it took it,
// else the one-line reason.
using TSetResult = std::optional<std::string>;

enum class TValueKind {
    None,         // --root
    Joined,       // --ticks=N only
    JoinedOrNext  // --scale=2, or as xscreensaver's settings write it, --scale 2
};

enum class TOptionScope {
    Scene,   // after /s only
    Either,  // after /s or /c
    Alone,   // instead of the switch, alone: words a Windows host never passes
    Idle     // instead of the switch, with the scene's display options after it
};

struct TOption {
    std::string_view name;
    TValueKind kind;
    TOptionScope scope;
    std::string_view synopsis;           // as the usage shows it; empty: not shown
    std::string_view known;              // as the list after an unknown option shows it
    std::string_view missing;            // JoinedOrNext with nothing after it
    std::vector<std::string_view> help;  // the usage's lines for it
    TSetResult (*set)(std::string_view value, TParse& p);
};

TSetResult SetUsage(std::string_view, TParse& p) {
    p.answer = TAnswer::Usage;
    return std::nullopt;
}

TSetResult SetVersion(std::string_view, TParse& p) {
    p.answer = TAnswer::Version;
    return std::nullopt;
}

[[maybe_unused]] TSetResult SetRoot(std::string_view, TParse& p) {
    p.o.Root = true;
    return std::nullopt;
}

[[maybe_unused]] TSetResult SetWindowId(std::string_view id, TParse& p) {
    p.o.WindowId = ParseWindowId(id);
    if (p.o.WindowId) return std::nullopt;
    return "--window-id takes an X window id, 0x followed by hexadecimal digits or decimal, not \"" + std::string(id) +
           "\"";
}

// A scale as --scale and the settings file's Escala take it: 1 to 4, or
// auto (kAutoScale).
std::optional<int> ParseScale(std::string_view value) {
    uint64_t n = 0;
    if (value == "auto") return kAutoScale;
    if (ParseCount(value, kMaxScale, n) && n >= kMinScale) return static_cast<int>(n);
    return std::nullopt;
}

std::string ScaleRange() {
    return "a whole number from " + std::to_string(kMinScale) + " to " + std::to_string(kMaxScale) + " or auto";
}

TSetResult SetScale(std::string_view value, TParse& p) {
    const auto scale = ParseScale(value);
    if (!scale) return "--scale takes " + ScaleRange() + ", not \"" + std::string(value) + "\"";
    p.o.Scale = *scale;
    p.o.ScaleGiven = true;
    return std::nullopt;
}

[[maybe_unused]] TSetResult SetIdle(std::string_view value, TParse& p) {
    p.o.IdleMs = ParseIdleMinutes(value);
    if (p.o.IdleMs) return std::nullopt;
    return "--idle takes minutes from 0.1 to 1440, with at most two decimals after a point (5, 2.5, 0.25), not \"" +
           std::string(value) + "\"";
}

[[maybe_unused]] TSetResult SetPrintEntry(std::string_view, TParse& p) {
    p.o.PrintXscreensaverEntry = true;
    return std::nullopt;
}

TSetResult SetSnapshot(std::string_view file, TParse& p) {
    if (file.empty()) return "--snapshot needs a file name: --snapshot=FILE.png";
    p.o.Snapshot = std::string(file);
    return std::nullopt;
}

TSetResult SetTicks(std::string_view value, TParse& p) {
    uint64_t n = 0;
    if (!ParseCount(value, UINT32_MAX, n))
        return "--ticks takes a whole number of ticks from 0 to 4294967295, not \"" + std::string(value) + "\"";
    p.o.Ticks = static_cast<uint32_t>(n);
    p.ticksGiven = true;
    return std::nullopt;
}

TSetResult SetScreen(std::string_view value, TParse& p) {
    if (!ParseScreen(value, p.o.ScreenSize))
        return "--screen takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxScreenSide) + ", not \"" +
               std::string(value) + "\"";
    p.screenGiven = true;
    return std::nullopt;
}

TSetResult SetMonitors(std::string_view value, TParse& p) {
    const auto list = ParseMonitors(value);
    if (!list)
        return "--monitors takes WIDTHxHEIGHT+X+Y of each monitor, comma-separated, not \"" + std::string(value) + "\"";
    p.o.Monitors = *list;
    return std::nullopt;
}

// Every word the program takes besides the switch, in the order the usage
// lists them. The usage, the list after an unknown option and the check of
// the manual page and the README are all made from it.
const std::vector<TOption>& Options() {
    using K = TValueKind;
    using S = TOptionScope;
    // clang-format off
    static const std::vector<TOption> table{
        {"--help", K::None, S::Alone, "--help", "", "", {}, SetUsage},
        {"-h", K::None, S::Alone, "", "", "", {}, SetUsage},  // the same, as Linux users type it
        {"--version", K::None, S::Alone, "--version", "", "", {}, SetVersion},
        {"--scale", K::JoinedOrNext, S::Scene, "--scale N", "--scale=N", "--scale needs a number: --scale 2",
         {"every pixel of the scene as N by N: 1 to 4, or auto (the",
          "screen's height divided by 1080); by default Escala of",
          "[Pantalla] in the settings file, else 1"},
         SetScale},
#ifndef _WIN32
        // An xscreensaver hack's options: X11 has them, Windows has no such host.
        {"--root", K::None, S::Scene, "--root", "--root", "",
         {"as an xscreensaver hack: into the window $XSCREENSAVER_WINDOW", "names, or the root window"}, SetRoot},
        {"--window-id", K::JoinedOrNext, S::Scene, "--window-id ID", "--window-id ID",
         "--window-id needs a window id: --window-id 0x1a00003", {"into the window ID (xscreensaver's preview)"},
         SetWindowId},
        {"--print-xscreensaver-entry", K::None, S::Scene, "--print-xscreensaver-entry", "--print-xscreensaver-entry",
         "", {"prints the line for the programs list of ~/.xscreensaver"}, SetPrintEntry},
        // Wayland's compositor tells idle time; neither X11 nor Windows needs it.
        {"--idle", K::JoinedOrNext, S::Idle, "--idle MINUTES [--scale N]", "", "--idle needs minutes: --idle 5",
         {"on Wayland without an idle daemon: the", "screensaver each time nobody has used the seat",
          "for MINUTES (0.1 to 1440), until a signal ends", "the program"},
         SetIdle},
#endif
        {"--snapshot", K::Joined, S::Either, "--snapshot=FILE.png", "--snapshot=FILE.png", "",
         {"draws without a display and writes the screen to FILE.png"}, SetSnapshot},
        {"--ticks", K::Joined, S::Either, "--ticks=N", "--ticks=N", "",
         {"with --snapshot: lets N ticks of 1/64 s pass first"}, SetTicks},
        {"--screen", K::Joined, S::Either, "--screen=WxH", "--screen=WxH", "",
         {"with --snapshot: the screen's size, 1920x1080 by default"}, SetScreen},
        {"--monitors", K::Joined, S::Either, "--monitors=WxH+X+Y,...", "--monitors=WxH+X+Y,...", "",
         {"with --snapshot: the screen split into these monitors, the", "primary first, each with a scene of its own"},
         SetMonitors},
    };
    // clang-format on
    return table;
}

// The option of the given place that word names, and where its value is;
// nullptr for none.
const TOption* FindOption(std::string_view word, bool alone, std::string_view& joinedValue, bool& joined) {
    for (const TOption& opt : Options()) {
        if ((opt.scope == TOptionScope::Alone) != alone) continue;
        if (word == opt.name && opt.kind != TValueKind::Joined) {
            joined = false;
            return &opt;
        }
        if (opt.kind != TValueKind::None && word.size() > opt.name.size() && StartsWith(word, opt.name) &&
            word[opt.name.size()] == '=') {
            joined = true;
            joinedValue = word.substr(opt.name.size() + 1);
            return &opt;
        }
    }
    return nullptr;
}

// "--snapshot=FILE.png, --ticks=N, ...": the options after /s or /c, then
// those of the scene alone.
std::string KnownOptions() {
    std::string known;
    for (const TOptionScope scope : {TOptionScope::Either, TOptionScope::Scene})
        for (const TOption& opt : Options())
            if (opt.scope == scope) known += (known.empty() ? "" : ", ") + std::string(opt.known);
    return known;
}

// The usage's lines for the options of one scope.
std::string OptionLines(TOptionScope scope) {
    constexpr size_t kTextColumn = 17;  // after the two blanks of the indent
    constexpr size_t kLongName = 20;    // longer names take a line to themselves
    const std::string indent(2 + kTextColumn, ' ');
    std::string lines;
    for (const TOption& opt : Options()) {
        if (opt.scope != scope) continue;
        std::string line = "  " + std::string(opt.synopsis);
        if (opt.synopsis.size() > kLongName) line += "\n" + indent;
        else line += std::string(std::max(kTextColumn, opt.synopsis.size() + 2) - opt.synopsis.size(), ' ');
        for (size_t i = 0; i < opt.help.size(); ++i) line += (i ? indent : "") + std::string(opt.help[i]) + "\n";
        lines += line;
    }
    return lines;
}

// What only the whole line can judge: which options go together, and
// whether the monitors fit the screen (which they make when it is not given).
TSetResult CheckTogether(TParse& p) {
    TRunOptions& o = p.o;
    if ((p.ticksGiven || p.screenGiven) && !o.Snapshot) return "--ticks and --screen go with --snapshot=FILE.png";
    if (!o.Monitors.empty() && !o.Snapshot)
        return "--monitors goes with --snapshot=FILE.png (on a display the scene covers its own monitors)";
    if (!o.Monitors.empty()) {
        const TRect all = Hull(o.Monitors);
        if (!p.screenGiven) {
            if (all.Right > kMaxScreenSide || all.Bottom > kMaxScreenSide)
                return "--monitors need a screen of " + std::to_string(all.Right) + "x" + std::to_string(all.Bottom) +
                       ", more than " + std::to_string(kMaxScreenSide) + " on a side";
            o.ScreenSize = {all.Right, all.Bottom};
        } else {
            for (const TRect& m : o.Monitors)
                if (m.Right > o.ScreenSize.cx || m.Bottom > o.ScreenSize.cy)
                    return "monitor " + std::to_string(m.Width()) + "x" + std::to_string(m.Height()) + "+" +
                           std::to_string(m.Left) + "+" + std::to_string(m.Top) + " does not fit on the screen of " +
                           std::to_string(o.ScreenSize.cx) + "x" + std::to_string(o.ScreenSize.cy);
        }
    }
    if (o.Snapshot && (o.Root || o.WindowId))
        return "--snapshot draws without a display; it does not go with --root or --window-id";
    if (o.IdleMs) {
        const char* other = o.Snapshot                 ? "--snapshot"
                            : o.Root                   ? "--root"
                            : o.WindowId               ? "--window-id"
                            : o.PrintXscreensaverEntry ? "--print-xscreensaver-entry"
                                                       : nullptr;
        if (other)
            return std::string("--idle shows the scene on the compositor's outputs; it does not go with ") + other;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> OptionWords() {
    std::vector<std::string> words;
    for (const TOption& opt : Options()) words.emplace_back(opt.name);
    return words;
}

namespace {

// Where the words parsed stand: after the switch, or a whole line that
// begins with --idle, the one place where --idle stands.
enum class TWordsAt { AfterSwitch, IdleStart };

std::optional<TRunOptions> ParseWords(const std::vector<std::string>& args, TWordsAt at, std::string* error) {
    TParse p;
    auto fail = [&](const std::string& why) -> std::optional<TRunOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view word = args[i];
        if (!StartsWith(word, "--")) continue;  // the system's own extra arguments
        std::string_view value;
        bool joined = false;
        const TOption* opt = FindOption(word, false, value, joined);
        if (!opt) return fail("unknown option " + args[i] + " (known: " + KnownOptions() + ")");
        if (opt->scope == TOptionScope::Idle && !(at == TWordsAt::IdleStart && i == 0))
            return fail(std::string(opt->name) + " comes first, instead of /s: zemtor " + std::string(opt->synopsis));
        if (opt->kind == TValueKind::JoinedOrNext && !joined) {
            if (i + 1 >= args.size()) return fail(std::string(opt->missing));
            value = args[++i];
        }
        if (const TSetResult why = opt->set(value, p)) return fail(*why);
        if (opt->scope == TOptionScope::Scene) p.o.SceneOnly = true;
    }
    if (const TSetResult why = CheckTogether(p)) return fail(*why);
    return p.o;
}

}  // namespace

std::optional<TRunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string* error) {
    return ParseWords(args, TWordsAt::AfterSwitch, error);
}

std::optional<TRunOptions> ParseIdleStart(const std::vector<std::string>& args, std::string* error) {
    return ParseWords(args, TWordsAt::IdleStart, error);
}

std::optional<uint64_t> ParseIdleMinutes(std::string_view s) {
    constexpr uint64_t kLeast = 10, kMost = uint64_t{1440} * 100;  // in hundredths of a minute
    const size_t point = s.find('.');
    uint64_t whole = 0, hundredths = 0;
    if (!ParseCount(s.substr(0, point), kMost, whole)) return std::nullopt;
    if (point != std::string_view::npos) {
        const std::string_view decimals = s.substr(point + 1);
        if (decimals.empty() || decimals.size() > 2 || !ParseCount(decimals, 99, hundredths)) return std::nullopt;
        if (decimals.size() == 1) hundredths *= 10;
    }
    const uint64_t all = whole * 100 + hundredths;
    if (all < kLeast || all > kMost) return std::nullopt;
    return all * 600;  // 60000 ms a minute
}

std::string Usage(const std::string& settingsFile, const std::string& helpPage) {
    std::string alone;
    for (const TOption& opt : Options())
        if (opt.scope == TOptionScope::Alone && !opt.synopsis.empty())
            alone += (alone.empty() ? "" : " | ") + std::string(opt.synopsis);
    // Starts that come instead of the switch and run the scene.
    std::string starts;
    for (const TOption& opt : Options()) {
        if (opt.scope != TOptionScope::Idle) continue;
        starts += "       zemtor " + std::string(opt.synopsis) + "\n";
        for (std::string_view line : opt.help) starts += std::string(31, ' ') + std::string(line) + "\n";
    }
    std::string u =
        "Usage: zemtor /s [OPTION...]   the screensaver: the six trains full screen, until a key\n"
        "                               or a movement of the mouse\n"
        "       zemtor /c [OPTION...]   the settings dialog, to compose the six trains\n" +
        starts + "       zemtor " + alone +
        "\n"
        "\n"
        "Only the first argument chooses: /s or /c (either case, anything may follow the\n"
        "letter); any other ends at once without a word, as a Windows screensaver does.\n"
        "\n"
        "Options after /s:\n" +
        OptionLines(TOptionScope::Scene) + "Options after /s or /c:\n" + OptionLines(TOptionScope::Either) +
        "\n"
#ifdef _WIN32
        "The trains are kept in %APPDATA%\\Zemtor\\Zemtor.INI (until it is there, a Zemtor.INI\n"
        "in the Windows folder is read; saves go to the first)";
#else
        "The trains are kept in $XDG_CONFIG_HOME/zemtor/Zemtor.INI (by default\n"
        "~/.config/zemtor/Zemtor.INI; until it is there, the first zemtor/Zemtor.INI in\n"
        "$XDG_CONFIG_DIRS, by default /etc/xdg, is read; saves go to the first)";
#endif
    if (!settingsFile.empty()) u += "; here " + settingsFile;
#ifdef _WIN32
    // No manual pages there: the help page is all.
    if (!helpPage.empty()) u += ".\nMore on composing the trains in " + helpPage;
#else
    u += ".\nMore in man zemtor";
    if (!helpPage.empty()) u += ", and on composing the trains in " + helpPage;
#endif
    u += ".\n";
    return u;
}

namespace {

std::string ProgramPathOf(int argc, const char* const argv[]) {
    return ProgramPath(argc > 0 && argv[0] ? argv[0] : "");
}

// A word of the table's that stands alone (--help, -h, --version) as the
// first argument: printed, and 0; else nullopt. Words a Windows host never
// passes, so the switch table loses nothing: what a Linux user types first.
std::optional<int> AnswerLinuxWords(int argc, const char* const argv[], std::ostream& out) {
    if (argc < 2 || !argv[1]) return std::nullopt;
    std::string_view value;
    bool joined = false;
    const TOption* opt = FindOption(argv[1], true, value, joined);
    if (!opt) return std::nullopt;
    TParse p;
    opt->set(value, p);
    if (p.answer == TAnswer::Usage) {
        const std::string dir = SettingsDirectory();
        std::string page = FindHelpPage(ProgramPathOf(argc, argv), ZEMTOR_DATADIR);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(page, ec)) page.clear();
        out << Usage(dir.empty() ? std::string() : JoinPath(dir, kSettingsFileName), page) << std::flush;
        return 0;
    }
    if (p.answer == TAnswer::Version) {
        out << "zemtor " << kVersion << "\n" << std::flush;
        return 0;
    }
    return std::nullopt;
}

// Our options count only where the switch asks for a window: any other
// start ends at once, without a message, whatever follows. nullopt after
// saying why on err.
std::optional<TRunOptions> OptionsForMode(TStartMode mode, int argc, const char* const argv[], std::ostream& err) {
    if (mode == TStartMode::None) return TRunOptions{};
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i)
        if (argv[i]) rest.emplace_back(argv[i]);
    std::string why;
    auto options = ParseRunOptions(rest, &why);
    if (!options) {
        err << "zemtor: " << why << "\n";
        return std::nullopt;
    }
    if (options->SceneOnly && mode != TStartMode::Saver) {
        std::vector<std::string_view> names;
        for (const TOption& opt : Options())
            if (opt.scope == TOptionScope::Scene) names.push_back(opt.name);
        err << "zemtor: ";
        for (size_t i = 0; i < names.size(); ++i)
            err << (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") << names[i];
        err << " go with /s\n";
        return std::nullopt;
    }
    return options;
}

// The driver the options ask for: headless for a snapshot or when there is
// nothing to show. nullopt after saying why on err.
std::optional<TBackendRequest> RequestFor(TStartMode mode, const TRunOptions& options, std::ostream& err) {
    TBackendRequest request;
    request.Display.Scale = options.Scale;
    // The dialog is laid out for 96 DPI and scales nothing itself.
    request.Display.StretchedBySystem = mode == TStartMode::Config;
    // Windows starts the scene with /s alone: the pixel size lives in the
    // settings file there, and a --scale given here wins over it.
    if (mode == TStartMode::Saver && !options.ScaleGiven) {
        std::string why;
        request.Display.Scale = ScaleFromSettings(TIniFile(kSettingsFileName), &why);
        if (!why.empty()) err << "zemtor: " << why << "\n";
    }
    if (mode == TStartMode::None || options.Snapshot) {
        request.Driver = TDriver::Headless;
        request.ScreenSize = options.ScreenSize;
        request.Monitors = options.Monitors;
        // The window is shown at time 0 and the banners' timers fire once per
        // tick from then on, so the Nth step is the last before the limit.
        if (options.Snapshot) request.TimeLimitUs = static_cast<uint64_t>(options.Ticks) * TApplication::TimerTickUs;
        return request;
    }
    if (options.Root || options.WindowId) {
        std::string why;
        const auto window = EmbedWindow(options, std::getenv("XSCREENSAVER_WINDOW"), &why);
        if (!window) {
            err << "zemtor: " << why << "\n";
            return std::nullopt;
        }
        request.Display.Embed = true;
        request.Display.EmbedWindow = *window;
        // A preview pane lower than the six tracks still shows all of them.
        request.Display.FitRows = TSalvapantallas::kSceneRows;
    } else if (mode == TStartMode::Saver) {
        // Its own windows: the keys are the scene's whoever has the focus.
        request.Display.HoldInput = true;
    }
    return request;
}

}  // namespace

void StartForms(TApplication& app, TStartMode mode, const std::string& programPath) {
    app.SetTitle(kApplicationTitle);
    app.SetMessageFormMaker(&TMessageForm::MakeBox);
    app.SetHelpFile(HelpFilePath(programPath));
    app.SetHelpPage(FindHelpPage(programPath, ZEMTOR_DATADIR));
    switch (mode) {
        case TStartMode::Saver:
            if (auto* scene = app.CreateForm<TSalvapantallas>()) {
                CoverOtherMonitors(*scene);
                app.OnMonitorAdded = [scene](int monitor) { CoverNewMonitor(*scene, monitor); };
            }
            break;
        case TStartMode::Config:
            app.CreateForm<TConfiguracion>();
            break;
        case TStartMode::None:
            break;
    }
}

namespace {

// The loop on a display, to its end.
int RunOnDisplay(TApplication& app, std::ostream& err) {
    app.Run();
    // The display went away: whatever was shown is gone with it.
    if (const std::string lost = app.Backend().DisplayLost(); !lost.empty()) {
        err << "zemtor: " << lost << "\n";
        return 1;
    }
    // Another program destroyed our window: it ended as by its close.
    if (const std::string gone = app.Backend().DestroyedFromOutside(); !gone.empty()) err << "zemtor: " << gone << "\n";
    return 0;
}

// The loop up to the time limit, then the screen to the file.
int RunToSnapshot(TApplication& app, const std::string& file, std::ostream& err) {
    app.Run();
    // No display to show an error box on: say it here.
    const TMemoryScreen* screen = MemoryScreenOf(app.Backend());
    if (screen)
        for (const std::string& box : screen->UnseenMessageBoxes()) err << "zemtor: " << box << "\n";
    if (!app.MainForm()) {
        err << "zemtor: no window to take a snapshot of\n";
        return 1;
    }
    std::string why;
    if (!screen) why = std::string("the ") + app.Backend().Name() + " driver keeps no screen to write";
    if (!screen || !screen->WriteScreenPng(file, &why)) {
        err << "zemtor: cannot write the snapshot: " << why << "\n";
        return 1;
    }
    return 0;
}

// The run of one mode on the driver request asks for, to its end; signals
// (nullptr: none) end it in order.
int ShowMode(TStartMode mode, const TRunOptions& options, const TBackendRequest& request, TEndSignals* signals,
             const std::string& programPath, std::ostream& err) {
    std::string why;
    std::unique_ptr<TBackend> backend = CreateBackend(request, &why);
    if (!backend) {
        err << "zemtor: cannot show the " << (mode == TStartMode::Saver ? "screensaver" : "dialog") << ": " << why
            << "\n";
        return 1;
    }
    TApplication app(std::move(backend));
#ifndef _WIN32
    std::optional<TEndSignals::TWatch> watch;
    if (signals) watch.emplace(*signals, app);
#else
    (void)signals;
#endif
    app.OnReport = [&err](const std::string& line) { err << "zemtor: " << line << std::endl; };
    StartForms(app, mode, programPath);
    return options.Snapshot ? RunToSnapshot(app, *options.Snapshot, err) : RunOnDisplay(app, err);
}

#ifndef _WIN32
// zemtor --idle: the scene each time the compositor says the seat has been
// idle, each one on a driver of its own, as /s has it; in between the
// process sleeps. A signal ends it in order, in the wait or in a scene.
int RunOnIdle(const TRunOptions& options, const std::string& programPath, std::ostream& err) {
    try {
        TEndSignals signals;
        std::string why;
        const std::unique_ptr<TIdleWatch> idle = WatchIdle(*options.IdleMs, &why);
        if (!idle) {
            err << "zemtor: " << why << "\n";
            return 1;
        }
        for (;;) {
            switch (idle->WaitForIdle(signals.WakeFd())) {
                case TIdleWake::Woken:
                    return 0;  // the signal ends the program (main)
                case TIdleWake::Lost:
                    err << "zemtor: " << idle->LostLine() << "\n";
                    return 1;
                case TIdleWake::Idle:
                    break;
            }
            // The settings as they are now: the dialog may have changed them.
            const auto request = RequestFor(TStartMode::Saver, options, err);
            if (!request) return 2;
            const int code = ShowMode(TStartMode::Saver, options, *request, &signals, programPath, err);
            if (code != 0 || EndSignalReceived()) return code;
        }
    } catch (const std::exception& e) {
        err << "zemtor: " << e.what() << "\n";
        return 1;
    }
}
#endif

}  // namespace

int ScaleFromSettings(const TIniFile& ini, std::string* why) {
    const std::string value = ini.ReadString(kScreenSection, kScaleKey, "");
    if (value.empty()) return 1;
    if (SameTextAscii(value, "auto")) return kAutoScale;
    if (const auto scale = ParseScale(value)) return *scale;
    if (why) {
        const std::string file = ini.Path().empty() ? ini.FileName() : ini.Path();
        *why = std::string(kScaleKey) + " in [" + kScreenSection + "] of " + file + " takes " + ScaleRange() +
               ", not \"" + value + "\": the scene is drawn at 1";
    }
    return 1;
}

int RunProgram(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    if (const auto answered = AnswerLinuxWords(argc, argv, out)) return *answered;
#ifndef _WIN32
    std::string_view value;
    bool joined = false;
    const TOption* first = argc > 1 && argv[1] ? FindOption(argv[1], false, value, joined) : nullptr;
    if (first && first->scope == TOptionScope::Idle) {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i)
            if (argv[i]) args.emplace_back(argv[i]);
        std::string why;
        const auto options = ParseIdleStart(args, &why);
        if (!options) {
            err << "zemtor: " << why << "\n";
            return 2;
        }
        return RunOnIdle(*options, ProgramPathOf(argc, argv), err);
    }
#endif
    const TStartMode mode = ChooseMode(ModeSwitch(argc, argv));
    const auto options = OptionsForMode(mode, argc, argv, err);
    if (!options) return 2;
    if (options->PrintXscreensaverEntry) {
        out << XscreensaverEntry(ProgramPathOf(argc, argv), std::getenv("PATH"), kXscreensaverHackDir, options->Scale)
            << "\n";
        return 0;
    }
    const auto request = RequestFor(mode, *options, err);
    if (!request) return 2;
    // A folder, FIFO, device or socket where the picture would go: said
    // before the scene is drawn, and never opened (a FIFO would block).
    if (options->Snapshot) {
        std::string why;
        if (files::WholeFileTarget(*options->Snapshot, &why).empty()) {
            err << "zemtor: cannot write the snapshot: " << why << "\n";
            return 1;
        }
    }
    try {
#ifndef _WIN32
        // On a display the signals end the run in order; before the driver
        // starts, so that one sent meanwhile counts too.
        std::optional<TEndSignals> signals;
        if (!options->Snapshot) signals.emplace();
        return ShowMode(mode, *options, *request, signals ? &*signals : nullptr, ProgramPathOf(argc, argv), err);
#else
        return ShowMode(mode, *options, *request, nullptr, ProgramPathOf(argc, argv), err);
#endif
    } catch (const std::exception& e) {
        err << "zemtor: " << e.what() << "\n";
        return 1;
    }
}

#ifndef _WIN32
void EndBySignal(int sig) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(sig, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // Not reached for the signals that end a program; the shell's number
    // for "ended by sig" all the same.
    _exit(128 + sig);
}
#endif

}  // namespace zemtor
