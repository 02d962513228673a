/*
 * Turns a vehicle name, numeric id or dialog name into a picture compiled into the program. A
 * lookup scans a constant table, and the index of the match picks a slot in one process-wide
 * store; an empty slot is filled by decoding the embedded file, a filled one is reused. Catalogue
 * pictures are handed out sharing the stored pixels, dialog pictures and the icon as copies. An
 * unknown name or id gives no picture, while a known one that is absent or cannot be decoded
 * raises an Exception.
 */
#include "settings/BuiltInBitmaps.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Bmp.h"
#include "platform/core/Core.h"
#include "platform/core/SysUtils.h"
#include "resources/Embedded.h"

namespace zemtor {

namespace {

using Entry = BuiltInBitmaps::Entry;

// An id of 0 leaves the entry to ByKey, any other id to ById, so the key text of a numeric entry
// is not searched. Width, height and bit depth must match the embedded file exactly, or Kept
// raises on first use.
constexpr Entry kEntries[] = {
    {"311", 311, "vehicles/311.bmp", 123, 50, 4},
    {"269-200", 0, "vehicles/269-200.bmp", 174, 50, 4},
    {"269", 269, "vehicles/269.bmp", 174, 50, 4},
    {"333", 333, "vehicles/333.bmp", 194, 50, 8},
    {"9000", 9000, "vehicles/9000.bmp", 264, 50, 4},
    {"9001", 9001, "vehicles/9001.bmp", 264, 50, 4},
    {"9002", 9002, "vehicles/9002.bmp", 264, 50, 4},
    {"9004", 9004, "vehicles/9004.bmp", 264, 50, 4},
    {"CIS1", 0, "vehicles/CIS1.bmp", 157, 50, 4},
    {"CIS2", 0, "vehicles/CIS2.bmp", 157, 50, 4},
    {"CON1", 0, "vehicles/CON1.bmp", 198, 50, 4},
    {"CON2", 0, "vehicles/CON2.bmp", 198, 50, 4},
    {"J", 0, "vehicles/J.bmp", 105, 50, 4},
    {"TOLVA", 0, "vehicles/TOLVA.bmp", 125, 50, 4},
    {"X", 0, "vehicles/X.bmp", 115, 50, 4},
    {"432", 432, "vehicles/432.bmp", 590, 50, 4},
    {"444", 444, "vehicles/444.bmp", 590, 50, 4},
    {"593-2", 0, "vehicles/593-2.bmp", 564, 50, 4},
    {"EUROMED", 0, "vehicles/EUROMED.bmp", 2134, 50, 8},
    {"470", 470, "vehicles/470.bmp", 590, 50, 4},
    {"TTALLER", 0, "vehicles/TTALLER.bmp", 730, 50, 8},
    {"VIA", 0, "VIA.bmp", 1280, 7, 8},
    {"CAT", 0, "CAT.bmp", 1280, 1, 4},
};

struct Named {
    std::string_view name;
    std::string_view file;
};
// Searched apart from kEntries, so VIA can stand in both tables with a different file behind each.
constexpr Named kDialog[] = {
    {"ARROWLEFT", "dialog/ARROWLEFT.bmp"},
    {"ARROWRIGHT", "dialog/ARROWRIGHT.bmp"},
    {"VIA", "dialog/VIA.bmp"},
};
constexpr std::string_view kIconFile = "ICON.bmp";

TBitmap Decode(std::string_view file, int* bpp = nullptr) {
    const resources::Blob* blob = resources::Find(file);
    if (!blob) throw Exception("Built-in picture " + std::string(file) + " is missing");
    try {
        return LoadBmp(blob->data, blob->size, bpp);
    } catch (const Exception& e) {
        // Raised anew with the file name in front, so that the message tells which picture failed.
        throw Exception("Built-in picture " + std::string(file) + ": " + e.Message());
    }
}

// Each picture decoded on its first use and kept; a broken or misshapen one
// is a build fault and is reported as such at first use. Those nobody asks
// for cost nothing.
struct Store {
    // Index i here belongs to entry i of kEntries; null means not decoded yet.
    std::shared_ptr<const TBitmap> entries[std::size(kEntries)];
    std::optional<TBitmap> dialog[std::size(kDialog)];
    std::optional<TBitmap> icon;
};

Store& TheStore() {
    static Store store;
    return store;
}

// What a lookup hands out shares the store's pixels until it is written.
TBitmap Kept(size_t i) {
    std::shared_ptr<const TBitmap>& kept = TheStore().entries[i];
    if (!kept) {
        const BuiltInBitmaps::Entry& e = kEntries[i];
        int bpp = 0;
        TBitmap b = Decode(e.file, &bpp);
        if (b.Width() != e.width || b.Height() != e.height || bpp != e.bitsPerPixel)
            throw Exception("Built-in picture " + std::string(e.file) + " is " + std::to_string(b.Width()) + " by " +
                            std::to_string(b.Height()) + " at " + std::to_string(bpp) + " bits");
        // Stored only after the check, so a misshapen picture leaves the slot empty and the next
        // lookup decodes and raises again.
        kept = std::make_shared<const TBitmap>(std::move(b));
    }
    return TBitmap::Sharing(kept);
}

}  // namespace

std::span<const Entry> BuiltInBitmaps::Entries() { return kEntries; }

std::optional<TBitmap> BuiltInBitmaps::ById(int64_t id) {
    // In kEntries 0 marks a text key; without the lower bound ById(0) would match 269-200, the
    // first such entry.
    if (id < 1 || id > 65535) return std::nullopt;
    for (size_t i = 0; i < std::size(kEntries); ++i)
        if (kEntries[i].id == id) return Kept(i);
    return std::nullopt;
}

std::optional<TBitmap> BuiltInBitmaps::ByKey(std::string_view key) {
    for (size_t i = 0; i < std::size(kEntries); ++i)
        if (kEntries[i].id == 0 && SameTextAscii(kEntries[i].key, key)) return Kept(i);
    return std::nullopt;
}

std::optional<TBitmap> BuiltInBitmaps::DialogPicture(std::string_view name) {
    for (size_t i = 0; i < std::size(kDialog); ++i)
        if (SameTextAscii(kDialog[i].name, name)) {
            std::optional<TBitmap>& kept = TheStore().dialog[i];
            if (!kept) kept = Decode(kDialog[i].file);
            return *kept;
        }
    return std::nullopt;
}

TBitmap BuiltInBitmaps::ApplicationIcon() {
    std::optional<TBitmap>& kept = TheStore().icon;
    if (!kept) kept = Decode(kIconFile);
    return *kept;
}

TBitmap LoadVehicleBitmap(std::string_view name) {
    int32_t n = 0;
    // The name 269 parses and goes to ById; 269-200 does not and goes to ByKey, where Ttaller also
    // finds TTALLER. A number without a picture, such as 270, is not tried as a key.
    std::optional<TBitmap> found = TryStrToInt(name, n, /*signedHex=*/false) ? BuiltInBitmaps::ById(n)
                                                                             : BuiltInBitmaps::ByKey(name);
    return found ? std::move(*found) : TBitmap();
}

}  // namespace zemtor
