// PNG files through our own codec, where there is no libpng (Windows).
// Paths are UTF-8, as everywhere in the program.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/graphics/Png.h"
#include "platform/files/WholeFile.h"
#include "platform/graphics/PngCodec.h"

namespace zemtor {

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The char8_t string tells path that the text is UTF-8; a plain string would be taken in the
// system's narrow encoding on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Reason(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

bool WritePng(const TBitmap& bmp, const std::string& path, std::string* error) {
    // Encode requires a picture that is not empty, so this test comes first.
    if (bmp.Empty()) return Fail(error, "cannot write an empty picture to " + path);
    const std::vector<uint8_t> file = png::Encode(bmp);
    std::string reason;
    // A view into file without a copy, so file must live until the write is done.
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    if (!files::WriteWholeFile(path, bytes, &reason)) return Fail(error, "cannot write " + reason);
    return true;
}

bool ReadPng(const std::string& path, TBitmap& bmp, std::string* error) {
    // Cleared so that an older error is not reported. Opening a stream need not set errno, and
    // ENOENT stands in if it stays 0.
    errno = 0;
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) return Fail(error, "cannot read " + path + ": " + Reason(errno ? errno : ENOENT));
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) return Fail(error, "cannot read " + path + ": " + Reason(EIO));
    std::string why;
    // Decode leaves bmp alone on failure, which keeps the same promise for ReadPng.
    if (!png::Decode(file.data(), file.size(), bmp, &why)) return Fail(error, "cannot read " + path + ": " + why);
    return true;
}

}  // namespace zemtor
