// The fitting rule of image windows. Products of a size and a zoom are formed in 64 bits
// so that no request, however large, can overflow; the rest is done in double precision.
#include "framework/image/fit_zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Window extent for an image extent at a zoom, kept between 1 and the maximum.
double bounded_extent(int size, int zoom, int max_extent) {
  const double wanted = static_cast<double>(int64_t{size} * zoom) / 100.0;
  return std::max(1.0, std::min(static_cast<double>(max_extent), wanted));
}

int64_t scaled(int size, int64_t zoom) { return size * zoom / 100; }

}  // namespace

bool FitZoom(int width, int height, int zoom, const WindowLimits& limits, ZoomFit& fit) {
  const double fw = bounded_extent(width, zoom, limits.max_width);
  const double fh = bounded_extent(height, zoom, limits.max_height);
  int64_t z = static_cast<int64_t>(std::min(100.0 * fh / height, 100.0 * fw / width));
  int64_t cw = scaled(width, z);
  int64_t ch = scaled(height, z);
  if (cw < limits.min_width || ch < limits.min_height) {
    // Too small: the least zoom that reaches both minimums, if it still fits.
    z = static_cast<int64_t>(std::max(std::ceil(100.0 * limits.min_width / width),
                                      std::ceil(100.0 * limits.min_height / height)));
    cw = scaled(width, z);
    ch = scaled(height, z);
    if (cw > limits.max_width || ch > limits.max_height) return false;
  }
  fit = {static_cast<int>(z), static_cast<int>(cw), static_cast<int>(ch)};
  return true;
}
