// Writes the fleet's contact sheet: every vehicle of the catalogue standing
// on the track strip under its name, grouped by category, at the size the
// screensaver shows them.
//
//   contact_sheet OUT.png
//
// The sheet is as wide as the track strip; a vehicle longer than a row is
// shown in pieces, one under the other.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/Core.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Png.h"
#include "settings/BuiltInBitmaps.h"
#include "settings/VehicleCatalogue.h"

using namespace zemtor;

namespace {

constexpr int kMargin = 12;    // around the sheet and between vehicles
constexpr int kTrackGap = 10;  // between one track and the next row's names

struct Placed {
    std::string label;
    const TBitmap* picture;
    int from, width;  // the columns of the picture shown here
    int x;
};

struct Row {
    std::string heading;  // a category caption before the row, if any
    std::vector<Placed> items;
};

// Packs the vehicles of every category into rows no wider than width.
std::vector<Row> Layout(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, TBitmap>>>>& fleet,
                        int width) {
    std::vector<Row> rows;
    for (const auto& [caption, vehicles] : fleet) {
        rows.push_back({caption, {}});
        int x = kMargin;
        for (const auto& [name, picture] : vehicles) {
            const int room = width - 2 * kMargin;
            if (picture.Width() > room) {
                // Too long for a row: in pieces, each on a row of its own.
                if (!rows.back().items.empty()) rows.push_back({"", {}});
                const int parts = (picture.Width() + room - 1) / room;
                for (int from = 0, part = 1; from < picture.Width(); from += room, ++part) {
                    if (from > 0) rows.push_back({"", {}});
                    const std::string label = name + " (" + std::to_string(part) + "/" + std::to_string(parts) + ")";
                    rows.back().items.push_back(
                        {label, &picture, from, std::min(room, picture.Width() - from), kMargin});
                }
                rows.push_back({"", {}});
                x = kMargin;
                continue;
            }
            if (x + picture.Width() > width - kMargin) {
                rows.push_back({"", {}});
                x = kMargin;
            }
            rows.back().items.push_back({name, &picture, 0, picture.Width(), x});
            x += picture.Width() + kMargin;
        }
        if (rows.back().items.empty()) rows.pop_back();
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    try {
        const TBitmap track = *BuiltInBitmaps::ByKey("Via");
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, TBitmap>>>> fleet;
        for (int c = 0; c < VehicleCatalogue::Count(); ++c) {
            fleet.push_back({std::string(VehicleCatalogue::Caption(c)), {}});
            for (std::string_view name : VehicleCatalogue::Names(c))
                fleet.back().second.emplace_back(std::string(name), LoadVehicleBitmap(name));
        }
        const int width = track.Width();
        const std::vector<Row> rows = Layout(fleet, width);

        TFont nameFont;
        nameFont.Name = "MS Sans Serif";
        nameFont.Height = 13;
        nameFont.Color = 0xC8C8C8;
        TFont headingFont = nameFont;
        headingFont.Height = 16;
        headingFont.Style = fsBold;
        headingFont.Color = 0xF0C040;

        TBitmap probe(1, 1);
        probe.Canvas().Font = nameFont;
        const int nameH = probe.Canvas().TextHeight("Xg");
        probe.Canvas().Font = headingFont;
        const int headingH = probe.Canvas().TextHeight("Xg");

        int height = kMargin;
        for (const Row& r : rows) height += (r.heading.empty() ? 0 : headingH + 4) + nameH + 2 + 50 + 7 + kTrackGap;
        TBitmap sheet(width, height + kMargin - kTrackGap);
        TCanvas& canvas = sheet.Canvas();
        int y = kMargin;
        for (const Row& r : rows) {
            if (!r.heading.empty()) {
                canvas.Font = headingFont;
                canvas.TextOut(kMargin, y, r.heading, TCanvas::TTextBackground::Transparent);
                y += headingH + 4;
            }
            canvas.Font = nameFont;
            for (const Placed& p : r.items) {
                const int textW = canvas.TextWidth(p.label);
                canvas.TextOut(p.x + std::max(0, (p.width - textW) / 2), y, p.label,
                               TCanvas::TTextBackground::Transparent);
            }
            y += nameH + 2;
            for (const Placed& p : r.items) sheet.CopyRect(p.x, y, *p.picture, {p.from, 0, p.from + p.width, 50});
            sheet.Draw(0, y + 50, track);
            y += 50 + 7 + kTrackGap;
        }
        std::string error;
        if (!WritePng(sheet, argv[1], &error)) {
            std::fprintf(stderr, "contact_sheet: %s\n", error.c_str());
            return 1;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "contact_sheet: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
