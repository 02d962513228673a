// Writes the program's built-in icon (32 by 32) as a PNG file, for the
// desktop entry of the settings dialog:
//
//   app_icon FILE.png
#include <cstdio>
#include <string>

#include "platform/graphics/Png.h"
#include "settings/BuiltInBitmaps.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_icon FILE.png\n");
        return 2;
    }
    const zemtor::TBitmap icon = zemtor::BuiltInBitmaps::ApplicationIcon();
    std::string why;
    if (!zemtor::WritePng(icon, argv[1], &why)) {
        std::fprintf(stderr, "app_icon: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
