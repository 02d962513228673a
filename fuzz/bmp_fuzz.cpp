// Fuzzes the BMP loader on any bytes: it either raises its "Invalid bitmap"
// error or gives a picture of the header's size whose every pixel is a
// colour of the palette. ASan sees each input in a buffer of its exact size,
// so any read past the end stops the run.
#include <cstdint>
#include <algorithm>
#include <vector>
#include <string>

#include "FuzzSupport.h"
#include "platform/graphics/Bmp.h"
#include "platform/core/Core.h"

using namespace zemtor;
using zemtor::fuzz::Check;

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBitmap bmp;
    int bpp = 0;
    try {
        bmp = LoadBmp(data, size, &bpp);
    } catch (const Exception& e) {
        Check(e.Message().starts_with("Invalid bitmap: "), "bmp_fuzz", "odd message: " + e.Message());
        return 0;
    }
    Check(bpp == 4 || bpp == 8, "bmp_fuzz", "depth " + std::to_string(bpp));
    const int32_t width = static_cast<int32_t>(U32(data + 18));
    const int32_t height = static_cast<int32_t>(U32(data + 22));
    Check(bmp.Width() == width, "bmp_fuzz", "width differs from the header");
    Check(bmp.Height() == (height < 0 ? -static_cast<int64_t>(height) : height), "bmp_fuzz",
          "height differs from the header");
    const uint32_t used = U32(data + 46);
    const uint32_t colours = used ? used : 1u << bpp;
    std::vector<TColor> palette;
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* q = data + 14 + U32(data + 14) + size_t{4} * i;
        palette.push_back(RGB(q[2], q[1], q[0]));
    }
    std::sort(palette.begin(), palette.end());
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (!std::binary_search(palette.begin(), palette.end(), bmp.Pixel(x, y)))
                Check(false, "bmp_fuzz",
                      "pixel " + std::to_string(x) + "," + std::to_string(y) + " outside the palette");
    return 0;
}
