// Says whether the X server shows a visible mouse cursor right now: "shown"
// or "hidden" (every pixel of the cursor image transparent). For the
// end-to-end scripts, which cannot see the cursor in a screenshot.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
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
    bool visible = false;
    const unsigned long n = static_cast<unsigned long>(img->width) * img->height;
    for (unsigned long i = 0; i < n && !visible; ++i) visible = (img->pixels[i] >> 24) != 0;
    std::printf("%s\n", visible ? "shown" : "hidden");
    XFree(img);
    XCloseDisplay(d);
    return 0;
}
