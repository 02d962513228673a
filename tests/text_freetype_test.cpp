// The FreeType engine: the faces fontconfig finds for the form fonts, and
// measurements against FreeType's own reading of those faces.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

using namespace zemtor;

namespace {

TFont Font(const char* name, int height, uint8_t style = 0) {
    TFont f;
    f.Name = name;
    f.Height = height;
    f.Style = style;
    return f;
}

const TFont kDialog = Font("MS Sans Serif", 11);
const TFont kDialogBold = Font("MS Sans Serif", 11, fsBold);
const TFont kLists = Font("MS Sans Serif", 13, fsBold);
const TFont kTitle = Font("Times New Roman", 48, fsBold | fsItalic);
const TFont kOk = Font("Symbol", 16, fsBold);

int Width(const TFont& f, std::string_view s) { return text::Extent(f, s).cx; }

}  // namespace

TEST(TextFaces, FormFontsMapToInstalledFacesOfTheirSizeAndStyle) {
    struct Case {
        TFont font;
        std::vector<std::string> families;  // acceptable, in order of preference
    } cases[] = {
        {kDialog, {"Liberation Sans", "DejaVu Sans"}}, {kDialogBold, {"Liberation Sans", "DejaVu Sans"}},
        {kLists, {"Liberation Sans", "DejaVu Sans"}},  {kTitle, {"Liberation Serif", "DejaVu Serif"}},
        {kOk, {"Liberation Sans", "DejaVu Sans"}},
    };
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const Case& c : cases) {
        const text::TFaceInfo info = text::Resolve(c.font);
        SCOPED_TRACE(c.font.Name + " " + std::to_string(c.font.Height) + " -> " + info.Family + " " + info.File);
        EXPECT_NE(std::find(c.families.begin(), c.families.end(), info.Family), c.families.end());
        EXPECT_EQ(info.PixelSize, c.font.Height);
        // The style comes from the face where it has it, and is made up only
        // where it has not (DejaVu's core set has no italics).
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, info.File.c_str(), info.Index, &face), 0);
        const bool bold = face->style_flags & FT_STYLE_FLAG_BOLD, italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
        FT_Done_Face(face);
        EXPECT_EQ(bold || info.SyntheticBold, c.font.Bold());
        EXPECT_FALSE(bold && info.SyntheticBold);
        EXPECT_EQ(italic || info.SyntheticItalic, c.font.Italic());
        EXPECT_FALSE(italic && info.SyntheticItalic);
    }
    FT_Done_FreeType(lib);
}

TEST(TextMetrics, LineHeightIsTheFacesAscenderMinusDescender) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const TFont& f : {kDialog, kDialogBold, kLists, kTitle, kOk}) {
        const text::TFaceInfo info = text::Resolve(f);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, info.File.c_str(), info.Index, &face), 0) << info.File;
        // Unhinted design metrics scaled to the em size; hinting rounds each to
        // whole pixels, so the line may differ by up to one pixel per edge.
        const double scale = double(f.Height) / face->units_per_EM;
        const double line = (face->ascender - face->descender) * scale;
        EXPECT_NEAR(text::Extent(f, "Xj").cy, line, 2.0) << info.File << " at " << f.Height;

        // The advance of a text follows the face's own advances within
        // hinting's rounding of each glyph.
        const std::string sample = "Configuracion v12_32";
        FT_Set_Pixel_Sizes(face, 0, f.Height);
        double linear = 0;
        for (char ch : sample) {
            FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_NO_HINTING);
            linear += face->glyph->linearHoriAdvance / 65536.0;
        }
        if (!info.SyntheticBold) {
            EXPECT_NEAR(Width(f, sample), linear, 0.75 * sample.size()) << info.File;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}
