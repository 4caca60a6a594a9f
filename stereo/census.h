// The census transform: each pixel described by which of its neighbours are darker than
// it. The codes do not change when a camera is brighter or has more contrast than the
// other (any rising grey-level map keeps them), where grey levels do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stereo/vector_isa.h"

namespace stereo {

// Bits of a code: the eight pixels around the centre and the eight two pixels away along
// rows, columns and diagonals.
constexpr int kCensusBits = 16;

// The codes of row y: codes[x] has bit i set where neighbour i of pixel (x, y) is darker;
// outside the picture the nearest edge pixel stands in.
void census_row(const uint8_t* picture, ptrdiff_t step, int width, int height, int y,
                uint16_t* codes, VectorIsa isa = chosen_vector_isa());

// What one differing bit costs, in half grey levels (a bit: half a grey level), so that
// the occlusion penalty and the match reward keep their sense in grey levels: at the
// application's 15 and 3, a disparity change needs 30 bits of evidence, and a match gains
// while fewer than 6 of its 16 bits differ.
constexpr int kCensusBitCost = 1;

// The match costs of a row pair by their codes: costs[x * stride + d] = kCensusBitCost x
// the bits in which left code x and right code x - d differ, for d up to max_disparity and
// x - d >= 0 (other entries up to stride hold no match; stride: cost_row_stride).
// `reversed` is scratch.
void census_cost_row(const uint16_t* left_codes, const uint16_t* right_codes, int width,
                     int max_disparity, ptrdiff_t stride, std::vector<uint8_t>& reversed,
                     uint8_t* costs, VectorIsa isa = chosen_vector_isa());

}  // namespace stereo
