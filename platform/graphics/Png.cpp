/*
 * Both directions pass through one packed buffer of three bytes per pixel that sits between the
 * bitmap's 32-bit pixels and libpng's simplified API. Each call keeps that API's order: zero the
 * png_image, set its version, write or begin reading, copy the message, then free. Reading fills a
 * local bitmap and moves it to the caller as its last step.
 */
#include "platform/graphics/Png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace zemtor {

namespace {

// libpng's simplified API reports errors through the image struct instead of
// longjmp, which would skip C++ destructors.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool WritePng(const TBitmap& bmp, const std::string& path, std::string* error) {
    if (bmp.Empty()) return Fail(error, "cannot write an empty picture to " + path);
    const int w = bmp.Width(), h = bmp.Height();
    // The cast comes first so that the whole product is worked out in size_t; a large picture
    // could overflow an int.
    std::vector<png_byte> rgb(static_cast<size_t>(w) * h * 3);
    png_byte* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            const TColor c = row[x];
            *out++ = static_cast<png_byte>(c >> 16);
            *out++ = static_cast<png_byte>(c >> 8);
            *out++ = static_cast<png_byte>(c);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), w * 3, nullptr);
    const std::string why = image.message;
    png_image_free(&image);
    if (!ok) return Fail(error, "cannot write " + path + ": " + why);
    return true;
}

bool ReadPng(const std::string& path, TBitmap& bmp, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        const std::string why = image.message;
        png_image_free(&image);
        return Fail(error, "cannot read " + path + ": " + why);
    }
    // Set between begin and finish: libpng converts to this format, and PNG_IMAGE_SIZE counts by
    // it, so 4 by 2 pixels need 24 bytes.
    image.format = PNG_FORMAT_RGB;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    if (w <= 0 || h <= 0) {
        // A successful begin leaves libpng's read state allocated, so this early return has to
        // free it.
        png_image_free(&image);
        return Fail(error, "cannot read " + path + ": bad size");
    }
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    png_color black{0, 0, 0};
    // The format asked for has no alpha, so libpng needs black as the background to blend onto.
    if (!png_image_finish_read(&image, &black, rgb.data(), w * 3, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        return Fail(error, "cannot read " + path + ": " + why);
    }
    TBitmap result(w, h);
    const png_byte* in = rgb.data();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = result.ScanLine(y);
        for (int x = 0; x < w; ++x, in += 3) row[x] = RGB(in[0], in[1], in[2]);
    }
    bmp = std::move(result);
    return true;
}

}  // namespace zemtor
