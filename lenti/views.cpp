// Stage 1: the views of the display strip. Every write of a view stays in the row of its
// source pixel, so rows are independent and split across threads; within a row the scan
// order of the single-pixel form is kept, so the later write wins exactly as there.
#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/slot_picture.h"
#include "app/stage_threads.h"
#include "app/stretch_tables.h"

namespace {

struct ViewInputs {
  SlotPicture base, depth, strip;
};

bool TakeViewInputs(ViewInputs& in) {
  return TakeSlotPicture(kSlotBasePicture, in.base) && TakeSlotPicture(kSlotDepth, in.depth) &&
         TakeSlotPicture(kSlotStrip, in.strip);
}

void LeftViewRows(const ViewInputs& in, int a, int b, int y_begin, int y_end) {
  const int w = in.depth.width;
  const int off = a * w;
  for (int y = y_begin; y < y_end; ++y) {
    if (y >= in.strip.height) return;  // every write of this row would be dropped
    const uint32_t* depth = in.depth.row(y);
    uint32_t* strip = in.strip.row(y);
    const int strip_width = in.strip.width;
    auto put = [&](int x, uint32_t value) {
      if (static_cast<unsigned>(x) < static_cast<unsigned>(strip_width)) strip[x] = value;
    };
    for (int x = 0; x < w; ++x) {
      const int v = DepthValue(depth[x]);
      const int d = v * b / 256;
      put(off + x - d, in.base.point(x, y));
      const int u = x + 1 < w ? DepthValue(depth[x + 1]) : 0;
      if (u < v) {
        const int g = d - u * b / 256;
        if (g >= 1) {
          const uint32_t e = in.base.point(x + 1, y);
          int p = x - d + 1;
          const int last = x - d + g;
          if (p < 0) p = 0;  // hole filling never reaches into the view before
          for (; p <= last; ++p) put(off + p, e);
        }
      }
    }
  }
}

void RightViewRows(const ViewInputs& in, int a, int b, int y_begin, int y_end) {
  const int w = in.depth.width;
  const int off = a * w;
  for (int y = y_begin; y < y_end; ++y) {
    if (y >= in.strip.height) return;
    const uint32_t* depth = in.depth.row(y);
    uint32_t* strip = in.strip.row(y);
    const int strip_width = in.strip.width;
    auto put = [&](int x, uint32_t value) {
      if (static_cast<unsigned>(x) < static_cast<unsigned>(strip_width)) strip[x] = value;
    };
    for (int x = w - 1; x >= 0; --x) {
      const int v = DepthValue(depth[x]);
      const int d = v * b / 256;
      const int q = off + x + d;
      put(q, in.base.point(x, y));
      const int u = x > 0 ? DepthValue(depth[x - 1]) : 0;
      if (u < v) {
        const int g = d - u * b / 256;
        if (g >= 1) {
          const uint32_t e = in.base.point(x - 1, y);
          for (int p = q - 1; p >= q - g; --p) put(p, e);
        }
      }
    }
  }
}

// The base picture as a 320 x 240 block at the top of the strip, from column x.
void PlaceMiddleView(const ViewInputs& in, int x) {
  if (static_cast<long long>(in.base.width) * in.base.height < kFrameWidth * kFrameHeight) return;
  const int rows = kFrameHeight < in.strip.height ? kFrameHeight : in.strip.height;
  ForRowRanges(rows, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      const uint32_t* source = in.base.words + static_cast<size_t>(j) * kFrameWidth;
      uint32_t* strip = in.strip.row(j);
      for (int i = 0; i < kFrameWidth; ++i)
        if (static_cast<unsigned>(x + i) < static_cast<unsigned>(in.strip.width)) strip[x + i] = source[i];
    }
  });
}

}  // namespace

void SynthesiseLeftView(int a, int b) {
  BeforeStripChanges();
  ViewInputs in;
  if (!TakeViewInputs(in)) return;
  ForRowRanges(in.depth.height, [&](int begin, int end) { LeftViewRows(in, a, b, begin, end); });
}

void SynthesiseRightView(int a, int b) {
  BeforeStripChanges();
  ViewInputs in;
  if (!TakeViewInputs(in)) return;
  ForRowRanges(in.depth.height, [&](int begin, int end) { RightViewRows(in, a, b, begin, end); });
}

void SynthesiseViews() {
  BeforeStripChanges();
  ViewInputs in;
  if (!TakeViewInputs(in)) return;
  const int half = view_num / 2;
  // One split for all views: each thread runs the whole sequence on its own rows.
  ForRowRanges(in.depth.height, [&](int begin, int end) {
    for (int a = 0; a < half; ++a) LeftViewRows(in, a, (half - a) * shift_max, begin, end);
  });
  PlaceMiddleView(in, half * kFrameWidth);
  ForRowRanges(in.depth.height, [&](int begin, int end) {
    for (int a = half + 1; a <= 2 * half; ++a) RightViewRows(in, a, (a - half) * shift_max, begin, end);
  });
}
