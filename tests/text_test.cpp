// The text engine, as every engine must behave whatever face it finds:
// faces of the form fonts' sizes, metrics, UTF-8, and drawing (cell
// background, clip, blending, crisp small text).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Png.h"
#include "platform/graphics/TextEngine.h"

using namespace zemtor;

namespace {

TFont Font(const char* name, int height, uint8_t style = 0, TColor color = clBlack) {
    TFont f;
    f.Name = name;
    f.Height = height;
    f.Style = style;
    f.Color = color;
    return f;
}

// The fonts the dialog's forms use.
const TFont kDialog = Font("MS Sans Serif", 11);
const TFont kDialogBold = Font("MS Sans Serif", 11, fsBold);
const TFont kLists = Font("MS Sans Serif", 13, fsBold);
const TFont kTitle = Font("Times New Roman", 48, fsBold | fsItalic, clBlue);
const TFont kOk = Font("Symbol", 16, fsBold);

int Width(const TFont& f, std::string_view s) { return text::Extent(f, s).cx; }

// Is c on the straight line from a to b, channel by channel (within rounding)?
bool Between(TColor c, TColor a, TColor b) {
    double t = -1;
    for (int sh : {16, 8, 0}) {
        const int ca = static_cast<int>((a >> sh) & 255), cb = static_cast<int>((b >> sh) & 255),
                  cc = static_cast<int>((c >> sh) & 255);
        if (ca == cb) {
            if (std::abs(cc - ca) > 1) return false;
            continue;
        }
        const double tc = double(cc - ca) / (cb - ca);
        if (tc < -0.01 || tc > 1.01) return false;
        if (t >= 0 && std::abs(t - tc) > 0.02) return false;
        t = tc;
    }
    return true;
}

std::string OutPath(const char* name) { return std::string(ZEMTOR_BINARY_DIR) + "/" + name; }

}  // namespace

TEST(TextFaces, FormFontsResolveToFacesOfTheirSize) {
    for (const TFont& f : {kDialog, kDialogBold, kLists, kTitle, kOk}) {
        const text::TFaceInfo info = text::Resolve(f);
        SCOPED_TRACE(f.Name + " " + std::to_string(f.Height) + " -> " + info.Family + " " + info.File);
        EXPECT_FALSE(info.Family.empty());
        EXPECT_EQ(info.PixelSize, f.Height);
    }
    // The title's serif is not the labels' sans.
    EXPECT_NE(text::Resolve(kTitle).Family, text::Resolve(kDialog).Family);
    // "Symbol" must not pick a symbol face: "OK" has to read as OK, drawn
    // as the sans draws it.
    const TFont sans = Font("MS Sans Serif", 16, fsBold);
    EXPECT_EQ(text::Resolve(kOk).Family, text::Resolve(sans).Family);
    EXPECT_EQ(text::Resolve(kOk).File, text::Resolve(sans).File);
    TBitmap ok(40, 30), latin(40, 30);
    const TColor white = clWhite;
    text::Draw(ok, {0, 0, 40, 30}, 2, 2, kOk, "OK", &white);
    text::Draw(latin, {0, 0, 40, 30}, 2, 2, sans, "OK", &white);
    EXPECT_TRUE(ok.SamePixels(latin));
    // The forms' negative height means the same em size.
    EXPECT_EQ(text::Extent(Font("MS Sans Serif", -13), "Vagones:"),
              text::Extent(Font("MS Sans Serif", 13), "Vagones:"));
}

TEST(TextMetrics, OneLineHeightForEveryTextOfAFont) {
    for (const TFont& f : {kDialog, kDialogBold, kLists, kTitle, kOk}) {
        const text::TFaceInfo info = text::Resolve(f);
        const int height = text::Extent(f, "Xj").cy;
        EXPECT_EQ(height, info.Ascent + info.Descent) << info.Family << " at " << f.Height;
        EXPECT_GE(height, info.PixelSize) << info.Family << " at " << f.Height;
        for (const char* s : {"", "a", "Xj", "Información", "___", "ÁÉÍ"})
            EXPECT_EQ(text::Extent(f, s).cy, height) << "'" << s << "'";
    }
}

TEST(TextMetrics, WidthsAddUpWithoutKerningAndGrowWithSizeAndBold) {
    // Pairs that kerning would tighten ("AV", "To") add up exactly all the same.
    for (const TFont& f : {kDialog, kLists, kTitle}) {
        for (auto [a, b] : {std::pair{"a", "b"}, {"A", "V"}, {"T", "o"}, {"D.", "Tracción"}, {"Informaci", "ón"}}) {
            const std::string ab = std::string(a) + b;
            EXPECT_EQ(Width(f, ab), Width(f, a) + Width(f, b)) << f.Name << " '" << ab << "'";
        }
        EXPECT_EQ(Width(f, ""), 0);
    }
    EXPECT_GT(Width(kDialogBold, "Material:"), Width(kDialog, "Material:"));
    EXPECT_GT(text::Extent(kLists, "Xj").cy, text::Extent(kDialog, "Xj").cy);
    EXPECT_GT(text::Extent(kTitle, "Xj").cy, text::Extent(kLists, "Xj").cy);
    EXPECT_GT(Width(kLists, "Vagones"), Width(kDialog, "Vagones"));
}

TEST(TextMetrics, Utf8IsDecodedAndBadBytesStillMeasure) {
    // "ó" is one character of its own width, not two bytes' worth of boxes.
    EXPECT_EQ(Width(kDialog, "ó"), Width(kDialog, "o"));
    EXPECT_EQ(Width(kDialog, "Tracción"), Width(kDialog, "Traccion"));
    EXPECT_EQ(Width(kDialog, "\xC3\xB3"), Width(kDialog, "ó"));
    // A lone continuation byte or a truncated sequence reads as U+FFFD per
    // byte, and a truncated sequence at the end does not read past it.
    const int replacement = Width(kDialog, "\xEF\xBF\xBD");
    EXPECT_GT(replacement, 0);
    EXPECT_EQ(Width(kDialog,
                    "a\xB3"
                    "b"),
              Width(kDialog, "ab") + replacement);
    EXPECT_EQ(Width(kDialog, std::string_view("o\xC3", 2)), Width(kDialog, "o") + replacement);
    EXPECT_EQ(Width(kDialog, "\xED\xA0\x80"), 3 * replacement);  // a surrogate is not a character
}

// Upright text inks its cells and nothing else, to the last colon: a label
// is as wide as its text measures and clips what it draws to that.
TEST(TextDraw, FillsTheCellsAndDrawsInsideThemOnly) {
    const TColor sentinel = 0x123456, bg = clBtnFace;
    for (const TFont& f : {kDialog, kDialogBold, kLists, kOk}) {
        for (const char* s : {"Velocidad:", "Material:", "Vagones:", "Vehiculos:", "D.Tracción:", "Locomotoras"}) {
            SCOPED_TRACE(f.Name + " " + std::to_string(f.Height) + (f.Bold() ? " bold '" : " '") + s + "'");
            TBitmap b(160, 30);
            b.FillRect({0, 0, 160, 30}, sentinel);
            const TSize ext = text::Extent(f, s);
            const int x = 7, y = 5;
            text::Draw(b, {0, 0, 160, 30}, x, y, f, s, &bg);

            const TRect cell = Bounds(x, y, ext.cx, ext.cy);
            int full = 0, lastInk = -1;
            for (int py = 0; py < b.Height(); ++py)
                for (int px = 0; px < b.Width(); ++px) {
                    const TColor c = b.Pixel(px, py);
                    if (!cell.Contains({px, py})) {
                        ASSERT_EQ(c, sentinel) << "outside the cell at " << px << "," << py;
                        continue;
                    }
                    ASSERT_TRUE(Between(c, bg, f.Color)) << std::hex << c << " at " << std::dec << px << "," << py;
                    full += c == f.Color;
                    if (c != bg) lastInk = std::max(lastInk, px);
                }
            // Ink was drawn, solid in places (how crisp is the next test's
            // matter), and the last character is not left outside.
            EXPECT_GT(full, 0);
            EXPECT_GE(lastInk, cell.Right - 4);
        }
    }
}

// Dialog-sized text is crisp with every face: each vertical stem has a column
// of solid ink over most of its height, and strong ink outweighs the greys.
// (Liberation 2.x under its own hints drew these stems as two grey columns.)
TEST(TextDraw, SmallTextHasSolidStemsWithEveryFace) {
    for (TFont f : {kDialog, kDialogBold, kLists, kOk}) {
        f.Color = clBlack;
        const text::TFaceInfo info = text::Resolve(f);
        SCOPED_TRACE(info.File + " at " + std::to_string(f.Height) + (f.Bold() ? " bold" : ""));
        for (const char* s : {"l", "I", "H", "d"}) {
            const TSize ext = text::Extent(f, s);
            TBitmap b(ext.cx + 4, ext.cy);
            b.FillRect({0, 0, b.Width(), b.Height()}, clWhite);
            text::Draw(b, {0, 0, b.Width(), b.Height()}, 2, 0, f, s, nullptr);
            int longest = 0;
            for (int x = 0; x < b.Width(); ++x)
                for (int y = 0, run = 0; y < b.Height(); ++y) {
                    run = b.Pixel(x, y) == clBlack ? run + 1 : 0;
                    longest = std::max(longest, run);
                }
            // A stem reaches from the baseline to the cap or ascender height:
            // well over half the ascent.
            EXPECT_GT(2 * longest, info.Ascent) << "'" << s << "'";
        }
        const char* line = "Velocidad: Locomotoras D.Tracción 123456";
        const TSize ext = text::Extent(f, line);
        TBitmap b(ext.cx, ext.cy);
        b.FillRect({0, 0, ext.cx, ext.cy}, clWhite);
        text::Draw(b, {0, 0, ext.cx, ext.cy}, 0, 0, f, line, nullptr);
        int strong = 0, grey = 0;  // ink of three quarters or more; a quarter to three quarters
        for (int y = 0; y < ext.cy; ++y)
            for (int x = 0; x < ext.cx; ++x) {
                const int ink = 255 - static_cast<int>(b.Pixel(x, y) & 0xFF);
                strong += ink >= 192;
                grey += ink >= 64 && ink < 192;
            }
        EXPECT_GT(strong, grey);
    }
}

// Flat-bottomed letters stand on the baseline the face's metrics give, in
// every font: labels of different fonts side by side line up.
TEST(TextDraw, LettersStandOnTheBaselineOfTheFacesMetrics) {
    for (TFont f : {kDialog, kDialogBold, kLists, kTitle, kOk}) {
        f.Color = clBlack;
        const text::TFaceInfo info = text::Resolve(f);
        const TSize ext = text::Extent(f, "HxI");
        TBitmap b(ext.cx + 8, ext.cy);
        b.FillRect({0, 0, b.Width(), b.Height()}, clWhite);
        text::Draw(b, {0, 0, b.Width(), b.Height()}, 4, 0, f, "HxI", nullptr);
        int lowest = -1;  // the lowest row with half ink or more
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if ((b.Pixel(x, y) & 0xFF) <= 127) lowest = y;
        EXPECT_EQ(lowest, info.Ascent - 1) << info.File << " at " << f.Height;
    }
}

TEST(TextDraw, ClipLimitsEveryPixelAndKeepsTheRestIdentical) {
    const TColor sentinel = 0x00FF00, bg = clWhite;
    TBitmap whole(200, 70), clipped(200, 70);
    whole.FillRect({0, 0, 200, 70}, sentinel);
    clipped.FillRect({0, 0, 200, 70}, sentinel);
    const TRect clip{30, 12, 95, 41};
    text::Draw(whole, {0, 0, 200, 70}, 3, 2, kTitle, "Zemtor", &bg);
    text::Draw(clipped, clip, 3, 2, kTitle, "Zemtor", &bg);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 200; ++x) {
            const TColor expect = clip.Contains({x, y}) ? whole.Pixel(x, y) : sentinel;
            ASSERT_EQ(clipped.Pixel(x, y), expect) << x << "," << y;
        }
    // Text partly or wholly off the picture, and a clip outside it, are harmless.
    text::Draw(clipped, {0, 0, 200, 70}, -40, -20, kTitle, "Zemtor", &bg);
    text::Draw(clipped, {0, 0, 200, 70}, 190, 60, kTitle, "Zemtor", &bg);
    text::Draw(clipped, {300, 300, 400, 400}, 0, 0, kTitle, "Zemtor", &bg);
    text::Draw(clipped, {-50, -50, 500, 500}, 150, 50, kTitle, "Zemtor", nullptr);
}

TEST(TextDraw, TransparentTextBlendsWithThePicture) {
    const TColor under = clRed, fg = clWhite;
    TBitmap b(80, 20);
    b.FillRect({0, 0, 80, 20}, under);
    text::Draw(b, {0, 0, 80, 20}, 2, 2, Font("MS Sans Serif", 11, fsBold, fg), "Borrar", nullptr);
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            ASSERT_TRUE(Between(b.Pixel(x, y), under, fg)) << x << "," << y;
            ink += b.Pixel(x, y) != under;
        }
    EXPECT_GT(ink, 30);
    // The same text drawn on a cell background looks different only where
    // there is no full ink.
    TBitmap o(80, 20);
    o.FillRect({0, 0, 80, 20}, under);
    const TColor black = clBlack;
    text::Draw(o, {0, 0, 80, 20}, 2, 2, Font("MS Sans Serif", 11, fsBold, fg), "Borrar", &black);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (b.Pixel(x, y) == fg) {
                ASSERT_EQ(o.Pixel(x, y), fg) << x << "," << y;
            }
}

// The dialog's texts in their fonts, written out to be looked at.
TEST(TextDraw, DialogTextsScreenshot) {
    TBitmap b(540, 200);
    b.FillRect({0, 0, 540, 200}, clBtnFace);
    const TColor face = clBtnFace, white = clWindow;
    const TFont titleL = kTitle;
    text::Draw(b, {0, 0, 540, 200}, 12, 0, titleL, "Zem", &face);
    text::Draw(b, {0, 0, 540, 200}, 12 + Width(titleL, "Zem"), 0, titleL, "tor", &face);
    text::Draw(b, {0, 0, 540, 200}, 430 + (93 - Width(kOk, "OK")) / 2, 24, kOk, "OK", &face);
    text::Draw(b, {0, 0, 540, 200}, 12, 60, kLists, "Material:", &face);
    text::Draw(b, {0, 0, 540, 200}, 144, 60, kLists, "Vehiculos:", &face);
    text::Draw(b, {0, 0, 540, 200}, 12, 80, kLists, "Locomotoras", &white);
    int y = 100;
    for (const char* s : {"Titular:", "D.Tracción:", "Vagones:", "Dirección:", "Velocidad:"}) {
        text::Draw(b, {0, 0, 540, 200}, 12, y, kDialogBold, s, &face);
        y += text::Extent(kDialogBold, s).cy;
    }
    text::Draw(b, {0, 0, 540, 200}, 200, 100, kDialog, "Configuracion v12_32", &face);
    text::Draw(b, {0, 0, 540, 200}, 200, 116, kDialog, "Información", &face);
    text::Draw(b, {0, 0, 540, 200}, 200, 132, kDialog, "Ayuda sobre la configuración", &white);
    text::Draw(b, {0, 0, 540, 200}, 200, 148, kDialog, "Borrar  Cancelar  1 2 3 4 5 6", nullptr);
    std::string error;
    EXPECT_TRUE(WritePng(b, OutPath("text_dialog.png"), &error)) << error;
    // Every line put ink on the picture.
    for (int row : {25, 30, 66, 86, 105, 121, 137, 153}) {
        int ink = 0;
        for (int x = 0; x < 540; ++x) ink += b.Pixel(x, row) != clBtnFace && b.Pixel(x, row) != clWindow;
        EXPECT_GT(ink, 0) << "row " << row;
    }
}
