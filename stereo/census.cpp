// Inside the picture a code is sixteen passes of comparisons at fixed offsets, loops that
// vectorise;
// the two columns at each end take their neighbours through clamped positions.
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

void census_row(const uint8_t* picture, ptrdiff_t step, int width, int height, int y,
                uint16_t* codes) {
  const uint8_t* rows[kCensusBits];
  for (int bit = 0; bit < kCensusBits; ++bit)
    rows[bit] = picture + std::clamp(y + kNeighbours[bit].dy, 0, height - 1) * step;
  const uint8_t* centre = picture + y * step;
  auto edge_code = [&](int x) {
    unsigned code = 0;
    for (int bit = 0; bit < kCensusBits; ++bit)
      code |= unsigned{rows[bit][std::clamp(x + kNeighbours[bit].dx, 0, width - 1)] < centre[x]} << bit;
    return static_cast<uint16_t>(code);
  };
  const int inner_end = std::max(kReach, width - kReach);
  for (int x = 0; x < std::min(kReach, width); ++x) codes[x] = edge_code(x);
  std::fill(codes + kReach, codes + inner_end, 0);
  for (int bit = 0; bit < kCensusBits; ++bit) {
    const uint8_t* __restrict other = rows[bit] + kNeighbours[bit].dx;
    uint16_t* __restrict out = codes;
    const uint16_t value = static_cast<uint16_t>(1u << bit);
    for (int x = kReach; x < inner_end; ++x)
      out[x] = static_cast<uint16_t>(out[x] | (other[x] < centre[x] ? value : 0));
  }
  for (int x = std::max(inner_end, kReach); x < width; ++x) codes[x] = edge_code(x);
}

}  // namespace stereo
