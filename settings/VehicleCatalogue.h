#pragma once
// The fixed catalogue of vehicles that the configuration dialog offers: four
// categories in a fixed order, each with its caption and its vehicle names in
// list order. Category 0 holds the locomotives, the only vehicles that may
// lead a train or be its second traction unit; the other three go into the
// wagon list. Names are spelt exactly as they are stored and shown.

#include <span>
#include <string_view>

namespace zemtor {

class VehicleCatalogue {
public:
    static constexpr int Locomotives = 0;

    // The number of categories: 4.
    static int Count();
    // Caption and ordered names of category i (0 to Count() - 1); any other
    // index raises Exception.
    static std::string_view Caption(int i);
    static std::span<const std::string_view> Names(int i);
};

}  // namespace zemtor
