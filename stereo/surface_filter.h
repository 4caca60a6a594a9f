// Smoothing within surfaces: the scanline programme and the column stages turn slanted
// and curved surfaces into staircases of constant disparity. Each pixel takes the rounded
// mean of the disparities around it that belong to its own surface, told by disparity and
// by grey level, so that depth edges stay where they are and flat surfaces keep their
// disparity exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stereo/line_aligned.h"
#include "stereo/vector_isa.h"

namespace stereo {

// The neighbourhood: (2 r + 1) x (2 r + 1) pixels around the pixel.
constexpr int kSurfaceRadius = 2;
// Neighbours further off than this in disparity, or in grey level of the left picture,
// lie on another surface.
constexpr int kSurfaceDisparityStep = 3;
constexpr int kSurfaceGreyStep = 20;
// Passes over the frame; each one reads the result of the one before.
constexpr int kSurfacePasses = 2;

// Room around each row of the planes, so that no neighbourhood leaves them.
constexpr int kSurfaceMargin = 16;
// Grey level of the places outside the picture: no pixel's neighbour.
constexpr uint16_t kOutsideGrey = 0x8000;

// A frame's planes: rows of `columns` values (a multiple of the column lanes, at least the
// width), each with kSurfaceMargin values before and after it. Pixel (x, y) is at
// y * row_length + kSurfaceMargin + x.
struct SurfaceFrame {
  int width = 0, height = 0, columns = 0, row_length = 0;
  // From a cache line on, as are their rows: each row's vectors lie within lines.
  LinePlane<uint16_t> grey;           // the left picture, kOutsideGrey outside it
  LinePlane<uint16_t> first, second;  // disparities, one pass from one to the other

  // Makes the planes for a picture's size, unless they have it already.
  void take_size(int width, int height, int columns);
  // Takes rows [first_row, last_row) of the picture.
  void take_picture(const uint8_t* left, ptrdiff_t left_step, int first_row, int last_row);
  // Takes columns [first_column, last_column) of a frame of disparities, rows `stride`
  // values apart, into `first`; columns past the width are left out.
  void take_disparities(const uint16_t* disparity, ptrdiff_t stride, int first_column,
                        int last_column);
  size_t at(int x, int y) const { return static_cast<size_t>(y) * row_length + kSurfaceMargin + x; }
};

// One pass over rows [first_row, last_row): `out` takes, at every place of those rows, the
// mean of the disparities of `in` in its neighbourhood whose disparity and grey level are
// within the steps of its own, rounded half up. Both planes have the frame's layout.
void smooth_surface_rows(const SurfaceFrame& frame, const uint16_t* in, uint16_t* out,
                         int first_row, int last_row, VectorIsa isa = chosen_vector_isa());

}  // namespace stereo
