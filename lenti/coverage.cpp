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

void InterlaceByCoverage(const Sheet& sheet, const ConstPixelView& work, const PixelView& display, int y_begin, int y_end) {
  if (sheet.views < 1 || !(sheet.pitch > 0.0)) return;
  const int view_columns = work.width / sheet.views;
  const int sub_pixels = 3 * display.width;
  y_begin = std::max(y_begin, 0);
  y_end = std::min(y_end, display.height);
  for (int y = y_begin; y < y_end; ++y) {
    uint32_t* out = display.row(y);
    const uint32_t* source = y < work.height ? work.row(y) : nullptr;
    for (int s = 0; s < sub_pixels; ++s) {
      if (!CoverageWrites(sheet, s, y)) continue;
      const int c = ChannelAt(sheet, s);
      double sum = 0.0;
      WalkViewsUnder(sheet, s, y, [&](int v, double share) {
        const long long column = static_cast<long long>(v) * view_columns + s;
        if (source && column < work.width) sum += share * ChannelOf(source[column], c);
      });
      const int value = std::clamp(static_cast<int>(sum + 0.5), 0, 255);
      uint32_t& p = out[s / 3];
      p = WithChannel(p, c, value);
    }
  }
}

}  // namespace lenti
