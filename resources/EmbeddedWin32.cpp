// The files as the program's BITMAP resources (from the generated .rc). A
// BITMAP resource is the .bmp without its 14-byte file header; the header
// is put back in front, as our BMP reader and every caller expect the file.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "resources/Embedded.h"

namespace zemtor::resources {

// Generated with the .rc by embed.cmake: the file of every resource, by the
// resource's number; terminated by an entry whose path is nullptr.
struct ResourceId {
    const char* path;
    int id;
};
extern const ResourceId kResourceIds[];

namespace {

uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void PutU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The bytes of the BITMAP resource id, with the file header in front; empty
// when the module has no such resource.
std::vector<unsigned char> FileOf(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const auto* info = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    if (!info || size < 40) return {};
    // Where the pixels begin: after the info header and the palette (the
    // number of colours it names, else all of its depth's).
    const uint32_t infoSize = U32(info);
    const uint32_t bpp = static_cast<uint32_t>(info[14] | (info[15] << 8));
    const uint32_t used = U32(info + 32);
    const uint32_t colors = used ? used : bpp <= 8 ? (1u << bpp) : 0;
    constexpr uint32_t kFileHeader = 14;
    std::vector<unsigned char> file(kFileHeader + size);
    file[0] = 'B';
    file[1] = 'M';
    PutU32(&file[2], static_cast<uint32_t>(file.size()));
    PutU32(&file[10], kFileHeader + infoSize + 4 * colors);
    std::memcpy(&file[kFileHeader], info, size);
    return file;
}

// Every resource read once, on first use, and kept for the program's life.
struct Store {
    std::vector<std::vector<unsigned char>> files;
    std::vector<Blob> blobs;
    Store() {
        for (const ResourceId* n = kResourceIds; n->path; ++n) files.push_back(FileOf(n->id));
        size_t i = 0;
        for (const ResourceId* n = kResourceIds; n->path; ++n, ++i)
            if (!files[i].empty()) blobs.push_back({n->path, files[i].data(), files[i].size()});
        blobs.push_back({nullptr, nullptr, 0});
    }
};

const Store& TheStore() {
    static const Store store;
    return store;
}

}  // namespace

const Blob* All() { return TheStore().blobs.data(); }

const Blob* Find(std::string_view path) {
    for (const Blob* b = All(); b->path; ++b)
        if (path == b->path) return b;
    return nullptr;
}

}  // namespace zemtor::resources
