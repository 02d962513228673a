#pragma once
// PNG files: writing a picture (screenshots, the scene's snapshot, the fleet's
// contact sheet) and reading one back (tests compare screenshots). Pixels are
// stored as 8-bit RGB; an alpha channel in a file read is composed on black.

#include <string>

#include "platform/graphics/Graphics.h"

namespace zemtor {

// Writes bmp to path. False with a reason in *error (when given) if the
// picture is empty or the file cannot be written.
bool WritePng(const TBitmap& bmp, const std::string& path, std::string* error = nullptr);

// Reads path into bmp. False with a reason in *error (when given) if the file
// is missing or not a PNG; bmp is then untouched.
bool ReadPng(const std::string& path, TBitmap& bmp, std::string* error = nullptr);

}  // namespace zemtor
