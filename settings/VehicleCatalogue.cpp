/*
 * Answers lookups by index over constant tables, where a category pairs a caption with a span over
 * one of the name arrays. Caption and Names both go through At, which checks the index against
 * Count before reading. What they return views static data, so it stays valid for the whole run.
 */
#include "settings/VehicleCatalogue.h"

#include <string>

#include "platform/core/Core.h"

namespace zemtor {

namespace {

constexpr std::string_view kLocomotoras[] = {"311", "269-200", "269", "333"};
constexpr std::string_view kVagones[] = {"9000", "9001", "9002", "9004",  "CIS1", "CIS2",
                                         "CON1", "CON2", "J",    "TOLVA", "X"};
constexpr std::string_view kAutomotores[] = {"432", "444", "593-2", "EUROMED", "470"};
constexpr std::string_view kOtros[] = {"Ttaller"};

struct Category {
    std::string_view caption;
    std::span<const std::string_view> names;
};

// Locomotoras must stay first, because VehicleCatalogue::Locomotives is index 0.
constexpr Category kCategories[] = {
    {"Locomotoras", kLocomotoras},
    {"Vagones", kVagones},
    {"Automotores", kAutomotores},
    {"Otros", kOtros},
};

const Category& At(int i) {
    if (i < 0 || i >= VehicleCatalogue::Count())
        throw Exception("Vehicle category " + std::to_string(i) + " out of range");
    return kCategories[i];
}

}  // namespace

int VehicleCatalogue::Count() { return static_cast<int>(std::size(kCategories)); }
std::string_view VehicleCatalogue::Caption(int i) { return At(i).caption; }
std::span<const std::string_view> VehicleCatalogue::Names(int i) { return At(i).names; }

}  // namespace zemtor
