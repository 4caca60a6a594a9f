// The census codes against their definition, edge pixels included, and the cost rows
// against plain bit counting, both on every vector build.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "stereo/census.h"
#include "stereo/scanline_match.h"
#include "vector_isas.h"

namespace {

// Compares the vectorised census code with values worked out one pixel and one bit at a time, for
// each build that runnable_vector_isas returns. This test derives every code from a small random
// picture. The other feeds random codes straight to census_cost_row, so a fault in census_row
// cannot show up there. Both repeat over several widths, beginning with a single pixel.
TEST(Census, CodesSayWhichNeighboursAreDarkerWithEdgePixelsStandingInOutside) {
  // The sixteen neighbours in bit order.
  const int dx[] = {-1, 0, 1, -1, 1, -1, 0, 1, -2, 0, 2, -2, 2, -2, 0, 2};
  const int dy[] = {-1, -1, -1, 0, 0, 1, 1, 1, -2, -2, -2, 0, 0, 2, 2, 2};
  std::mt19937 random(3);
  std::uniform_int_distribution<int> level(0, 5);  // few levels: many equal neighbours
  for (const int width : {1, 2, 3, 5, 40, 77}) {
    // The three extra bytes of each row also get random levels, so code that read past the width
    // instead of repeating the edge pixel would meet other values.
    const int height = 6, step = width + 3;
    std::vector<uint8_t> picture(step * height);
    for (uint8_t& p : picture) p = static_cast<uint8_t>(40 * level(random));
    auto at = [&](int x, int y) {
      return picture[std::clamp(y, 0, height - 1) * step + std::clamp(x, 0, width - 1)];
    };
    for (stereo::VectorIsa isa : runnable_vector_isas())
      for (int y = 0; y < height; ++y) {
        std::vector<uint16_t> codes(width);
        stereo::census_row(picture.data(), step, width, height, y, codes.data(), isa);
        for (int x = 0; x < width; ++x) {
          // Only a strictly darker neighbour sets its bit. At width 1 the neighbours in the
          // pixel's own row, bits 3, 4, 11 and 12, clamp to the pixel itself and stay 0.
          unsigned expected = 0;
          for (int bit = 0; bit < stereo::kCensusBits; ++bit)
            expected |= unsigned{at(x + dx[bit], y + dy[bit]) < at(x, y)} << bit;
          ASSERT_EQ(codes[x], expected) << stereo::vector_isa_name(isa) << ", width " << width
                                        << " at " << x << "," << y;
        }
      }
  }
}

TEST(Census, CostRowsCountTheDifferingBitsOnEveryBuild) {
  std::mt19937 random(8);
  for (const int width : {1, 17, 320}) {
    for (const int max_d : {0, 5, 31, 32, 100}) {
      std::vector<uint16_t> left(width), right(width);
      std::vector<uint8_t> reversed;
      for (uint16_t& c : left) c = static_cast<uint16_t>(random());
      for (uint16_t& c : right) c = static_cast<uint16_t>(random());
      const ptrdiff_t stride = stereo::cost_row_stride(max_d);
      for (stereo::VectorIsa isa : runnable_vector_isas()) {
        // An entry left unwritten holds 238, not 0, which is the cost of equal codes.
        std::vector<uint8_t> costs(width * stride, 0xEE);
        stereo::census_cost_row(left.data(), right.data(), width, max_d, stride, reversed,
                                costs.data(), isa);
        // Disparity d needs the right pixel x - d, so at x = 3 with max_d = 5 only d = 0 to 3 are
        // compared.
        for (int x = 0; x < width; ++x)
          for (int d = 0; d <= std::min(x, max_d); ++d)
            ASSERT_EQ(costs[x * stride + d],
                      std::popcount(static_cast<unsigned>(left[x] ^ right[x - d])) * stereo::kCensusBitCost)
                << stereo::vector_isa_name(isa) << " width " << width << " x " << x << " d " << d;
      }
    }
  }
}

}  // namespace
