// The text engine on Windows: GDI measures and draws in the forms' own
// faces, into a DIB section of the engine's own; the ink is then laid on
// our picture in the font's colour. Same metrics as the FreeType engine:
// a text is as wide as GDI's advances add up (no kerning), as high as the
// font's line (ascent + descent), except where a glyph's ink would touch
// the next one (see Font::keepApart).
#include "platform/graphics/TextEngine.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Core.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Unicode.h"
#include "platform/graphics/TextShared.h"

// After our headers: windows.h's RGB macro would rewrite zemtor::RGB.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace zemtor::text {
namespace {

// Below this size text is drawn plain, every pixel ink or not, as the
// classic dialogs' text was; larger text (the title) is smoothed in grey,
// never in ClearType's colours, which would not blend in one colour.
constexpr int kSmoothFrom = 18;

std::wstring Widen(std::string_view s) {
    std::wstring w;
    w.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t c = NextCodePoint(s, i, TUtf8Policy::Replace);
        if (c < 0x10000) {
            w.push_back(static_cast<wchar_t>(c));
        } else {
            w.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            w.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return w;
}


// The forms' faces exist here; the family tells GDI what to fall back on
// where one is missing. "Symbol" only ever captions the OK button with
// Latin letters, and the real symbol font would show Greek ones, so it
// reads as the sans.
struct Request {
    std::wstring face;
    BYTE family;
};
Request RequestFor(const std::string& name) {
    if (SameTextAscii(name, "Times New Roman")) return {L"Times New Roman", FF_ROMAN};
    if (SameTextAscii(name, "MS Sans Serif") || SameTextAscii(name, "Symbol") || name.empty())
        return {L"MS Sans Serif", FF_SWISS};
    std::wstring w = Widen(name);
    w.resize(std::min<size_t>(w.size(), LF_FACESIZE - 1));
    return {w, FF_SWISS};
}

struct Font {
    HFONT font = nullptr;
    HFONT plain = nullptr;  // the same without its underline, to find a glyph's own ink
    TFaceInfo info;
    int lineHeight = 0;
    int margin = 0;  // how far ink may reach past the cells on either side
    // Plain upright text in an outline face: a glyph whose ink reaches the
    // end of its advance gets a column more, so that it never runs into the
    // next. Outline faces that only hint heights (Liberation 2.x, which wine
    // gives for the forms' faces) come out of GDI's black-and-white
    // rasteriser as wide as their advances, and "9000" would read as one
    // blot. Bitmap faces are drawn for the grid and keep their widths.
    bool keepApart = false;
    // Columns by which each glyph is drawn again to the right: GDI's classic
    // emboldening, for a bold face whose stems at this size come out as thin
    // as the regular face's (Liberation Sans Bold at the dialog's 11 pixels
    // under wine), where the bold would not show.
    int overstrike = 0;
    std::unordered_map<wchar_t, int> inkEnd;  // per character: where its ink ends, from its origin
    ~Font() {
        if (font) DeleteObject(font);
        if (plain) DeleteObject(plain);
    }
};

// Key of a realised font: the font without its colour.
using FontKey = std::tuple<std::string, int, int>;

// The styles the family really has (bold, italic), to tell what GDI makes up.
int CALLBACK CollectStyle(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM out) {
    auto& styles = *reinterpret_cast<std::vector<std::pair<bool, bool>>*>(out);
    styles.emplace_back(lf->lfWeight >= FW_SEMIBOLD, lf->lfItalic != 0);
    return 1;
}

class Engine {
public:
    Engine() {
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) throw Exception("Unable to start the font engine");
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, 0x00FFFFFF);  // white ink: its grey is its coverage
        SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
        SetMapMode(dc_, MM_TEXT);
    }
    ~Engine() {
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        if (dib_) {
            SelectObject(dc_, oldBitmap_);
            DeleteObject(dib_);
        }
        fonts_.clear();
        DeleteDC(dc_);
    }

    Font& FontFor(const TFont& font) {
        const int px = EmPixels(font);
        const int style = font.Style & (fsBold | fsItalic | fsUnderline);
        if (last_ && lastPx_ == px && lastStyle_ == style && lastName_ == font.Name) return *last_;
        FontKey key{AsciiUpper(font.Name), px, style};
        auto it = fonts_.find(key);
        last_ = nullptr;  // until a font is in the DC again
        if (it == fonts_.end()) it = fonts_.emplace(key, Open(font, px)).first;
        last_ = it->second.get();
        lastPx_ = px;
        lastStyle_ = style;
        lastName_ = font.Name;
        SelectObject(dc_, last_->font);
        return *last_;
    }

    // The advance of the whole text; with advances, each character's too.
    // The font must be the one in the DC (FontFor).
    int Width(Font& f, const std::wstring& w, std::vector<int>* advances = nullptr) {
        if (w.empty()) return 0;
        const int n = static_cast<int>(w.size());
        SIZE size{};
        const bool each = advances || f.keepApart;
        if (each) ends_.resize(w.size());
        if (!GetTextExtentExPointW(dc_, w.data(), n, 0, nullptr, each ? ends_.data() : nullptr, &size))
            throw Exception("Unable to measure text");
        if (!each) return size.cx;
        if (advances) advances->resize(w.size());
        int total = 0;
        for (int i = 0; i < n; ++i) {
            int advance = ends_[i] - (i ? ends_[i - 1] : 0);
            // Halves of a surrogate pair share one glyph: left as measured.
            if (f.keepApart && (w[i] < 0xD800 || w[i] > 0xDFFF))
                advance = std::max(advance, InkEnd(f, w[i]) + f.overstrike + 1);
            if (advances) (*advances)[i] = advance;
            total += advance;
        }
        return total;
    }

    // Draws w white on black into the DIB with its cells' top-left at
    // (ox, oy), each character advancing as measured, the DIB standing for
    // a width x height piece of the picture; returns the DIB's rows,
    // `Stride()` pixels apart. (Left to itself, ExtTextOutW may place the
    // glyphs otherwise than the text measures, under Wine by a pixel here
    // and there, and a label clipped to its width would lose its colon.)
    const uint32_t* Render(const std::wstring& w, const std::vector<int>& advances, int ox, int oy, int width,
                           int height, int overstrike) {
        Reserve(width, height);
        for (int y = 0; y < height; ++y) std::fill_n(bits_ + static_cast<size_t>(y) * dibWidth_, width, 0u);
        const RECT box{0, 0, width, height};
        for (int k = 0; k <= overstrike; ++k)
            ExtTextOutW(dc_, ox + k, oy, ETO_CLIPPED, &box, w.data(), static_cast<UINT>(w.size()), advances.data());
        GdiFlush();  // GDI may batch; the bits are read directly next
        return bits_;
    }
    int Stride() const { return dibWidth_; }

private:
    // Draws c alone in the font in the DC, its origin at (margin, 0) of the
    // DIB; returns the width of the piece drawn.
    int RenderOne(wchar_t c, int margin, int height) {
        SIZE cell{};
        GetTextExtentPoint32W(dc_, &c, 1, &cell);
        const int width = static_cast<int>(cell.cx) + 2 * margin;
        Reserve(width, height);
        for (int y = 0; y < height; ++y) std::fill_n(bits_ + static_cast<size_t>(y) * dibWidth_, width, 0u);
        const RECT box{0, 0, width, height};
        ExtTextOutW(dc_, margin, 0, ETO_CLIPPED, &box, &c, 1, nullptr);
        GdiFlush();
        return width;
    }
    bool Inked(int x, int y) const { return (bits_[static_cast<size_t>(y) * dibWidth_ + x] & 0xFF00) != 0; }

    // Where the ink of c alone ends, in columns from its origin (0: none).
    int InkEnd(Font& f, wchar_t c) {
        if (auto it = f.inkEnd.find(c); it != f.inkEnd.end()) return it->second;
        if (f.plain) SelectObject(dc_, f.plain);
        const int width = RenderOne(c, f.margin, f.lineHeight);
        if (f.plain) SelectObject(dc_, f.font);
        int end = 0;
        for (int y = 0; y < f.lineHeight; ++y)
            for (int x = width - 1; x - f.margin >= end; --x)
                if (Inked(x, y)) {
                    end = x - f.margin + 1;
                    break;
                }
        f.inkEnd.emplace(c, end);
        return end;
    }

    // How many columns the stems of c ink in the font h: those with a run of
    // ink over half the line high.
    int StemColumns(HFONT h, wchar_t c, int margin, int height) {
        SelectObject(dc_, h);
        const int width = RenderOne(c, margin, height);
        int columns = 0;
        for (int x = 0; x < width; ++x) {
            int run = 0, longest = 0;
            for (int y = 0; y < height; ++y) {
                run = Inked(x, y) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            columns += 2 * longest > height;
        }
        return columns;
    }

    std::unique_ptr<Font> Open(const TFont& font, int px) {
        const Request req = RequestFor(font.Name);
        const bool smooth = px >= kSmoothFrom;
        // A negative height asks for the character height, the em size.
        HFONT h = CreateFontW(-px, 0, 0, 0, font.Bold() ? FW_BOLD : FW_NORMAL, font.Italic(),
                              (font.Style & fsUnderline) != 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, smooth ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY,
                              DEFAULT_PITCH | req.family, req.face.c_str());
        if (!h) throw Exception("Unable to load the font " + font.Name);
        auto f = std::make_unique<Font>();
        f->font = h;
        SelectObject(dc_, h);
        TEXTMETRICW tm{};
        wchar_t face[LF_FACESIZE] = {};
        if (!GetTextMetricsW(dc_, &tm) || !GetTextFaceW(dc_, LF_FACESIZE, face)) {
            SelectObject(dc_, GetStockObject(SYSTEM_FONT));  // so that the font can go
            throw Exception("Unable to load the font " + font.Name);
        }

        f->info.Family = Utf8FromWide(face);
        // An outline face is scaled to the em size asked for (GDI's
        // internal leading is rounded on its own and may be a pixel off); a
        // bitmap face (the classic "MS Sans Serif") comes in the nearest
        // size it has.
        const bool outline = tm.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE);
        f->info.PixelSize = outline ? px : tm.tmHeight - tm.tmInternalLeading;
        f->info.Ascent = tm.tmAscent;
        f->info.Descent = tm.tmDescent;
        f->lineHeight = tm.tmHeight;
        f->margin = tm.tmHeight / 2 + tm.tmOverhang;
        // Bitmap faces are on the grid anyway.
        f->info.GridFitted = !smooth || !outline;

        f->keepApart = outline && !smooth && !font.Italic();
        if (f->keepApart && (font.Style & fsUnderline)) {
            f->plain = CreateFontW(-px, 0, 0, 0, font.Bold() ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                   DEFAULT_PITCH | req.family, req.face.c_str());
            if (!f->plain) {
                SelectObject(dc_, GetStockObject(SYSTEM_FONT));
                throw Exception("Unable to load the font " + font.Name);
            }
        }

        if (f->keepApart && font.Bold()) {
            HFONT regular = CreateFontW(-px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                                        DEFAULT_PITCH | req.family, req.face.c_str());
            if (regular) {
                for (const wchar_t c : {L'l', L'H'}) {
                    const int bold = StemColumns(f->plain ? f->plain : h, c, f->margin, f->lineHeight);
                    if (bold > 0 && bold <= StemColumns(regular, c, f->margin, f->lineHeight)) f->overstrike = 1;
                }
                SelectObject(dc_, h);
                DeleteObject(regular);
            }
        }

        std::vector<std::pair<bool, bool>> styles;
        LOGFONTW lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        EnumFontFamiliesExW(dc_, &lf, CollectStyle, reinterpret_cast<LPARAM>(&styles), 0);
        const bool anyBold = std::any_of(styles.begin(), styles.end(), [](auto st) { return st.first; });
        const bool anyItalic = std::any_of(styles.begin(), styles.end(), [](auto st) { return st.second; });
        f->info.SyntheticBold = font.Bold() && !anyBold;
        f->info.SyntheticItalic = font.Italic() && !anyItalic;
        return f;
    }

    // One DIB for the process, grown to the largest piece drawn so far.
    void Reserve(int width, int height) {
        if (dib_ && width <= dibWidth_ && height <= dibHeight_) return;
        const int w = std::max(width, dibWidth_), hgt = std::max(height, dibHeight_);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -hgt;  // top-down rows
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!dib) throw Exception("Not enough memory to draw text");
        HGDIOBJ old = SelectObject(dc_, dib);
        if (dib_) DeleteObject(dib_);
        else oldBitmap_ = old;
        dib_ = dib;
        bits_ = static_cast<uint32_t*>(bits);
        dibWidth_ = w;
        dibHeight_ = hgt;
    }

    HDC dc_ = nullptr;
    std::vector<int> ends_;  // scratch: where each character's cell ends
    HBITMAP dib_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
    int dibWidth_ = 0, dibHeight_ = 0;
    std::map<FontKey, std::unique_ptr<Font>> fonts_;
    Font* last_ = nullptr;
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
    Font& f = e.FontFor(font);
    return {e.Width(f, Widen(s)), f.lineHeight};
}

void Draw(TBitmap& dst, const TRect& clipIn, int x, int y, const TFont& font, std::string_view s,
          const TColor* background) {
    const TRect clip = clipIn.Intersect({0, 0, dst.Width(), dst.Height()});
    if (clip.Empty()) return;
    Engine& e = TheEngine();
    Font& f = e.FontFor(font);
    const std::wstring w = Widen(s);
    std::vector<int> advances;
    const int width = e.Width(f, w, &advances);
    if (background) dst.FillRect(TRect{x, y, x + width, y + f.lineHeight}.Intersect(clip), *background);
    if (w.empty()) return;

    // Only the piece of the picture that the clip leaves is drawn by GDI.
    const TRect area = TRect{x - f.margin, y, x + width + f.margin, y + f.lineHeight}.Intersect(clip);
    if (area.Empty()) return;
    const uint32_t* ink = e.Render(w, advances, x - area.Left, y - area.Top, area.Width(), area.Height(), f.overstrike);

    // Ink blends with what is under it: the cells' fill when there is one,
    // the picture itself when drawing transparently. White on black, the
    // ink's grey is its coverage.
    const TColor fg = font.Color & 0xFFFFFF;
    for (int py = area.Top; py < area.Bottom; ++py) {
        const uint32_t* src = ink + static_cast<size_t>(py - area.Top) * e.Stride();
        uint32_t* row = dst.ScanLine(py);
        for (int px = area.Left; px < area.Right; ++px) {
            const unsigned a = (src[px - area.Left] >> 8) & 255;
            if (a == 255) row[px] = fg;
            else if (a) row[px] = Blend(row[px], fg, a);
        }
    }
}

TFaceInfo Resolve(const TFont& font) { return TheEngine().FontFor(font).info; }

}  // namespace zemtor::text
