#pragma once
// The drag-and-drop cursors, drawn by us since a desktop's cursor theme has
// no "drag" or "no drop" of the original platform's look: an arrow carrying a
// small page, and a barred circle. Every display driver makes its cursors
// from these pictures, so they look alike everywhere.

#include <cstdint>
#include <vector>

namespace zemtor {

struct TCursorPicture {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, rows top to bottom
};

enum class CursorPictureOf {
    Drag,    // the arrow with its page
    NoDrop,  // the barred circle
};
TCursorPicture CursorPicture(CursorPictureOf which);

}  // namespace zemtor
