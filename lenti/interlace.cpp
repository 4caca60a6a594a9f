// Stage 3: lenticular interlacing. The stripe sequence (view, blend flag, blend fraction
// per sub-pixel step) is the same for every row group, so it is worked out once with the
// running double sums of the single-pixel form; then the row groups, which touch
// disjoint display rows, are filled on several threads. Steps past the row width write
// nothing, so the sequence stops there, whatever the pitch.
#include "lenti/interlace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lenti/stage_threads.h"

namespace lenti {

namespace {

struct StripeStep {
  int view;
  bool blend;
  double fraction;
  double keep;  // 1 - fraction
};

// The first `total` steps of the lens periods for pitch and n views.
void PlanStripes(std::vector<StripeStep>& stripe_steps, double lens_pitch, int n, int total) {
  stripe_steps.clear();
  const double step = lens_pitch / n;
  double bound = step;
  bool blend = false;
  double fraction = 0.0;
  int sp = 0;
  while (sp < total) {
    for (int h = 0; h < n && sp < total;) {
      stripe_steps.push_back({h, blend, fraction, 1.0 - fraction});
      blend = false;
      ++sp;
      if (sp >= std::trunc(bound)) {
        ++h;
        blend = true;
        fraction = bound - std::trunc(bound);
        bound += step;
      }
    }
  }
}

void PutTriple(const PixelView& display, int s, uint32_t c, int j) {
  if (s < 0 || j < 0 || 3LL * j >= display.height) return;
  const int col = s / 3;
  const int r = s % 3;
  const uint32_t red = c & 0xFF0000, green = c & 0x00FF00, blue = c & 0x0000FF;
  auto replace = [&](int x, int y, uint32_t mask, uint32_t channel) {
    if (!display.inside(x, y)) return;
    uint32_t& p = display.row(y)[x];
    p = (p & ~mask) | channel;
  };
  const int y = 3 * j;
  switch (r) {
    case 0:
      replace(col, y, 0xFF0000, red);
      replace(col, y + 1, 0x00FF00, green);
      replace(col, y + 2, 0x0000FF, blue);
      break;
    case 1:
      replace(col, y, 0x0000FF, blue);
      replace(col + 1, y + 1, 0xFF0000, red);
      replace(col + 1, y + 2, 0x00FF00, green);
      break;
    default:
      replace(col, y, 0x00FF00, green);
      replace(col, y + 1, 0x0000FF, blue);
      replace(col + 1, y + 2, 0xFF0000, red);
      break;
  }
}

// BlendColours with 1 - f given, so the interlacer works it out once per step.
inline uint32_t Blend(uint32_t a, uint32_t b, double keep, double f) {
  auto channel = [&](int shift) {
    const int ak = (a >> shift) & 0xFF, bk = (b >> shift) & 0xFF;
    return static_cast<uint32_t>(static_cast<int>(keep * ak + f * bk));
  };
  return (channel(16) * 256 + channel(8)) * 256 + channel(0);
}

// Where the channels of display pixel x in row 3j + k come from: sub-pixel positions
// 3x + offset, red, green, blue (what PutTriple's table gives, read the other way).
constexpr int kChannelOffsets[3][3] = {{0, 2, 1}, {-2, 0, 2}, {-1, -2, 0}};
constexpr uint32_t kChannelMasks[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// Row 3j + k from the step results: line[i] is the colour of sub-pixel position first + i
// for i below count; every other channel keeps its earlier content. Each channel of a
// pixel comes from exactly one position, so the pixel is put together once.
void AssembleRow(uint32_t* row, int width, int k, const uint32_t* line, int first, int count) {
  const int* offset = kChannelOffsets[k];
  const int last = first + count;  // one past the last position
  auto in_range = [&](int s) { return s >= first && s < last; };
  // Pixels some of whose positions lie in range, and those all of whose do.
  const int begin = first / 3;
  const int end = std::min(width, (last + 1) / 3 + 1);
  const int inner_begin = std::max(begin, (first + 4) / 3);
  const int inner_end = std::max(inner_begin, std::min(end, last >= 3 ? (last - 3) / 3 + 1 : 0));
  auto edge_pixel = [&](int x) {
    uint32_t p = row[x];
    for (int c = 0; c < 3; ++c) {
      const int s = 3 * x + offset[c];
      if (in_range(s)) p = (p & ~kChannelMasks[c]) | (line[s - first] & kChannelMasks[c]);
    }
    row[x] = p;
  };
  for (int x = begin; x < inner_begin && x < end; ++x) edge_pixel(x);
  for (int x = inner_begin; x < inner_end; ++x) {
    const int i = 3 * x - first;
    row[x] = (row[x] & 0xFF000000u) | (line[i + offset[0]] & 0xFF0000) | (line[i + offset[1]] & 0x00FF00) |
             (line[i + offset[2]] & 0x0000FF);
  }
  for (int x = std::max(inner_end, begin); x < end; ++x) edge_pixel(x);
}

// Work pixel x of work row 3j, where the interlacer reads it.
struct WorkRowOf {
  const ConstPixelView& work;
  const uint32_t* row = nullptr;
  WorkRowOf(const ConstPixelView& w, int y) : work(w), row(y < w.height ? w.row(y) : nullptr) {}
  uint32_t operator()(int x) const {
    return row && static_cast<unsigned>(x) < static_cast<unsigned>(work.width) ? row[x] : 0u;
  }
};
struct StretchedRowOf {
  const StretchedStrip& work;
  const uint32_t* strip_row = nullptr;
  bool in_work;
  StretchedRowOf(const StretchedStrip& w, int y) : work(w), in_work(y < w.height) {
    const int ys = static_cast<int>(y * w.scale_y);
    if (in_work && static_cast<unsigned>(ys) < static_cast<unsigned>(w.strip.height)) strip_row = w.strip.row(ys);
  }
  uint32_t operator()(int x) const {
    if (!in_work || static_cast<unsigned>(x) >= static_cast<unsigned>(work.width) || !strip_row) return 0u;
    const unsigned s = static_cast<unsigned>(work.columns[x]);
    return s < static_cast<unsigned>(work.strip.width) ? strip_row[s] : 0u;
  }
};

// One row group: one walk over the steps into a line of colours from work row 3j, then
// the three display rows it writes, each pixel once.
template <typename RowOf, typename Work>
void InterlaceRowGroup(int j, const StripeStep* steps, int step_count, int vw, const Work& work,
                       const PixelView& display) {
  const int source_row = 3 * j;
  const RowOf source(work, source_row);
  thread_local std::vector<uint32_t> line;
  if (static_cast<int>(line.size()) < step_count) line.resize(step_count);
  uint32_t remembered = 0;
  for (int sp = 0; sp < step_count; ++sp) {
    const StripeStep& st = steps[sp];
    const uint32_t c = source(st.view * vw + sp + 3 * j);
    line[sp] = st.blend ? Blend(c, remembered, st.keep, st.fraction) : c;
    remembered = c;
  }
  for (int k = 0; k < 3; ++k)
    if (source_row + k < display.height)
      AssembleRow(display.row(source_row + k), display.width, k, line.data(), 3 * j, step_count);
}

template <typename RowOf, typename Work>
void InterlaceFrom(const Work& work, int work_width, const PixelView& display, const InterlaceSet& set) {
  if (set.view_num < 1 || display.empty()) return;
  const int n = set.view_num;
  const int vw = work_width / n;
  // Sub-pixels and row groups beyond the display picture write nothing: the sequence
  // stops at its edges, whatever size is asked for.
  const int row_groups = std::min(set.height / 3, (display.height + 2) / 3);
  const long long sub_pixels = std::min(3LL * set.width, 3LL * display.width);
  if (sub_pixels <= 0 || row_groups <= 0) return;
  const int total = static_cast<int>(sub_pixels);
  // The caller's own plan (the row groups run on other threads).
  thread_local std::vector<StripeStep> plan;
  PlanStripes(plan, set.pitch, n, total);
  const StripeStep* steps = plan.data();
  const int step_count = static_cast<int>(plan.size());
  ForRowRanges(row_groups, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) InterlaceRowGroup<RowOf>(j, steps, step_count, vw, work, display);
  });
}

}  // namespace

void Interlace(const ConstPixelView& work, const PixelView& display, const InterlaceSet& set) {
  InterlaceFrom<WorkRowOf>(work, work.width, display, set);
}

void Interlace(const StretchedStrip& work, const PixelView& display, const InterlaceSet& set) {
  InterlaceFrom<StretchedRowOf>(work, work.width, display, set);
}

uint32_t BlendColours(uint32_t a, uint32_t b, double f) { return Blend(a, b, 1.0 - f, f); }

void PutSubpixelTriple(const PixelView& display, int s, uint32_t c, int j) { PutTriple(display, s, c, j); }

}  // namespace lenti
