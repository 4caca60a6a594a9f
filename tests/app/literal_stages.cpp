// Reference stages, written step by step as the pixel calls would run them.
#include "literal_stages.h"

#include <cmath>
#include <vector>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "framework/image/colour_models.h"
#include "framework/image/image_store.h"

namespace {

// Each helper selects its slot on every call because the pixel calls act on the one current image,
// and the view loops switch between slots for every pixel.
int DepthAt(int x, int y) {
  KVR_Select(kSlotDepth);
  return KVR_GetV(KVR_Point(x, y));
}

int BaseAt(int x, int y) {
  KVR_Select(kSlotBasePicture);
  return KVR_Point(x, y);
}

void StripPut(int x, int y, int c) {
  KVR_Select(kSlotStrip);
  KVR_PSet(x, y, c);
}

// Moves each pixel left by d. Where the right neighbour has a smaller depth value it moves less,
// and its colour fills the gap. With b = 80, x = 100, v = 200 and u = 100, the pixel lands at 38,
// columns 39 to 69 are filled, and the neighbour then lands at 70.
void LeftView(int a, int b) {
  const int w = kvr_images[kSlotDepth].width, h = kvr_images[kSlotDepth].height;
  const int off = a * w;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = DepthAt(x, y);
      const int d = v * b / 256;
      StripPut(off + x - d, y, BaseAt(x, y));
      const int u = DepthAt(x + 1, y);
      if (u < v) {
        const int g = d - u * b / 256;
        const int e = BaseAt(x + 1, y);
        if (g >= 1)
          for (int p = x - d + 1; p <= x - d + g; ++p)
            if (p >= 0) StripPut(off + p, y, e);
      }
    }
}

// Mirror of LeftView. It scans right to left, so where shifted pixels collide the one with the
// smaller x wins.
void RightView(int a, int b) {
  const int w = kvr_images[kSlotDepth].width, h = kvr_images[kSlotDepth].height;
  const int off = a * w;
  for (int y = 0; y < h; ++y)
    for (int x = w - 1; x >= 0; --x) {
      const int v = DepthAt(x, y);
      const int d = v * b / 256;
      const int q = off + x + d;
      StripPut(q, y, BaseAt(x, y));
      const int u = DepthAt(x - 1, y);
      if (u < v) {
        const int g = d - u * b / 256;
        const int e = BaseAt(x - 1, y);
        if (g >= 1)
          for (int p = q - 1; p >= q - g; --p) StripPut(p, y, e);
      }
    }
}

// Writes one channel in each of three rows. For s = 4 these are blue of column 1, then red and
// green of column 2.
void TriplePut(int s, int c, int j) {
  // Division truncates towards zero, so -1 would otherwise reach column 0.
  if (s < 0) return;
  const int col = s / 3, r = s % 3;
  KVR_Select(kSlotDisplay);
  auto set = [&](int x, int y, int mask) { KVR_PSet(x, y, (KVR_Point(x, y) & ~mask) | (c & mask)); };
  const int y = 3 * j;
  if (r == 0) {
    set(col, y, 0xFF0000);
    set(col, y + 1, 0x00FF00);
    set(col, y + 2, 0x0000FF);
  } else if (r == 1) {
    set(col, y, 0x0000FF);
    set(col + 1, y + 1, 0xFF0000);
    set(col + 1, y + 2, 0x00FF00);
  } else {
    set(col, y, 0x00FF00);
    set(col, y + 1, 0x0000FF);
    set(col + 1, y + 2, 0xFF0000);
  }
}

}  // namespace

// The order of the views matters: shifted pixels can land in the neighbouring view's columns, over
// a finished view on the left or under a later one on the right.
void LiteralSynthesiseViews() {
  const int half = view_num / 2;
  for (int a = 0; a < half; ++a) LeftView(a, (half - a) * shift_max);
  KVR_Select(kSlotStrip);
  KVR_PutImage(pixels[kSlotBasePicture].words, half * 320, 320, 240);
  for (int a = half + 1; a <= 2 * half; ++a) RightView(a, (a - half) * shift_max);
}

void LiteralResampleStrip() {
  for (int y = 0; y < disp_height; ++y) {
    const int ys = static_cast<int>(y * scale_y);
    for (int x = 0; x < 3 * disp_width * view_num; ++x) {
      const int xs = static_cast<int>(x * scale_x);
      KVR_Select(kSlotStrip);
      const int c = KVR_Point(xs, ys);
      KVR_Select(kSlotWork);
      KVR_PSet(x, y, c);
    }
  }
}

// Each view lasts pitch / n positions. With 17.357 and 9 views the first bound is 1.93, so view 1
// starts at position 1, mixed there with 93% of view 0's colour.
void LiteralInterlace() {
  const int n = view_num;
  const double p = pitch;
  const int vw = kvr_images[kSlotWork].width / n;
  const int r = disp_height / 3;
  const int total = 3 * disp_width;
  const double step = p / n;
  double bound = step;
  int sp = 0;
  bool blend = false;
  double fraction = 0.0;
  std::vector<int> remembered(r > 0 ? r : 1);
  // The inner loop finishes a whole round of views before this test, so sp can run past total.
  if (total > 0) {
    do {
      int h = 0;
      while (h < n) {
        for (int j = 0; j < r; ++j) {
          KVR_Select(kSlotWork);
          const int c = KVR_Point(h * vw + sp + 3 * j, 3 * j);
          const int out = blend ? static_cast<int>(BlendColours(c, remembered[j], fraction)) : c;
          // Keeps the unblended colour, so mixes don't accumulate.
          remembered[j] = c;
          TriplePut(sp + 3 * j, out, j);
        }
        blend = false;
        ++sp;
        if (sp >= std::trunc(bound)) {
          ++h;
          blend = true;
          fraction = bound - std::trunc(bound);
          bound += step;
        }
      }
    } while (sp < total);
  }
}
