// Stage 1: the views of the strip, side by side, each as wide as the depth plane: the base
// picture's pixels moved left (views before the middle) or right (after it) by
// depth * b / 256, holes behind a depth edge filled with the pixel beside the edge, and the
// base picture itself in the middle. Writes outside the strip are dropped; base pixels
// outside the base picture read as 0.
#pragma once
#include <functional>

#include "lenti/pixel_view.h"

namespace lenti {

struct ViewSet {
  int view_num = 9;    // views in the strip (an even count leaves its last view alone)
  int shift_max = 80;  // b of the views next to the middle; each view further adds as much
};

// View a, base pixels moved left (right) by depth * b / 256.
void SynthesiseLeftView(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, int a, int b);
void SynthesiseRightView(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, int a, int b);
// All views of the set: left views, the base picture in the middle, right views.
void SynthesiseViews(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, const ViewSet& set);
// The same, with then(begin, end, rows) called for each band [begin, end) of the rows
// [0, rows) the views are split into, on the thread that wrote the band, right after it;
// false when there is nothing to write (then is not called).
bool SynthesiseViews(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, const ViewSet& set,
                     const std::function<void(int begin, int end, int rows)>& then);

}  // namespace lenti
