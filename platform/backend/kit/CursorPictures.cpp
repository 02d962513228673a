#include "platform/backend/kit/CursorPictures.h"

#include <cmath>
#include <string_view>

namespace zemtor {
namespace {

// 'X' black, '.' white, anything else clear. Hot spot: the arrow's tip.
// clang-format off
constexpr std::string_view kDrag[] = {
    "X                   ",
    "XX                  ",
    "X.X                 ",
    "X..X                ",
    "X...X               ",
    "X....X              ",
    "X.....X             ",
    "X......X            ",
    "X.......X           ",
    "X........X          ",
    "X.....XXXXX         ",
    "X..X..X             ",
    "X.X X..X            ",
    "XX  X..X            ",
    "X    X..X           ",
    "     X..X           ",
    "      XXXXXXXXXXXX  ",
    "       X.........X  ",
    "       X.........X  ",
    "       X.........X  ",
    "       X.........X  ",
    "       X.........X  ",
    "       XXXXXXXXXXXX ",
};
// clang-format on

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kClear = 0;

}  // namespace

TCursorPicture CursorPicture(CursorPictureOf which) {
    TCursorPicture p;
    if (which == CursorPictureOf::Drag) {
        p.width = static_cast<int>(kDrag[0].size());
        p.height = static_cast<int>(std::size(kDrag));
        for (std::string_view row : kDrag)
            for (char c : row) p.argb.push_back(c == 'X' ? kBlack : c == '.' ? kWhite : kClear);
        return p;
    }
    // A black ring crossed from top-left to bottom-right, outlined in white so
    // it shows on dark and light alike; the hot spot is its centre.
    p.width = p.height = 21;
    p.hotX = p.hotY = 10;
    const double c = 10, outer = 9.5, ring = 2.6, bar = 1.6, edge = 1.0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double d = std::hypot(x - c, y - c);
            const double toBar = std::abs((x - c) - (y - c)) / std::sqrt(2.0);
            const bool inRing = d <= outer && d >= outer - ring;
            const bool onBar = d < outer - ring && toBar <= bar;
            const bool nearRing = d <= outer + edge && d >= outer - ring - edge;
            const bool nearBar = d < outer && toBar <= bar + edge;
            p.argb.push_back(inRing || onBar ? kBlack : nearRing || nearBar ? kWhite : kClear);
        }
    return p;
}

}  // namespace zemtor
