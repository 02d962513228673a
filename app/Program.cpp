#include "app/Program.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>

#include "app/Startup.h"
#include "dialog/UConfig.h"
#include "platform/ui/Application.h"
#include "platform/files/IniFile.h"
#include "platform/backend/Backend.h"
#include "platform/graphics/Png.h"
#include "platform/backend/Monitors.h"
#include "platform/backend/Viewport.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "scene/USalva.h"
#include "settings/TrainSettings.h"

namespace zemtor {

namespace {

// The largest screen the headless driver keeps in memory, per side.
constexpr int kMaxScreenSide = 16384;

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
    const bool plain = !s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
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

std::string XscreensaverEntry(const std::string& programPath, const char* path, const std::string& hackDir,
                              int scale) {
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

std::optional<TRunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string* error) {
    TRunOptions o;
    bool ticksGiven = false, screenGiven = false;
    auto fail = [&](const std::string& why) -> std::optional<TRunOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string_view s = a;
        if (!StartsWith(s, "--")) continue;  // the system's own extra arguments
        if (s == "--root") {
            o.Root = o.SceneOnly = true;
        } else if (s == "--window-id" || StartsWith(s, "--window-id=")) {
            // xscreensaver's preview appends "--window-id 0x..." as two words.
            std::string_view id;
            if (s == "--window-id") {
                if (i + 1 >= args.size()) return fail("--window-id needs a window id: --window-id 0x1a00003");
                id = args[++i];
            } else {
                id = s.substr(12);
            }
            o.WindowId = ParseWindowId(id);
            if (!o.WindowId)
                return fail("--window-id takes an X window id, 0x followed by hexadecimal digits or decimal, not \"" +
                            std::string(id) + "\"");
            o.SceneOnly = true;
        } else if (s == "--scale" || StartsWith(s, "--scale=")) {
            // Two words as xscreensaver's settings write their options
            // ("--scale 2"), or one.
            std::string_view value;
            if (s == "--scale") {
                if (i + 1 >= args.size()) return fail("--scale needs a number: --scale 2");
                value = args[++i];
            } else {
                value = s.substr(8);
            }
            uint64_t n = 0;
            if (value == "auto") {
                o.Scale = kAutoScale;
            } else if (ParseCount(value, kMaxScale, n) && n >= kMinScale) {
                o.Scale = static_cast<int>(n);
            } else {
                return fail("--scale takes a whole number from " + std::to_string(kMinScale) + " to " +
                            std::to_string(kMaxScale) + " or auto, not \"" + std::string(value) + "\"");
            }
            o.SceneOnly = true;
        } else if (s == "--print-xscreensaver-entry") {
            o.PrintXscreensaverEntry = o.SceneOnly = true;
        } else if (StartsWith(s, "--snapshot=")) {
            const std::string_view file = s.substr(11);
            if (file.empty()) return fail("--snapshot needs a file name: --snapshot=FILE.png");
            o.Snapshot = std::string(file);
        } else if (StartsWith(s, "--ticks=")) {
            uint64_t n = 0;
            if (!ParseCount(s.substr(8), UINT32_MAX, n))
                return fail("--ticks takes a whole number of ticks from 0 to 4294967295, not \"" +
                            std::string(s.substr(8)) + "\"");
            o.Ticks = static_cast<uint32_t>(n);
            ticksGiven = true;
        } else if (StartsWith(s, "--screen=")) {
            if (!ParseScreen(s.substr(9), o.ScreenSize))
                return fail("--screen takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxScreenSide) +
                            ", not \"" + std::string(s.substr(9)) + "\"");
            screenGiven = true;
        } else if (StartsWith(s, "--monitors=")) {
            const auto list = ParseMonitors(s.substr(11));
            if (!list)
                return fail("--monitors takes WIDTHxHEIGHT+X+Y of each monitor, comma-separated, not \"" +
                            std::string(s.substr(11)) + "\"");
            o.Monitors = *list;
        } else {
            return fail("unknown option " + a +
                        " (known: --snapshot=FILE.png, --ticks=N, --screen=WxH, --monitors=WxH+X+Y,..., --scale=N, "
                        "--root, --window-id ID, --print-xscreensaver-entry)");
        }
    }
    if ((ticksGiven || screenGiven) && !o.Snapshot) return fail("--ticks and --screen go with --snapshot=FILE.png");
    if (!o.Monitors.empty() && !o.Snapshot)
        return fail("--monitors goes with --snapshot=FILE.png (on a display the scene covers its own monitors)");
    if (!o.Monitors.empty()) {
        TRect all{};
        for (const TRect& m : o.Monitors) all = all.Union(m);
        if (!screenGiven) {
            if (all.Right > kMaxScreenSide || all.Bottom > kMaxScreenSide)
                return fail("--monitors need a screen of " + std::to_string(all.Right) + "x" +
                            std::to_string(all.Bottom) + ", more than " + std::to_string(kMaxScreenSide) +
                            " on a side");
            o.ScreenSize = {all.Right, all.Bottom};
        } else {
            for (const TRect& m : o.Monitors)
                if (m.Right > o.ScreenSize.cx || m.Bottom > o.ScreenSize.cy)
                    return fail("monitor " + std::to_string(m.Width()) + "x" + std::to_string(m.Height()) + "+" +
                                std::to_string(m.Left) + "+" + std::to_string(m.Top) + " does not fit on the screen of " +
                                std::to_string(o.ScreenSize.cx) + "x" + std::to_string(o.ScreenSize.cy));
        }
    }
    if (o.Snapshot && (o.Root || o.WindowId))
        return fail("--snapshot draws without a display; it does not go with --root or --window-id");
    return o;
}

std::string Usage(const std::string& settingsFile, const std::string& helpPage) {
    std::string u =
        "Usage: zemtor /s [OPTION...]   the screensaver: the six trains full screen, until a key\n"
        "                               or a movement of the mouse\n"
        "       zemtor /c [OPTION...]   the settings dialog, to compose the six trains\n"
        "       zemtor --help | --version\n"
        "\n"
        "Only the first argument chooses: /s or /c (either case, anything may follow the\n"
        "letter); any other ends at once without a word, as a Windows screensaver does.\n"
        "\n"
        "Options after /s:\n"
        "  --scale N        every pixel of the scene as N by N: 1 to 4, or auto (the\n"
        "                   screen's height divided by 1080); 1 by default\n"
        "  --root           as an xscreensaver hack: into the window $XSCREENSAVER_WINDOW\n"
        "                   names, or the root window\n"
        "  --window-id ID   into the window ID (xscreensaver's preview)\n"
        "  --print-xscreensaver-entry\n"
        "                   prints the line for the programs list of ~/.xscreensaver\n"
        "Options after /s or /c:\n"
        "  --snapshot=FILE.png  draws without a display and writes the screen to FILE.png\n"
        "  --ticks=N        with --snapshot: lets N ticks of 1/64 s pass first\n"
        "  --screen=WxH     with --snapshot: the screen's size, 1920x1080 by default\n"
        "  --monitors=WxH+X+Y,...\n"
        "                   with --snapshot: the screen split into these monitors, the\n"
        "                   primary first, each with a scene of its own\n"
        "\n"
        "The trains are kept in $XDG_CONFIG_HOME/zemtor/Zemtor.INI (by default\n"
        "~/.config/zemtor/Zemtor.INI)";
    if (!settingsFile.empty()) u += "; here " + settingsFile;
    u += ".\nMore in man zemtor";
    if (!helpPage.empty()) u += ", and on composing the trains in " + helpPage;
    u += ".\n";
    return u;
}

int RunProgram(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
    // Words a Windows host never passes, so the switch table loses nothing:
    // what a Linux user types first.
    if (argc >= 2 && argv[1]) {
        const std::string_view first = argv[1];
        if (first == "--help" || first == "-h") {
            const std::string dir = SettingsDirectory();
            std::string page = FindHelpPage(ProgramPath(argv[0] ? argv[0] : ""), ZEMTOR_DATADIR);
            std::error_code ec;
            if (!std::filesystem::is_regular_file(page, ec)) page.clear();
            out << Usage(dir.empty() ? std::string() : dir + "/" + kSettingsFileName, page) << std::flush;
            return 0;
        }
        if (first == "--version") {
            out << "zemtor " << kVersion << "\n" << std::flush;
            return 0;
        }
    }
    const std::string modeSwitch = ModeSwitch(argc, argv);
    const TStartMode mode = ChooseMode(modeSwitch);

    // Our options count only where the switch asks for a window: any other
    // start ends at once, without a message, whatever follows.
    TRunOptions options;
    if (mode != TStartMode::None) {
        std::vector<std::string> rest;
        for (int i = 2; i < argc; ++i)
            if (argv[i]) rest.emplace_back(argv[i]);
        std::string why;
        const auto parsed = ParseRunOptions(rest, &why);
        if (!parsed) {
            err << "zemtor: " << why << "\n";
            return 2;
        }
        options = *parsed;
        if (options.SceneOnly && mode != TStartMode::Saver) {
            err << "zemtor: --scale, --root, --window-id and --print-xscreensaver-entry go with /s\n";
            return 2;
        }
    }
    if (options.PrintXscreensaverEntry) {
        out << XscreensaverEntry(ProgramPath(argc > 0 && argv[0] ? argv[0] : ""), std::getenv("PATH"),
                                       kXscreensaverHackDir, options.Scale)
                  << "\n";
        return 0;
    }
    TDisplayOptions display;
    display.Scale = options.Scale;
    if (options.Root || options.WindowId) {
        std::string why;
        const auto window = EmbedWindow(options, std::getenv("XSCREENSAVER_WINDOW"), &why);
        if (!window) {
            err << "zemtor: " << why << "\n";
            return 2;
        }
        display.Embed = true;
        display.EmbedWindow = *window;
        // A preview pane lower than the six tracks still shows all of them.
        display.FitRows = TSalvapantallas::kSceneRows;
    }

    try {
        // Nothing to show, or a snapshot: the headless driver, no display needed.
        std::unique_ptr<TBackend> backend;
        THeadlessBackend* headless = nullptr;
        // A scaled snapshot: the scene on the screen as the scale makes it,
        // then every pixel blown up to the screen asked for.
        // Auto: by the primary monitor's height, where the scene proper is.
        const int scale = ResolveScale(options.Scale, options.Monitors.empty() ? options.ScreenSize.cy
                                                                               : options.Monitors[0].Height());
        const TViewport view = MakeViewport(options.ScreenSize, scale);
        if (mode == TStartMode::None || options.Snapshot) {
            auto h = std::make_unique<THeadlessBackend>(view.Logical);
            if (!options.Monitors.empty()) {
                std::vector<TRect> ours;
                for (const TRect& m : options.Monitors)
                    ours.push_back(MonitorInOurs(m, scale).Intersect({0, 0, view.Logical.cx, view.Logical.cy}));
                h->SetMonitors(ours);
            }
            headless = h.get();
            backend = std::move(h);
        } else {
            std::string why;
            backend = CreateBackend(false, &why, display);
            if (!backend) {
                err << "zemtor: cannot show the " << (mode == TStartMode::Saver ? "screensaver" : "dialog") << ": "
                    << why << "\n";
                return 1;
            }
        }

        TApplication app(std::move(backend));
        app.SetTitle(kApplicationTitle);
        const std::string programPath = ProgramPath(argc > 0 && argv[0] ? argv[0] : "");
        app.SetHelpFile(HelpFilePath(programPath));
        app.SetHelpPage(FindHelpPage(programPath, ZEMTOR_DATADIR));
        switch (mode) {
            case TStartMode::Saver:
                if (auto* scene = app.CreateForm<TSalvapantallas>()) CoverOtherMonitors(*scene);
                break;
            case TStartMode::Config:
                app.CreateForm<TConfiguracion>();
                break;
            case TStartMode::None:
                break;
        }

        if (!options.Snapshot) {
            app.Run();
            // The display went away: whatever was shown is gone with it.
            if (const std::string lost = app.Backend().DisplayLost(); !lost.empty()) {
                err << "zemtor: " << lost << "\n";
                return 1;
            }
            return 0;
        }

        // The window is shown at time 0 and the banners' timers fire once per
        // tick from then on, so the Nth step is the last before the limit.
        headless->SetTimeLimitUs(static_cast<uint64_t>(options.Ticks) * TApplication::TimerTickUs);
        app.Run();
        // No display to show an error box on: say it here.
        for (const auto& box : headless->MessageBoxes()) err << "zemtor: " << box.Caption << ": " << box.Text << "\n";
        if (!app.MainForm()) {
            err << "zemtor: no window to take a snapshot of\n";
            return 1;
        }
        std::string why;
        bool written = false;
        if (view.Integral() && view.Num == 1) {
            written = headless->WritePng(*options.Snapshot, &why);
        } else {
            TBitmap shot(view.Physical.cx, view.Physical.cy);
            TPixelScaler scaler;
            scaler.SetViewport(view);
            scaler.Draw(headless->Screen(), {0, 0, view.Physical.cx, view.Physical.cy}, shot.ScanLine(0),
                        static_cast<size_t>(shot.Stride()));
            written = WritePng(shot, *options.Snapshot, &why);
        }
        if (!written) {
            err << "zemtor: cannot write the snapshot: " << why << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        err << "zemtor: " << e.what() << "\n";
        return 1;
    }
}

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

}  // namespace zemtor
