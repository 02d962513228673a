#include "platform/graphics/TextEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/Core.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Unicode.h"
#include "platform/graphics/TextShared.h"

namespace zemtor::text {
namespace {

// The forms' fonts are Windows faces that Linux does not have; these are the
// metric-compatible stand-ins, then the faces every Debian desktop has.
// "Symbol" only ever captions the OK button with Latin letters, and a real
// symbol font would show Greek ones, so it reads as the sans.
std::vector<std::string> FamiliesFor(const std::string& name) {
    static const std::vector<std::string> sans = {"Liberation Sans", "DejaVu Sans", "sans-serif"};
    static const std::vector<std::string> serif = {"Liberation Serif", "DejaVu Serif", "serif"};
    if (SameTextAscii(name, "Times New Roman")) return serif;
    if (SameTextAscii(name, "MS Sans Serif") || SameTextAscii(name, "Symbol") || name.empty()) return sans;
    std::vector<std::string> v{name};
    v.insert(v.end(), sans.begin(), sans.end());
    return v;
}

struct Glyph {
    int advance = 0;        // whole pixels
    int left = 0, top = 0;  // bitmap origin from the pen on the baseline (top: up)
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;  // rows x width, 0..255
};

struct Face {
    FT_Face face = nullptr;
    TFaceInfo info;
    int lineHeight = 0;
    std::deque<Glyph> glyphs;    // stays put as it grows: a drawing holds pointers into it
    std::array<int, 128> ascii;  // index into glyphs, -1 not loaded yet
    std::unordered_map<char32_t, int> other;

    Face() { ascii.fill(-1); }
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Key of a resolved face: the font without its colour.
using FaceKey = std::tuple<std::string, int, bool, bool>;

// Small text is fitted to the pixel grid by FreeType's own hinter, strongly,
// in both directions, whatever hints the face carries: Liberation 1.x has
// hand-made hints that do this, but Liberation 2.x's only fit heights, and
// under them the stems of dialog-sized text fall between pixels and come
// out grey. The hinter gives every face the same solid one- or two-pixel
// stems, so the dialog keeps the look of the classic system font. Large text
// (the title) keeps the face's own hints: there the outline matters more
// than the grid.
constexpr int kOwnHintsFrom = 18;

class Engine {
public:
    Engine() {
        if (FT_Init_FreeType(&lib_) != 0) throw Exception("Unable to start the font engine");
        // Large text runs the face's own hints; the classic interpreter runs
        // them in both directions, as the faces' makers tested them.
        FT_UInt v35 = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(lib_, "truetype", "interpreter-version", &v35);
        if (!FcInit()) throw Exception("Unable to start fontconfig");
    }
    ~Engine() {
        faces_.clear();
        FT_Done_FreeType(lib_);
        FcFini();  // hands fontconfig's caches back, so leak checkers see none
    }

    Face& FaceFor(const TFont& font) {
        const int px = EmPixels(font);
        // Measuring in the same font again and again is the common case.
        if (last_ && lastPx_ == px && lastStyle_ == (font.Style & (fsBold | fsItalic)) && lastName_ == font.Name)
            return *last_;
        FaceKey key{AsciiUpper(font.Name), px, font.Bold(), font.Italic()};
        auto it = faces_.find(key);
        if (it == faces_.end()) it = faces_.emplace(key, Open(font, px)).first;
        last_ = it->second.get();
        lastPx_ = px;
        lastStyle_ = font.Style & (fsBold | fsItalic);
        lastName_ = font.Name;
        return *last_;
    }

    const Glyph& GlyphFor(Face& f, char32_t c) {
        if (c < 128) {
            int& slot = f.ascii[c];
            if (slot < 0) slot = Load(f, c);
            return f.glyphs[slot];
        }
        auto it = f.other.find(c);
        if (it == f.other.end()) it = f.other.emplace(c, Load(f, c)).first;
        return f.glyphs[it->second];
    }

private:
    std::unique_ptr<Face> Open(const TFont& font, int px) {
        FcPattern* pat = FcPatternCreate();
        for (const std::string& fam : FamiliesFor(font.Name))
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, font.Bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, font.Italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddDouble(pat, FC_PIXEL_SIZE, px);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pat, &res);
        FcPatternDestroy(pat);
        if (!match) throw Exception("No font for " + font.Name);

        auto f = std::make_unique<Face>();
        FcChar8* file = nullptr;
        int index = 0;
        FcChar8* family = nullptr;
        FcPatternGetString(match, FC_FILE, 0, &file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetString(match, FC_FAMILY, 0, &family);
        f->info.File = file ? reinterpret_cast<const char*>(file) : "";
        f->info.Index = index;
        f->info.Family = family ? reinterpret_cast<const char*>(family) : "";
        FcPatternDestroy(match);

        if (f->info.File.empty() || FT_New_Face(lib_, f->info.File.c_str(), index, &f->face) != 0 ||
            FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(px)) != 0)
            throw Exception("Unable to load the font " + font.Name);

        f->info.PixelSize = px;
        f->info.GridFitted = px < kOwnHintsFrom;
        // What the face itself is: fontconfig's answer already names the style
        // it would make up (a roman face matched for italics reads as oblique).
        f->info.SyntheticBold = font.Bold() && !(f->face->style_flags & FT_STYLE_FLAG_BOLD);
        f->info.SyntheticItalic = font.Italic() && !(f->face->style_flags & FT_STYLE_FLAG_ITALIC);
        const FT_Size_Metrics& m = f->face->size->metrics;
        f->info.Ascent = static_cast<int>((m.ascender + 32) >> 6);
        f->info.Descent = static_cast<int>((-m.descender + 32) >> 6);
        f->lineHeight = static_cast<int>((m.ascender - m.descender + 32) >> 6);
        return f;
    }

    int Load(Face& f, char32_t c) {
        Glyph g;
        const FT_UInt gi = FT_Get_Char_Index(f.face, c);  // 0: the face's missing-glyph box
        // Hinted as for black-and-white, drawn with grey edges: solid stems
        // that still keep the curves smooth.
        const FT_Int32 how = f.info.GridFitted ? FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_MONO
                                               : FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
        if (FT_Load_Glyph(f.face, gi, how) == 0) {
            FT_GlyphSlot slot = f.face->glyph;
            if (f.info.SyntheticBold) FT_GlyphSlot_Embolden(slot);
            if (f.info.SyntheticItalic) FT_GlyphSlot_Oblique(slot);
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = static_cast<int>(bm.width);
                g.rows = static_cast<int>(bm.rows);
                g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
                for (int y = 0; y < g.rows; ++y)
                    std::copy_n(bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, g.width,
                                g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
            }
        }
        f.glyphs.push_back(std::move(g));
        return static_cast<int>(f.glyphs.size() - 1);
    }

    FT_Library lib_ = nullptr;
    std::map<FaceKey, std::unique_ptr<Face>> faces_;
    Face* last_ = nullptr;
    int lastPx_ = 0;
    int lastStyle_ = 0;
    std::string lastName_;
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

}  // namespace

TSize Extent(const TFont& font, std::string_view s) {
    Engine& e = TheEngine();
    Face& f = e.FaceFor(font);
    int width = 0;
    for (size_t i = 0; i < s.size();) width += e.GlyphFor(f, NextCodePoint(s, i, TUtf8Policy::Replace)).advance;
    return {width, f.lineHeight};
}

void Draw(TBitmap& dst, const TRect& clipIn, int x, int y, const TFont& font, std::string_view s,
          const TColor* background) {
    const TRect clip = clipIn.Intersect({0, 0, dst.Width(), dst.Height()});
    if (clip.Empty()) return;
    Engine& e = TheEngine();
    Face& f = e.FaceFor(font);

    std::vector<const Glyph*> run;
    run.reserve(s.size());
    int width = 0;
    for (size_t i = 0; i < s.size();) {
        run.push_back(&e.GlyphFor(f, NextCodePoint(s, i, TUtf8Policy::Replace)));
        width += run.back()->advance;
    }
    if (background) dst.FillRect(TRect{x, y, x + width, y + f.lineHeight}.Intersect(clip), *background);

    // Coverage blends with what is under it: the cells' fill when there is
    // one, the picture itself when drawing transparently.
    const TColor fg = font.Color & 0xFFFFFF;
    const int baseline = y + f.info.Ascent;
    int pen = x;
    for (const Glyph* g : run) {
        const int gx = pen + g->left, gy = baseline - g->top;
        pen += g->advance;
        const int x0 = std::max(gx, clip.Left), x1 = std::min(gx + g->width, clip.Right);
        const int y0 = std::max(gy, clip.Top), y1 = std::min(gy + g->rows, clip.Bottom);
        for (int py = y0; py < y1; ++py) {
            const uint8_t* cov = g->coverage.data() + static_cast<size_t>(py - gy) * g->width;
            uint32_t* row = dst.ScanLine(py);
            for (int px = x0; px < x1; ++px) {
                const unsigned a = cov[px - gx];
                if (a == 255) row[px] = fg;
                else if (a) row[px] = Blend(row[px], fg, a);
            }
        }
    }
}

TFaceInfo Resolve(const TFont& font) { return TheEngine().FaceFor(font).info; }

}  // namespace zemtor::text
