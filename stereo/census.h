// The census transform: each pixel described by which of its neighbours are darker than
// it. The codes do not change when a camera is brighter or has more contrast than the
// other (any rising grey-level map keeps them), where grey levels do.
#pragma once
#include <cstddef>
#include <cstdint>

namespace stereo {

// Bits of a code: the eight pixels around the centre and the eight two pixels away along
// rows, columns and diagonals.
constexpr int kCensusBits = 16;

// The codes of row y: codes[x] has bit i set where neighbour i of pixel (x, y) is darker;
// outside the picture the nearest edge pixel stands in.
void census_row(const uint8_t* picture, ptrdiff_t step, int width, int height, int y,
                uint16_t* codes);

// Number of set bits of a code.
inline int census_bits(uint16_t code) {
  int v = code - ((code >> 1) & 0x5555);
  v = (v & 0x3333) + ((v >> 2) & 0x3333);
  v = (v + (v >> 4)) & 0x0F0F;
  return (v + (v >> 8)) & 0x1F;
}

}  // namespace stereo
