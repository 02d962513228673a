// The files compiled into the program: every .bmp of resources/ is there,
// byte for byte as in the source tree, whether the build keeps them as
// arrays (Linux) or as BITMAP resources (Windows, where the loader puts
// back the file header the resource does not hold).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/Bmp.h"
#include "resources/Embedded.h"

using namespace zemtor;
namespace fs = std::filesystem;

namespace {

// Every .bmp below resources/ in the source tree, by its relative path.
std::map<std::string, std::vector<unsigned char>> SourceFiles() {
    const fs::path root = fs::path(ZEMTOR_SOURCE_DIR) / "resources";
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file() || e.path().extension() != ".bmp") continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().lexically_relative(root).generic_string()] =
            std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

}  // namespace

TEST(Resources, EveryFileIsThereWithItsBytes) {
    const auto files = SourceFiles();
    ASSERT_GE(files.size(), 27u) << "the source tree's resources/ was not found";
    for (const auto& [path, bytes] : files) {
        const resources::Blob* blob = resources::Find(path);
        ASSERT_NE(blob, nullptr) << path << " is not compiled in";
        EXPECT_EQ(std::vector<unsigned char>(blob->data, blob->data + blob->size), bytes)
            << path << ": got " << blob->size << " bytes, the file has " << bytes.size();
        // And our reader takes it as it takes the file.
        const TBitmap ours = LoadBmp(blob->data, blob->size);
        EXPECT_TRUE(ours.SamePixels(LoadBmp(bytes.data(), bytes.size()))) << path;
    }
    std::vector<std::string> listed;
    for (const resources::Blob* b = resources::All(); b->path; ++b) listed.emplace_back(b->path);
    std::vector<std::string> expected;
    expected.reserve(files.size());
    for (const auto& f : files) expected.push_back(f.first);
    EXPECT_EQ(listed, expected) << "All() lists other files than resources/ holds";
}

TEST(Resources, UnknownPathsAreNotFound) {
    for (const char* path : {"vehicles/NOPE.bmp", "", "vehicles", "VEHICLES/9000.BMP", "vehicles/9000.bmp.x"})
        EXPECT_EQ(resources::Find(path), nullptr) << "\"" << path << "\"";
}
