/*
 * Picks the monitor for a rectangle, by largest overlap and then by smallest gap, and tidies and
 * scales monitor lists. Areas and gaps are computed in 64 bits, since products of screen
 * coordinates can overflow an int.
 */
#include "platform/backend/Monitors.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zemtor {

namespace {

int64_t Area(const TRect& r) { return r.Empty() ? 0 : int64_t{r.Width()} * r.Height(); }

// Squared distance between two rectangles that do not meet (0 when they do).
int64_t Gap(const TRect& a, const TRect& b) {
    // Right is exclusive, hence the + 1: a ending at 100 and b starting at 100 are 1 apart, so
    // merely touching never ties with meeting.
    const int64_t dx = std::max<int64_t>({0, int64_t{b.Left} - a.Right + 1, int64_t{a.Left} - b.Right + 1});
    const int64_t dy = std::max<int64_t>({0, int64_t{b.Top} - a.Bottom + 1, int64_t{a.Top} - b.Bottom + 1});
    return dx * dx + dy * dy;
}

// Plain division rounds towards zero, wrong for monitors left of or above the origin: FloorDiv(-5,
// 2) is -3, CeilDiv(-5, 2) is -2. n must be positive.
int FloorDiv(int v, int n) { return v >= 0 ? v / n : -((-v + n - 1) / n); }
int CeilDiv(int v, int n) { return -FloorDiv(-v, n); }

}  // namespace

int MonitorOf(const std::vector<TRect>& monitors, const TRect& r) {
    int best = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int64_t a = Area(monitors[i].Intersect(r));
        if (a > bestArea) best = static_cast<int>(i), bestArea = a;
    }
    if (bestArea > 0) return best;
    // A window of no size, or off every monitor: the nearest one. A point
    // counts as the pixel it names.
    const TRect probe = r.Empty() ? TRect{r.Left, r.Top, r.Left + 1, r.Top + 1} : r;
    int64_t bestGap = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int64_t g = monitors[i].Intersect(probe).Empty() ? Gap(monitors[i], probe) : 0;
        if (g < bestGap) best = static_cast<int>(i), bestGap = g;
    }
    return best;
}

std::vector<TRect> DistinctMonitors(const std::vector<TRect>& monitors, int primary) {
    std::vector<TRect> out;
    const auto add = [&](const TRect& r) {
        if (!r.Empty() && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    };
    // The loop below meets the primary again and add drops it; an index out of range just leaves
    // the list's order.
    if (primary >= 0 && static_cast<size_t>(primary) < monitors.size()) add(monitors[static_cast<size_t>(primary)]);
    for (const TRect& r : monitors) add(r);
    return out;
}

TRect MonitorInOurs(const TRect& physical, int scale) {
    const int n = std::max(scale, 1);
    // Rounding outwards can make neighbours overlap: at scale 2, an edge at 1365 ends one at 683
    // and starts the next at 682.
    return {FloorDiv(physical.Left, n), FloorDiv(physical.Top, n), CeilDiv(physical.Right, n),
            CeilDiv(physical.Bottom, n)};
}

}  // namespace zemtor
