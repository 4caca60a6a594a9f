/*
 * Draws shifted views of a base picture side by side into a strip, then weaves them into the
 * display sub-pixel by sub-pixel. Views fills the strip; Interlace reads either the stretched work
 * image or the strip itself through a ColumnTable. Both forms end in InterlaceFrom and differ only
 * in the source they hand it. Rows, or groups of three rows, are shared out so that no two tasks
 * write the same row.
 */
#include "peer_pictures.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

namespace peer {

namespace {

using Word = int32_t;

// Shifts pixels left by up to b, walking left to right: of two pixels landing on one column, the
// one further right has the larger shift, is written last and so wins. base must be at least as
// wide as depth.
void LeftView(const cv::Mat& base, const cv::Mat& depth, cv::Mat& strip, int a, int b, int y) {
  const int w = depth.cols;
  const uint8_t* dv = depth.ptr<uint8_t>(y);
  const Word* bp = base.ptr<Word>(y);
  Word* out = strip.ptr<Word>(y);
  const int off = a * w;
  auto put = [&](int x, Word c) {
    if (x >= 0 && x < strip.cols) out[x] = c;
  };
  for (int x = 0; x < w; ++x) {
    const int v = dv[x];
    const int d = v * b / 256;
    put(off + x - d, bp[x]);
    const int u = x + 1 < w ? dv[x + 1] : 0;
    if (u < v) {
      // The gap takes the right neighbour's colour. With b = 320, v = 128 and u = 64, d is 160 and
      // g is 80: x = 200 lands on 40, the fill covers 41 to 120, and the neighbour lands on 121.
      const int g = d - u * b / 256;
      const Word e = x + 1 < base.cols ? bp[x + 1] : 0;
      for (int p = x - d + 1; p <= x - d + g; ++p)
        if (p >= 0) put(off + p, e);
    }
  }
}

void RightView(const cv::Mat& base, const cv::Mat& depth, cv::Mat& strip, int a, int b, int y) {
  const int w = depth.cols;
  const uint8_t* dv = depth.ptr<uint8_t>(y);
  const Word* bp = base.ptr<Word>(y);
  Word* out = strip.ptr<Word>(y);
  const int off = a * w;
  auto put = [&](int x, Word c) {
    if (x >= 0 && x < strip.cols) out[x] = c;
  };
  // Right to left, because here the pixel further left has the larger shift and must be written
  // last to win.
  for (int x = w - 1; x >= 0; --x) {
    const int v = dv[x];
    const int d = v * b / 256;
    const int q = off + x + d;
    put(q, bp[x]);
    const int u = x > 0 ? dv[x - 1] : 0;
    if (u < v) {
      const int g = d - u * b / 256;
      const Word e = x > 0 ? bp[x - 1] : 0;
      for (int p = q - 1; p >= q - g; --p) put(p, e);
    }
  }
}

// The sub-pixel steps of one line: the view each shows, and the blend with the step before.
struct Step {
  int view;
  bool blend;
  double fraction;
};

// The view changes once sp reaches the whole part of bound. With pitch 17.357 and n = 9, width is
// about 1.929: step 0 shows view 0, steps 1 and 2 show view 1, and step 1 blends in 0.929 of view
// 0.
std::vector<Step> Steps(double pitch, int n, int total) {
  std::vector<Step> steps;
  const double width = pitch / n;
  double bound = width;
  bool blend = false;
  double fraction = 0.0;
  int sp = 0;
  while (sp < total) {
    int h = 0;
    while (h < n && sp < total) {
      steps.push_back({h, blend, fraction});
      blend = false;
      ++sp;
      if (sp >= std::trunc(bound)) {
        ++h;
        blend = true;
        fraction = bound - std::trunc(bound);
        bound += width;
      }
    }
  }
  return steps;
}

Word Blend(Word a, Word b, double f) {
  Word out = 0;
  for (int shift : {16, 8, 0}) {
    const int ak = (a >> shift) & 0xFF, bk = (b >> shift) & 0xFF;
    out |= static_cast<int>((1.0 - f) * ak + f * bk) << shift;
  }
  return out;
}

// Sub-pixel s of row group j: one channel of three display pixels.
void PutTriple(cv::Mat& display, int s, Word c, int j) {
  // Each row gets one channel, and the three values of r take different channels in a row, so
  // calls with different s do not overwrite each other.
  const int col = s / 3, r = s % 3, y = 3 * j;
  auto set = [&](int x, int yy, Word mask) {
    if (x < 0 || x >= display.cols || yy < 0 || yy >= display.rows) return;
    Word& p = display.ptr<Word>(yy)[x];
    p = (p & ~mask) | (c & mask);
  };
  constexpr Word R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
  if (r == 0) {
    set(col, y, R), set(col, y + 1, G), set(col, y + 2, B);
  } else if (r == 1) {
    set(col, y, B), set(col + 1, y + 1, R), set(col + 1, y + 2, G);
  } else {
    set(col, y, G), set(col, y + 1, B), set(col + 1, y + 2, R);
  }
}

template <typename Source>
void InterlaceFrom(const Source& source, int work_width, cv::Mat& display, const Sheet& sheet) {
  // Rounding the display's rows up keeps a last group of one or two rows; PutTriple drops what
  // falls outside.
  const int groups = std::min(sheet.height / 3, (display.rows + 2) / 3);
  const int total = std::min(3 * sheet.width, 3 * display.cols);
  if (groups <= 0 || total <= 0 || sheet.view_num < 1) return;
  const std::vector<Step> steps = Steps(sheet.pitch, sheet.view_num, total);
  const int vw = work_width / sheet.view_num;
  cv::parallel_for_(cv::Range(0, groups), [&](const cv::Range& range) {
    for (int j = range.start; j < range.end; ++j) {
      Word remembered = 0;
      for (int sp = 0; sp < total; ++sp) {
        const Step& st = steps[sp];
        // Adding 3 * j moves group j right by j whole pixels while the view still follows sp,
        // which slants the pattern.
        const Word c = source(st.view * vw + sp + 3 * j, 3 * j);
        PutTriple(display, sp + 3 * j, st.blend ? Blend(c, remembered, st.fraction) : c, j);
        remembered = c;
      }
    }
  });
}

}  // namespace

void Views(const cv::Mat& base, const cv::Mat& depth, cv::Mat& strip, int view_num, int shift_max) {
  const int half = view_num / 2;
  const int rows = std::min(depth.rows, strip.rows);
  cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      for (int a = 0; a < half; ++a) LeftView(base, depth, strip, a, (half - a) * shift_max, y);
      const int x0 = half * depth.cols;
      const int count = std::min(base.cols, strip.cols - x0);
      if (count > 0) std::copy_n(base.ptr<Word>(y), count, strip.ptr<Word>(y) + x0);
      for (int a = half + 1; a <= 2 * half; ++a) RightView(base, depth, strip, a, (a - half) * shift_max, y);
    }
  });
}

// The size comes from work, so the caller must have allocated it.
void Stretch(const cv::Mat& strip, cv::Mat& work) { cv::resize(strip, work, work.size(), 0, 0, cv::INTER_NEAREST); }

ColumnTable MakeColumnTable(double scale_x, double scale_y, int work_width, int work_height) {
  ColumnTable table{std::vector<int>(work_width), scale_y, work_width, work_height};
  for (int x = 0; x < work_width; ++x) table.columns[x] = static_cast<int>(x * scale_x);
  return table;
}

void Interlace(const cv::Mat& work, cv::Mat& display, const Sheet& sheet) {
  auto source = [&](int x, int y) -> Word { return x < work.cols && y < work.rows ? work.ptr<Word>(y)[x] : 0; };
  InterlaceFrom(source, work.cols, display, sheet);
}

void Interlace(const cv::Mat& strip, const ColumnTable& table, cv::Mat& display, const Sheet& sheet) {
  auto source = [&](int x, int y) -> Word {
    if (x >= table.work_width || y >= table.work_height) return 0;
    const int sx = table.columns[x], sy = static_cast<int>(y * table.scale_y);
    return sx < strip.cols && sy < strip.rows ? strip.ptr<Word>(sy)[sx] : 0;
  };
  InterlaceFrom(source, table.work_width, display, sheet);
}

}  // namespace peer
