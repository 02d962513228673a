#pragma once
// Measures the standard controls share: the edge of the sunken well that an
// edit and a list box sit in, and text in a font.

#include <string_view>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

namespace zemtor::widgets {

constexpr int kBorder = 2;  // the sunken well's edge

inline int TextWidth(const TFont& f, std::string_view s) { return s.empty() ? 0 : text::Extent(f, s).cx; }
inline int LineHeight(const TFont& f) { return text::Extent(f, "Ag").cy; }

}  // namespace zemtor::widgets
