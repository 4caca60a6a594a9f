// The picture is copied with a border of its edge pixels, so that the loop over a row
// has no special cases and vectorises.
#include "stereo/census.h"

#include <algorithm>

namespace stereo {
namespace {

constexpr int kReach = 2;  // how far the furthest neighbour lies

struct Offset {
  int dx, dy;
};
constexpr Offset kNeighbours[kCensusBits] = {
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1},
    {-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};

}  // namespace

void census_codes(const uint8_t* picture, ptrdiff_t step, int width, int height,
                  std::vector<uint8_t>& padded, uint16_t* codes) {
  const int row_length = width + 2 * kReach;
  padded.resize(static_cast<size_t>(row_length) * (height + 2 * kReach));
  for (int y = -kReach; y < height + kReach; ++y) {
    const uint8_t* from = picture + std::clamp(y, 0, height - 1) * step;
    uint8_t* to = padded.data() + static_cast<size_t>(y + kReach) * row_length;
    std::fill_n(to, kReach, from[0]);
    std::copy_n(from, width, to + kReach);
    std::fill_n(to + kReach + width, kReach, from[width - 1]);
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* centre = padded.data() + static_cast<size_t>(y + kReach) * row_length + kReach;
    uint16_t* out = codes + static_cast<size_t>(y) * width;
    std::fill_n(out, width, 0);
    for (int bit = 0; bit < kCensusBits; ++bit) {
      const uint8_t* other = centre + kNeighbours[bit].dy * row_length + kNeighbours[bit].dx;
      for (int x = 0; x < width; ++x)
        out[x] = static_cast<uint16_t>(out[x] | (other[x] < centre[x]) << bit);
    }
  }
}

}  // namespace stereo
