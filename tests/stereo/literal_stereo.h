// The stereo method in its literal, slow form, as oracle for the fast one: every match
// sequence of a tiny row, the scanline programme scanning all predecessors, the column
// propagation one column at a time and the smoothing within surfaces pixel by pixel.
#pragma once
#include <cstdint>
#include <vector>

#include "stereo/scanline_match.h"

namespace literal {

// Least cost over every match sequence of the row pair (tiny rows only); matches cost the
// grey-level dissimilarity, or what `given` says.
int32_t least_cost_of_all_sequences(const std::vector<uint8_t>& left,
                                    const std::vector<uint8_t>& right,
                                    const stereo::ScanlineCosts& costs,
                                    const stereo::GivenCosts* given = nullptr);

struct RowMatch {
  int32_t cost;
  std::vector<uint16_t> disparity;
};

// The scanline programme with every predecessor scanned, the same tie rules and the same
// filling of occluded pixels.
RowMatch match_row(const std::vector<uint8_t>& left, const std::vector<uint8_t>& right,
                   const stereo::ScanlineCosts& costs, const stereo::GivenCosts* given = nullptr);

// One propagation stage, column by column, pixel by pixel.
std::vector<uint16_t> propagate_column_by_column(const std::vector<uint16_t>& disparity,
                                                 const std::vector<uint8_t>& left, int width,
                                                 int height, int region_size);

// One smoothing pass, pixel by pixel: the rounded mean of the neighbourhood's disparities
// that lie on the pixel's surface.
std::vector<uint16_t> smooth_pixel_by_pixel(const std::vector<uint16_t>& disparity,
                                            const std::vector<uint8_t>& left, int width,
                                            int height);

}  // namespace literal
