#pragma once
// The built-in pictures, compiled into the program: the 21 vehicle pictures,
// the track strip ("VIA") and the overhead-line strip ("CAT"), each under a
// numeric id or a text key (separate key spaces); besides them the dialog's
// own pictures and the application icon. Each picture is decoded on its
// first use and kept; each lookup hands out a copy the caller owns, which
// may be drawn on or dropped freely (a vehicle's or a strip's shares the
// kept pixels until it is written).
//
// LoadVehicleBitmap is how a vehicle name becomes a picture: a name that
// reads as an integer is a numeric id and nothing else, any other name is a
// text key, and no match gives an empty (0 by 0) picture, silently.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/graphics/Graphics.h"

namespace zemtor {

class BuiltInBitmaps {
public:
    struct Entry {
        std::string_view key;   // the text key, or the id spelt in digits
        uint16_t id;            // the numeric id; 0 for a text key
        std::string_view file;  // under resources/
        int width, height, bitsPerPixel;
    };
    // The 23 pictures of the store, in catalogue order, then the strips.
    static std::span<const Entry> Entries();

    // A copy of the picture with numeric id, or nothing (ids are 1 to 65535).
    static std::optional<TBitmap> ById(int64_t id);
    // A copy of the picture with that text key, letter case ignored, or nothing.
    static std::optional<TBitmap> ByKey(std::string_view key);

    // The dialog's pictures by name, letter case ignored: "ARROWLEFT" and
    // "ARROWRIGHT" (the direction buttons' 32 by 16 glyphs, olive for
    // transparent) and "VIA" (its own copy of the track strip); or nothing.
    static std::optional<TBitmap> DialogPicture(std::string_view name);
    // The application icon, 32 by 32.
    static TBitmap ApplicationIcon();
};

// The picture of a vehicle name, or an empty picture when nothing matches.
TBitmap LoadVehicleBitmap(std::string_view name);

}  // namespace zemtor
