// IconFromBmp IN.bmp OUT.ico
// A build tool of the Windows build, run on the build machine: makes the
// program's icon file from resources/ICON.bmp. An icon image is the
// picture's info header (its height doubled, for the mask that follows),
// palette and pixels bottom-up, then a 1-bit mask, here all opaque.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t U32(const std::vector<unsigned char>& d, size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}
void Put16(std::vector<unsigned char>& d, uint32_t v) {
    for (int i = 0; i < 2; ++i) d.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put32(std::vector<unsigned char>& d, uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Set32(std::vector<unsigned char>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "IconFromBmp: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: IconFromBmp IN.bmp OUT.ico");
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> bmp{std::istreambuf_iterator<char>(in), {}};
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return Fail(std::string(argv[1]) + " is no BMP file");
    const uint32_t offset = U32(bmp, 10), infoSize = U32(bmp, 14);
    const int32_t width = static_cast<int32_t>(U32(bmp, 18)), height = static_cast<int32_t>(U32(bmp, 22));
    const uint32_t bpp = bmp[28] | (bmp[29] << 8), compression = U32(bmp, 30);
    const int32_t rows = height < 0 ? -height : height;
    if (infoSize != 40 || compression != 0 || (bpp != 4 && bpp != 8) || width <= 0 || width > 256 || rows == 0 ||
        rows > 256)
        return Fail(std::string(argv[1]) + ": an icon is made of an uncompressed 4- or 8-bit picture up to 256 by 256");
    const uint32_t stride = ((static_cast<uint32_t>(width) * bpp + 31) / 32) * 4;
    const uint32_t maskStride = ((static_cast<uint32_t>(width) + 31) / 32) * 4;
    if (offset < 54 || offset + stride * static_cast<uint32_t>(rows) > bmp.size())
        return Fail(std::string(argv[1]) + " is cut short");

    std::vector<unsigned char> image(bmp.begin() + 14, bmp.begin() + offset);  // header and palette
    Set32(image, 8, static_cast<uint32_t>(rows) * 2);
    Set32(image, 20, (stride + maskStride) * static_cast<uint32_t>(rows));
    for (int32_t r = 0; r < rows; ++r) {  // bottom-up, as an icon's rows are
        const int32_t fileRow = height < 0 ? rows - 1 - r : r;
        const auto row = bmp.begin() + offset + static_cast<std::ptrdiff_t>(stride) * fileRow;
        image.insert(image.end(), row, row + stride);
    }
    image.insert(image.end(), static_cast<size_t>(maskStride) * rows, 0);

    std::vector<unsigned char> ico;
    Put16(ico, 0);  // reserved
    Put16(ico, 1);  // an icon
    Put16(ico, 1);  // one image
    ico.push_back(static_cast<unsigned char>(width == 256 ? 0 : width));
    ico.push_back(static_cast<unsigned char>(rows == 256 ? 0 : rows));
    ico.push_back(static_cast<unsigned char>(bpp == 4 ? 16 : 0));  // colours; 0 for 256
    ico.push_back(0);
    Put16(ico, 1);  // planes
    Put16(ico, bpp);
    Put32(ico, static_cast<uint32_t>(image.size()));
    Put32(ico, 6 + 16);  // the image follows the one entry
    ico.insert(ico.end(), image.begin(), image.end());
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    out.close();
    if (!out) return Fail(std::string("cannot write ") + argv[2]);
    return 0;
}
