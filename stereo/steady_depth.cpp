// The neighbourhood sums come from sums down the columns, then along the rows. A held
// pixel keeps the picture its disparity was found on, so that a slow change adds up until
// it counts.
#include "stereo/steady_depth.h"

#include <algorithm>
#include <cstdlib>

namespace stereo {

void SteadyDepth::forget() { range_ = -1; }

void SteadyDepth::hold(const uint8_t* left, ptrdiff_t left_step, int width, int height,
                       int range, uint16_t* disparity) {
  const size_t pixels = static_cast<size_t>(width) * height;
  const bool fresh = range != range_ || width != width_ || height != height_;
  if (!fresh) {
    // Per pixel the absolute change, then its sum over the rows of the neighbourhood.
    change_.resize(pixels);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        change_[y * width + x] = std::abs(left[y * left_step + x] - picture_[y * width + x]);
    column_sums_.assign(pixels, 0);
    for (int y = 0; y < height; ++y)
      for (int dy = -kStillRadius; dy <= kStillRadius; ++dy) {
        const int from = std::clamp(y + dy, 0, height - 1);
        for (int x = 0; x < width; ++x) column_sums_[y * width + x] += change_[from * width + x];
      }
    const int side = 2 * kStillRadius + 1, limit = kStillChange * side * side;
    for (int y = 0; y < height; ++y) {
      const int* row = column_sums_.data() + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int dx = -kStillRadius; dx <= kStillRadius; ++dx) sum += row[std::clamp(x + dx, 0, width - 1)];
        const size_t i = static_cast<size_t>(y) * width + x;
        if (sum <= limit) {
          disparity[i] = disparity_[i];
        } else {
          disparity_[i] = disparity[i];
          picture_[i] = left[y * left_step + x];
        }
      }
    }
    return;
  }
  width_ = width;
  height_ = height;
  range_ = range;
  picture_.resize(pixels);
  for (int y = 0; y < height; ++y) std::copy_n(left + y * left_step, width, picture_.data() + y * width);
  disparity_.assign(disparity, disparity + pixels);
}

}  // namespace stereo
