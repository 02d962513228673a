/*
 * Converts pictures to and from PNG files through libpng's simplified API, with a packed buffer of
 * 3 bytes per pixel in between. Writing encodes into memory and then stores the bytes in one call;
 * reading decodes into a separate picture that replaces the caller's on success. Failures return
 * false and fill the optional error text.
 */
#include "platform/graphics/Png.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "platform/files/WholeFile.h"

namespace zemtor {

namespace {

// libpng's simplified API reports errors through the image struct instead of
// longjmp, which would skip C++ destructors.
bool Fail(std::string* error, const std::string& why) {
    // error may be null when the caller wants no text. The constant false lets callers report and
    // return in one statement.
    if (error) *error = why;
    return false;
}

}  // namespace

bool WritePng(const TBitmap& bmp, const std::string& path, std::string* error) {
    if (bmp.Empty()) return Fail(error, "cannot write an empty picture to " + path);
    const int w = bmp.Width(), h = bmp.Height();
    // Rows are packed without padding, so the stride given to libpng is w * 3: a 2 by 2 picture
    // takes 12 bytes at stride 6. The top byte of a pixel is dropped.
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
    // libpng expects the struct zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    // Into memory first, its size asked for, then the file in one go:
    // libpng's own file writing removes the file when a write fails,
    // whatever stood there before.
    png_alloc_size_t size = 0;
    std::vector<png_byte> file;
    // With a null buffer libpng just reports the size needed; the second call encodes into the
    // buffer of that size.
    int ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), w * 3, nullptr);
    if (ok) {
        file.resize(size);
        ok = png_image_write_to_memory(&image, file.data(), &size, 0, rgb.data(), w * 3, nullptr);
    }
    const std::string why = image.message;
    png_image_free(&image);
    if (!ok) return Fail(error, "cannot write " + path + ": " + why);
    std::string reason;
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), size);
    if (!files::WriteWholeFile(path, bytes, &reason)) return Fail(error, "cannot write " + reason);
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
    // Makes libpng convert whatever the file holds, such as grey or palette images, to 8-bit RGB.
    image.format = PNG_FORMAT_RGB;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    // Also refuses a width or height that turned negative in the cast to int.
    if (w <= 0 || h <= 0) {
        png_image_free(&image);
        return Fail(error, "cannot read " + path + ": bad size");
    }
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // RGB output has no alpha, so transparent pixels are blended onto this colour.
    png_color black{0, 0, 0};
    // Cleans up the image struct itself, so the success path has no png_image_free.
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
    // Reached only after a full decode, so a failed read leaves bmp as it was.
    bmp = std::move(result);
    return true;
}

}  // namespace zemtor
