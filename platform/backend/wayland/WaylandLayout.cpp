/*
 * Works out monitor rectangles, buffer sizes and virtual keys purely from the values passed in,
 * and keeps the drawing state of a surface's two buffers. A buffer pair goes round in a fixed
 * order: Reset gives the size, Changed records rectangles, Target picks a buffer, the caller
 * paints what that buffer lacks and calls Drawn, and Commit hands over the damage. Released then
 * makes the buffer free to be picked again.
 */
#include "platform/backend/wayland/WaylandLayout.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <numeric>

#include "platform/core/Messages.h"

namespace zemtor::wayland {

TSize OutputPixels(const TOutputInfo& o) {
    // Without a mode the size is zero, which the backend tests to leave an output out of the
    // monitors.
    if (o.ModeW <= 0 || o.ModeH <= 0) return {0, 0};
    return o.Turned ? TSize{o.ModeH, o.ModeW} : TSize{o.ModeW, o.ModeH};
}

std::vector<TRect> LayOutOutputs(const std::vector<TOutputInfo>& outputs, std::vector<size_t>* order) {
    std::vector<size_t> by(outputs.size());
    std::iota(by.begin(), by.end(), size_t{0});
    // Left to right, then top to bottom; the same place keeps the order told.
    std::stable_sort(by.begin(), by.end(), [&](size_t a, size_t b) {
        if (outputs[a].X != outputs[b].X) return outputs[a].X < outputs[b].X;
        return outputs[a].Y < outputs[b].Y;
    });
    std::vector<TRect> rects(outputs.size());
    int x = 0;
    for (size_t i : by) {
        const TSize s = OutputPixels(outputs[i]);
        // Each output starts where the last one ended, with its top at 0 even if the compositor
        // stacks them. Modes 2560x1440 and 1920x1080 give x from 0 to 2560 and from 2560 to 4480.
        rects[i] = TRect{x, 0, x + s.cx, s.cy};
        x += s.cx;
    }
    if (order) *order = by;
    return rects;
}

TSize BufferSize(TSize surface, int scale) {
    const int s = std::max(1, scale);
    return {std::max(0, surface.cx) * s, std::max(0, surface.cy) * s};
}

TBufferChoice ChooseBuffer(TSize surface, int scale, TSize outputPixels, bool coversOutput, bool viewports) {
    const TBufferChoice scaled{BufferSize(surface, scale), std::max(1, scale), false};
    // Only where the output's pixels lie between the surface's and the
    // scaled buffer's on both sides: the surface is the whole output, seen
    // at a scale that was rounded up.
    const TSize& o = outputPixels;
    // A 1280x720 surface at scale 2 has a scaled buffer of 2560x1440. An output of 1920x1080 lies
    // between the two, so its own pixels are taken; one of exactly 2560x1440 needs no viewport.
    if (!coversOutput || !viewports || o == scaled.Buffer || o.cx < surface.cx || o.cy < surface.cy ||
        o.cx > scaled.Buffer.cx || o.cy > scaled.Buffer.cy || surface.cx <= 0 || surface.cy <= 0)
        return scaled;
    return {o, 1, true};
}

namespace {

struct TKeyCode {
    uint32_t code;
    int vk;
};

// clang-format off
constexpr TKeyCode kKeys[] = {
    {KEY_ESC, VK_ESCAPE}, {KEY_MINUS, 0xBD}, {KEY_EQUAL, 0xBB}, {KEY_BACKSPACE, VK_BACK}, {KEY_TAB, VK_TAB},
    {KEY_LEFTBRACE, 0xDB}, {KEY_RIGHTBRACE, 0xDD}, {KEY_ENTER, VK_RETURN}, {KEY_LEFTCTRL, VK_CONTROL},
    {KEY_SEMICOLON, 0xBA}, {KEY_APOSTROPHE, 0xDE}, {KEY_GRAVE, 0xC0}, {KEY_LEFTSHIFT, VK_SHIFT},
    {KEY_BACKSLASH, 0xDC}, {KEY_COMMA, 0xBC}, {KEY_DOT, 0xBE}, {KEY_SLASH, 0xBF}, {KEY_RIGHTSHIFT, VK_SHIFT},
    {KEY_KPASTERISK, 0x6A}, {KEY_LEFTALT, VK_MENU}, {KEY_SPACE, VK_SPACE}, {KEY_CAPSLOCK, 0x14},
    {KEY_NUMLOCK, 0x90}, {KEY_SCROLLLOCK, 0x91}, {KEY_KPMINUS, 0x6D}, {KEY_KPPLUS, 0x6B}, {KEY_KPDOT, 0x6E},
    {KEY_102ND, 0xE2}, {KEY_F11, VK_F1 + 10}, {KEY_F12, VK_F1 + 11}, {KEY_KPENTER, VK_RETURN},
    {KEY_RIGHTCTRL, VK_CONTROL}, {KEY_KPSLASH, 0x6F}, {KEY_SYSRQ, 0x2C}, {KEY_RIGHTALT, VK_MENU},
    {KEY_HOME, VK_HOME}, {KEY_UP, VK_UP}, {KEY_PAGEUP, VK_PRIOR}, {KEY_LEFT, VK_LEFT}, {KEY_RIGHT, VK_RIGHT},
    {KEY_END, VK_END}, {KEY_DOWN, VK_DOWN}, {KEY_PAGEDOWN, VK_NEXT}, {KEY_INSERT, VK_INSERT},
    {KEY_DELETE, VK_DELETE}, {KEY_PAUSE, 0x13}, {KEY_LEFTMETA, 0x5B}, {KEY_RIGHTMETA, 0x5C},
    {KEY_COMPOSE, VK_APPS},
    // The keypad's digits, by their place.
    {KEY_KP7, 0x67}, {KEY_KP8, 0x68}, {KEY_KP9, 0x69}, {KEY_KP4, 0x64}, {KEY_KP5, 0x65}, {KEY_KP6, 0x66},
    {KEY_KP1, 0x61}, {KEY_KP2, 0x62}, {KEY_KP3, 0x63}, {KEY_KP0, 0x60},
};
// clang-format on

// The letters' rows as the codes run.
constexpr char kRow1[] = "QWERTYUIOP";  // KEY_Q..KEY_P
constexpr char kRow2[] = "ASDFGHJKL";   // KEY_A..KEY_L
constexpr char kRow3[] = "ZXCVBNM";     // KEY_Z..KEY_M

}  // namespace

int VirtualKeyOfEvdev(uint32_t code) {
    // The code for 0 follows the one for 9, so it cannot be part of this run. Digits and letters
    // have their ASCII values as virtual keys.
    if (code >= KEY_1 && code <= KEY_9) return static_cast<int>('1' + (code - KEY_1));
    if (code == KEY_0) return '0';
    if (code >= KEY_Q && code <= KEY_P) return kRow1[code - KEY_Q];
    if (code >= KEY_A && code <= KEY_L) return kRow2[code - KEY_A];
    if (code >= KEY_Z && code <= KEY_M) return kRow3[code - KEY_Z];
    // F11 and F12 have codes apart from both runs and are found in the table.
    if (code >= KEY_F1 && code <= KEY_F10) return VK_F1 + static_cast<int>(code - KEY_F1);
    if (code >= KEY_F13 && code <= KEY_F24) return VK_F1 + 12 + static_cast<int>(code - KEY_F13);
    for (const TKeyCode& k : kKeys)
        if (k.code == code) return k.vk;
    return 0xFF;
}

TModifierKey ModifierOfEvdev(uint32_t code) {
    switch (code) {
        // Left and right count as one modifier: with both Shift keys down the backend's counter is
        // 2, and letting one go leaves 1.
        case KEY_LEFTSHIFT:
        case KEY_RIGHTSHIFT:
            return TModifierKey::Shift;
        case KEY_LEFTCTRL:
        case KEY_RIGHTCTRL:
            return TModifierKey::Ctrl;
        case KEY_LEFTALT:
        case KEY_RIGHTALT:
            return TModifierKey::Alt;
        default:
            return TModifierKey::None;
    }
}

// ---------------------------------------------------------------- buffers

void TBufferPair::Add(std::vector<TRect>& list, const TRect& r) {
    if (r.Empty()) return;
    // No rectangle in the list lies inside another, though they may overlap. A 33rd turns the list
    // into one bounding box, which may cover unchanged pixels too.
    if (std::any_of(list.begin(), list.end(), [&](const TRect& o) { return o.Intersect(r) == r; })) return;
    std::erase_if(list, [&](const TRect& o) { return r.Intersect(o) == o; });
    list.push_back(r);
    if (list.size() > kMaxRects) list.assign(1, Hull(list));
}

void TBufferPair::Reset(TSize size) {
    size_ = size;
    const TRect all{0, 0, size.cx, size.cy};
    for (auto& l : lacks_) {
        l.clear();
        Add(l, all);
    }
    damage_.clear();
    Add(damage_, all);
    for (bool& h : held_) h = false;
    drawn_ = -1;
    last_ = 0;
}

void TBufferPair::Changed(const TRect& r) {
    const TRect c = r.Intersect({0, 0, size_.cx, size_.cy});
    if (c.Empty()) return;
    // The buffer already drawn is marked as well, so it must be painted again before Commit, which
    // does not check for this.
    for (auto& l : lacks_) Add(l, c);
    Add(damage_, c);
}

int TBufferPair::Target() const {
    if (drawn_ >= 0) return drawn_;
    if (!held_[last_]) return last_;
    // After the first commit of buffer 0, buffer 1 is picked while 0 is held, and still lacks the
    // whole picture from Reset.
    const int other = 1 - last_;
    return held_[other] ? -1 : other;
}

void TBufferPair::Drawn(int i) {
    lacks_[i].clear();
    drawn_ = i;
}

int TBufferPair::Commit(std::vector<TRect>& damage) {
    const int i = drawn_;
    damage = std::move(damage_);
    // A moved-from vector has no promised contents, so it is emptied before new damage is
    // gathered.
    damage_.clear();
    if (i < 0) return -1;
    held_[i] = true;
    last_ = i;
    drawn_ = -1;
    return i;
}

}  // namespace zemtor::wayland
