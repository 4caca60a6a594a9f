// The coverage rule: one walk along each sub-pixel's width through the lens phases, used
// both for the shares and for the mixing itself.
#include "lenti/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// Sheets whose sub-pixels are at most one view wide (a pitch of at least the view count,
// every usual sheet): each sub-pixel mixes the view its left edge lies in and the next,
// with weights in 256ths; the lens phase is carried along the row in 32.32 fixed point.
template <bool kBgr, typename RowSource>
void MixRowsOfNarrowSubpixels(const Sheet& sheet, int view_columns, const PixelView& display, int y_begin,
                              int y_end, RowSource row_source) {
  const int n = sheet.views;
  const double width = n / sheet.pitch;
  constexpr double kOne = 4294967296.0;  // 2^32
  const uint64_t step = static_cast<uint64_t>(width * kOne);
  const uint64_t period = static_cast<uint64_t>(n) << 32;
  // Weight of the first view: the part of the sub-pixel left of the next boundary, in
  // 256ths, from what is left of the view (in 2^-32 views) times 256 / width (in 2^-16).
  const uint64_t per_width = static_cast<uint64_t>(256.0 / width * 65536.0 + 0.5);
  // The view at each lens phase, and the one after it.
  std::vector<long long> first_column(n), next_column(n);
  for (int k = 0; k < n; ++k) {
    first_column[k] = static_cast<long long>(sheet.views_reversed ? n - 1 - k : k) * view_columns;
    const int after = k + 1 == n ? 0 : k + 1;
    next_column[k] = static_cast<long long>(sheet.views_reversed ? n - 1 - after : after) * view_columns;
  }
  for (int y = y_begin; y < y_end; ++y) {
    uint32_t* out = display.row(y);
    const auto pixel = row_source(y);
    const double start = StripeStart(sheet, y);
    double u = -start * width;
    u -= n * std::floor(u / n);
    uint64_t phase = static_cast<uint64_t>(u * kOne);
    if (phase >= period) phase -= period;
    // Cover off writes from the first position right of start - 1.
    const double first_written = sheet.cover ? 0.0 : std::clamp(std::floor(start), 0.0, 3.0 * display.width);
    const int first = static_cast<int>(first_written);
    auto mix = [&](int s, int shift) -> uint32_t {
      const int k = static_cast<int>(phase >> 32);
      const uint64_t left_of_boundary = (static_cast<uint64_t>(k + 1) << 32) - phase;
      const uint64_t w = std::min<uint64_t>(256, ((left_of_boundary >> 16) * per_width + (1ull << 31)) >> 32);
      uint32_t value = ((pixel(first_column[k] + s) >> shift) & 0xFF) * static_cast<uint32_t>(w);
      if (w < 256) value += ((pixel(next_column[k] + s) >> shift) & 0xFF) * static_cast<uint32_t>(256 - w);
      return (value + 128) >> 8;
    };
    auto advance = [&] {
      phase += step;
      if (phase >= period) phase -= period;
    };
    // Shifts of the panel's sub-pixels 3x, 3x + 1, 3x + 2 in the display word.
    constexpr int kShift[3] = {kBgr ? 0 : 16, 8, kBgr ? 16 : 0};
    for (int x = 0; x < display.width; ++x) {
      const int s = 3 * x;
      if (s >= first) {
        const uint32_t a = mix(s, kShift[0]);
        advance();
        const uint32_t b = mix(s + 1, kShift[1]);
        advance();
        const uint32_t c = mix(s + 2, kShift[2]);
        advance();
        out[x] = (out[x] & 0xFF000000u) | (a << kShift[0]) | (b << kShift[1]) | (c << kShift[2]);
        continue;
      }
      uint32_t word = out[x];
      for (int i = 0; i < 3; ++i) {
        if (s + i >= first) word = (word & ~(0xFFu << kShift[i])) | (mix(s + i, kShift[i]) << kShift[i]);
        advance();
      }
      out[x] = word;
    }
  }
}

// RowSource(y) gives a reader of work row y: pixel(column) for any column, black beyond.
template <typename RowSource>
void MixRows(const Sheet& sheet, int view_columns, const PixelView& display, int y_begin, int y_end,
             RowSource row_source) {
  if (sheet.views < 1 || !(sheet.pitch > 0.0)) return;
  const int sub_pixels = 3 * display.width;
  y_begin = std::max(y_begin, 0);
  y_end = std::min(y_end, display.height);
  if (sheet.views <= sheet.pitch) {
    if (sheet.order == SubpixelOrder::bgr)
      MixRowsOfNarrowSubpixels<true>(sheet, view_columns, display, y_begin, y_end, row_source);
    else
      MixRowsOfNarrowSubpixels<false>(sheet, view_columns, display, y_begin, y_end, row_source);
    return;
  }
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
  const int view_columns = work.width / std::max(sheet.views, 1);
  const int rows = std::min(y_end, std::min(display.height, work.height));
  // When every column read lies in the work image and every strip column in the strip,
  // the rows are read without a test per pixel.
  const bool columns_inside = 3LL * display.width <= view_columns && work.width > 0 &&
                              work.columns[work.width - 1] < work.strip.width;
  const auto strip_row = [&](int y) {
    const int strip_y = static_cast<int>(y * work.scale_y);
    return y < work.height && strip_y < work.strip.height ? work.strip.row(strip_y) : nullptr;
  };
  if (columns_inside && y_begin < rows) {
    bool every_row_inside = true;
    for (int y = std::max(y_begin, 0); y < rows; ++y) every_row_inside = every_row_inside && strip_row(y);
    if (every_row_inside) {
      MixRows(sheet, view_columns, display, y_begin, rows, [&](int y) {
        return [row = strip_row(y), columns = work.columns](long long column) { return row[columns[column]]; };
      });
      if (rows >= y_end) return;
      y_begin = rows;
    }
  }
  MixRows(sheet, view_columns, display, y_begin, y_end, [&](int y) {
    return [row = strip_row(y), &work](long long column) -> uint32_t {
      if (!row || column >= work.width) return 0u;
      const int source = work.columns[column];
      return source < work.strip.width ? row[source] : 0u;
    };
  });
}

}  // namespace lenti
