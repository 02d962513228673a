#pragma once
// The resource files compiled into the program (generated from resources/):
// on Linux byte arrays in the program's data, on Windows the program's
// BITMAP resources. Either way a picture comes back as the whole .bmp file,
// its file header included, as it lies in resources/.

#include <cstddef>
#include <string_view>

namespace zemtor::resources {

struct Blob {
    const char* path;  // relative to resources/, e.g. "vehicles/9000.bmp"
    const unsigned char* data;
    size_t size;
};

// The file at path, or nullptr when no such file was compiled in. The bytes
// live as long as the program.
const Blob* Find(std::string_view path);

// Every file compiled in, in the order of their paths; terminated by an
// entry whose path is nullptr.
const Blob* All();

}  // namespace zemtor::resources
