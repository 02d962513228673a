// The vehicle catalogue and the built-in pictures: every catalogue name finds
// its picture, the name-to-picture rules, and what the pictures must show.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Bmp.h"
#include "platform/core/Core.h"
#include "resources/Embedded.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/VehicleCatalogue.h"

using namespace zemtor;

namespace {

// The fixed sizes and depths every caller relies on.
struct Expected {
    // The first 23 rows must stay in the order of BuiltInBitmaps::Entries(), because the size test
    // compares the two tables by index: 21 vehicles, then VIA and CAT. The last four rows are
    // checked against their files alone, so a key such as "dialog VIA" is just a label.
    const char* key;
    const char* file;
    // Pixels and bits per pixel; the depth is that of the file, which LoadBmp reports through its
    // out parameter.
    int width, height, bpp;
};
// clang-format off
const Expected kPictures[] = {
    {"311", "vehicles/311.bmp", 123, 50, 4},         {"269-200", "vehicles/269-200.bmp", 174, 50, 4},
    {"269", "vehicles/269.bmp", 174, 50, 4},         {"333", "vehicles/333.bmp", 194, 50, 8},
    {"9000", "vehicles/9000.bmp", 264, 50, 4},       {"9001", "vehicles/9001.bmp", 264, 50, 4},
    {"9002", "vehicles/9002.bmp", 264, 50, 4},       {"9004", "vehicles/9004.bmp", 264, 50, 4},
    {"CIS1", "vehicles/CIS1.bmp", 157, 50, 4},       {"CIS2", "vehicles/CIS2.bmp", 157, 50, 4},
    {"CON1", "vehicles/CON1.bmp", 198, 50, 4},       {"CON2", "vehicles/CON2.bmp", 198, 50, 4},
    {"J", "vehicles/J.bmp", 105, 50, 4},             {"TOLVA", "vehicles/TOLVA.bmp", 125, 50, 4},
    {"X", "vehicles/X.bmp", 115, 50, 4},             {"432", "vehicles/432.bmp", 590, 50, 4},
    {"444", "vehicles/444.bmp", 590, 50, 4},         {"593-2", "vehicles/593-2.bmp", 564, 50, 4},
    {"EUROMED", "vehicles/EUROMED.bmp", 2134, 50, 8}, {"470", "vehicles/470.bmp", 590, 50, 4},
    {"TTALLER", "vehicles/TTALLER.bmp", 730, 50, 8}, {"VIA", "VIA.bmp", 1280, 7, 8},
    {"CAT", "CAT.bmp", 1280, 1, 4},                  {"dialog VIA", "dialog/VIA.bmp", 1280, 7, 8},
    {"ARROWLEFT", "dialog/ARROWLEFT.bmp", 32, 16, 4}, {"ARROWRIGHT", "dialog/ARROWRIGHT.bmp", 32, 16, 4},
    {"ICON", "ICON.bmp", 32, 32, 4},
};
// clang-format on

TBitmap FromFile(const char* file, int* bpp = nullptr) {
    const resources::Blob* blob = resources::Find(file);
    // Thrown rather than asserted, since gtest's ASSERT macros need a function that returns void.
    // The exception fails the calling test and names the missing file.
    if (!blob) throw std::runtime_error(std::string("not embedded: ") + file);
    return LoadBmp(blob->data, blob->size, bpp);
}

// Flattens the categories in catalogue order, with the catalogue's own spelling. Duplicates are
// kept, so that a test can count them.
std::vector<std::string> AllVehicleNames() {
    std::vector<std::string> names;
    for (int c = 0; c < VehicleCatalogue::Count(); ++c)
        for (std::string_view n : VehicleCatalogue::Names(c)) names.emplace_back(n);
    return names;
}

// Walks the size of a over both pictures, so b must be at least as wide and as high. Each
// comparison adds 0 or 1.
int DifferingPixels(const TBitmap& a, const TBitmap& b) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

}  // namespace

TEST(VehicleCatalogue, CategoriesAndNames) {
    // Fatal, because the loop below indexes the expected list with 0 to 3.
    ASSERT_EQ(VehicleCatalogue::Count(), 4);
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"Locomotoras", {"311", "269-200", "269", "333"}},
        {"Vagones", {"9000", "9001", "9002", "9004", "CIS1", "CIS2", "CON1", "CON2", "J", "TOLVA", "X"}},
        {"Automotores", {"432", "444", "593-2", "EUROMED", "470"}},
        {"Otros", {"Ttaller"}},
    };
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(VehicleCatalogue::Caption(c), expected[c].first);
        const auto names = VehicleCatalogue::Names(c);
        // Comparing whole vectors checks the order of the names as well as their spelling.
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected[c].second) << "category " << c;
    }
    const auto all = AllVehicleNames();
    EXPECT_EQ(all.size(), 21u);
    // A set drops repeats, so a name listed twice would leave fewer than 21.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 21u) << "a name in two categories";
    // Valid categories are 0 to 3; these two calls try the first index past either end.
    EXPECT_THROW(VehicleCatalogue::Caption(4), Exception);
    EXPECT_THROW(VehicleCatalogue::Names(-1), Exception);
}

TEST(BuiltInBitmaps, FilesHaveTheirFixedSizesAndDepths) {
    for (const Expected& e : kPictures) {
        int bpp = 0;
        const TBitmap b = FromFile(e.file, &bpp);
        EXPECT_EQ(b.Width(), e.width) << e.file;
        EXPECT_EQ(b.Height(), e.height) << e.file;
        EXPECT_EQ(bpp, e.bpp) << e.file;
    }
    // The store's own table agrees, key for key.
    ASSERT_EQ(BuiltInBitmaps::Entries().size(), 23u);
    // The assertion above guards this index. The entry's width and depth are compared here;
    // heights are checked against the files in the loop before.
    for (size_t i = 0; i < 23; ++i) {
        const auto& entry = BuiltInBitmaps::Entries()[i];
        EXPECT_EQ(entry.key, kPictures[i].key);
        EXPECT_EQ(entry.file, kPictures[i].file);
        EXPECT_EQ(entry.width, kPictures[i].width) << entry.key;
        EXPECT_EQ(entry.bitsPerPixel, kPictures[i].bpp) << entry.key;
    }
}

TEST(BuiltInBitmaps, EveryCatalogueNameFindsItsPicture) {
    for (const std::string& name : AllVehicleNames()) {
        const TBitmap b = LoadVehicleBitmap(name);
        // "Ttaller" is the one catalogue name spelt differently from its key in the table, where
        // the comparison below is case-sensitive.
        const std::string key = name == "Ttaller" ? "TTALLER" : name;
        const Expected* e = nullptr;
        for (const Expected& p : kPictures)
            if (key == p.key) e = &p;
        // Must be fatal: e is dereferenced next.
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(b.Width(), e->width) << name;
        EXPECT_EQ(b.Height(), 50) << name;
        // Size alone would not notice a swap, as 9000, 9001, 9002 and 9004 are all 264 by 50. The
        // expected pixels come straight from the embedded file, not through the lookup under test.
        EXPECT_TRUE(b.SamePixels(FromFile(e->file))) << name << " is not the picture of " << e->file;
    }
}

TEST(BuiltInBitmaps, NameLookupRules) {
    // The cases pin down two ways to match. A number may have leading blanks, a plus sign, leading
    // zeros or a $ for hexadecimal: $137 is 256 + 3 * 16 + 7 = 311. Other names match as text
    // without regard to case, but blanks around them count. $10137 is 65536 + 311 and must not be
    // cut down to 311.
    struct Case {
        const char* name;
        const char* file;
    };  // file nullptr: empty picture
    // clang-format off
    const Case cases[] = {
        {"Ttaller", "vehicles/TTALLER.bmp"},   {"TTALLER", "vehicles/TTALLER.bmp"},
        {"tTaLlEr", "vehicles/TTALLER.bmp"},   {"cis1", "vehicles/CIS1.bmp"},
        {"269", "vehicles/269.bmp"},           {"269-200", "vehicles/269-200.bmp"},
        {"311", "vehicles/311.bmp"},           {"   311", "vehicles/311.bmp"},
        {"+311", "vehicles/311.bmp"},          {"$137", "vehicles/311.bmp"},
        {"$0137", "vehicles/311.bmp"},         {"0311", "vehicles/311.bmp"},
        {"Via", "VIA.bmp"},                    {"cat", "CAT.bmp"},
        {"311 ", nullptr},                     {"312", nullptr},
        {"0", nullptr},                        {"-311", nullptr},
        {"-0", nullptr},                       {"65536", nullptr},
        {"$10137", nullptr},                   {"$FFFFFFFF", nullptr},
        {"2147483648", nullptr},               {"+$137", nullptr},
        {"", nullptr},                         {"   ", nullptr},
        {"Ttaller ", nullptr},                 {" Ttaller", nullptr},
        {"269-2000", nullptr},                 {"ARROWLEFT", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        const TBitmap got = LoadVehicleBitmap(c.name);
        if (!c.file) {
            EXPECT_TRUE(got.Width() == 0 && got.Height() == 0)
                << "'" << c.name << "': got " << got.Width() << "x" << got.Height() << ", expected empty";
            // Skips the comparison below, which needs a file name.
            continue;
        }
        // 269 and 269-200 have the same size, so it is the pixels that show whether the longer
        // name was cut at its hyphen.
        EXPECT_TRUE(got.SamePixels(FromFile(c.file)))
            << "'" << c.name << "': got " << got.Width() << "x" << got.Height() << ", expected " << c.file;
    }
    // The two key spaces are separate: an id is no text key and the reverse.
    EXPECT_FALSE(BuiltInBitmaps::ByKey("311"));
    EXPECT_TRUE(BuiltInBitmaps::ById(311));
    EXPECT_FALSE(BuiltInBitmaps::ById(0));
    // The low 16 bits of 65847 are 311, so this fails if the id is narrowed before the lookup.
    EXPECT_FALSE(BuiltInBitmaps::ById(311 + 65536));
    // Fatal, since the next line dereferences the result.
    ASSERT_TRUE(BuiltInBitmaps::ByKey("Via"));
    EXPECT_EQ(BuiltInBitmaps::ByKey("Via")->Height(), 7);
    EXPECT_EQ(BuiltInBitmaps::ByKey("Cat")->Height(), 1);
}

TEST(BuiltInBitmaps, CopiesAreTheCallersOwn) {
    TBitmap a = LoadVehicleBitmap("9000");
    const TColor before = a.Pixel(100, 20);
    // Changes both the pixels and, below, the width of the first copy. If the second load shared
    // anything with it, the checks on b would see the new colour or a width of 10.
    a.FillRect({0, 0, a.Width(), a.Height()}, 0x123456);
    a.SetWidth(10);
    const TBitmap b = LoadVehicleBitmap("9000");
    EXPECT_EQ(b.Width(), 264);
    EXPECT_EQ(b.Pixel(100, 20), before);
}

TEST(BuiltInBitmaps, VehiclesAreDistinctAndStandOnTheirWheels) {
    std::vector<std::pair<std::string, TBitmap>> pictures;
    for (const std::string& name : AllVehicleNames()) pictures.emplace_back(name, LoadVehicleBitmap(name));
    for (const auto& [name, b] : pictures) {
        EXPECT_EQ(b.Pixel(0, 0), clBlack) << name << ": the background is black";
        int wheelPixels = 0, lit = 0;
        // Row 49 is the bottom one of the 50.
        for (int x = 0; x < b.Width(); ++x) wheelPixels += b.Pixel(x, 49) != clBlack;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < b.Width(); ++x) lit += b.Pixel(x, y) != clBlack;
        EXPECT_GE(wheelPixels, 6) << name << ": wheels on the bottom row";
        // More than a third of the area must be lit: for 311, 123 * 50 / 3 = 2050 pixels.
        EXPECT_GT(lit, b.Width() * 50 / 3) << name << ": mostly empty";
    }
    // Pictures of equal size must differ visibly, not by a stray pixel.
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            const TBitmap &a = pictures[i].second, &b = pictures[j].second;
            // DifferingPixels needs equal sizes, and pictures of different width are distinct
            // anyway.
            if (a.Width() != b.Width()) continue;
            // At least a tenth must differ: for two pictures 264 wide, more than 1320 of 13200
            // pixels.
            EXPECT_GT(DifferingPixels(a, b), a.Width() * 50 / 10) << pictures[i].first << " vs " << pictures[j].first;
        }
}

TEST(BuiltInBitmaps, StripsGlyphsAndIcon) {
    const TBitmap via = *BuiltInBitmaps::ByKey("VIA");
    const TColor rail = via.Pixel(0, 0);
    // Grey has three equal bytes, so it makes no difference which end of the colour holds red.
    const TColor r = (rail >> 16) & 255, g = (rail >> 8) & 255, b = rail & 255;
    EXPECT_TRUE(r == g && g == b && r >= 0xB0) << std::hex << rail << ": the rail is light grey";
    // ASSERT stops at the first wrong pixel instead of reporting up to 1280 of them.
    for (int x = 0; x < via.Width(); ++x) ASSERT_EQ(via.Pixel(x, 0), rail) << "rail at " << x;
    const TBitmap cat = *BuiltInBitmaps::ByKey("CAT");
    for (int x = 0; x < cat.Width(); ++x) ASSERT_EQ(cat.Pixel(x, 0), 0x808080u) << "line at " << x;
    EXPECT_TRUE(BuiltInBitmaps::DialogPicture("via")->SamePixels(via));

    const TBitmap left = *BuiltInBitmaps::DialogPicture("ArrowLeft");
    const TBitmap right = *BuiltInBitmaps::DialogPicture("ARROWRIGHT");
    // Part of a key is not enough to find a picture.
    EXPECT_FALSE(BuiltInBitmaps::DialogPicture("ARROW"));
    // Each glyph holds two 16 by 16 images side by side, the normal one on the left and the
    // disabled one on the right.
    for (const TBitmap* glyph : {&left, &right}) {
        ASSERT_EQ(glyph->Width(), 32);
        ASSERT_EQ(glyph->Height(), 16);
        EXPECT_EQ(glyph->Pixel(0, 0), RGB(128, 128, 0));
        EXPECT_EQ(glyph->Pixel(31, 15), RGB(128, 128, 0));
        std::set<TColor> normal, disabled;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                normal.insert(glyph->Pixel(x, y));
                disabled.insert(glyph->Pixel(16 + x, y));
            }
        // Set equality works both ways: a missing colour fails as much as an extra one.
        EXPECT_EQ(normal, (std::set<TColor>{RGB(128, 128, 0), clRed, clBlack}));
        EXPECT_EQ(disabled, (std::set<TColor>{RGB(128, 128, 0), clGray, clWhite}));
    }
    // The arrow's point is a narrow column on the side it points to, its
    // tail a broader one.
    auto column = [](const TBitmap& g, int x) {
        // Counts the pixels of one column that are not background.
        int n = 0;
        for (int y = 0; y < 16; ++y) n += g.Pixel(x, y) != RGB(128, 128, 0);
        return n;
    };
    // These close in on the outermost drawn columns of the normal image. On a blank image they
    // would end at 16 and -1, which the assertion after the loops catches before either is used as
    // a column.
    int first = 0, last = 15;
    while (first < 16 && column(left, first) == 0) ++first;
    while (last >= 0 && column(left, last) == 0) --last;
    ASSERT_LT(first, last);
    EXPECT_LT(column(left, first), column(left, last)) << "the left arrow's point is on its right";
    // Column 0 of the left arrow must equal column 15 of the right one, and so on, so the test of
    // the point above holds for the right arrow mirrored.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(left.Pixel(x, y), right.Pixel(15 - x, y)) << x << "," << y;

    const TBitmap icon = BuiltInBitmaps::ApplicationIcon();
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
}
