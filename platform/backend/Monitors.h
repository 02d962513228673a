#pragma once
// Monitors as rectangles of one screen: which one a window is on, and what
// a display's list looks like in our pixels. Shared by the drivers and the
// form layer, so that a window maximises on the monitor every side thinks it
// is on.

#include <vector>

#include "platform/graphics/Graphics.h"

namespace zemtor {

// The monitor (index into monitors) that holds most of r; where r touches
// none, the nearest one. Ties go to the earlier monitor, so the primary
// (first) wins them. 0 for an empty list.
int MonitorOf(const std::vector<TRect>& monitors, const TRect& r);

// A display's monitors as the scene sees them: the primary first, each
// rectangle once (mirrored outputs show the same pixels; one picture there
// is enough), nothing empty. Empty when nothing is left.
std::vector<TRect> DistinctMonitors(const std::vector<TRect>& monitors, int primary);

// A monitor of the display's pixels in ours, each of ours as scale by scale
// of the display: the pixels of ours that it covers, wholly or partly.
TRect MonitorInOurs(const TRect& physical, int scale);

}  // namespace zemtor
