#include "app/Program.h"

#include <charconv>
#include <exception>
#include <memory>
#include <ostream>
#include <string_view>

#include "app/Startup.h"
#include "dialog/UConfig.h"
#include "platform/Application.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "scene/USalva.h"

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

}  // namespace

std::optional<TRunOptions> ParseRunOptions(const std::vector<std::string>& args, std::string* error) {
    TRunOptions o;
    bool ticksGiven = false, screenGiven = false;
    auto fail = [&](const std::string& why) -> std::optional<TRunOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (const std::string& a : args) {
        const std::string_view s = a;
        if (!StartsWith(s, "--")) continue;  // the system's own extra arguments
        if (StartsWith(s, "--snapshot=")) {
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
        } else {
            return fail("unknown option " + a + " (known: --snapshot=FILE.png, --ticks=N, --screen=WxH)");
        }
    }
    if ((ticksGiven || screenGiven) && !o.Snapshot) return fail("--ticks and --screen go with --snapshot=FILE.png");
    return o;
}

int RunProgram(int argc, const char* const argv[], std::ostream& err) {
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
    }

    try {
        // Nothing to show, or a snapshot: the headless driver, no display needed.
        std::unique_ptr<TBackend> backend;
        THeadlessBackend* headless = nullptr;
        if (mode == TStartMode::None || options.Snapshot) {
            auto h = std::make_unique<THeadlessBackend>(options.ScreenSize);
            headless = h.get();
            backend = std::move(h);
        } else {
            std::string why;
            backend = CreateBackend(false, &why);
            if (!backend) {
                err << "zemtor: cannot show the " << (mode == TStartMode::Saver ? "screensaver" : "dialog") << ": "
                    << why << "\n";
                return 1;
            }
        }

        TApplication app(std::move(backend));
        app.SetTitle(kApplicationTitle);
        app.SetHelpFile(HelpFilePath(ProgramPath(argc > 0 && argv[0] ? argv[0] : "")));
        switch (mode) {
            case TStartMode::Saver:
                app.CreateForm<TSalvapantallas>();
                break;
            case TStartMode::Config:
                app.CreateForm<TConfiguracion>();
                break;
            case TStartMode::None:
                break;
        }

        if (!options.Snapshot) {
            app.Run();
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
        if (!headless->WritePng(*options.Snapshot, &why)) {
            err << "zemtor: cannot write the snapshot: " << why << "\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        err << "zemtor: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace zemtor
