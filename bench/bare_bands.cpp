// The reference the scene's cost is held against: a bare SDL2 program that
// does the least a scene of six trains must do. A borderless full-screen
// window; six bands of 1920 by 50 at rows 100, 200, ... 600, each moved by
// its own speed (1 to 5 pixels) 64 times a second, written straight into the
// window surface from a prepared picture and sent to the server as six
// rectangles per step. Runs until a key, a click or the window closes.
//
//   bare_bands
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main() {
    // The window-surface path, as the program's own driver takes it: pixels
    // go to the X server as they are, not through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_bands: %s\n", SDL_GetError());
        return 1;
    }
    // Created at the screen's size: without a window manager nobody would
    // make a smaller window cover the screen, and the server would clip.
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) != 0) {
        std::fprintf(stderr, "bare_bands: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* win = SDL_CreateWindow("bare", screen.x, screen.y, screen.w, screen.h,
                                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!win) {
        std::fprintf(stderr, "bare_bands: %s\n", SDL_GetError());
        return 1;
    }
    constexpr int kBands = 6, kBandH = 50, kPicW = 4096;
    // One picture per band, wider than the screen, so each step copies a
    // different window of it, as a scrolling train does.
    std::vector<std::vector<uint32_t>> pics(kBands, std::vector<uint32_t>(size_t{kPicW} * kBandH));
    for (int b = 0; b < kBands; ++b)
        for (int y = 0; y < kBandH; ++y)
            for (int x = 0; x < kPicW; ++x)
                pics[b][size_t(y) * kPicW + x] = 0x404040u | (uint32_t(x * 7 + b * 40) & 0xFF) << 16 | uint32_t(y * 5);
    int offset[kBands] = {};
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t period = freq / 64;
    uint64_t next = SDL_GetPerformanceCounter();
    // The first frame shows the whole window surface unwritten: on X11 it is
    // a fresh shared-memory segment, zero-filled, so black already, and only
    // the rows of the bands are ever touched (a clear would make all 8 MB of
    // it resident for nothing).
    bool first = true;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN) {
                SDL_DestroyWindow(win);
                SDL_Quit();
                return 0;
            }
        SDL_Surface* ws = SDL_GetWindowSurface(win);
        if (!ws) break;
        const int w = ws->w < kPicW ? ws->w : kPicW;
        if (first) {
            SDL_UpdateWindowSurface(win);
            first = false;
        }
        SDL_Rect rects[kBands];
        for (int b = 0; b < kBands; ++b) {
            offset[b] = (offset[b] + b % 5 + 1) % (kPicW - w + 1);
            const int top = 100 * (b + 1);
            for (int y = 0; y < kBandH && top + y < ws->h; ++y)
                std::memcpy(static_cast<uint8_t*>(ws->pixels) + size_t(top + y) * ws->pitch,
                            &pics[b][size_t(y) * kPicW + offset[b]], size_t(w) * 4);
            rects[b] = {0, top, w, kBandH};
        }
        SDL_UpdateWindowSurfaceRects(win, rects, kBands);
        next += period;
        const uint64_t now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay(uint32_t((next - now) * 1000 / freq));
        else next = now;
    }
    SDL_Quit();
    return 1;
}
