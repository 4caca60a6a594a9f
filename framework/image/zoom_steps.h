// The zoom steps of the image window's keys and wheel: about 11 % up and 10 % down,
// and always at least 1, since the rounded steps alone stay put at the smallest zooms.
#pragma once

#include <algorithm>

inline int ZoomStepUp(int zoom) { return std::max((10 * zoom + 4) / 9, zoom + 1); }
inline int ZoomStepDown(int zoom) { return std::min((9 * zoom + 5) / 10, zoom - 1); }
