// A keyboard and a pointer on a Wayland seat for the end-to-end scripts, as
// xdotool is on X: a virtual keyboard (with a keymap of its own) and a
// virtual pointer on the compositor's first seat, which stay there while the
// program runs.
//
//   wlinput [--layout XKB-LAYOUT] [COMMAND [, COMMAND ...]]
//
// With commands as arguments (separated by a lone ","), it sends them and
// exits; without, it reads one command a line from standard input, keeps
// its devices until the input ends, and prints "ready" once they are on
// the seat and "ok" after each command the compositor has handled.
//
//   key NAME         presses and lets go of the key of that keysym ("a",
//                    "Escape", "Alt_L"), as the keymap places it
//   press NAME       presses it only; release NAME lets go of it
//   move DX DY       moves the pointer by so many pixels
//   to X Y W H       puts the pointer at X, Y of an area of W x H that
//                    stands for the whole layout of the outputs
//   click [BUTTON]   presses and lets go of an evdev button (left if none)
//
// Exit code 1 when the compositor lacks a protocol or goes away, 2 on a
// bad command.
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kButtonLeft = 0x110;  // BTN_LEFT of linux/input-event-codes.h

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (!g->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry = {Global, GlobalRemove};

uint32_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

class Input {
public:
    Input(wl_display* display, const Globals& g, xkb_keymap* keymap) : display_(display), keymap_(keymap) {
        keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
        pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    }

    // The keymap as text in a sealed-off file the compositor maps.
    bool SendKeymap() {
        char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (!text) return false;
        const size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("wlinput-keymap", MFD_CLOEXEC);
        bool ok = fd >= 0;
        for (size_t done = 0; ok && done < size;) {
            const ssize_t n = write(fd, text + done, size - done);
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
        std::free(text);
        if (ok) zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
        if (fd >= 0) close(fd);
        return ok;
    }

    // "" when done; else what was wrong with the command.
    std::string Run(const std::vector<std::string>& w) {
        if (w.empty()) return "an empty command";
        const std::string& c = w[0];
        if ((c == "key" || c == "press" || c == "release") && w.size() == 2) {
            uint32_t code = 0;
            if (!KeyCode(w[1], code)) return "no key for the keysym " + w[1] + " in the keymap";
            if (c != "release") zwp_virtual_keyboard_v1_key(keyboard_, Now(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
            if (c != "press") zwp_virtual_keyboard_v1_key(keyboard_, Now(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (c == "move" && w.size() == 3) {
            double dx = 0, dy = 0;
            if (!Number(w[1], dx) || !Number(w[2], dy)) return "move takes two numbers";
            zwlr_virtual_pointer_v1_motion(pointer_, Now(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
            zwlr_virtual_pointer_v1_frame(pointer_);
        } else if (c == "to" && w.size() == 5) {
            unsigned long v[4];
            for (int i = 0; i < 4; ++i) {
                if (!Whole(w[i + 1], v[i])) return "to takes four whole numbers";
            }
            if (!v[2] || !v[3] || v[0] > v[2] || v[1] > v[3]) return "to: X Y must lie in W x H";
            zwlr_virtual_pointer_v1_motion_absolute(pointer_, Now(), v[0], v[1], v[2], v[3]);
            zwlr_virtual_pointer_v1_frame(pointer_);
        } else if (c == "click" && w.size() <= 2) {
            unsigned long button = kButtonLeft;
            if (w.size() == 2 && !Whole(w[1], button)) return "click takes an evdev button code";
            const auto b = static_cast<uint32_t>(button);
            zwlr_virtual_pointer_v1_button(pointer_, Now(), b, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer_);
            zwlr_virtual_pointer_v1_button(pointer_, Now(), b, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer_);
        } else {
            return "unknown command: " + c;
        }
        return "";
    }

    // The compositor has handled everything sent so far.
    bool Sync() { return wl_display_roundtrip(display_) >= 0; }

private:
    // The evdev code of the first key whose first level gives the keysym.
    bool KeyCode(const std::string& name, uint32_t& code) const {
        const xkb_keysym_t want = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (want == XKB_KEY_NoSymbol) return false;
        for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap_); k <= xkb_keymap_max_keycode(keymap_); ++k) {
            const xkb_keysym_t* syms = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(keymap_, k, 0, 0, &syms);
            for (int i = 0; i < n; ++i) {
                if (syms[i] == want && k >= 8) {
                    code = k - 8;  // xkb's codes are evdev's plus 8
                    return true;
                }
            }
        }
        return false;
    }

    static bool Number(const std::string& s, double& v) {
        char* end = nullptr;
        v = std::strtod(s.c_str(), &end);
        return !s.empty() && end && *end == 0;
    }
    static bool Whole(const std::string& s, unsigned long& v) {
        char* end = nullptr;
        v = std::strtoul(s.c_str(), &end, 10);
        return !s.empty() && s[0] != '-' && end && *end == 0 && v <= 0xffffffffUL;
    }

    wl_display* display_;
    xkb_keymap* keymap_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    xkb_rule_names names{};
    if (argc > 2 && std::strcmp(argv[1], "--layout") == 0) {
        names.layout = argv[2];
        first = 3;
    }
    std::vector<std::vector<std::string>> commands;
    for (int i = first; i < argc; ++i) {
        if (commands.empty() || std::strcmp(argv[i], ",") == 0) commands.emplace_back();
        if (std::strcmp(argv[i], ",") != 0) commands.back().push_back(argv[i]);
    }

    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wlinput: no Wayland display (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &g);
    wl_display_roundtrip(display);
    if (!g.seat || !g.keyboards || !g.pointers) {
        std::fprintf(stderr, "wlinput: the compositor offers no %s\n",
                     !g.seat        ? "seat"
                     : !g.keyboards ? "virtual keyboard"
                                    : "virtual pointer");
        return 1;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    if (!keymap) {
        std::fprintf(stderr, "wlinput: no keymap for the layout %s\n", names.layout ? names.layout : "(default)");
        return 2;
    }
    Input input(display, g, keymap);
    if (!input.SendKeymap() || !input.Sync()) {
        std::fprintf(stderr, "wlinput: the compositor refused the devices\n");
        return 1;
    }

    const bool from_stdin = commands.empty();
    if (from_stdin) std::cout << "ready" << std::endl;
    auto run = [&](const std::vector<std::string>& w) {
        const std::string why = input.Run(w);
        if (!why.empty()) {
            std::fprintf(stderr, "wlinput: %s\n", why.c_str());
            std::exit(2);
        }
        if (!input.Sync()) {
            std::fprintf(stderr, "wlinput: the compositor went away\n");
            std::exit(1);
        }
        if (from_stdin) std::cout << "ok" << std::endl;
    };
    for (const auto& c : commands) run(c);
    if (from_stdin) {
        for (std::string line; std::getline(std::cin, line);) {
            const auto w = Words(line);
            if (!w.empty()) run(w);
        }
    }
    return 0;
}
