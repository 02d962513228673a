#pragma once
// The plain arithmetic of the Wayland driver, apart from the protocol so
// that it can be checked on its own: where the outputs lie as monitors of
// one screen, how big a surface's buffer is on an output, which key an
// evdev code is, and which of a surface's two buffers holds what.
//
// The compositor tells each output's mode in the output's own pixels and
// its place in a space of its own (logical pixels, where a scaled output
// takes less room than its mode). Our screen is in buffer pixels: each
// output is as many pixels as its mode (turned as the output is), and they
// stand side by side in the compositor's order, left to right, then top to
// bottom, so that no two overlap whatever their scales.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Graphics.h"

namespace zemtor::wayland {

struct TOutputInfo {
    int X = 0, Y = 0;          // its place in the compositor's space
    int ModeW = 0, ModeH = 0;  // the current mode, in the output's pixels
    int Scale = 1;             // the integer scale the compositor asks buffers for
    bool Turned = false;       // a transform of 90 or 270 degrees: width and height swap
};

// The output's pixels as the screen shows them: its mode, turned.
TSize OutputPixels(const TOutputInfo& o);

// The outputs as monitors of one screen in buffer pixels, each rectangle at
// the index of its output; order gets the indices in the compositor's order,
// the first the primary. Outputs with no mode yet are empty rectangles.
std::vector<TRect> LayOutOutputs(const std::vector<TOutputInfo>& outputs, std::vector<size_t>* order = nullptr);

// The buffer of a layer surface that size (surface coordinates) on an
// output of that scale: every surface pixel as scale by scale.
TSize BufferSize(TSize surface, int scale);

// How a surface's buffer meets the output. A fractional scale (1.5) is told
// rounded up (2): buffers of the surface times 2 would be more pixels than
// the output has, shrunk by the compositor and blurred. A surface that
// covers its output, where the compositor offers viewports, then takes the
// output's own pixels, stretched to the surface by its viewport.
struct TBufferChoice {
    TSize Buffer;
    int Scale = 1;          // wl_surface.set_buffer_scale
    bool Viewport = false;  // the buffer stretched to the surface's size
    bool operator==(const TBufferChoice&) const = default;
};
TBufferChoice ChooseBuffer(TSize surface, int scale, TSize outputPixels, bool coversOutput, bool viewports);

// The Windows virtual key of an evdev key code, by the key's place on a US
// keyboard (no keymap is read, so none can fail us): 0xFF for a key that
// has no code of its own.
int VirtualKeyOfEvdev(uint32_t code);

// The modifiers held, by the keys themselves.
enum class TModifierKey { None, Shift, Ctrl, Alt };
TModifierKey ModifierOfEvdev(uint32_t code);

// Which of a surface's two buffers to draw into, and what each lacks. A
// buffer the compositor holds (attached, not yet released) is never written;
// the one drawn and not yet committed takes each change at once; every
// buffer keeps the rectangles it has not been given since it was last drawn,
// so that the next one drawn gets the whole picture, not only the last frame.
class TBufferPair {
public:
    static constexpr int kBuffers = 2;
    // Past this many separate rectangles, their bounding box.
    static constexpr size_t kMaxRects = 32;

    // New buffers of that size: each lacks everything.
    void Reset(TSize size);
    TSize Size() const { return size_; }
    // Buffer pixels that changed (clipped to the buffers).
    void Changed(const TRect& r);
    // The buffer to draw into now: the one drawn and not committed, else a
    // free one (the one committed last first: it lacks the least); -1 while
    // the compositor holds both.
    int Target() const;
    // What buffer i lacks; Drawn(i) says it has it now, and is the one to commit.
    const std::vector<TRect>& Lacks(int i) const { return lacks_[i]; }
    void Drawn(int i);
    // Whether a buffer is drawn and has changes the compositor has not been
    // given; Commit then hands it over: the rectangles changed since the last
    // commit (the damage), and the buffer is held until Released.
    bool ReadyToCommit() const { return drawn_ >= 0 && !damage_.empty(); }
    // Changes that no buffer drawn has yet.
    bool Waiting() const { return !damage_.empty() && drawn_ < 0; }
    int Commit(std::vector<TRect>& damage);
    void Released(int i) { held_[i] = false; }
    bool Held(int i) const { return held_[i]; }

private:
    static void Add(std::vector<TRect>& list, const TRect& r);

    TSize size_{};
    std::vector<TRect> lacks_[kBuffers];
    std::vector<TRect> damage_;
    bool held_[kBuffers] = {false, false};
    int drawn_ = -1;  // drawn, not yet committed
    int last_ = 0;    // committed last
};

}  // namespace zemtor::wayland
