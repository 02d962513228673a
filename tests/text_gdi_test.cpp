// The GDI engine against GDI itself: plain (small) text lands on our picture
// exactly as GDI draws its characters in the form's face, each where the
// text before it measures to end, wherever it is placed and clipped; no
// character's ink runs into the next one's; and Resolve reports the face and
// metrics GDI chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Unicode.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

// After our headers: windows.h's RGB macro would rewrite zemtor::RGB.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

using namespace zemtor;

namespace {

std::string Utf8(const std::wstring& w) {
    std::string s(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr)),
                  '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), static_cast<int>(s.size()), nullptr, nullptr);
    s.pop_back();
    return s;
}

TFont Font(const char* name, int height, uint8_t style = 0) {
    TFont f;
    f.Name = name;
    f.Height = height;
    f.Style = style;
    f.Color = clBlack;
    return f;
}

// GDI on its own: black text on white in a DIB of w x h, clipped to clip.
class GdiPicture {
public:
    GdiPicture(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dib_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, dib_);
        std::fill_n(bits_, static_cast<size_t>(w) * h, 0xFFFFFFu);
    }
    ~GdiPicture() {
        SelectObject(dc_, old_);
        DeleteObject(dib_);
        DeleteDC(dc_);
    }
    // With overstrike, drawn that many times more, a column further right
    // each time: GDI's classic emboldening.
    void Text(const wchar_t* face, const TFont& f, int x, int y, const std::wstring& s, const TRect& clip,
              int overstrike = 0) {
        HFONT font = CreateFontW(-f.Height, 0, 0, 0, f.Bold() ? FW_BOLD : FW_NORMAL, f.Italic(),
                                 (f.Style & fsUnderline) != 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
        HGDIOBJ old = SelectObject(dc_, font);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, 0);
        // GDI's own glyphs, each where the text before it measures to end in
        // the engine: its promise that a text is the sum of its characters.
        const RECT r{clip.Left, clip.Top, clip.Right, clip.Bottom};
        std::vector<int> dx(s.size());
        for (size_t i = 0; i < s.size(); ++i)
            dx[i] = text::Extent(f, Utf8(s.substr(0, i + 1))).cx - text::Extent(f, Utf8(s.substr(0, i))).cx;
        for (int k = 0; k <= overstrike; ++k)
            ExtTextOutW(dc_, x + k, y, ETO_CLIPPED, &r, s.data(), static_cast<UINT>(s.size()), dx.data());
        GdiFlush();
        GetTextFaceW(dc_, LF_FACESIZE, face_);
        GetTextMetricsW(dc_, &tm_);
        SelectObject(dc_, old);
        DeleteObject(font);
    }
    TColor Pixel(int x, int y) const { return bits_[static_cast<size_t>(y) * w_ + x] & 0xFFFFFF; }
    std::wstring Face() const { return face_; }
    const TEXTMETRICW& Metrics() const { return tm_; }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP dib_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
    wchar_t face_[LF_FACESIZE] = {};
    TEXTMETRICW tm_{};
};


}  // namespace

TEST(TextGdi, PlainTextIsWhatGdiDrawsInTheFormsFace) {
    const int w = 260, h = 40;
    struct Case {
        const char* what;
        TFont font;
        std::wstring text;
        int x, y;
        TRect clip;
    } cases[] = {
        {"dialog", Font("MS Sans Serif", 11), L"Velocidad: D.Tracción", 4, 3, {0, 0, w, h}},
        {"bold", Font("MS Sans Serif", 11, fsBold), L"Titular: Vagones:", 4, 3, {0, 0, w, h}},
        {"lists", Font("MS Sans Serif", 13, fsBold), L"Locomotoras Automotores", 4, 3, {0, 0, w, h}},
        {"the OK button's Symbol is the sans", Font("Symbol", 16, fsBold), L"OK", 20, 5, {0, 0, w, h}},
        {"underlined", Font("MS Sans Serif", 11, fsUnderline), L"Ayuda", 4, 3, {0, 0, w, h}},
        {"italic", Font("MS Sans Serif", 13, fsItalic), L"Información", 4, 3, {0, 0, w, h}},
        {"past the left and top", Font("MS Sans Serif", 13), L"Configuración", -9, -4, {0, 0, w, h}},
        {"clipped", Font("MS Sans Serif", 13, fsBold), L"Dirección Izquierda", 4, 3, {30, 6, 120, 14}},
        {"long, past the right", Font("MS Sans Serif", 11), std::wstring(60, L'W'), 2, 20, {0, 0, w, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap ours(w, h);
        ours.FillRect({0, 0, w, h}, clWhite);
        text::Draw(ours, c.clip, c.x, c.y, c.font, Utf8(c.text), nullptr);
        // Bold may be GDI's bold face as it is, or emboldened once more.
        const auto differs = [&](int overstrike) {
            GdiPicture gdi(w, h);
            gdi.Text(L"MS Sans Serif", c.font, c.x, c.y, c.text, c.clip, overstrike);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (ours.Pixel(x, y) != gdi.Pixel(x, y)) return "at " + std::to_string(x) + "," + std::to_string(y);
            return std::string();
        };
        const std::string plain = differs(0);
        if (!plain.empty()) {
            EXPECT_TRUE(c.font.Bold()) << plain;
            EXPECT_EQ(differs(1), "");
        }
        int ink = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ink += ours.Pixel(x, y) != clWhite;
        EXPECT_GT(ink, 0);
        GdiPicture gdi(w, h);
        gdi.Text(L"MS Sans Serif", c.font, c.x, c.y, c.text, c.clip);

        const text::TFaceInfo info = text::Resolve(c.font);
        EXPECT_EQ(info.Family, Utf8(gdi.Face()));
        EXPECT_EQ(info.Ascent, gdi.Metrics().tmAscent);
        EXPECT_EQ(info.Descent, gdi.Metrics().tmDescent);
        EXPECT_TRUE(info.GridFitted);
    }
}

// Digits and letters of the dialog's texts, drawn one by one where the text
// lays them, keep at least one blank column between each one's ink and the
// next one's on every row, in every font of the dialog: "9000" in the wagons'
// list reads as four digits, not as one blot.
TEST(TextGdi, NoCharacterRunsIntoTheNext) {
    const std::string texts[] = {
        "0123456789 9000 9001 9002 9004 269 3",
        "Locomotoras Vagones Automotores Otros Material: Vehiculos:",
        "Titular: D.Tracción: Dirección: Velocidad: Información OK",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz",
    };
    for (const TFont& f :
         {Font("MS Sans Serif", 11), Font("MS Sans Serif", 11, fsBold), Font("MS Sans Serif", 13),
          Font("MS Sans Serif", 13, fsBold), Font("MS Sans Serif", 11, fsUnderline), Font("Symbol", 16, fsBold)}) {
        const int h = text::Extent(f, "X").cy;
        // Each character's ink on its own, row by row: first and last column
        // from the text's start (first > last where it has none).
        struct Ink {
            std::vector<int> first, last;
        };
        const auto inkOf = [&](int at, const std::string& c) {
            const int w = at + text::Extent(f, c).cx + 2 * h;
            TBitmap b(w, h);
            b.FillRect({0, 0, w, h}, clWhite);
            text::Draw(b, {0, 0, w, h}, at, 0, f, c, nullptr);
            Ink ink{std::vector<int>(h, w), std::vector<int>(h, -1)};
            // The underline joins the characters on purpose: its row is not theirs.
            const int rows = (f.Style & fsUnderline) ? text::Resolve(f).Ascent : h;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < w; ++x)
                    if (b.Pixel(x, y) != clWhite) {
                        ink.first[y] = std::min(ink.first[y], x);
                        ink.last[y] = x;
                    }
            return ink;
        };
        for (const std::string& s : texts) {
            SCOPED_TRACE(f.Name + " " + std::to_string(f.Height) + (f.Bold() ? " bold" : "") +
                         (f.Style & fsUnderline ? " underlined" : "") + " '" + s + "'");
            Ink before;
            std::string prev;
            for (size_t i = 0; i < s.size();) {
                const size_t start = i;
                NextCodePoint(s, i, TUtf8Policy::Replace);
                const std::string c = s.substr(start, i - start);
                const Ink ink = inkOf(text::Extent(f, s.substr(0, start)).cx, c);
                if (!prev.empty() && c != " ") {
                    for (int y = 0; y < h; ++y) {
                        if (before.last[y] >= 0 && ink.first[y] <= ink.last[y]) {
                            EXPECT_GE(ink.first[y] - before.last[y], 2)
                                << "'" << prev << "' and '" << c << "' on row " << y;
                        }
                    }
                }
                before = ink;
                prev = c == " " ? "" : c;
            }
        }
    }
}

// Bold shows in every bold font of the dialog: its stems ink at least one
// column more than the same font's regular stems.
TEST(TextGdi, BoldStemsAreWiderThanRegularOnes) {
    // Columns that hold a run of ink over half the line high: the stems.
    const auto stems = [](const TFont& f, const char* s) {
        const TSize ext = text::Extent(f, s);
        TBitmap b(ext.cx + 4, ext.cy);
        b.FillRect({0, 0, b.Width(), b.Height()}, clWhite);
        text::Draw(b, {0, 0, b.Width(), b.Height()}, 2, 0, f, s, nullptr);
        int columns = 0;
        for (int x = 0; x < b.Width(); ++x) {
            int run = 0, longest = 0;
            for (int y = 0; y < b.Height(); ++y) {
                run = b.Pixel(x, y) != clWhite ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            columns += 2 * longest > ext.cy;
        }
        return columns;
    };
    for (const auto& [name, px] : {std::pair{"MS Sans Serif", 11}, {"MS Sans Serif", 13}, {"Symbol", 16}}) {
        for (const char* s : {"l", "H", "d", "Titular"}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(px) + " '" + s + "'");
            const int regular = stems(Font(name, px), s), bold = stems(Font(name, px, fsBold), s);
            EXPECT_GT(regular, 0);
            EXPECT_GT(bold, regular);
        }
    }
}
