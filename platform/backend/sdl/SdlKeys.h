#pragma once
// SDL keys as the Windows virtual-key codes that WM_KEYDOWN carries: letters
// and digits as their upper-case ASCII, the named keys by the original
// platform's table, other keys by their place on a US keyboard.

#include <SDL_keycode.h>
#include <SDL_scancode.h>

namespace zemtor::sdl {

// Never 0: a key nobody knows is still a key press (0xFF, as Windows gives
// for keys without a code).
int VirtualKey(SDL_Keycode sym, SDL_Scancode scancode);

}  // namespace zemtor::sdl
