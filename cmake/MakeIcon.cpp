// MakeIcon --ico OUT.ico | --png SIZE OUT.png
// A build tool, run on the build machine: draws the program's icon, the
// cab front of resources/ICON.bmp (drawn by tools/draw_fleet.cpp), at any
// size in 32-bit colour with alpha, and writes it as the Windows icon file
// (16, 24, 32, 48 and 256 pixels; the 256 as PNG inside, as Windows
// expects) or as one PNG picture for the Linux desktop's icon theme.
//
// The drawing is the 32 by 32 picture's, in its units: rectangles snap to
// whole pixels at every size, so that edges stay sharp; the slanted and
// round parts (pantograph arms, lamps, wheels) are covered by 8 by 8
// samples a pixel. Standalone (the C++ library and zlib), as the Windows
// build makes it with the build machine's compiler.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

RGBA Colour(uint32_t rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

// Between two colours: t 0 is a, 1 is b.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

class Picture {
public:
    explicit Picture(int size) : size_(size), k_(size / 32.0), px_(static_cast<size_t>(size) * size) {}

    int Size() const { return size_; }
    const RGBA& At(int x, int y) const { return px_[static_cast<size_t>(y) * size_ + x]; }

    // A rectangle of the 32-unit picture, from (x0, y0) to (x1, y1), its
    // edges on whole pixels and at least one pixel each way; `shade` gives
    // the colour by the height within it (0 at the top, 1 at the bottom).
    void Rect(double x0, double y0, double x1, double y1, const std::function<uint32_t(double)>& shade) {
        const int X0 = std::min(Snap(x0), size_ - 1), Y0 = std::min(Snap(y0), size_ - 1);
        const int X1 = std::max(X0 + 1, Snap(x1)), Y1 = std::max(Y0 + 1, Snap(y1));
        for (int y = Y0; y < Y1; ++y) {
            const double t = Y1 - Y0 > 1 ? (y - Y0) / static_cast<double>(Y1 - Y0 - 1) : 0.5;
            const RGBA c = Colour(shade(t));
            for (int x = X0; x < X1; ++x) Blend(x, y, c, 1.0);
        }
    }
    void Rect(double x0, double y0, double x1, double y1, uint32_t rgb) {
        Rect(x0, y0, x1, y1, [rgb](double) { return rgb; });
    }

    // A shape given by whether a point of the 32-unit picture lies inside
    // it, within the bounding box; covered by samples, at least the pixel
    // nearest to its centre when it is smaller than one.
    void Shape(double x0, double y0, double x1, double y1, uint32_t rgb,
               const std::function<bool(double, double)>& inside) {
        const int n = 8;
        const RGBA c = Colour(rgb);
        bool any = false;
        for (int y = std::max(0, static_cast<int>(std::floor(y0 * k_)));
             y < std::min(size_, static_cast<int>(std::ceil(y1 * k_))); ++y)
            for (int x = std::max(0, static_cast<int>(std::floor(x0 * k_)));
                 x < std::min(size_, static_cast<int>(std::ceil(x1 * k_))); ++x) {
                int hits = 0;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx) hits += inside((x + (sx + 0.5) / n) / k_, (y + (sy + 0.5) / n) / k_);
                if (hits) any = true, Blend(x, y, c, hits / static_cast<double>(n * n));
            }
        if (!any) {
            const int x = std::clamp(static_cast<int>((x0 + x1) / 2 * k_), 0, size_ - 1);
            const int y = std::clamp(static_cast<int>((y0 + y1) / 2 * k_), 0, size_ - 1);
            Blend(x, y, c, 1.0);
        }
    }
    // A stroke from (ax, ay) to (bx, by), `width` units wide but never
    // thinner than a pixel.
    void Stroke(double ax, double ay, double bx, double by, double width, uint32_t rgb) {
        const double half = std::max(width, 1.0 / k_) / 2;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        Shape(std::min(ax, bx) - half, std::min(ay, by) - half, std::max(ax, bx) + half, std::max(ay, by) + half, rgb,
              [=](double x, double y) {
                  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0);
                  const double ex = x - ax - t * dx, ey = y - ay - t * dy;
                  return ex * ex + ey * ey <= half * half;
              });
    }
    void Disc(double cx, double cy, double r, uint32_t rgb) {
        Shape(cx - r, cy - r, cx + r, cy + r, rgb,
              [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    }

private:
    int Snap(double units) const { return std::clamp(static_cast<int>(std::lround(units * k_)), 0, size_); }
    // Source over: the colour `c` with coverage `cover` over what is there.
    void Blend(int x, int y, RGBA c, double cover) {
        RGBA& d = px_[static_cast<size_t>(y) * size_ + x];
        const double sa = cover * c.a / 255.0, da = d.a / 255.0, oa = sa + da * (1 - sa);
        if (oa <= 0) return;
        auto channel = [&](uint8_t s, uint8_t t) {
            return static_cast<uint8_t>(std::lround((s * sa + t * da * (1 - sa)) / oa));
        };
        d = {channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), static_cast<uint8_t>(std::lround(oa * 255))};
    }

    int size_;
    double k_;  // pixels a unit
    std::vector<RGBA> px_;
};

// The cab front of ICON.bmp: pantograph, roof, the blue front with its two
// windows and yellow band, lamps, buffer beam, wheels and the rail.
Picture Draw(int size) {
    const uint32_t navy = 0x10206a, blue = 0x2452d8, blueDark = 0x173a9e, teal = 0x0f7f86, tealDark = 0x0a5a60,
                   aqua = 0x8ff4ff, yellow = 0xffd21f, olive = 0x8a7406, grey = 0x6f737a, silver = 0xc4c8cf,
                   white = 0xffffff, red = 0xe0201c, dark = 0x2a2d33, steel = 0x979da6;
    Picture p(size);
    // Pantograph: the contact bar on top, the arms, the frame on the roof.
    // (a grey that shows on light and dark desktops alike).
    p.Rect(8.5, 1, 23.5, 2, steel);
    p.Stroke(10.5, 6.5, 15.5, 1.8, 1.1, steel);
    p.Stroke(21.5, 6.5, 16.5, 1.8, 1.1, steel);
    p.Rect(11, 6, 21, 7, grey);
    // Roof, and the front below it, shaded from the light above.
    p.Rect(6, 7, 26, 9, grey);
    p.Rect(7, 7, 25, 8, silver);
    p.Rect(5, 9, 27, 27, [&](double t) { return Mix(blue, blueDark, t); });
    p.Rect(5, 9, 6, 27, navy);
    p.Rect(26, 9, 27, 27, navy);
    // Windows in their frames, with the sky in them.
    for (const double x : {7.0, 17.0}) {
        p.Rect(x, 11, x + 8, 17, navy);
        p.Rect(x + 1, 12, x + 7, 16, [&](double t) { return Mix(teal, tealDark, t); });
        p.Rect(x + 1, 12, x + 4, 13, aqua);
    }
    // The yellow band.
    p.Rect(5, 19, 27, 22, yellow);
    p.Rect(5, 22, 27, 23, olive);
    // Head lamps and tail lamps.
    p.Disc(9, 25, 1.1, white);
    p.Disc(23, 25, 1.1, white);
    p.Disc(12.5, 24.5, 0.6, red);
    p.Disc(19.5, 24.5, 0.6, red);
    // Wheels behind the buffer beam, buffers and coupler on it.
    p.Disc(10, 30, 2.6, dark);
    p.Disc(22, 30, 2.6, dark);
    p.Rect(5, 27, 27, 29, grey);
    p.Rect(3, 27, 7, 30, silver);
    p.Rect(25, 27, 29, 30, silver);
    p.Rect(14, 27, 18, 30, silver);
    // The rail.
    p.Rect(0, 31, 32, 32, silver);
    return p;
}

// ------------------------------------------------------------------ files

void Put16(std::vector<uint8_t>& d, uint32_t v) {
    for (int i = 0; i < 2; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put32(std::vector<uint8_t>& d, uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put32BE(std::vector<uint8_t>& d, uint32_t v) {
    for (int i = 3; i >= 0; --i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 8-bit RGBA, every row unfiltered, squeezed by zlib.
std::vector<uint8_t> Png(const Picture& p) {
    const int n = p.Size();
    std::vector<uint8_t> raw;
    for (int y = 0; y < n; ++y) {
        raw.push_back(0);
        for (int x = 0; x < n; ++x) {
            const RGBA& c = p.At(x, y);
            raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
        Put32BE(png, static_cast<uint32_t>(body.size()));
        const size_t from = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), body.begin(), body.end());
        Put32BE(png, static_cast<uint32_t>(crc32(0, png.data() + from, static_cast<uInt>(png.size() - from))));
    };
    std::vector<uint8_t> header;
    Put32BE(header, static_cast<uint32_t>(n));
    Put32BE(header, static_cast<uint32_t>(n));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, not interlaced
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

// An icon image as Windows keeps it in 32 bits: the info header (its
// height doubled, for the mask that follows), the pixels bottom-up as
// BGRA, then the 1-bit mask, set where the picture is clear (for the
// systems that look at the mask).
std::vector<uint8_t> Dib(const Picture& p) {
    const int n = p.Size();
    const uint32_t maskStride = ((static_cast<uint32_t>(n) + 31) / 32) * 4;
    std::vector<uint8_t> d;
    Put32(d, 40);
    Put32(d, static_cast<uint32_t>(n));
    Put32(d, static_cast<uint32_t>(n) * 2);
    Put16(d, 1);   // planes
    Put16(d, 32);  // bits a pixel
    Put32(d, 0);   // BI_RGB
    Put32(d, static_cast<uint32_t>(n) * n * 4 + maskStride * n);
    for (int i = 0; i < 4; ++i) Put32(d, 0);  // resolution, colours
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const RGBA& c = p.At(x, y);
            d.insert(d.end(), {c.b, c.g, c.r, c.a});
        }
    for (int y = n - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < n; ++x)
            if (p.At(x, y).a == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        d.insert(d.end(), row.begin(), row.end());
    }
    return d;
}

std::vector<uint8_t> Ico() {
    const int sizes[] = {16, 24, 32, 48, 256};
    std::vector<std::vector<uint8_t>> images;
    for (const int s : sizes) images.push_back(s == 256 ? Png(Draw(s)) : Dib(Draw(s)));
    std::vector<uint8_t> ico;
    Put16(ico, 0);  // reserved
    Put16(ico, 1);  // an icon
    Put16(ico, static_cast<uint32_t>(images.size()));
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        ico.push_back(static_cast<uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));  // 0 stands for 256
        ico.push_back(static_cast<uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        Put16(ico, 1);   // planes
        Put16(ico, 32);  // bits a pixel
        Put32(ico, static_cast<uint32_t>(images[i].size()));
        Put32(ico, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
    return ico;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "MakeIcon: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    std::vector<uint8_t> bytes;
    std::string out;
    if (what == "--ico" && argc == 3) {
        bytes = Ico();
        out = argv[2];
    } else if (what == "--png" && argc == 4) {
        char* end = nullptr;
        const long size = std::strtol(argv[2], &end, 10);
        if (*end || size < 16 || size > 1024) return Fail(std::string("no icon size: ") + argv[2]);
        bytes = Png(Draw(static_cast<int>(size)));
        out = argv[3];
    } else {
        return Fail("usage: MakeIcon --ico OUT.ico | --png SIZE OUT.png");
    }
    if (bytes.empty()) return Fail("zlib could not pack the picture");
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) return Fail("cannot write " + out);
    return 0;
}
