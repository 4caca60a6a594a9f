// Every write of a view stays in the row of its source pixel, so rows are independent and
// split across threads; within a row the scan order of the single-pixel form is kept, so
// the later write wins exactly as there. The shift of each depth byte comes from a table,
// and the next pixel's depth is the one the scan reads next, so each byte is read once.
#include "lenti/views.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "lenti/stage_threads.h"

namespace lenti {

namespace {

// depth * b / 256 for every depth byte.
struct ShiftTable {
  int of[256];
  int most = 0;  // the largest shift, or -1 when a shift is negative
  explicit ShiftTable(int b) {
    for (int v = 0; v < 256; ++v) {
      of[v] = v * b / 256;
      most = of[v] < 0 || most < 0 ? -1 : std::max(most, of[v]);
    }
  }
};

// The base row y with at least `width` readable pixels: the picture's own row when it is
// that wide, otherwise a copy padded with the 0 that reads outside it give.
const uint32_t* BaseRow(const ConstPixelView& base, int y, int width, std::vector<uint32_t>& padded) {
  if (y < base.height && base.width >= width) return base.row(y);
  padded.assign(width, 0u);
  if (y < base.height) std::copy_n(base.row(y), std::min(base.width, width), padded.begin());
  return padded.data();
}

// Base pixel `width` of row y, the one right of the depth plane's last column.
uint32_t BaseBeyond(const ConstPixelView& base, int y, int width) {
  return y < base.height && width < base.width ? base.row(y)[width] : 0u;
}

// A strip row: single writes and runs of one colour, clipped to the row unless every
// write of the view lands inside it.
template <bool Clip>
struct StripRow {
  uint32_t* pixels;
  int width;
  void put(int x, uint32_t value) const {
    if (!Clip || static_cast<unsigned>(x) < static_cast<unsigned>(width)) pixels[x] = value;
  }
  void fill(int first, int last, uint32_t value) const {
    if (Clip) {
      first = std::max(first, 0);
      last = std::min(last, width - 1);
    }
    for (int x = first; x <= last; ++x) pixels[x] = value;
  }
};

// Every write of a view lands in columns [first, end) of its row (hole runs reach no
// further than the writes around them); true when they all lie inside a row of `width`.
bool WithinRow(long long first, long long end, int width) { return first >= 0 && end <= width; }

template <bool Clip>
void LeftViewRow(const uint32_t* br, const uint8_t* dr, uint32_t beyond, int w, int off, const ShiftTable& shift,
                 const StripRow<Clip>& out) {
  // x, its depth v, the depth u of the pixel to its right and that pixel's colour.
  auto step = [&](int x, int v, int u, uint32_t right) {
    const int d = shift.of[v];
    out.put(off + x - d, br[x]);
    if (u < v) {
      const int g = d - shift.of[u];
      // Hole filling never reaches into the view before.
      if (g >= 1) out.fill(off + std::max(x - d + 1, 0), off + x - d + g, right);
    }
  };
  for (int x = 0; x + 1 < w; ++x) step(x, dr[x], dr[x + 1], br[x + 1]);
  step(w - 1, dr[w - 1], 0, beyond);
}

template <bool Clip>
void RightViewRow(const uint32_t* br, const uint8_t* dr, int w, int off, const ShiftTable& shift,
                  const StripRow<Clip>& out) {
  auto step = [&](int x, int v, int u, uint32_t left) {
    const int d = shift.of[v];
    const int q = off + x + d;
    out.put(q, br[x]);
    if (u < v) {
      const int g = d - shift.of[u];
      if (g >= 1) out.fill(q - g, q - 1, left);
    }
  };
  for (int x = w - 1; x > 0; --x) step(x, dr[x], dr[x - 1], br[x - 1]);
  step(0, dr[0], 0, 0u);
}

void LeftViewRows(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, int a,
                  const ShiftTable& shift, int y_begin, int y_end) {
  const int w = depth.width;
  const int off = a * w;
  const int most = shift.most;
  const bool within = most >= 0 && WithinRow(static_cast<long long>(off) - most, static_cast<long long>(off) + w, strip.width);
  std::vector<uint32_t> padded;
  for (int y = y_begin; y < std::min({y_end, depth.height, strip.height}); ++y) {
    const uint32_t* br = BaseRow(base, y, w, padded);
    const uint32_t beyond = BaseBeyond(base, y, w);
    if (within) LeftViewRow(br, depth.row(y), beyond, w, off, shift, StripRow<false>{strip.row(y), strip.width});
    else LeftViewRow(br, depth.row(y), beyond, w, off, shift, StripRow<true>{strip.row(y), strip.width});
  }
}

void RightViewRows(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, int a,
                   const ShiftTable& shift, int y_begin, int y_end) {
  const int w = depth.width;
  const int off = a * w;
  const int most = shift.most;
  const bool within = most >= 0 && WithinRow(off, static_cast<long long>(off) + w + most, strip.width);
  std::vector<uint32_t> padded;
  for (int y = y_begin; y < std::min({y_end, depth.height, strip.height}); ++y) {
    const uint32_t* br = BaseRow(base, y, w, padded);
    if (within) RightViewRow(br, depth.row(y), w, off, shift, StripRow<false>{strip.row(y), strip.width});
    else RightViewRow(br, depth.row(y), w, off, shift, StripRow<true>{strip.row(y), strip.width});
  }
}

// Rows [begin, end) of the base picture at column x of the strip.
void PlaceMiddleRows(const ConstPixelView& base, const PixelView& strip, int x, int begin, int end) {
  const int first = std::max(x, 0);
  const int last = std::min(x + base.width, strip.width);  // one past
  if (first >= last) return;
  for (int j = begin; j < std::min({end, base.height, strip.height}); ++j)
    std::copy(base.row(j) + (first - x), base.row(j) + (last - x), strip.row(j) + first);
}

bool Usable(const ConstPixelView& base, const DepthView& depth, const PixelView& strip) {
  return !base.empty() && !depth.empty() && !strip.empty();
}

}  // namespace

void SynthesiseLeftView(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, int a, int b) {
  if (!Usable(base, depth, strip)) return;
  const ShiftTable shift(b);
  ForRowRanges(depth.height, [&](int begin, int end) { LeftViewRows(base, depth, strip, a, shift, begin, end); });
}

void SynthesiseRightView(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, int a, int b) {
  if (!Usable(base, depth, strip)) return;
  const ShiftTable shift(b);
  ForRowRanges(depth.height, [&](int begin, int end) { RightViewRows(base, depth, strip, a, shift, begin, end); });
}

void SynthesiseViews(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, const ViewSet& set) {
  SynthesiseViews(base, depth, strip, set, [](int, int, int) {});
}

bool SynthesiseViews(const ConstPixelView& base, const DepthView& depth, const PixelView& strip, const ViewSet& set,
                     const std::function<void(int begin, int end, int rows)>& then) {
  if (!Usable(base, depth, strip)) return false;
  const int half = set.view_num / 2;
  std::vector<ShiftTable> left, right;
  for (int a = 0; a < half; ++a) left.emplace_back((half - a) * set.shift_max);
  for (int a = half + 1; a <= 2 * half; ++a) right.emplace_back((a - half) * set.shift_max);
  const int middle = half * depth.width;
  const int rows = std::max(depth.height, base.height);
  // Row by row, all views of a row while its depth and base pixels are in cache.
  ForRowRanges(rows, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      for (int a = 0; a < half; ++a) LeftViewRows(base, depth, strip, a, left[a], y, y + 1);
      PlaceMiddleRows(base, strip, middle, y, y + 1);
      for (int a = half + 1; a <= 2 * half; ++a) RightViewRows(base, depth, strip, a, right[a - half - 1], y, y + 1);
    }
    then(begin, end, rows);
  });
  return true;
}

}  // namespace lenti
