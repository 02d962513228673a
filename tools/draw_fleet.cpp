// Draws the built-in pictures: the 21 vehicles, the track and overhead-line
// strips, the dialog's direction glyphs and the application icon, and writes
// them as uncompressed palette BMP files into a resources folder.
//
//   draw_fleet RESOURCES_DIR [--preview FILE.png] [--zoom DIR]
//
// Every vehicle is drawn from the same parts (wheels, bogies, buffers,
// windows, doors, pantographs) at one scale, about 8 cm to the pixel: wheels
// of 0.9 to 1.2 m are 11 to 15 pixels across, and every wheel stands on the
// bottom row so that pictures side by side make one train on the track strip.
// The picture sizes and colour depths are fixed by the program; change the
// drawings here and run the tool again to regenerate the BMP files.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Png.h"

namespace {

using C = uint32_t;  // 0x00RRGGBB

// ------------------------------------------------------------------ canvas

// A picture being drawn; coordinates are inclusive and clipped.
struct Img {
    int w = 0, h = 0;
    std::vector<C> px;
    Img(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, 0) {}

    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    void Set(int x, int y, C c) {
        if (In(x, y)) px[static_cast<size_t>(y) * w + x] = c;
    }
    C Get(int x, int y) const { return In(x, y) ? px[static_cast<size_t>(y) * w + x] : 0; }
    void Fill(int x0, int y0, int x1, int y1, C c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    void H(int x0, int x1, int y, C c) { Fill(x0, y, x1, y, c); }
    void V(int x, int y0, int y1, C c) { Fill(x, y0, x, y1, c); }
    void Frame(int x0, int y0, int x1, int y1, C c) {
        H(x0, x1, y0, c);
        H(x0, x1, y1, c);
        V(x0, y0, y1, c);
        V(x1, y0, y1, c);
    }
    void Line(int x0, int y0, int x1, int y1, C c) {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= n; ++i) {
            const double t = n ? static_cast<double>(i) / n : 0;
            Set(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)),
                c);
        }
    }
    // Replaces one colour by another inside a rectangle.
    void Recolour(int x0, int y0, int x1, int y1, C from, C to) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (In(x, y) && Get(x, y) == from) Set(x, y, to);
    }
    // Copies s to (dx, dy); black pixels of s are left out when keyed.
    void Blit(const Img& s, int dx, int dy, bool keyed = true) {
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const C c = s.Get(x, y);
                if (!keyed || c != 0) Set(dx + x, dy + y, c);
            }
    }
    Img Mirrored() const {
        Img m(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) m.Set(w - 1 - x, y, Get(x, y));
        return m;
    }
    // Mirrors the columns [x0, x1] in place.
    void MirrorSpan(int x0, int x1) {
        for (int y = 0; y < h; ++y)
            for (int a = x0, b = x1; a < b; ++a, --b) {
                const C t = Get(a, y);
                Set(a, y, Get(b, y));
                Set(b, y, t);
            }
    }
};

C Mix(C a, C b, double t) {
    auto ch = [&](int s) {
        const double va = (a >> s) & 255, vb = (b >> s) & 255;
        return static_cast<C>(std::clamp(static_cast<int>(std::lround(va + (vb - va) * t)), 0, 255)) << s;
    };
    return ch(16) | ch(8) | ch(0);
}

// A small deterministic noise source, so the ballast is the same every run.
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed) {}
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// ------------------------------------------------------------ BMP writing

// Writes img as an uncompressed BMP of bpp bits (4 or 8), bottom-up rows,
// with a full palette. Black is colour 0. Fails if img has more colours than
// the depth allows.
void WriteBmp(const Img& img, int bpp, const std::string& path, const std::vector<C>& fixedPalette = {}) {
    const int maxColours = 1 << bpp;
    std::vector<C> palette = fixedPalette;
    if (palette.empty()) {
        palette.push_back(0);
        std::vector<C> seen(img.px);
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        for (C c : seen)
            if (c != 0) palette.push_back(c);
    }
    if (static_cast<int>(palette.size()) > maxColours)
        throw std::runtime_error(path + ": " + std::to_string(palette.size()) + " colours for " + std::to_string(bpp) +
                                 " bits");
    std::map<C, int> index;
    for (size_t i = 0; i < palette.size(); ++i) index.emplace(palette[i], static_cast<int>(i));
    palette.resize(static_cast<size_t>(maxColours), 0);

    const int stride = ((img.w * bpp + 31) / 32) * 4;
    const uint32_t pixelsAt = 14 + 40 + 4u * static_cast<uint32_t>(maxColours);
    const uint32_t fileSize = pixelsAt + static_cast<uint32_t>(stride * img.h);
    std::vector<uint8_t> b(fileSize, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        b[at] = v & 255;
        b[at + 1] = (v >> 8) & 255;
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 255;
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, fileSize);
    put32(10, pixelsAt);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(img.w));
    put32(22, static_cast<uint32_t>(img.h));
    put16(26, 1);
    put16(28, static_cast<uint32_t>(bpp));
    put32(34, static_cast<uint32_t>(stride * img.h));
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    put32(46, static_cast<uint32_t>(maxColours));
    for (int i = 0; i < maxColours; ++i) {
        b[54 + 4 * i] = palette[i] & 255;
        b[55 + 4 * i] = (palette[i] >> 8) & 255;
        b[56 + 4 * i] = (palette[i] >> 16) & 255;
    }
    for (int y = 0; y < img.h; ++y) {
        uint8_t* row = &b[pixelsAt + static_cast<size_t>(stride) * (img.h - 1 - y)];
        for (int x = 0; x < img.w; ++x) {
            const auto it = index.find(img.Get(x, y));
            if (it == index.end()) throw std::runtime_error(path + ": colour outside the fixed palette");
            const int i = it->second;
            if (bpp == 8) row[x] = static_cast<uint8_t>(i);
            else row[x / 2] |= static_cast<uint8_t>((x & 1) ? i : i << 4);
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

// ------------------------------------------------------------ shared colours

// Running gear and glass are the same on every vehicle.
namespace gear {
constexpr C K = 0x000000;
constexpr C G1 = 0x262626;   // deep shadow, wheel faces
constexpr C G2 = 0x414141;   // frames
constexpr C G3 = 0x656565;   // frame highlights, springs
constexpr C G4 = 0x9a9a9a;   // bright metal: treads, buffer heads, pantographs
constexpr C GL1 = 0x17232f;  // glass
constexpr C GL2 = 0x3a5269;  // glass reflection
constexpr C GL3 = 0x9fb7c9;  // glint, lamps
}  // namespace gear
using namespace gear;

constexpr int kBottom = 49;  // the row the wheels stand on

// ------------------------------------------------------------ running gear

void Wheel(Img& g, int cx, int r) {
    const int cy = kBottom - r;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int d2 = dx * dx + dy * dy;
            if (d2 > r * r + r) continue;
            const double d = std::sqrt(static_cast<double>(d2));
            C c = G2;                                                // web
            if (d > r - 1.3) c = (dy > 0 && dx > -r / 2) ? G4 : G3;  // rim, lit from the rail side
            else if (d > r - 2.3) c = G1;                            // groove inside the rim
            else if (d < 1.5) c = (dx == 0 && dy == 0) ? G4 : G3;    // hub
            g.Set(cx + dx, cy + dy, c);
        }
}

// A coil spring from row y0 down to y1, two pixels wide.
void Spring(Img& g, int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
        g.Set(x, y, ((y - y0) & 1) ? G1 : G3);
        g.Set(x + 1, y, ((y - y0) & 1) ? G3 : G1);
    }
}

// An axle box over a wheel's hub: rows y0 to y1.
void AxleBox(Img& g, int x, int y0, int y1, int half) {
    g.Fill(x - half, y0, x + half, y1, G3);
    g.Frame(x - half, y0, x + half, y1, G2);
    g.H(x - half + 1, x + half - 1, y0 + 1, G4);
    g.Set(x, y1 - 1, G1);
}

// A two-axle bogie of a coach or wagon centred at cx: wheels of radius r,
// wb pixels between the axles. The side frame sits just under the body.
void Bogie(Img& g, int cx, int wb, int r) {
    const int cy = kBottom - r, top = cy - r - 1;  // top: the row over the wheels
    const int xa = cx - wb / 2, xb = cx + (wb - wb / 2);
    Wheel(g, xa, r);
    Wheel(g, xb, r);
    // Side frame: a beam over both wheels, deeper in the middle where the
    // bolster and its springs are, with the ends dropping onto the boxes.
    const int x0 = xa - r - 1, x1 = xb + r + 1;
    g.Fill(x0 + 1, top, x1 - 1, top + 2, G2);
    g.H(x0 + 1, x1 - 1, top, G3);
    g.H(x0 + 2, x1 - 2, top + 3, G1);
    g.Fill(cx - 7, top + 2, cx + 7, top + 5, G2);
    g.H(cx - 6, cx + 6, top + 6, G1);
    Spring(g, cx - 5, top + 2, top + 5);
    Spring(g, cx + 4, top + 2, top + 5);
    g.Fill(cx - 2, top + 3, cx + 1, top + 5, G3);  // damper
    g.V(x0, top + 1, top + 4, G2);
    g.V(x1, top + 1, top + 4, G2);
    for (int x : {xa, xb}) AxleBox(g, x, cy - 3, cy + 1, 2);
    // Brake blocks on the inner side of each wheel.
    g.V(xa + r + 1, cy - 2, cy + 1, G3);
    g.V(xb - r - 1, cy - 2, cy + 1, G3);
}

// A heavy locomotive bogie with n axles (2 or 3) pitch px apart.
void LocoBogie(Img& g, int cx, int n, int pitch, int r) {
    const int cy = kBottom - r, top = cy - r - 1;
    std::vector<int> axles;
    axles.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) axles.push_back(cx - pitch * (n - 1) / 2 + i * pitch);
    for (int x : axles) Wheel(g, x, r);
    const int x0 = axles.front() - r - 3, x1 = axles.back() + r + 3;
    // Deep plate frame over the wheels with lightening holes between them.
    g.Fill(x0, top, x1, top + 4, G2);
    g.H(x0, x1, top, G3);
    g.H(x0 + 1, x1 - 1, top + 5, G1);
    for (size_t i = 0; i + 1 < axles.size(); ++i) {
        const int m = (axles[i] + axles[i + 1]) / 2;
        g.Fill(m - 3, top + 2, m + 2, top + 3, G1);
        g.H(m - 3, m + 2, top + 4, G3);
        g.Fill(m - 1, top + 5, m, cy + 2, G2);  // brake hanger
    }
    // Coil springs over each axle box, in a gap of the frame.
    for (int x : axles) {
        g.Fill(x - 3, top + 1, x + 2, top + 4, G1);
        Spring(g, x - 3, top + 1, top + 4);
        Spring(g, x + 1, top + 1, top + 4);
        AxleBox(g, x, top + 5, cy + 1, 3);
    }
    // Sandboxes at the frame ends.
    for (int x : {x0, x1}) {
        g.Fill(x - 1, top + 1, x + 1, top + 7, G3);
        g.V(x + (x == x0 ? -1 : 1), top + 1, top + 7, G2);
        g.Set(x, top + 8, G2);
    }
}

// A wagon's single axle in its axle guard, with a leaf spring above, hung
// from the solebar whose lowest row is sole.
void WagonAxle(Img& g, int cx, int r, int sole) {
    const int cy = kBottom - r;
    Wheel(g, cx, r);
    // Axle guard (W-iron): two legs from the solebar to the axle box.
    g.Line(cx - 5, sole + 1, cx - 3, cy, G2);
    g.Line(cx + 5, sole + 1, cx + 3, cy, G2);
    AxleBox(g, cx, cy - 3, cy + 2, 2);
    // Leaf spring bowed down onto the box, its ends in shoes under the solebar.
    const int half = 9, rest = cy - 4;
    for (int x = -half; x <= half; ++x) {
        const int lift = (x * x * 3 + half * half / 2) / (half * half);  // 0 in the middle, 3 at the ends
        const int y = rest - lift;
        g.Set(cx + x, y, G3);
        if (std::abs(x) < half - 2) g.Set(cx + x, y + 1, G2);
        if (std::abs(x) < half - 5) g.Set(cx + x, y + 2, G2);
    }
    g.Fill(cx - 2, rest, cx + 2, rest + 1, G1);  // spring buckle
    for (int s : {-1, 1}) {
        g.V(cx + s * (half + 1), sole + 1, rest - 3, G3);
        g.Set(cx + s * half, rest - 3, G4);
    }
}

// Buffers and screw coupling at both ends, centred on row y.
void Buffers(Img& g, int y, bool left = true, bool right = true) {
    auto one = [&](int x0, int dir) {
        const int head = x0, body = x0 + dir * 1, body2 = x0 + dir * 3;
        g.Fill(std::min(body, body2), y - 1, std::max(body, body2), y + 1, G2);
        g.V(head, y - 3, y + 3, G4);
        g.V(head + dir, y - 2, y + 2, G3);
        g.Set(x0 + dir * 2, y - 1, G3);
        g.V(x0 + dir * 4, y - 4, y + 3, G2);  // headstock edge
    };
    if (left) one(0, 1);
    if (right) one(g.w - 1, -1);
}

// An automatic coupler at an end of a multiple unit, on row y.
void Coupler(Img& g, int x, int dir, int y) {
    g.Fill(std::min(x, x + 4 * dir), y - 1, std::max(x, x + 4 * dir), y, G3);
    g.Fill(std::min(x, x + dir), y - 2, std::max(x, x + dir), y + 1, G4);
}

// ------------------------------------------------------------ body parts

// Glass with a rubber frame of colour rim; rounded corners when round.
void Window(Img& g, int x0, int y0, int x1, int y1, C rim, bool round = true) {
    g.Fill(x0, y0, x1, y1, GL1);
    g.Frame(x0, y0, x1, y1, rim);
    // Reflection: a diagonal band, and a glint in the top corner.
    const int w = x1 - x0, h = y1 - y0;
    for (int y = y0 + 1; y < y1; ++y)
        for (int x = x0 + 1; x < x1; ++x) {
            const int d = (x - x0) + (y - y0);
            if (d >= w / 2 + 1 && d <= w / 2 + 1 + std::max(1, w / 5)) g.Set(x, y, GL2);
        }
    if (w >= 3 && h >= 3) g.Set(x0 + 1, y0 + 1, GL2);
    if (w >= 5 && h >= 4) g.Set(x0 + 2, y0 + 1, GL3);
    if (round && w >= 4 && h >= 4) {
        const C out = g.Get(x0 - 1, y0 - 1);
        (void)out;
        g.Set(x0 + 1, y0 + 1, rim);
        g.Set(x1 - 1, y0 + 1, rim);
        g.Set(x0 + 1, y1 - 1, rim);
        g.Set(x1 - 1, y1 - 1, rim);
    }
}

// A door: outline in line colour, a window in its upper part, a handle.
void Door(Img& g, int x0, int y0, int x1, int y1, C line, C handle, bool twoLeaf = false, int windowRows = 9) {
    g.V(x0, y0, y1, line);
    g.V(x1, y0, y1, line);
    g.H(x0, x1, y0, line);
    if (twoLeaf) {
        const int m = (x0 + x1) / 2;
        g.V(m, y0, y1, line);
        Window(g, x0 + 2, y0 + 2, m - 2, y0 + 2 + windowRows, line, false);
        Window(g, m + 2, y0 + 2, x1 - 2, y0 + 2 + windowRows, line, false);
    } else {
        Window(g, x0 + 2, y0 + 2, x1 - 2, y0 + 2 + windowRows, line, false);
        g.Set(x1 - 2, (y0 + y1) / 2 + 3, handle);
    }
}

// Louvred grille: vertical slats.
void Louvres(Img& g, int x0, int y0, int x1, int y1, C dark, C light) {
    g.Frame(x0, y0, x1, y1, dark);
    for (int x = x0 + 1; x < x1; ++x) g.V(x, y0 + 1, y1 - 1, ((x - x0) & 1) ? light : dark);
}

// A diamond pantograph folded down on the roof whose top row is base: a
// flattened rhombus of arms under the collector head, eight rows in all.
void Pantograph(Img& g, int cx, int base) {
    for (int x : {cx - 9, cx + 9}) {  // insulators
        g.V(x, base - 1, base, G4);
        g.Set(x - 1, base, G3);
        g.Set(x + 1, base, G3);
    }
    g.H(cx - 10, cx + 10, base - 2, G3);  // base frame
    // Arms behind, then the arms in front.
    g.Line(cx + 1, base - 3, cx - 11, base - 4, G3);
    g.Line(cx + 1, base - 3, cx + 13, base - 4, G3);
    g.Line(cx, base - 2, cx - 12, base - 4, G4);
    g.Line(cx, base - 2, cx + 12, base - 4, G4);
    g.Line(cx - 12, base - 4, cx, base - 6, G4);
    g.Line(cx + 12, base - 4, cx, base - 6, G4);
    // Collector head with its horns.
    g.H(cx - 7, cx + 7, base - 7, G4);
    g.Set(cx - 8, base - 6, G3);
    g.Set(cx + 8, base - 6, G3);
}

// A single-arm pantograph, knee towards dir; the same eight rows.
void SingleArm(Img& g, int cx, int base, int dir) {
    for (int x : {cx - 7, cx + 7}) {
        g.V(x, base - 1, base, G4);
        g.Set(x - 1, base, G3);
        g.Set(x + 1, base, G3);
    }
    g.H(cx - 8, cx + 8, base - 2, G3);
    const int foot = cx - 6 * dir, knee = cx + 12 * dir, head = cx - 1 * dir;
    g.Line(foot, base - 3, knee, base - 4, G4);  // lower arm, two bars
    g.Line(foot, base - 2, knee, base - 3, G3);
    g.Line(knee, base - 4, head, base - 6, G4);  // upper arm
    g.Set(knee + dir, base - 4, G3);
    g.H(head - 6, head + 6, base - 7, G4);
    g.Set(head - 7, base - 6, G3);
    g.Set(head + 7, base - 6, G3);
}

// Roof over [x0, x1] from row top to row bottom, with ends rounded off.
void Roof(Img& g, int x0, int x1, int top, int bottom, C light, C dark) {
    for (int y = top; y <= bottom; ++y) {
        const int inset = std::max(0, 3 - 2 * (y - top));
        g.H(x0 + inset, x1 - inset, y, y == top ? light : dark);
    }
    g.H(x0 + 3, x1 - 3, top, light);
}

// An underfloor box (battery box, tank, engine) with a highlight.
void UnderBox(Img& g, int x0, int y0, int x1, int y1) {
    g.Fill(x0, y0, x1, y1, G2);
    g.H(x0, x1, y0, G3);
    g.V(x1, y0, y1, G1);
    g.H(x0, x1, y1, G1);
}

// ------------------------------------------------------------ coaches

struct CoachLivery {
    C hi, body, shade;  // body side, lit from above
    C band, bandShade;  // window band
    C stripe, stripe2;  // pin stripes or lettering colour
    C roof, roofHi;
};

// The common coach shell of the long-distance coaches: 264 pixels with end
// doors, gangways, buffers and two bogies. Returns the picture; windows are
// added by the caller between x 24 and 239.
Img CoachShell(const CoachLivery& l) {
    Img g(264, 50);
    const int x0 = 5, x1 = 258, top = 2, sole = 35;
    Roof(g, x0, x1, top, top + 3, l.roofHi, l.roof);
    for (int y = top + 4; y <= sole; ++y) {
        C c = l.body;
        if (y == top + 4) c = l.hi;
        if (y >= sole - 1) c = l.shade;
        g.H(x0, x1, y, c);
    }
    // Window band.
    g.Fill(x0, 10, x1, 21, l.band);
    g.H(x0, x1, 21, l.bandShade);
    g.H(x0, x1, 9, l.stripe);
    g.H(x0, x1, 23, l.stripe);
    g.H(x0, x1, 24, l.stripe2);
    // Gangway bellows at the ends.
    for (int x : {3, 4, 259, 260})
        for (int y = 8; y <= 33; ++y) g.Set(x, y, ((y + x) % 3) ? G2 : G1);
    // Solebar and underframe.
    g.H(3, 260, sole + 1, G2);
    g.H(3, 260, sole + 2, G1);
    Buffers(g, 38);
    Bogie(g, 38, 26, 5);
    Bogie(g, 225, 26, 5);
    UnderBox(g, 72, 38, 98, 42);
    UnderBox(g, 104, 38, 112, 41);
    UnderBox(g, 150, 38, 186, 41);
    g.Fill(190, 38, 196, 40, G3);
    // End doors with steps.
    for (int dx : {10, 244}) {
        Door(g, dx, 9, dx + 10, sole, l.shade, l.stripe, false, 10);
        g.Fill(dx + 1, sole + 1, dx + 9, sole + 1, G3);
        g.Fill(dx + 2, sole + 3, dx + 8, sole + 3, G3);
        g.V(dx + 1, sole + 1, sole + 3, G2);
        g.V(dx + 9, sole + 1, sole + 3, G2);
        // Grab handles beside the door.
        g.V(dx - 1, 14, 30, G4);
        g.V(dx + 11, 14, 30, G4);
    }
    return g;
}

void WindowRow(Img& g, int count, int width, int gap, int x0, int y0, int y1, C rim) {
    for (int i = 0; i < count; ++i) {
        const int x = x0 + i * (width + gap);
        Window(g, x, y0, x + width - 1, y1, rim);
    }
}

int RowStart(int count, int width, int gap, int from, int to) {
    const int total = count * width + (count - 1) * gap;
    return from + (to - from + 1 - total) / 2;
}

// 9000: first class compartment coach, blue with yellow lining; nine wide
// windows, one per compartment, and a first-class yellow band.
Img Coach9000() {
    const CoachLivery l{0x35549c, 0x213d7d, 0x162a58, 0x213d7d, 0x162a58, 0xd8ac2c, 0x8c6a14, G3, G4};
    Img g = CoachShell(l);
    const int n = 9, w = 19, gap = 5, x = RowStart(n, w, gap, 24, 239);
    WindowRow(g, n, w, gap, x, 11, 21, l.shade);
    for (int i = 0; i < n; ++i) {
        const int wx = x + i * (w + gap);
        g.H(wx + 3, wx + w - 4, 13, l.shade);  // top-light divider
    }
    g.Fill(24, 6, 239, 7, l.stripe);  // first class band under the cantrail
    // "1" by the doors.
    for (int dx : {22, 240}) {
        g.V(dx, 26, 30, l.stripe);
        g.Set(dx - 1, 27, l.stripe);
    }
    return g;
}

// 9001: second class open coach, blue lower body and a silver window band,
// twelve smaller windows.
Img Coach9001() {
    const CoachLivery l{0x35549c, 0x213d7d, 0x162a58, 0xa8b0b8, 0x7c848c, 0xd8ac2c, 0x8c6a14, G3, G4};
    Img g = CoachShell(l);
    const int n = 12, w = 13, gap = 5, x = RowStart(n, w, gap, 24, 239);
    WindowRow(g, n, w, gap, x, 11, 20, l.shade);
    for (int dx : {21, 241}) {  // "2"
        g.H(dx - 1, dx + 1, 26, l.stripe);
        g.Set(dx + 1, 27, l.stripe);
        g.H(dx - 1, dx + 1, 28, l.stripe);
        g.Set(dx - 1, 29, l.stripe);
        g.H(dx - 1, dx + 1, 30, l.stripe);
    }
    return g;
}

// 9002: couchette coach, navy with a white window band and a red line; its
// windows come in pairs with opening top lights.
Img Coach9002() {
    const CoachLivery l{0x26356a, 0x1a2550, 0x10173a, 0xd4d8dc, 0x9ca2a8, 0xc0302c, 0x7a1c1a, G3, G4};
    Img g = CoachShell(l);
    g.H(5, 258, 9, l.band);
    g.H(5, 258, 23, l.band);
    const int pairs = 5, w = 15, inner = 2, gap = 8;
    const int pairW = 2 * w + inner, total = pairs * pairW + (pairs - 1) * gap;
    int x = 24 + (216 - total) / 2;
    for (int p = 0; p < pairs; ++p, x += pairW + gap) {
        for (int k = 0; k < 2; ++k) {
            const int wx = x + k * (w + inner);
            Window(g, wx, 11, wx + w - 1, 20, l.shade);
            g.H(wx + 1, wx + w - 2, 14, l.bandShade);
        }
    }
    // Ventilators on the roof.
    for (int vx = 40; vx < 230; vx += 24) g.Fill(vx, 1, vx + 3, 1, G3);
    return g;
}

// 9004: cafeteria coach, burgundy with a cream band: a saloon of five wide
// windows, a bar counter and a kitchen with small high windows and its own
// service door.
Img Coach9004() {
    const CoachLivery l{0x9a2a36, 0x7a1c28, 0x52121a, 0xe6dab4, 0xb4a67e, 0xd8ac2c, 0x8c6a14, G3, G4};
    Img g = CoachShell(l);
    for (int i = 0; i < 5; ++i) {
        const int wx = 26 + i * 27;
        Window(g, wx, 11, wx + 23, 21, l.shade);
    }
    // Kitchen: small high windows, a service door and roof vents.
    for (int i = 0; i < 3; ++i) Window(g, 168 + i * 11, 11, 174 + i * 11, 16, l.shade);
    Door(g, 202, 9, 212, 35, l.shade, l.stripe, false, 7);
    Window(g, 220, 11, 236, 21, l.shade);
    g.Fill(170, 0, 176, 1, G3);
    g.Fill(190, 0, 194, 1, G3);
    g.H(170, 194, 2, G2);
    return g;
}

// ------------------------------------------------------------ wagons

// A tank barrel seen from the side, rows y0 to y1, with dished ends of
// radius r; shaded as a cylinder lit from above with the four colours of
// ramp (dark to light), dithered where two shades meet.
void Barrel(Img& g, int x0, int x1, int y0, int y1, int r, const C (&ramp)[4]) {
    const int h = y1 - y0;
    // Light falls from above and a little in front: brightest a quarter down.
    auto shade = [&](double t) {
        const double light = 1.0 - std::min(1.0, std::abs(t - 0.28) * 2.2);
        return std::clamp(light * 3.4, 0.0, 3.0);
    };
    for (int y = y0; y <= y1; ++y) {
        const int e = std::min(y - y0, y1 - y);
        const int inset = e >= r ? 0 : r - static_cast<int>(std::lround(std::sqrt(r * r - (r - e) * (r - e) * 1.0)));
        const double level = shade(static_cast<double>(y - y0) / h);
        for (int x = x0 + inset; x <= x1 - inset; ++x) {
            const int base = static_cast<int>(level);
            const double frac = level - base;
            const bool up = frac > 0.5 && ((x + y) & 1);  // checker between two shades
            g.Set(x, y, ramp[std::min(3, base + (up ? 1 : 0))]);
        }
        // The dished ends are a shade darker.
        if (inset < r) {
            g.Set(x0 + inset, y, ramp[0]);
            g.Set(x1 - inset, y, ramp[0]);
        }
    }
}

// CIS1: oil tank wagon on bogies: a black tank with a dome, a ladder up to
// it, a walkway round the frame, hazard plates.
Img TankCIS1() {
    Img g(157, 50);
    const C ramp[4] = {0x17191b, 0x2d3034, 0x4a4e53, 0x767b80};
    const C band = 0xd0a42a, plate = 0xe07a1e, label = 0xd8d8d8;
    const int x0 = 9, x1 = 147, top = 8, bottom = 33;
    Barrel(g, x0, x1, top, bottom, 6, ramp);
    // Tank straps, the dome and its cover.
    for (int x : {44, 112}) g.V(x, top + 1, bottom - 1, ramp[0]);
    g.Fill(70, 3, 86, 8, ramp[1]);
    g.H(71, 85, 4, ramp[2]);
    g.V(70, 3, 8, ramp[0]);
    g.V(86, 3, 8, ramp[0]);
    g.H(68, 88, 2, ramp[3]);
    // Danger band and the plates.
    g.H(x0 + 1, x1 - 1, 24, band);
    g.Fill(18, 26, 32, 30, plate);
    g.Frame(18, 26, 32, 30, ramp[0]);
    g.H(20, 30, 28, ramp[0]);
    g.Fill(124, 26, 138, 30, label);
    g.H(126, 136, 28, ramp[0]);
    // Ladder to the dome, handrail along the tank.
    g.V(74, 8, 35, G4);
    g.V(82, 8, 35, G4);
    for (int y = 10; y <= 34; y += 3) g.H(75, 81, y, G3);
    g.H(12, 144, 19, G3);
    // Cradles, frame, walkway ends.
    for (int x : {28, 128}) g.Fill(x - 4, 33, x + 4, 36, G2);
    g.Fill(3, 35, 153, 36, G2);
    g.H(3, 153, 35, G3);
    g.H(3, 153, 37, G1);
    g.V(5, 26, 34, G3);
    g.V(151, 26, 34, G3);
    Buffers(g, 38);
    Bogie(g, 30, 22, 5);
    Bogie(g, 126, 22, 5);
    return g;
}

// CIS2: pressure tank wagon for liquefied gas: a white tank with an orange
// stripe and a sun shield over its upper half, no dome, a heavy frame.
Img TankCIS2() {
    Img g(157, 50);
    const C ramp[4] = {0x8e9089, 0xb8bab4, 0xd8d9d4, 0xf6f6f2};
    const C stripe = 0xe8741c, stripeLow = 0xa84f10;
    const int x0 = 7, x1 = 149, top = 5, bottom = 35;
    Barrel(g, x0, x1, top, bottom, 9, ramp);
    // Sun shield: a separate plate over the top half, with its lower seam.
    g.H(x0 + 5, x1 - 5, top + 12, ramp[0]);
    g.H(x0 + 4, x1 - 4, top + 13, ramp[3]);
    // The gas stripe along the middle.
    g.Fill(x0 + 1, 21, x1 - 1, 23, stripe);
    g.H(x0 + 1, x1 - 1, 23, stripeLow);
    // Valve housing on top with its railing.
    g.Fill(73, 2, 83, 4, ramp[1]);
    g.H(73, 83, 2, ramp[2]);
    g.H(66, 90, 1, G4);
    g.V(66, 1, 4, G3);
    g.V(90, 1, 4, G3);
    // Plates.
    g.Fill(16, 26, 28, 31, stripe);
    g.Frame(16, 26, 28, 31, stripeLow);
    g.Fill(128, 26, 140, 31, ramp[3]);
    g.Frame(128, 26, 140, 31, ramp[0]);
    g.H(130, 138, 28, stripe);
    // Heavy welded underframe, no walkway.
    g.Fill(4, 36, 152, 37, G2);
    g.H(4, 152, 38, G1);
    for (int x : {42, 114}) g.Fill(x - 5, 34, x + 5, 36, G3);
    Buffers(g, 38);
    Bogie(g, 28, 22, 5);
    Bogie(g, 128, 22, 5);
    return g;
}

// A corrugated box container from x0 to x1, rows y0 to y1.
void Container(Img& g, int x0, int x1, int y0, int y1, C hi, C mid, C low, C mark) {
    g.Fill(x0, y0, x1, y1, mid);
    for (int x = x0 + 2; x <= x1 - 2; ++x)
        if ((x - x0) % 3 == 0) g.V(x, y0 + 2, y1 - 2, low);
        else if ((x - x0) % 3 == 1) g.V(x, y0 + 2, y1 - 2, hi);
    g.H(x0, x1, y0, hi);
    g.H(x0, x1, y0 + 1, low);
    g.H(x0, x1, y1, low);
    g.H(x0, x1, y1 - 1, low);
    g.V(x0, y0, y1, low);
    g.V(x1, y0, y1, low);
    g.V(x0 + 1, y0, y1, hi);
    // Corner castings.
    for (int x : {x0, x1 - 1})
        for (int y : {y0, y1 - 1}) g.Fill(x, y, x + 1, y + 1, G4);
    // A logo plate.
    const int m = (x0 + x1) / 2;
    g.Fill(m - 10, y0 + 6, m + 10, y0 + 10, mark);
    g.H(m - 8, m + 8, y0 + 8, mid);
}

// A container flat wagon frame, 198 pixels.
Img ContainerFlat() {
    Img g(198, 50);
    g.Fill(4, 34, 193, 36, G2);
    g.H(4, 193, 34, G3);
    g.H(4, 193, 37, G1);
    // Fish-belly centre sill.
    for (int x = 50; x <= 147; ++x) {
        const int d = std::min(x - 50, 147 - x);
        const int depth = std::min(4, d / 6);
        g.V(x, 37, 37 + depth, G2);
        g.Set(x, 37 + depth, G1);
    }
    // Container spigots.
    for (int x : {10, 98, 99, 187}) g.Fill(x, 32, x, 33, G4);
    Buffers(g, 37);
    Bogie(g, 30, 24, 5);
    Bogie(g, 167, 24, 5);
    return g;
}

// CON1: two twenty-foot containers, one blue, one red.
Img FlatCON1() {
    Img g = ContainerFlat();
    Container(g, 11, 96, 5, 33, 0x3f6fb4, 0x2a538e, 0x1b3864, 0xe8e8e8);
    Container(g, 101, 186, 5, 33, 0xc04438, 0x98302a, 0x661d19, 0xe8e8e8);
    return g;
}

// CON2: one forty-foot container, green, and a low tank container beside
// it on the same wagon would not fit: so one long box with its doors.
Img FlatCON2() {
    Img g = ContainerFlat();
    Container(g, 10, 187, 5, 33, 0x4e9a5a, 0x357a42, 0x1f522a, 0xf0d050);
    // Door end with locking bars at the right.
    g.Fill(170, 7, 185, 31, 0x357a42);
    for (int x : {172, 176, 180, 184}) g.V(x, 7, 31, G4);
    for (int x : {172, 176, 180, 184}) g.Set(x, 20, 0x1f522a);
    return g;
}

// J: two-axle covered van, oxide red planking, a sliding door, curved roof.
Img VanJ() {
    Img g(105, 50);
    const C hi = 0xa4503a, mid = 0x823b2a, low = 0x5a281c, roof = 0x8a8a86, roofHi = 0xb0b0aa;
    const int x0 = 6, x1 = 98, top = 6, sole = 35;
    Roof(g, x0 - 1, x1 + 1, top, top + 2, roofHi, roof);
    g.Fill(x0, top + 3, x1, sole, mid);
    g.H(x0, x1, top + 3, hi);
    for (int x = x0 + 3; x < x1; x += 4) g.V(x, top + 4, sole - 1, low);  // planks
    // Diagonal bracing in the two side panels.
    for (int side = 0; side < 2; ++side) {
        const int a = side ? 64 : x0 + 1, b = side ? x1 - 1 : 40;
        g.Frame(a, top + 3, b, sole, G2);
        g.Line(a, sole, b, top + 3, G2);
        g.Line(a, sole - 1, b, top + 2, G3);
        g.V((a + b) / 2, top + 3, sole, G2);
    }
    // Sliding door on its rail.
    g.Fill(42, top + 4, 62, sole - 1, hi);
    for (int x = 45; x < 62; x += 4) g.V(x, top + 5, sole - 2, mid);
    g.Frame(41, top + 3, 63, sole, G2);
    g.H(38, 68, top + 2, G3);
    g.H(38, 68, sole + 1, G3);
    g.Fill(60, 20, 61, 22, G4);
    // Ventilation flaps.
    for (int x : {12, 88}) g.Fill(x, top + 5, x + 5, top + 7, low);
    // Label board.
    g.Fill(14, 26, 26, 30, 0x2c2c2c);
    g.H(16, 24, 28, 0xd8d8d8);
    g.H(3, 101, 36, G2);
    g.H(3, 101, 37, G2);
    g.H(3, 101, 38, G1);
    Buffers(g, 37);
    WagonAxle(g, 27, 5, 38);
    WagonAxle(g, 77, 5, 38);
    return g;
}

// TOLVA: two-axle hopper wagon: a grey box whose floor slopes down from
// both ends to the discharge doors between the axles, ballast heaped on top.
Img HopperTOLVA() {
    Img g(125, 50);
    const C hi = 0xb0b0a6, mid = 0x8a8a7e, low = 0x626258, dark = 0x3e3e36, load = 0x6a6258, loadHi = 0x948a7c;
    const int x0 = 6, x1 = 118, top = 7, sole = 33;
    // Load heaped a little above the sides.
    for (int x = x0 + 2; x <= x1 - 2; ++x) {
        const int d = std::abs(x - (x0 + x1) / 2);
        const int heap = d < 22 ? 3 : d < 38 ? 2 : 1;
        for (int y = top - heap; y < top; ++y) g.Set(x, y, ((x * 5 + y * 3) % 7 < 2) ? loadHi : load);
    }
    // The box and, under it, the two slopes meeting at the doors.
    g.Fill(x0, top, x1, 23, mid);
    for (int y = 24; y <= 39; ++y) {
        const int run = (y - 23) * 2;
        const int a = x0 + run, b = x1 - run;
        if (a > b) break;
        g.H(a, b, y, (y & 1) ? mid : low);
        g.Set(a, y, dark);
        g.Set(b, y, dark);
    }
    g.H(x0, x1, top, hi);
    g.H(x0, x1, top + 1, hi);
    g.H(x0, x1, 23, low);
    // Vertical ribs down the box.
    for (int x = x0 + 6; x < x1 - 3; x += 11) {
        g.V(x, top + 2, 22, hi);
        g.V(x + 1, top + 2, 22, low);
    }
    // Discharge doors and their operating gear.
    g.Fill(50, 38, 74, 40, dark);
    g.H(51, 73, 38, low);
    g.Fill(60, 41, 64, 42, G3);
    g.Line(44, 31, 56, 37, G3);
    g.Line(80, 31, 68, 37, G3);
    // Frame in front of the slopes, end platforms and handrails.
    g.Fill(3, sole - 1, 121, sole, G2);
    g.H(3, 121, sole - 1, G3);
    g.H(3, 121, sole + 1, G1);
    g.Fill(x0 - 2, 18, x0, sole - 2, G2);
    g.Fill(x1, 18, x1 + 2, sole - 2, G2);
    g.V(x0 - 3, 10, sole - 2, G3);
    g.V(x1 + 3, 10, sole - 2, G3);
    // Number board.
    g.Fill(14, 14, 30, 19, dark);
    g.H(16, 28, 16, hi);
    g.H(16, 24, 18, hi);
    Buffers(g, 37);
    WagonAxle(g, 26, 5, sole + 1);
    WagonAxle(g, 98, 5, sole + 1);
    return g;
}

// X: two-axle open wagon with high steel sides and stanchions, a coal load
// just showing over the top.
Img OpenX() {
    Img g(115, 50);
    const C hi = 0x6a8066, mid = 0x4c6049, low = 0x34432f, coal = 0x2a2a2e, coalHi = 0x5a5a64;
    const int x0 = 6, x1 = 108, top = 10, sole = 34;
    for (int x = x0 + 2; x <= x1 - 2; ++x) {
        const int m = (x0 + x1) / 2, d = std::abs(x - m);
        const int heap = d < 14 ? 4 : d < 28 ? 3 : d < 40 ? 2 : 1;
        for (int y = top - heap; y < top; ++y) g.Set(x, y, ((x * 13 + y * 7) % 9 == 0) ? coalHi : coal);
    }
    g.Fill(x0, top, x1, sole, mid);
    g.H(x0, x1, top, hi);
    g.H(x0, x1, top + 1, low);
    // Side stanchions and a horizontal rib.
    for (int x = x0; x <= x1; x += 12) {
        g.V(x, top, sole, hi);
        g.V(x + 1, top + 1, sole, low);
    }
    g.H(x0, x1, 22, low);
    g.H(x0, x1, 21, hi);
    // Side doors in the middle panels.
    g.Frame(42, top + 3, 54, sole - 1, low);
    g.Frame(55, top + 3, 67, sole - 1, low);
    g.Fill(53, 26, 56, 27, G4);
    // Label.
    g.Fill(12, 25, 26, 29, 0xe4e4d8);
    g.H(14, 24, 27, low);
    g.H(3, 111, sole + 1, G2);
    g.H(3, 111, sole + 2, G2);
    g.H(3, 111, sole + 3, G1);
    Buffers(g, 37);
    WagonAxle(g, 29, 5, 37);
    WagonAxle(g, 85, 5, 37);
    return g;
}

// ------------------------------------------------------------ locomotives

// 311: compact diesel shunter: long hood, cab towards one end, short hood,
// on two bogies; orange with warning stripes on the ends.
Img Diesel311() {
    Img g(123, 50);
    const C hi = 0xf09a3a, mid = 0xd9781c, low = 0xa45510, stripe = 0xf0d23c, roof = 0x4a4a4a;
    const int sole = 34;
    // Frame, walkway and warning stripes on the buffer beams.
    g.Fill(3, sole, 119, sole + 3, G2);
    g.H(3, 119, sole, G3);
    for (int x = 3; x <= 7; ++x)
        for (int y = sole; y <= sole + 3; ++y) {
            g.Set(x, y, ((x + y) & 2) ? stripe : G1);
            g.Set(122 - x, y, ((x + y) & 2) ? stripe : G1);
        }
    // Long hood with its doors and grilles.
    auto hood = [&](int x0, int x1, int top) {
        g.Fill(x0, top, x1, sole - 1, mid);
        g.H(x0 + 1, x1 - 1, top, hi);
        g.H(x0, x1, sole - 1, low);
        g.V(x0, top + 1, sole - 1, low);
        g.V(x1, top + 1, sole - 1, low);
    };
    hood(10, 76, 13);
    for (int x = 12; x < 72; x += 10) {
        g.Frame(x, 16, x + 8, 31, low);
        g.Set(x + 7, 24, hi);
    }
    Louvres(g, 14, 17, 20, 22, low, hi);
    Louvres(g, 64, 17, 70, 22, low, hi);
    // Radiator grille at the outer end and the exhaust stack.
    Louvres(g, 10, 14, 12, 30, low, G2);
    g.Fill(40, 9, 43, 12, G2);
    g.H(39, 44, 9, G3);
    g.Fill(30, 11, 36, 12, roof);  // silencer
    // Cab, taller, with windows both ways.
    g.Fill(77, 5, 99, sole - 1, mid);
    g.Fill(76, 3, 100, 5, roof);
    g.H(78, 98, 3, G3);
    g.H(77, 99, 6, hi);
    Window(g, 79, 9, 88, 19, low);
    Window(g, 91, 9, 97, 19, low);
    Door(g, 90, 8, 98, sole - 1, low, G4, false, 11);
    g.V(89, 8, sole - 1, low);
    g.Fill(77, 29, 88, 30, stripe);
    // Short hood.
    hood(100, 113, 16);
    Louvres(g, 103, 19, 110, 24, low, hi);
    // Handrails along the walkway and the number plate.
    g.H(10, 76, 11, G4);
    g.H(100, 113, 14, G4);
    for (int x : {10, 40, 76, 100, 113}) g.V(x, 11, sole - 1, G4);
    g.Fill(80, 23, 87, 26, G1);
    g.H(81, 86, 24, G4);
    // Head lamps on the hood ends.
    g.Fill(9, 16, 9, 17, GL3);
    g.Fill(114, 18, 114, 19, GL3);
    Buffers(g, 37);
    LocoBogie(g, 32, 2, 24, 6);
    LocoBogie(g, 94, 2, 24, 6);
    return g;
}

struct LocoLivery {
    C hi, body, shade;  // upper body
    C low, lowShade;    // lower body or band
    C stripe;           // fine line between them
    C roof, roofHi;
};

// The boxy electric locomotive of series 269: two cabs, an engine room of
// louvres and small windows, two pantographs, two bogies. The two liveries
// differ in colours and pantographs.
Img Electric269(const LocoLivery& l, bool singleArm) {
    Img g(174, 50);
    const int x0 = 5, x1 = 168, top = 10, sole = 33;
    // Roof, rounded down at the cab ends.
    for (int y = top - 2; y <= top; ++y) {
        const int inset = 2 * (top - y) + 1;
        g.H(x0 + inset, x1 - inset, y, y == top - 2 ? l.roofHi : l.roof);
    }
    // Body: upper colour, a fine line, the lower band.
    for (int y = top + 1; y <= sole; ++y) {
        C c = y == top + 1 ? l.hi : l.body;
        if (y >= 25) c = l.low;
        if (y >= sole - 1) c = l.lowShade;
        g.H(x0, x1, y, c);
    }
    g.H(x0, x1, 24, l.stripe);
    // The cab fronts lean back a little at the top.
    for (int y = top + 1; y <= top + 2; ++y) {
        g.Set(x0, y, 0);
        g.Set(x1, y, 0);
    }
    g.Set(x0 + 1, top + 1, l.roof);
    g.Set(x1 - 1, top + 1, l.roof);
    // Cab side windows and doors at both ends.
    auto cab = [&](int wx, int dx) {
        Window(g, wx, 13, wx + 11, 20, l.shade);
        Door(g, dx, 12, dx + 8, sole - 1, l.shade, G4, false, 7);
    };
    cab(9, 23);
    cab(154, 142);
    // Engine room: louvre panels and small windows in turn.
    for (int i = 0; i < 5; ++i) {
        const int px = 39 + i * 20;
        if (i % 2 == 0) Louvres(g, px, 13, px + 15, 21, l.shade, l.hi);
        else Window(g, px + 3, 14, px + 12, 19, l.shade);
    }
    // Number plate.
    g.Fill(80, 27, 94, 30, l.stripe);
    g.H(82, 92, 28, l.lowShade);
    // Roof gear: the line breaker and resistor housing between the pantographs.
    g.Fill(72, top - 4, 102, top - 3, G2);
    g.H(72, 102, top - 4, G3);
    g.Fill(84, top - 5, 90, top - 5, G3);
    g.H(58, 116, top - 3, G3);  // roof conductor
    if (singleArm) {
        SingleArm(g, 46, top - 2, 1);
        SingleArm(g, 128, top - 2, -1);
    } else {
        Pantograph(g, 46, top - 2);
        Pantograph(g, 128, top - 2);
    }
    // Frame and rail guards.
    g.Fill(3, sole + 1, 170, sole + 3, G2);
    g.H(3, 170, sole + 1, G3);
    g.Fill(5, sole + 4, 9, 44, G2);
    g.Fill(164, sole + 4, 168, 44, G2);
    g.Set(9, 44, 0);
    g.Set(164, 44, 0);
    // Tail and head lamps at the ends.
    g.Set(x0, 28, 0xd03020);
    g.Set(x1, 28, 0xd03020);
    g.Set(x0, 16, GL3);
    g.Set(x1, 16, GL3);
    Buffers(g, 37);
    LocoBogie(g, 47, 2, 30, 7);
    LocoBogie(g, 127, 2, 30, 7);
    return g;
}

// 333: the big Co'Co' diesel: rounded cab noses, long engine room with
// louvres and doors, fans on the roof, a fuel tank between the bogies.
// Silver with a red band, dark grey skirts; drawn with smooth shading.
Img Diesel333() {
    Img g(194, 50);
    const int x0 = 6, x1 = 187, top = 6, sole = 33;
    // Body profile: for each column the top row of the body (the noses round
    // down towards the ends).
    auto topAt = [&](int x) {
        const int d = std::min(x - x0, x1 - x);
        if (d < 0) return 99;
        if (d < 3) return top + 12 - d;                // nose foot
        if (d < 10) return top + 9 - (d - 3) * 9 / 7;  // windscreen slope
        if (d < 13) return top + 1;
        return top;
    };
    const C silverHi = 0xe4e6e8, silverLo = 0x8a9096, red = 0xc42a26, redLo = 0x861a18, grey = 0x3c4044;
    for (int x = x0; x <= x1; ++x) {
        const int t = topAt(x);
        for (int y = t; y <= sole; ++y) {
            C c;
            if (y < 22) c = Mix(silverHi, silverLo, (y - top) / 16.0);
            else if (y < 27) c = Mix(red, redLo, (y - 22) / 5.0);
            else c = Mix(grey, 0x202326, (y - 27) / 6.0);
            g.Set(x, y, c);
        }
        if (t < 99) g.Set(x, t, 0xf4f5f6);
    }
    g.H(x0, x1, 21, 0xf0f0f0);
    g.H(x0, x1, 27, 0x202020);
    // Windscreens on the nose slopes and cab side windows.
    for (int side = 0; side < 2; ++side) {
        auto X = [&](int x) { return side ? x1 - (x - x0) : x; };
        for (int d = 3; d < 10; ++d) {
            const int t = topAt(X(x0 + d));
            for (int y = t + 1; y <= t + 5; ++y)
                g.Set(X(x0 + d), y, (y - t == 1 || d == 9) ? silverLo : (d < 6 ? GL2 : GL1));
        }
        const int wx = side ? x1 - 24 : x0 + 13;
        Window(g, wx, 9, wx + 11, 17, silverLo);
        Door(g, side ? x1 - 34 : x0 + 26, 8, side ? x1 - 26 : x0 + 34, sole - 1, silverLo, G4, false, 8);
    }
    // Engine room: doors with louvres, the radiator section at one end.
    for (int i = 0; i < 6; ++i) {
        const int px = 44 + i * 17;
        g.Frame(px, 8, px + 14, sole - 1, silverLo);
        Louvres(g, px + 3, 10, px + 11, 16, 0x6a7076, 0xc4c8cc);
        g.Set(px + 12, 24, 0xf0f0f0);
    }
    Louvres(g, 148, 8, 160, 20, 0x5a6066, 0xb0b4b8);
    // Roof: exhaust, fans, horn.
    g.Fill(74, 2, 80, 5, 0x2c2e30);
    g.H(73, 81, 2, 0x55585c);
    for (int fx : {110, 128}) {
        g.Fill(fx, 3, fx + 14, 5, 0x50545a);
        g.H(fx + 1, fx + 13, 3, 0x7a7e84);
        for (int x = fx + 2; x < fx + 13; x += 2) g.Set(x, 4, 0x2c2e30);
    }
    g.Fill(40, 4, 44, 5, 0x7a7e84);
    // Lamps.
    g.Set(x0, 30, 0xd03020);
    g.Set(x1, 30, 0xd03020);
    g.Set(x0 + 1, 19, 0xfff4c0);
    g.Set(x1 - 1, 19, 0xfff4c0);
    // Frame, fuel tank, skirts.
    g.Fill(3, sole + 1, 190, sole + 3, G2);
    g.H(3, 190, sole + 1, G3);
    for (int y = sole + 4; y <= sole + 10; ++y) {
        const double t = (y - sole - 4) / 6.0;
        const C c = Mix(0x5a5e62, 0x202224, t);
        const int inset = (y == sole + 10) ? 3 : (y == sole + 9 ? 1 : 0);
        g.H(72 + inset, 122 - inset, y, c);
    }
    g.H(74, 120, sole + 5, 0x7a7e82);
    g.Fill(6, sole + 4, 10, 44, G2);
    g.Fill(183, sole + 4, 187, 44, G2);
    Buffers(g, 37);
    LocoBogie(g, 43, 3, 16, 6);
    LocoBogie(g, 151, 3, 16, 6);
    return g;
}

// ------------------------------------------------------------ multiple units

struct UnitStyle {
    C hi, body, shade;  // upper body
    C band, bandShade;  // window band
    C low, lowShade;    // skirt colour below the windows
    C stripe;
    C lamp;    // tail lamp
    int nose;  // 0 flat front, 1 sloped, 2 rounded
    bool diesel;
    bool plugDoors = false;  // single-leaf doors instead of two-leaf sliding ones
};

// One car of a multiple unit, w pixels, with a cab at the left when cab.
// Window and door layout are given as lists of x ranges within the car.
struct CarPlan {
    int w;
    bool cab;
    std::vector<std::pair<int, int>> windows;
    std::vector<std::pair<int, int>> doors;  // two-leaf sliding doors
    int pantograph;                          // x of a pantograph, or -1
};

Img UnitCar(const UnitStyle& s, const CarPlan& p) {
    Img g(p.w, 50);
    const int x0 = 2, x1 = p.w - 3, top = 8, sole = 34;
    const int noseLen = s.nose == 0 ? 3 : s.nose == 1 ? 9 : 14;
    // Column tops: the cab end slopes or rounds towards the front.
    auto topAt = [&](int x) {
        if (!p.cab) return top;
        const int d = x - x0;
        if (s.nose == 0) return d < 1 ? top + 2 : d < 2 ? top + 1 : top;
        if (s.nose == 1) return d < noseLen ? top + 14 - d * 14 / noseLen : top;
        return d < noseLen ? top + static_cast<int>(std::lround(
                                       16 * (1 - std::sqrt(1 - std::pow(1 - d / static_cast<double>(noseLen), 2)))))
                           : top;
    };
    for (int x = x0; x <= x1; ++x) {
        const int t = topAt(x);
        for (int y = t; y <= sole; ++y) {
            C c = s.body;
            if (y <= top + 1) c = s.hi;
            if (y >= 11 && y <= 21) c = s.band;
            if (y == 22) c = s.bandShade;
            if (y >= 25) c = s.low;
            if (y >= sole - 1) c = s.lowShade;
            if (y == 24) c = s.stripe;
            g.Set(x, y, c);
        }
    }
    // Roof.
    for (int x = x0; x <= x1; ++x) {
        const int t = topAt(x);
        if (t <= top + 1) {
            g.Set(x, t - 1, G3);
            g.Set(x, t - 2, x > x0 + 2 && x < x1 - 2 ? G4 : 0);
        }
    }
    // Windscreen on the cab end.
    if (p.cab) {
        if (s.nose == 0) {
            // A flat front: only its edge and the cab's side window show.
            g.V(x0, top + 2, sole, s.bandShade);
            Window(g, x0 + 4, 11, x0 + 14, 20, s.bandShade);
            Door(g, x0 + 17, 9, x0 + 25, sole - 1, s.bandShade, G4, false, 9);
        } else {
            for (int d = 1; d < noseLen; ++d) {
                const int t = topAt(x0 + d);
                for (int y = t + 1; y <= std::min(t + 6, 20); ++y) g.Set(x0 + d, y, d < noseLen / 2 ? GL2 : GL1);
                g.Set(x0 + d, t, s.hi);
            }
            Window(g, x0 + noseLen + 2, 11, x0 + noseLen + 10, 20, s.bandShade);
            Door(g, x0 + noseLen + 13, 9, x0 + noseLen + 21, sole - 1, s.bandShade, G4, false, 9);
        }
        g.Set(x0, 28, GL3);     // head lamp
        g.Set(x0, 31, s.lamp);  // tail lamp
        Coupler(g, 0, 1, 37);
    }
    for (auto [a, b] : p.windows) Window(g, a, 12, b, 20, s.bandShade);
    for (auto [a, b] : p.doors) {
        Door(g, a, 9, b, sole, s.bandShade, G4, !s.plugDoors, 9);
        g.Fill(a + 1, sole + 1, b - 1, sole + 1, G3);
    }
    // Gangway to the next car.
    for (int y = 10; y <= 32; ++y) {
        g.Set(x1 + 1, y, (y % 3) ? G2 : G1);
        g.Set(x1 + 2, y, (y % 3) ? G1 : G2);
        if (!p.cab) {
            g.Set(0, y, (y % 3) ? G1 : G2);
            g.Set(1, y, (y % 3) ? G2 : G1);
        }
    }
    // Underframe.
    g.H(x0 + 2, x1 - 1, sole + 1, G2);
    g.H(x0 + 2, x1 - 1, sole + 2, G1);
    const int b1 = p.cab ? 30 : 26, b2 = p.w - 27;
    Bogie(g, b1, 24, 5);
    Bogie(g, b2, 24, 5);
    if (s.diesel) {
        // Underfloor engine, radiator and exhaust.
        UnderBox(g, p.w / 2 - 26, 37, p.w / 2 + 8, 43);
        Louvres(g, p.w / 2 + 12, 37, p.w / 2 + 24, 42, G1, G3);
        g.Fill(p.w / 2 - 10, top - 4, p.w / 2 - 7, top - 2, G2);
        g.H(p.w / 2 - 11, p.w / 2 - 6, top - 4, G3);
        g.Fill(p.w / 2 + 18, top - 3, p.w / 2 + 36, top - 2, G2);
        g.H(p.w / 2 + 18, p.w / 2 + 36, top - 3, G3);
    } else {
        UnderBox(g, p.w / 2 - 30, 37, p.w / 2 - 6, 41);
        UnderBox(g, p.w / 2, 37, p.w / 2 + 22, 42);
    }
    if (p.pantograph >= 0) Pantograph(g, p.pantograph, top - 1);
    return g;
}

// A three-car unit: cab cars at both ends, facing outwards.
Img ThreeCarUnit(int width, const UnitStyle& s, const CarPlan& end, const CarPlan& middle,
                 bool mirrorPantograph = true) {
    Img g(width, 50);
    const Img a = UnitCar(s, end);
    CarPlan other = end;
    if (!mirrorPantograph) other.pantograph = -1;
    const Img c = UnitCar(s, other).Mirrored();
    const Img b = UnitCar(s, middle);
    g.Blit(a, 0, 0);
    g.Blit(b, end.w, 0);
    g.Blit(c, end.w + middle.w, 0);
    return g;
}

// Evenly spaced windows of width ww between a and b.
std::vector<std::pair<int, int>> Spread(int a, int b, int count, int ww) {
    std::vector<std::pair<int, int>> r;
    const double step = count > 1 ? static_cast<double>(b - a - ww) / (count - 1) : 0;
    for (int i = 0; i < count; ++i) {
        const int x = a + static_cast<int>(std::lround(i * step));
        r.push_back({x, x + ww - 1});
    }
    return r;
}

std::vector<std::pair<int, int>> Join(std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 432: suburban unit, flat fronts, cream over blue, two double doors a side
// and a pantograph on each end car.
Img Emu432() {
    const UnitStyle s{0xf4ecc8, 0xe4d6a4, 0xb8a878, 0xe4d6a4, 0xa89868, 0x2c4c8c,
                      0x1c3260, 0xe4d6a4, 0xd03020, 0,        false};
    CarPlan end{198, true, {}, {{58, 71}, {150, 163}}, 110};
    end.windows = Join(Spread(34, 55, 2, 9), Join(Spread(76, 146, 5, 11), Spread(168, 190, 2, 9)));
    CarPlan mid{194, false, {}, {{40, 53}, {140, 153}}, -1};
    mid.windows = Join(Spread(8, 36, 2, 11), Join(Spread(58, 136, 6, 10), Spread(158, 186, 2, 11)));
    return ThreeCarUnit(590, s, end, mid);
}

// 444: intercity unit, sloped cabs, light grey with a dark blue window band
// and a yellow line; one door at each car end, a long row of windows, a
// single pantograph on the middle car.
Img Emu444() {
    const UnitStyle s{0xeceef0, 0xcdd1d5, 0x9ea4aa, 0x24335e, 0x161f3c, 0xcdd1d5,
                      0x9ea4aa, 0xe0b82c, 0xd03020, 1,        false};
    CarPlan end{198, true, {}, {{180, 191}}, -1};
    end.windows = Spread(36, 176, 9, 13);
    CarPlan mid{194, false, {}, {{4, 15}, {178, 189}}, -1};
    mid.windows = Spread(20, 174, 10, 13);
    Img g = ThreeCarUnit(590, s, end, mid);
    SingleArm(g, 198 + 97, 7, 1);
    return g;
}

// 470: regional unit, rounded noses, white with red skirts and a yellow line,
// big windows in a black band, single-leaf plug doors, a diamond pantograph
// on the middle car.
Img Emu470() {
    const UnitStyle s{0xffffff, 0xe6e8e6, 0xb4b8b4, 0x15181a, 0x0c0e10, 0xd23c26,
                      0x962614, 0xf0c020, 0xd23c26, 2,        false,    true};
    CarPlan end{198, true, {}, {{65, 74}, {161, 170}}, -1};
    end.windows = Join(Spread(40, 60, 1, 20), Join(Spread(80, 156, 3, 22), Spread(175, 192, 1, 16)));
    CarPlan mid{194, false, {}, {{31, 40}, {153, 162}}, 97};
    mid.windows = Join(Spread(6, 26, 1, 18), Join(Spread(46, 148, 4, 22), Spread(167, 188, 1, 18)));
    return ThreeCarUnit(590, s, end, mid, false);
}

// 593-2: diesel unit, orange and cream, sloped cabs, underfloor engines,
// exhausts and radiators on the roof, no pantograph.
Img Dmu593() {
    const UnitStyle s{0xfaf2d8, 0xeee2b8, 0xc0b088, 0xeee2b8, 0xb0a070, 0xe0701c,
                      0xa04c10, 0x6c3a1c, 0xd03020, 1,        true};
    CarPlan end{188, true, {}, {{52, 65}, {166, 179}}, -1};
    end.windows = Join(Spread(38, 48, 1, 10), Spread(70, 162, 7, 10));
    CarPlan mid{188, false, {}, {{10, 23}, {164, 177}}, -1};
    mid.windows = Spread(28, 160, 9, 10);
    return ThreeCarUnit(564, s, end, mid);
}

// ------------------------------------------------------------ Euromed

// The high-speed set: a power car at each end with a long pointed nose and
// eight articulated trailers on shared bogies. White, a dark window band, a
// blue skirt; drawn with smooth shading.
Img Euromed() {
    Img g(2134, 50);
    const int pw = 177, sole = 35, top = 7;
    const C white = 0xf6f7f9, whiteLo = 0xbfc6cd, band = 0x222831, bandHi = 0x4a5663, blue = 0x2a5ca8,
            blueLo = 0x163462, roof = 0x8a929a, roofHi = 0xb8c0c8, stripe = 0x4c90d0, glass = 0x141b26,
            glassHi = 0x5c7c9a, door = 0x9aa4ae;
    // One column of body from row t down to the solebar: white shading into
    // grey, the dark window band (when band), a blue line and the blue skirt.
    auto bodyColumn = [&](Img& c, int x, int t, bool withBand) {
        for (int y = t; y <= sole; ++y) {
            C col = Mix(white, whiteLo, (y - top) / 28.0);
            if (withBand && y >= 13 && y <= 21) col = Mix(bandHi, band, (y - 13) / 8.0);
            if (y == 24) col = stripe;
            if (y >= 28) col = Mix(blue, blueLo, (y - 28) / 7.0);
            c.Set(x, y, col);
        }
        c.Set(x, t, 0xffffff);
    };
    // --- power car, nose to the left.
    Img p(pw, 50);
    const int noseLen = 64;
    auto noseTop = [&](int d) {
        if (d >= noseLen) return top;
        return top + static_cast<int>(std::lround(23 * std::pow(1 - d / static_cast<double>(noseLen), 1.8)));
    };
    for (int d = 0; d < pw - 3; ++d) {
        const int t = noseTop(d);
        bodyColumn(p, d, t, d >= 52);
        if (t == top && d > noseLen + 2) {
            p.Set(d, top - 1, roof);
            if (d > noseLen + 4 && d < pw - 6) p.Set(d, top - 2, roofHi);
        }
    }
    // Windscreen along the nose, with a streak of reflected sky.
    for (int d = 24; d < 52; ++d) {
        const int t = noseTop(d);
        for (int y = t + 1; y <= std::min(t + 5, 21); ++y) {
            const bool streak = (d - 24) + (y - t) * 2 >= 10 && (d - 24) + (y - t) * 2 <= 14;
            p.Set(d, y, streak ? glassHi : glass);
        }
    }
    // Front spoiler over the leading bogie.
    for (int d = 1; d < 20; ++d) {
        const int bottom = std::min(41, sole + d / 2);
        for (int y = sole; y <= bottom; ++y) p.Set(d, y, Mix(blue, blueLo, (y - sole) / 6.0 + 0.4));
    }
    p.Set(3, 30, 0xfff4c8);  // head lamps
    p.Set(4, 30, 0xfff4c8);
    p.Set(6, 31, 0xd03020);  // tail lamp
    // Cab door, the machine-room grilles in the band, roof gear.
    Door(p, 66, 10, 75, sole - 1, whiteLo, door, false, 8);
    for (int i = 0; i < 4; ++i) Louvres(p, 84 + i * 20, 14, 98 + i * 20, 21, 0x566068, 0xaab2ba);
    Pantograph(p, 122, top - 2);
    p.Fill(86, top - 4, 104, top - 3, 0x5a6168);
    p.H(86, 104, top - 4, 0x8a9198);
    p.Fill(140, top - 3, 160, top - 3, 0x5a6168);
    p.H(pw - 3, pw - 1, 10, G2);  // bellows to the first trailer
    for (int y = 10; y <= 33; ++y) {
        p.Set(pw - 3, y, (y % 3) ? G2 : G1);
        p.Set(pw - 2, y, (y % 3) ? G1 : G2);
        p.Set(pw - 1, y, (y % 3) ? G2 : G1);
    }
    p.H(20, pw - 5, sole + 1, G2);
    UnderBox(p, 70, 37, 100, 40);
    LocoBogie(p, 40, 2, 30, 6);
    LocoBogie(p, 132, 2, 30, 6);
    g.Blit(p, 0, 0);
    g.Blit(p.Mirrored(), 2134 - pw, 0);
    // --- eight articulated trailers between the power cars, a little lower.
    std::vector<int> joins{pw};
    for (int i = 0, x = pw; i < 8; ++i) {
        x += (i == 0 || i == 7) ? 224 : 222;
        joins.push_back(x);
    }
    const int ttop = top + 1;
    for (size_t i = 0; i + 1 < joins.size(); ++i) {
        const int a = joins[i] + 2, b = joins[i + 1] - 3;
        for (int x = a; x <= b; ++x) bodyColumn(g, x, ttop, true);
        for (int x = a + 2; x <= b - 2; ++x) g.Set(x, ttop - 1, roof);
        g.Set(a, ttop, 0);
        g.Set(b, ttop, 0);
        // One door at alternate ends, a long even row of windows.
        const bool doorLeft = i % 2 == 0;
        const int doorAt = doorLeft ? a + 6 : b - 16;
        Door(g, doorAt, ttop + 2, doorAt + 10, sole - 1, whiteLo, door, false, 9);
        const int wa = doorLeft ? a + 22 : a + 8, wb = doorLeft ? b - 8 : b - 22;
        for (auto [x0, x1] : Spread(wa, wb, 11, 14)) Window(g, x0, 13, x1, 21, band);
        // First class, next to the leading power car: a yellow line.
        if (i < 2) g.H(a, b, 23, 0xe8c030);
        g.H(a, b, sole + 1, G2);
        UnderBox(g, a + 60, 37, a + 100, 40);
        UnderBox(g, b - 90, 37, b - 60, 40);
        for (int y = 10; y <= 33; ++y) {  // bellows
            g.Set(b + 1, y, (y % 3) ? G2 : G1);
            g.Set(b + 2, y, (y % 3) ? G1 : G2);
            g.Set(b + 3, y, (y % 3) ? G2 : G1);
            g.Set(a - 1, y, (y % 3) ? G1 : G2);
            g.Set(a - 2, y, (y % 3) ? G2 : G1);
        }
    }
    // Shared bogies under the joints between trailers; the end trailers rest
    // on their own bogie next to the power car.
    for (size_t i = 1; i + 1 < joins.size(); ++i) Bogie(g, joins[i], 26, 5);
    Bogie(g, joins.front() + 20, 26, 5);
    Bogie(g, joins.back() - 20, 26, 5);
    return g;
}

// ------------------------------------------------------------ works train

// Ttaller: a works train of crane, tool van, staff coach and locomotive.
Img WorksTrain() {
    Img g(730, 50);
    const C yel = 0xf0c418, yelHi = 0xfce070, yelLo = 0xb08c0c, blackStripe = 0x1c1c1c;
    // --- crane (0..189): a jib lying forward over its jib carrier.
    {
        Img c(190, 50);
        // Crane carriage frame.
        c.Fill(4, 33, 186, 36, G2);
        c.H(4, 186, 33, G3);
        c.H(4, 186, 37, G1);
        // Jib: a lattice girder tapering to its head, resting on a support;
        // its foot is pinned inside the crane house, drawn over it.
        const int j0 = 6, j1 = 112;
        auto chordTop = [&](int x) { return 16 - (x - j0) * 3 / (j1 - j0); };
        auto chordBottom = [&](int x) { return 22 + (x - j0) * 3 / (j1 - j0); };
        for (int x = j0; x <= j1; ++x) {
            c.Set(x, chordTop(x), yel);
            c.Set(x, chordTop(x) + 1, yelLo);
            c.Set(x, chordBottom(x), yel);
            c.Set(x, chordBottom(x) - 1, yelLo);
        }
        for (int x = j0; x + 6 <= j1; x += 6) {
            c.Line(x, chordBottom(x) - 1, x + 3, chordTop(x + 3) + 1, yelHi);
            c.Line(x + 3, chordTop(x + 3) + 1, x + 6, chordBottom(x + 6) - 1, yelHi);
        }
        c.Fill(j0 - 2, 14, j0 + 1, 24, yelLo);  // jib head with its sheave
        c.Fill(j0 - 1, 17, j0, 20, G4);
        c.Line(j0, 24, j0 + 1, 29, G4);  // hook hanging
        c.Fill(j0, 29, j0 + 3, 31, G3);
        c.Fill(40, 24, 46, 32, G2);  // jib rest
        c.H(38, 48, 24, G3);
        // Crane house with its cab and counterweight (at the right).
        for (int y = 12; y <= 32; ++y) c.H(108, 170, y, Mix(yelHi, yelLo, (y - 12) / 20.0));
        c.Fill(170, 16, 182, 32, G2);  // counterweight
        c.H(170, 182, 16, G3);
        for (int x = 171; x < 182; x += 3) c.V(x, 17, 31, G1);
        c.Fill(106, 9, 172, 11, 0x6a5a20);
        c.H(106, 172, 9, yel);
        Window(c, 112, 15, 126, 24, yelLo);
        Door(c, 130, 13, 140, 32, yelLo, G4, false, 8);
        Louvres(c, 146, 15, 164, 24, yelLo, yelHi);
        c.Fill(108, 26, 114, 31, yelLo);  // jib foot
        c.Fill(110, 28, 112, 29, G4);
        // Stripes on the ends.
        for (int x = 4; x <= 10; ++x)
            for (int y = 33; y <= 36; ++y) c.Set(x, y, ((x + y) & 2) ? yel : blackStripe);
        for (int x = 180; x <= 186; ++x)
            for (int y = 33; y <= 36; ++y) c.Set(x, y, ((x + y) & 2) ? yel : blackStripe);
        Buffers(c, 38);
        LocoBogie(c, 42, 2, 24, 5);
        LocoBogie(c, 150, 2, 24, 5);
        g.Blit(c, 0, 0);
    }
    // --- tool van (190..301): red oxide, double doors.
    {
        Img v(112, 50);
        const C hi = 0xa85a3e, mid = 0x86432c, low = 0x5c2c1c;
        Roof(v, 6, 105, 8, 10, 0xb0b0aa, 0x8a8a86);
        v.Fill(6, 11, 105, 34, mid);
        v.H(6, 105, 11, hi);
        for (int x = 9; x < 105; x += 4) v.V(x, 12, 33, low);
        v.Fill(44, 13, 68, 33, hi);
        v.Frame(44, 13, 68, 33, G2);
        v.V(56, 13, 33, G2);
        Window(v, 14, 16, 24, 23, low);
        Window(v, 86, 16, 96, 23, low);
        v.Fill(4, 35, 107, 37, G2);
        v.H(4, 107, 38, G1);
        v.Fill(20, 27, 36, 30, yel);  // works department band
        v.Fill(76, 27, 92, 30, yel);
        Buffers(v, 38);
        WagonAxle(v, 28, 5, 38);
        WagonAxle(v, 84, 5, 38);
        g.Blit(v, 190, 0);
    }
    // --- staff coach (302..537): old green coach with a yellow band.
    {
        Img k(236, 50);
        const C hi = 0x4e7c52, mid = 0x36603a, low = 0x224026;
        Roof(k, 5, 230, 4, 7, 0x9a9a96, 0x767672);
        for (int y = 8; y <= 34; ++y) k.H(5, 230, y, y == 8 ? hi : (y >= 33 ? low : mid));
        k.H(5, 230, 25, yel);
        k.H(5, 230, 26, yelLo);
        for (int i = 0; i < 9; ++i) Window(k, 28 + i * 20, 12, 41 + i * 20, 21, low);
        Door(k, 10, 10, 20, 34, low, G4, false, 10);
        Door(k, 215, 10, 225, 34, low, G4, false, 10);
        k.Fill(200, 1, 203, 3, G2);  // stove chimney
        k.H(199, 204, 1, G3);
        for (int y = 10; y <= 32; ++y) {
            k.Set(3, y, (y % 3) ? G2 : G1);
            k.Set(232, y, (y % 3) ? G2 : G1);
        }
        k.H(3, 232, 35, G2);
        k.H(3, 232, 36, G1);
        UnderBox(k, 80, 38, 110, 41);
        UnderBox(k, 130, 38, 150, 42);
        Buffers(k, 38);
        Bogie(k, 36, 24, 5);
        Bogie(k, 199, 24, 5);
        g.Blit(k, 302, 0);
    }
    // --- locomotive (538..729): yellow works diesel, centre cab.
    {
        Img l(192, 50);
        auto hood = [&](int x0, int x1, int topRow) {
            for (int y = topRow; y <= 32; ++y)
                l.H(x0, x1, y, Mix(yelHi, yelLo, (y - topRow) / static_cast<double>(32 - topRow)));
            l.V(x0, topRow, 32, yelLo);
            l.V(x1, topRow, 32, yelLo);
            for (int x = x0 + 4; x < x1 - 6; x += 12) {
                l.Frame(x, topRow + 3, x + 9, 30, yelLo);
                Louvres(l, x + 2, topRow + 5, x + 7, topRow + 10, yelLo, yelHi);
            }
        };
        hood(8, 74, 12);
        hood(118, 183, 12);
        for (int y = 3; y <= 32; ++y) l.H(75, 117, y, Mix(yelHi, yelLo, (y - 3) / 29.0));
        l.Fill(73, 1, 119, 3, 0x4a4a4a);
        l.H(74, 118, 1, 0x6a6a6a);
        Window(l, 78, 7, 92, 17, yelLo);
        Window(l, 100, 7, 114, 17, yelLo);
        Door(l, 93, 6, 99, 32, yelLo, G4, false, 10);
        l.Fill(76, 24, 116, 26, 0xc0281c);  // red band on the cab
        l.Fill(36, 7, 40, 11, G2);          // exhaust
        l.H(35, 41, 7, G3);
        l.Fill(140, 9, 160, 11, 0x505050);  // radiator fan housing
        l.H(8, 74, 10, G4);
        l.H(118, 183, 10, G4);
        for (int x = 4; x <= 10; ++x)
            for (int y = 33; y <= 36; ++y) {
                l.Set(x, y, ((x + y) & 2) ? yel : blackStripe);
                l.Set(191 - x, y, ((x + y) & 2) ? yel : blackStripe);
            }
        l.Fill(11, 33, 180, 36, G2);
        l.H(11, 180, 33, G3);
        l.Set(8, 18, 0xfff0c0);
        l.Set(183, 18, 0xfff0c0);
        Buffers(l, 38);
        LocoBogie(l, 48, 2, 26, 6);
        LocoBogie(l, 144, 2, 26, 6);
        g.Blit(l, 538, 0);
    }
    return g;
}

// ------------------------------------------------------------ strips

// The track strip: a light-grey rail on top, sleepers and ballast below.
Img TrackStrip() {
    Img g(1280, 7);
    Noise n(0x5eed);
    const C stones[] = {0x3a3632, 0x4a4540, 0x5c564e, 0x6c665c, 0x2e2b28, 0x7a7468};
    for (int y = 2; y < 7; ++y)
        for (int x = 0; x < 1280; ++x) {
            int i = n.Below(6);
            if (y == 2 && i > 3) i -= 2;  // the top of the ballast is in shadow
            g.Set(x, y, stones[i]);
        }
    // Concrete sleepers every 8 pixels, their ends in view below the rail.
    for (int x = 1; x < 1280; x += 8) {
        g.Fill(x, 2, x + 3, 3, 0x8a8680);
        g.H(x, x + 3, 2, 0x9e9a92);
        g.Set(x + 3, 3, 0x6e6a64);
        g.H(x, x + 3, 4, 0x56524c);
    }
    g.H(0, 1279, 0, 0xd0d0d0);                                    // rail head, polished
    g.H(0, 1279, 1, 0x6e6a66);                                    // rail web in shade
    for (int x = 0; x < 1280; x += 8) g.Set(x + 2, 1, 0x585450);  // clips
    return g;
}

Img CatenaryStrip() {
    Img g(1280, 1);
    g.H(0, 1279, 0, 0x808080);
    return g;
}

// ------------------------------------------------------------ dialog & icon

// The sixteen colours of the classic desktop, in their usual order.
const std::vector<C> kVga16 = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
                               0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};

// A left-pointing arrow in 16 by 16: the head from its point at column 2 to
// column 7, the shaft on to column 13, both centred between rows 7 and 8.
bool ArrowMask(int x, int y) {
    const int dy = y <= 7 ? 7 - y : y - 8;  // 0 on the two middle rows
    if (x >= 2 && x <= 7) return dy <= x - 2;
    if (x > 7 && x <= 13) return dy <= 2;
    return false;
}

Img ArrowGlyph(bool right) {
    const C olive = 0x808000, red = 0xff0000, black = 0x000000, grey = 0x808080, white = 0xffffff;
    Img g(32, 16);
    g.Fill(0, 0, 31, 15, olive);
    auto inside = [&](int x, int y) {
        if (x < 0 || y < 0 || x > 15 || y > 15) return false;
        return ArrowMask(right ? 15 - x : x, y);
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (!inside(x, y)) continue;
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            g.Set(x, y, edge ? black : red);
        }
    // Disabled image: the shape in white, offset down-right, under it in grey.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (inside(x, y)) g.Set(16 + x + 1, y + 1, white);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (inside(x, y)) g.Set(16 + x, y, grey);
    return g;
}

// The application icon: the front of a locomotive under its pantograph.
Img AppIcon() {
    const C k = 0x000000, yellow = 0xffff00, olive = 0x808000, navy = 0x000080, blue = 0x0000ff, grey = 0x808080,
            silver = 0xc0c0c0, white = 0xffffff, red = 0xff0000, aqua = 0x00ffff, teal = 0x008080;
    Img g(32, 32);
    (void)k;
    // Pantograph.
    g.H(9, 22, 1, silver);
    g.Line(10, 6, 15, 2, silver);
    g.Line(21, 6, 16, 2, silver);
    g.H(11, 20, 6, grey);
    // Cab front: roof, body, windows, lamps, buffers.
    g.Fill(6, 7, 25, 8, grey);
    g.H(7, 24, 7, silver);
    g.Fill(5, 9, 26, 26, blue);
    g.V(5, 9, 26, navy);
    g.V(26, 9, 26, navy);
    g.Fill(7, 11, 14, 16, teal);
    g.Fill(17, 11, 24, 16, teal);
    g.Frame(7, 11, 14, 16, navy);
    g.Frame(17, 11, 24, 16, navy);
    g.H(8, 10, 12, aqua);
    g.H(18, 20, 12, aqua);
    g.Fill(5, 19, 26, 22, yellow);
    g.H(5, 26, 22, olive);
    g.Fill(8, 24, 9, 25, white);
    g.Fill(22, 24, 23, 25, white);
    g.Set(12, 24, red);
    g.Set(19, 24, red);
    g.Fill(5, 27, 26, 28, grey);
    g.Fill(3, 27, 6, 29, silver);
    g.Fill(25, 27, 28, 29, silver);
    g.Fill(14, 27, 17, 29, silver);
    // Wheels and rail.
    g.Fill(7, 29, 12, 30, grey);
    g.Fill(19, 29, 24, 30, grey);
    g.H(0, 31, 31, silver);
    return g;
}

// ------------------------------------------------------------ the table

struct Picture {
    const char* file;  // relative to the resources folder
    int width, height, bpp;
    std::function<Img()> draw;
};

const std::vector<Picture>& Pictures() {
    // clang-format off
    static const std::vector<Picture> pictures = {
        {"vehicles/311.bmp", 123, 50, 4, Diesel311},
        {"vehicles/269-200.bmp", 174, 50, 4,
         [] { return Electric269({0x6a6e74, 0x4a4e54, 0x33363b, 0xe6b422, 0xa8820e, 0xf2f2f2, G3, G4}, true); }},
        {"vehicles/269.bmp", 174, 50, 4,
         [] { return Electric269({0x4466ac, 0x2e4c8c, 0x1e3464, 0xe0b02e, 0xa07c14, 0xf4e8c0, G3, G4}, false); }},
        {"vehicles/333.bmp", 194, 50, 8, Diesel333},
        {"vehicles/9000.bmp", 264, 50, 4, Coach9000},
        {"vehicles/9001.bmp", 264, 50, 4, Coach9001},
        {"vehicles/9002.bmp", 264, 50, 4, Coach9002},
        {"vehicles/9004.bmp", 264, 50, 4, Coach9004},
        {"vehicles/CIS1.bmp", 157, 50, 4, TankCIS1},
        {"vehicles/CIS2.bmp", 157, 50, 4, TankCIS2},
        {"vehicles/CON1.bmp", 198, 50, 4, FlatCON1},
        {"vehicles/CON2.bmp", 198, 50, 4, FlatCON2},
        {"vehicles/J.bmp", 105, 50, 4, VanJ},
        {"vehicles/TOLVA.bmp", 125, 50, 4, HopperTOLVA},
        {"vehicles/X.bmp", 115, 50, 4, OpenX},
        {"vehicles/432.bmp", 590, 50, 4, Emu432},
        {"vehicles/444.bmp", 590, 50, 4, Emu444},
        {"vehicles/593-2.bmp", 564, 50, 4, Dmu593},
        {"vehicles/EUROMED.bmp", 2134, 50, 8, Euromed},
        {"vehicles/470.bmp", 590, 50, 4, Emu470},
        {"vehicles/TTALLER.bmp", 730, 50, 8, WorksTrain},
        {"VIA.bmp", 1280, 7, 8, TrackStrip},
        {"CAT.bmp", 1280, 1, 4, CatenaryStrip},
        {"dialog/VIA.bmp", 1280, 7, 8, TrackStrip},
    };
    // clang-format on
    return pictures;
}

zemtor::TBitmap ToBitmap(const Img& img, int scale) {
    zemtor::TBitmap b(img.w * scale, img.h * scale);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, img.Get(x / scale, y / scale));
    return b;
}

// A quick look at the vehicles on the track, scaled up, for whoever edits
// the drawings (the contact sheet with names is tools/contact_sheet).
void WritePreview(const std::string& path, const std::vector<Img>& vehicles, const Img& track) {
    const int scale = 3, rowW = 720, rowH = 50 + 7 + 8;
    std::vector<std::vector<const Img*>> rows(1);
    int x = 0;
    for (const Img& v : vehicles) {
        // Long pictures are shown cut into pieces of the row's width.
        if (x > 0 && x + std::min(v.w, rowW) > rowW) rows.emplace_back(), x = 0;
        rows.back().push_back(&v);
        x += std::min(v.w, rowW) + 8;
        if (v.w >= rowW) rows.emplace_back(), x = 0;
    }
    std::vector<Img> lines;
    for (const auto& row : rows) {
        if (row.empty()) continue;
        if (row.size() == 1 && row[0]->w > rowW) {
            for (int from = 0; from < row[0]->w; from += rowW) {
                Img line(rowW, rowH);
                Img part(rowW, 50);
                for (int yy = 0; yy < 50; ++yy)
                    for (int xx = 0; xx < rowW && from + xx < row[0]->w; ++xx)
                        part.Set(xx, yy, row[0]->Get(from + xx, yy));
                line.Blit(part, 0, 0, false);
                line.Blit(track, 0, 50, false);
                lines.push_back(line);
            }
            continue;
        }
        Img line(rowW, rowH);
        int lx = 0;
        for (const Img* v : row) {
            line.Blit(*v, lx, 0, false);
            lx += v->w + 8;
        }
        line.Blit(track, 0, 50, false);
        lines.push_back(line);
    }
    Img sheet(rowW, rowH * static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) sheet.Blit(lines[i], 0, static_cast<int>(i) * rowH, false);
    std::string error;
    if (!zemtor::WritePng(ToBitmap(sheet, scale), path, &error)) throw std::runtime_error(error);
}

// One vehicle on the track, large, cut into pieces of 400 pixels.
void WriteZoom(const std::string& dir, const std::string& file, const Img& v, const Img& track) {
    const int piece = 400, pieces = (v.w + piece - 1) / piece;
    Img sheet(std::min(v.w, piece), 60 * pieces);
    for (int p = 0; p < pieces; ++p)
        for (int y = 0; y < 57; ++y)
            for (int x = 0; x < sheet.w; ++x)
                sheet.Set(x, p * 60 + y, y < 50 ? v.Get(p * piece + x, y) : track.Get(x, y - 50));
    std::string name = file.substr(file.find('/') + 1);
    name = dir + "/" + name.substr(0, name.size() - 4) + ".png";
    std::string error;
    if (!zemtor::WritePng(ToBitmap(sheet, 5), name, &error)) throw std::runtime_error(error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_DIR [--preview FILE.png] [--zoom DIR]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::string preview, zoomDir;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--preview" && i + 1 < argc) preview = argv[++i];
        else if (a == "--zoom" && i + 1 < argc) zoomDir = argv[++i];
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    try {
        std::vector<Img> vehicles;
        Img track = TrackStrip();
        for (const Picture& p : Pictures()) {
            const Img img = p.draw();
            if (img.w != p.width || img.h != p.height)
                throw std::runtime_error(std::string(p.file) + ": drawn " + std::to_string(img.w) + " by " +
                                         std::to_string(img.h));
            WriteBmp(img, p.bpp, dir + "/" + p.file);
            if (std::string(p.file).rfind("vehicles/", 0) == 0) {
                vehicles.push_back(img);
                if (!zoomDir.empty()) WriteZoom(zoomDir, p.file, img, track);
            }
        }
        WriteBmp(ArrowGlyph(false), 4, dir + "/dialog/ARROWLEFT.bmp", kVga16);
        WriteBmp(ArrowGlyph(true), 4, dir + "/dialog/ARROWRIGHT.bmp", kVga16);
        WriteBmp(AppIcon(), 4, dir + "/ICON.bmp", kVga16);
        if (!preview.empty()) WritePreview(preview, vehicles, track);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draw_fleet: %s\n", e.what());
        return 1;
    }
    return 0;
}
