// The files as byte arrays in the program's data (generated table kBlobs).
#include "resources/Embedded.h"

namespace zemtor::resources {

// Generated from resources/ by embed.cmake.
extern const Blob kBlobs[];

const Blob* All() { return kBlobs; }

const Blob* Find(std::string_view path) {
    for (const Blob* b = kBlobs; b->path; ++b)
        if (path == b->path) return b;
    return nullptr;
}

}  // namespace zemtor::resources
