#pragma once
// The resource files compiled into the program (generated from resources/).

#include <cstddef>
#include <string_view>

namespace zemtor::resources {

struct Blob {
    const char* path;  // relative to resources/, e.g. "vehicles/9000.bmp"
    const unsigned char* data;
    size_t size;
};

// Terminated by an entry whose path is nullptr.
extern const Blob kBlobs[];

inline const Blob* Find(std::string_view path) {
    for (const Blob* b = kBlobs; b->path; ++b)
        if (path == b->path) return b;
    return nullptr;
}

}  // namespace zemtor::resources
