/*
 * Turns one SDL key press into a Windows virtual-key code by trying the character first and the
 * place on the keyboard second. Ranges that run in step in both numberings are computed, and the
 * rest is looked up in two constant tables. The first match wins, so a key's place counts only
 * when its character led nowhere. No state is kept between calls.
 */
#include "platform/backend/sdl/SdlKeys.h"

#include "platform/core/Messages.h"

namespace zemtor::sdl {
namespace {

struct KeyName {
    SDL_Keycode sym;
    int vk;
};

// The keys whose code does not follow from their character.
// clang-format off
constexpr KeyName kNamed[] = {
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB}, {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE}, {SDLK_PAGEUP, VK_PRIOR}, {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END}, {SDLK_HOME, VK_HOME}, {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN}, {SDLK_INSERT, VK_INSERT}, {SDLK_DELETE, VK_DELETE},
    {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU}, {SDLK_APPLICATION, VK_APPS}, {SDLK_MENU, VK_APPS},
    {SDLK_LGUI, 0x5B}, {SDLK_RGUI, 0x5C}, {SDLK_PAUSE, 0x13}, {SDLK_CAPSLOCK, 0x14},
    {SDLK_PRINTSCREEN, 0x2C}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D}, {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},
    // Punctuation: the US keyboard's OEM codes.
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE}, {SDLK_SLASH, 0xBF}, {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};
// clang-format on

// Keys by position, for layouts whose characters have no code of their own
// (a Spanish "ñ" sits where the US semicolon does).
constexpr struct {
    SDL_Scancode sc;
    int vk;
} kByPlace[] = {
    {SDL_SCANCODE_SEMICOLON, 0xBA},    {SDL_SCANCODE_EQUALS, 0xBB},      {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},        {SDL_SCANCODE_PERIOD, 0xBE},      {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},        {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_APOSTROPHE, 0xDE},  {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

}  // namespace

int VirtualKey(SDL_Keycode sym, SDL_Scancode sc) {
    // SDL's letter keycodes are lower-case ASCII: SDLK_c is 'a' + 2, which gives 'A' + 2, 'C'.
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return sym;  // '0'..'9'
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + (sym - SDLK_F1);
    // SDL numbers F13 to F24 apart from F1 to F12, so one range over all of them would not do.
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return VK_F1 + 12 + (sym - SDLK_F13);
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return 0x61 + (sym - SDLK_KP_1);  // VK_NUMPAD1..
    // SDL puts keypad 0 after keypad 9, while the Windows code comes before keypad 1's.
    if (sym == SDLK_KP_0) return 0x60;
    for (const KeyName& k : kNamed)
        if (k.sym == sym) return k.vk;
    // Reached by layouts without Latin letters: a Cyrillic key in the place of the US A gives 'A'.
    // An AZERTY A was already matched by its character above.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    // The scancode of 0 follows that of 9, so the range above cannot include it.
    if (sc == SDL_SCANCODE_0) return '0';
    for (const auto& k : kByPlace)
        if (k.sc == sc) return k.vk;
    return 0xFF;
}

}  // namespace zemtor::sdl
