// The coverage rule: one walk along each sub-pixel's width through the lens phases, used
// both for the shares and for the mixing itself.
#include "lenti/coverage.h"

#include <algorithm>
#include <cmath>

namespace lenti {

namespace {

// Calls take(view, share) for the stretches of views under sub-pixel position s of row y;
// a view may come more than once when a sub-pixel is wider than a lens.
template <typename Take>
void WalkViewsUnder(const Sheet& sheet, int s, int y, Take take) {
  const int n = sheet.views;
  const double width = n / sheet.pitch;  // the sub-pixel's width in views
  double u = (s - StripeStart(sheet, y)) * width;
  u -= n * std::floor(u / n);
  int k = static_cast<int>(u);
  if (k >= n) k = 0, u = 0.0;  // u rounded up to n
  double left = width;
  // Whole lenses under the sub-pixel give every view the same share.
  const double whole = std::floor(width / n);
  if (whole > 0) {
    for (int v = 0; v < n; ++v) take(v, whole / width);
    left -= whole * n;
  }
  double offset = u - k;
  while (left > 1e-12) {
    const double piece = std::min(1.0 - offset, left);
    take(sheet.views_reversed ? n - 1 - k : k, piece / width);
    left -= piece;
    offset = 0.0;
    k = k + 1 == n ? 0 : k + 1;
  }
}

}  // namespace

std::vector<double> ViewSharesOfSubpixel(const Sheet& sheet, int s, int y) {
  std::vector<double> shares(sheet.views, 0.0);
  WalkViewsUnder(sheet, s, y, [&](int v, double share) { shares[v] += share; });
  return shares;
}

namespace {

// RowSource(y) gives a reader of work row y: pixel(column) for any column, black beyond.
template <typename RowSource>
void MixRows(const Sheet& sheet, int view_columns, const PixelView& display, int y_begin, int y_end,
             RowSource row_source) {
  if (sheet.views < 1 || !(sheet.pitch > 0.0)) return;
  const int sub_pixels = 3 * display.width;
  y_begin = std::max(y_begin, 0);
  y_end = std::min(y_end, display.height);
  for (int y = y_begin; y < y_end; ++y) {
    uint32_t* out = display.row(y);
    const auto pixel = row_source(y);
    for (int s = 0; s < sub_pixels; ++s) {
      if (!CoverageWrites(sheet, s, y)) continue;
      const int c = ChannelAt(sheet, s);
      double sum = 0.0;
      WalkViewsUnder(sheet, s, y, [&](int v, double share) {
        sum += share * ChannelOf(pixel(static_cast<long long>(v) * view_columns + s), c);
      });
      const int value = std::clamp(static_cast<int>(sum + 0.5), 0, 255);
      uint32_t& p = out[s / 3];
      p = WithChannel(p, c, value);
    }
  }
}

}  // namespace

void InterlaceByCoverage(const Sheet& sheet, const ConstPixelView& work, const PixelView& display, int y_begin,
                         int y_end) {
  MixRows(sheet, work.width / std::max(sheet.views, 1), display, y_begin, y_end, [&](int y) {
    const uint32_t* row = y < work.height ? work.row(y) : nullptr;
    return [row, width = work.width](long long column) -> uint32_t {
      return row && column < width ? row[column] : 0u;
    };
  });
}

void InterlaceByCoverage(const Sheet& sheet, const StretchedStrip& work, const PixelView& display, int y_begin,
                         int y_end) {
  MixRows(sheet, work.width / std::max(sheet.views, 1), display, y_begin, y_end, [&](int y) {
    const int strip_y = static_cast<int>(y * work.scale_y);
    const uint32_t* row =
        y < work.height && strip_y < work.strip.height ? work.strip.row(strip_y) : nullptr;
    return [row, &work](long long column) -> uint32_t {
      if (!row || column >= work.width) return 0u;
      const int source = work.columns[column];
      return source < work.strip.width ? row[source] : 0u;
    };
  });
}

}  // namespace lenti
