// What the X server shows as the mouse cursor right now, for the end-to-end
// scripts, which cannot see the cursor in a screenshot.
//
//   cursor_probe             "shown" or "hidden" (every pixel transparent)
//   cursor_probe --save F    writes the cursor picture to F (PAM, RGB with
//                            alpha) and prints "X Y HOTX HOTY WIDTH HEIGHT":
//                            the pointer's position, the hot spot, the size
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstring>

namespace {

bool SavePam(const XFixesCursorImage* img, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", img->width,
                 img->height);
    const unsigned long n = static_cast<unsigned long>(img->width) * img->height;
    for (unsigned long i = 0; i < n; ++i) {
        // XFixes gives premultiplied ARGB, one pixel per long.
        const unsigned long p = img->pixels[i];
        const unsigned a = (p >> 24) & 0xFF;
        auto un = [a](unsigned c) { return a ? (c * 255 + a / 2) / a : 0u; };
        const unsigned char px[4] = {static_cast<unsigned char>(un((p >> 16) & 0xFF)),
                                     static_cast<unsigned char>(un((p >> 8) & 0xFF)),
                                     static_cast<unsigned char>(un(p & 0xFF)), static_cast<unsigned char>(a)};
        std::fwrite(px, 1, 4, f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* save = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--save") == 0) {
        save = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: cursor_probe [--save FILE.pam]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cursor_probe: cannot open the display\n");
        return 2;
    }
    int event = 0, error = 0;
    if (!XFixesQueryExtension(d, &event, &error)) {
        std::fprintf(stderr, "cursor_probe: the X server has no XFIXES\n");
        return 2;
    }
    XFixesCursorImage* img = XFixesGetCursorImage(d);
    if (!img) {
        std::fprintf(stderr, "cursor_probe: no cursor image\n");
        return 2;
    }
    int rc = 0;
    if (save) {
        if (SavePam(img, save)) {
            std::printf("%d %d %d %d %d %d\n", img->x, img->y, img->xhot, img->yhot, img->width, img->height);
        } else {
            std::fprintf(stderr, "cursor_probe: cannot write %s\n", save);
            rc = 2;
        }
    } else {
        bool visible = false;
        const unsigned long n = static_cast<unsigned long>(img->width) * img->height;
        for (unsigned long i = 0; i < n && !visible; ++i) visible = (img->pixels[i] >> 24) != 0;
        std::printf("%s\n", visible ? "shown" : "hidden");
    }
    XFree(img);
    XCloseDisplay(d);
    return rc;
}
