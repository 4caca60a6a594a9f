// Smoothing within surfaces in GCC vector types (AVX2: sixteen lanes, SSE2: eight): each
// lane is one pixel; its neighbours are the same lane of shifted loads.
// Relies on GCC vector extensions and the target attribute for the AVX2 variant.
#include "stereo/surface_filter.h"

#include <algorithm>

#include "stereo/vector_lanes.h"

namespace stereo {
namespace {

template <int Bytes>
struct SurfaceVector {
  typedef uint16_t Unsigned __attribute__((vector_size(Bytes)));
  typedef int16_t Signed __attribute__((vector_size(Bytes)));
};

// Lanes where a and b differ by at most `step`: a - b + step wraps past 2 step otherwise.
template <typename Vec>
VECTOR_INLINE auto near(Vec a, Vec b, Vec step, Vec span) {
  return a - b + step <= span;
}

template <int Bytes>
VECTOR_INLINE void smooth_lanes(const SurfaceFrame& frame, const uint16_t* in, uint16_t* out,
                                int y, int x) {
  using Unsigned = typename SurfaceVector<Bytes>::Unsigned;
  using Signed = typename SurfaceVector<Bytes>::Signed;
  const size_t here = frame.at(x, y);
  const uint16_t* greys = frame.grey.data();
  const Unsigned centre = LoadLanes<Unsigned>(in + here), grey = LoadLanes<Unsigned>(greys + here);
  const Unsigned step = splat<Unsigned>(uint16_t{kSurfaceDisparityStep});
  const Unsigned grey_step = splat<Unsigned>(uint16_t{kSurfaceGreyStep});
  const Unsigned span = step + step, grey_span = grey_step + grey_step;
  // The sum of the neighbours' offsets from the centre stays within 16 bits, whatever the
  // disparities; the centre itself always counts.
  Signed offsets{}, count{};
  const int top = std::max(0, y - kSurfaceRadius);
  const int bottom = std::min(frame.height - 1, y + kSurfaceRadius);
  for (int row = top; row <= bottom; ++row)
    for (int dx = -kSurfaceRadius; dx <= kSurfaceRadius; ++dx) {
      const size_t there = frame.at(x + dx, row);
      const Unsigned d = LoadLanes<Unsigned>(in + there), g = LoadLanes<Unsigned>(greys + there);
      const Signed same = near(d, centre, step, span) & near(g, grey, grey_step, grey_span);
      offsets += same & __builtin_convertvector(d - centre, Signed);
      count -= same;
    }
  // The mean offset rounded half up, floor((2 offsets + count) / (2 count)), lies in
  // [-step, step]: count the steps it reaches.
  const Signed twice = offsets + offsets + count, pair = count + count;
  Signed mean = splat<Signed>(int16_t{-kSurfaceDisparityStep});
  Signed bar = splat<Signed>(int16_t{-kSurfaceDisparityStep + 1}) * pair;
  for (int k = -kSurfaceDisparityStep + 1; k <= kSurfaceDisparityStep; ++k, bar += pair)
    mean -= twice >= bar;
  StoreLanes(out + here, centre + __builtin_convertvector(mean, Unsigned));
}

template <int Bytes>
VECTOR_INLINE void smooth_body(const SurfaceFrame& frame, const uint16_t* in, uint16_t* out,
                               int first_row, int last_row) {
  constexpr int lanes = Bytes / sizeof(uint16_t);
  for (int y = first_row; y < last_row; ++y)
    for (int x = 0; x < frame.columns; x += lanes) smooth_lanes<Bytes>(frame, in, out, y, x);
}

void smooth_sse2(const SurfaceFrame& frame, const uint16_t* in, uint16_t* out, int first_row,
                 int last_row) {
  smooth_body<kSse2Bytes>(frame, in, out, first_row, last_row);
}

__attribute__((target("avx2"))) void smooth_avx2(const SurfaceFrame& frame, const uint16_t* in,
                                                 uint16_t* out, int first_row, int last_row) {
  smooth_body<kAvx2Bytes>(frame, in, out, first_row, last_row);
}

}  // namespace

void SurfaceFrame::take_size(int picture_width, int picture_height, int picture_columns) {
  if (picture_width != width || picture_height != height || picture_columns != columns) {
    width = picture_width;
    height = picture_height;
    columns = picture_columns;
    row_length = columns + 2 * kSurfaceMargin;
    const size_t plane = static_cast<size_t>(row_length) * height;
    grey.assign(plane, kOutsideGrey);
    first.assign(plane, 0);
    second.assign(plane, 0);
  }
}

void SurfaceFrame::take_picture(const uint8_t* left, ptrdiff_t left_step, int first_row,
                                int last_row) {
  for (int y = first_row; y < last_row; ++y) {
    const uint8_t* source = left + y * left_step;
    std::copy(source, source + width, grey.begin() + at(0, y));
  }
}

void SurfaceFrame::take_disparities(const uint16_t* disparity, ptrdiff_t stride,
                                    int first_column, int last_column) {
  last_column = std::min(last_column, width);
  if (first_column >= last_column) return;
  for (int y = 0; y < height; ++y) {
    const uint16_t* source = disparity + y * stride;
    std::copy(source + first_column, source + last_column, first.begin() + at(first_column, y));
  }
}

void smooth_surface_rows(const SurfaceFrame& frame, const uint16_t* in, uint16_t* out,
                         int first_row, int last_row, VectorIsa isa) {
  if (isa == VectorIsa::avx2)
    smooth_avx2(frame, in, out, first_row, last_row);
  else
    smooth_sse2(frame, in, out, first_row, last_row);
}

}  // namespace stereo
