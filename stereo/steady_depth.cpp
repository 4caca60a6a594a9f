// The neighbourhood sums come from sums down the columns, then along the rows. A held
// pixel keeps the picture its disparity was found on, so that a slow change adds up until
// it counts.
#include "stereo/steady_depth.h"

#include <algorithm>
#include <cstdlib>

#include "base/worker_set.h"

namespace stereo {
namespace {

constexpr int kRowsPerBand = 8;

}  // namespace

void SteadyDepth::forget() { range_ = -1; }

void SteadyDepth::hold(const uint8_t* left, ptrdiff_t left_step, int width, int height,
                       int range, uint16_t* disparity, base::WorkerSet& workers) {
  const size_t pixels = static_cast<size_t>(width) * height;
  const bool fresh = range != range_ || width != width_ || height != height_;
  if (!fresh) {
    const int bands = (height + kRowsPerBand - 1) / kRowsPerBand;
    const auto rows_of = [&](int band) { return std::pair(band * kRowsPerBand, std::min(height, (band + 1) * kRowsPerBand)); };
    // Per pixel the absolute change, all of it first: a row's sums read the rows around it.
    change_.resize(pixels);
    workers.run(bands, [&](int, int band) {
      const auto [first, last] = rows_of(band);
      for (int y = first; y < last; ++y)
        for (int x = 0; x < width; ++x)
          change_[y * width + x] = std::abs(left[y * left_step + x] - picture_[y * width + x]);
    });
    // Then per row the sums over the neighbourhood: down the columns, then a running sum
    // along the row, whose ends repeat the edge columns.
    sums_.resize(workers.size());
    const int side = 2 * kStillRadius + 1, limit = kStillChange * side * side;
    workers.run(bands, [&](int worker, int band) {
      std::vector<int>& sums = sums_[worker];
      sums.resize(width + 2 * kStillRadius);
      const auto [first, last] = rows_of(band);
      for (int y = first; y < last; ++y) {
        int* column = sums.data() + kStillRadius;
        std::fill_n(column, width, 0);
        for (int dy = -kStillRadius; dy <= kStillRadius; ++dy) {
          const int* from = change_.data() + static_cast<size_t>(std::clamp(y + dy, 0, height - 1)) * width;
          for (int x = 0; x < width; ++x) column[x] += from[x];
        }
        std::fill_n(sums.data(), kStillRadius, column[0]);
        std::fill_n(column + width, kStillRadius, column[width - 1]);
        int sum = 0;
        for (int k = 0; k < side - 1; ++k) sum += sums[k];
        for (int x = 0; x < width; ++x) {
          sum += sums[x + side - 1];
          const size_t i = static_cast<size_t>(y) * width + x;
          if (sum <= limit) {
            disparity[i] = disparity_[i];
          } else {
            disparity_[i] = disparity[i];
            picture_[i] = left[y * left_step + x];
          }
          sum -= sums[x];
        }
      }
    });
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
