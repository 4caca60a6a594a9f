// The census transform: each pixel described by which of its neighbours are darker than
// it. The codes do not change when a camera is brighter or has more contrast than the
// other (any rising grey-level map keeps them), where grey levels do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace stereo {

// Bits of a code: the eight pixels around the centre and the eight two pixels away along
// rows, columns and diagonals.
constexpr int kCensusBits = 16;

// codes[y * width + x]: bit i set where neighbour i of pixel (x, y) is darker; outside
// the picture the nearest edge pixel stands in. `padded` is scratch.
void census_codes(const uint8_t* picture, ptrdiff_t step, int width, int height,
                  std::vector<uint8_t>& padded, uint16_t* codes);

}  // namespace stereo
