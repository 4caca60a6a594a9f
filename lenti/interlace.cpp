// Stage 3: lenticular interlacing. The stripe sequence (view, blend flag, blend fraction
// per sub-pixel step) is the same for every row group, so it is worked out once with the
// running double sums of the single-pixel form; then the row groups, which touch
// disjoint display rows, are filled on several threads. Steps past the row width write
// nothing, so the sequence stops there, whatever the pitch.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/slot_picture.h"
#include "app/stage_threads.h"
#include "app/stretch_tables.h"
#include "framework/image/image_store.h"

namespace {

struct StripeStep {
  int view;
  bool blend;
  double fraction;
  double keep;  // 1 - fraction
};

std::vector<StripeStep> stripe_steps;

// The first `total` steps of the lens periods for pitch and n views.
void PlanStripes(double lens_pitch, int n, int total) {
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

void PutTriple(const SlotPicture& display, int s, uint32_t c, int j) {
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

// One row group: one walk over the steps into a line of colours from work row 3j (or the
// strip row it mirrors), then the three display rows it writes, each pixel once.
void InterlaceRowGroup(int j, const StripeStep* steps, int step_count, int vw, const SlotPicture& work,
                       const SlotPicture& display, const StretchTables* mirrored) {
  const int source_row = 3 * j;
  const uint32_t* work_row = source_row < work.height ? work.row(source_row) : nullptr;
  const uint32_t* strip_row = nullptr;
  unsigned strip_width = 0;
  if (mirrored && work_row) {
    const int ys = static_cast<int>(source_row * mirrored->scale_y);
    if (static_cast<unsigned>(ys) < static_cast<unsigned>(mirrored->strip.height)) strip_row = mirrored->strip.row(ys);
    strip_width = static_cast<unsigned>(mirrored->strip.width);
  }
  const unsigned work_width = static_cast<unsigned>(work.width);
  auto source = [&](int x) -> uint32_t {
    if (!work_row || static_cast<unsigned>(x) >= work_width) return 0;
    if (!mirrored) return work_row[x];
    const unsigned s = static_cast<unsigned>(mirrored->columns[x]);
    return strip_row && s < strip_width ? strip_row[s] : 0;
  };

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

}  // namespace

uint32_t BlendColours(uint32_t a, uint32_t b, double f) { return Blend(a, b, 1.0 - f, f); }

void PutSubpixelTriple(int s, uint32_t c, int j) {
  SlotPicture display;
  if (TakeSlotPicture(kSlotDisplay, display)) PutTriple(display, s, c, j);
}

void InterlaceIntoDisplay() {
  SlotPicture work, display;
  if (view_num < 1 || !TakeSlotPicture(kSlotWork, work) || !TakeSlotPicture(kSlotDisplay, display)) return;
  const int n = view_num;
  const int vw = work.width / n;
  // Sub-pixels and row groups beyond the display picture write nothing: the sequence
  // stops at its edges, whatever size is asked for.
  const int row_groups = std::min(disp_height / 3, (display.height + 2) / 3);
  const long long sub_pixels = std::min(3LL * disp_width, 3LL * display.width);
  if (sub_pixels <= 0 || row_groups <= 0) return;
  const int total = static_cast<int>(sub_pixels);
  PlanStripes(pitch, n, total);
  const StripeStep* steps = stripe_steps.data();
  const int step_count = static_cast<int>(stripe_steps.size());
  const StretchTables* mirrored = TakeMirroredStretch();
  if (!mirrored) PrepareSlotPixels(kSlotWork);  // the work image itself is read

  ForRowRanges(row_groups, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) InterlaceRowGroup(j, steps, step_count, vw, work, display, mirrored);
  });
}
