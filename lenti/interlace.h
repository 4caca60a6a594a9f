// Stage 3: lenticular interlacing. Sub-pixel step sp of row group j (display rows 3j to
// 3j + 2) shows work pixel (h * view_width + sp + 3j, 3j) of view h, where the views
// follow each other every pitch / view_num sub-pixels; the first step of a view blends its
// colour with the one before by the fraction the lens boundary leaves. Each step writes
// one channel of three display pixels (see PutSubpixelTriple).
#pragma once
#include <cstdint>
#include <memory>

#include "lenti/pixel_view.h"
#include "lenti/stretch.h"

namespace lenti {

struct InterlaceSet {
  double pitch = 0.0;  // sub-pixels per lens, 0 or more
  int view_num = 9;
  int width = 0, height = 0;  // the display size asked for; the display picture clips it
};

// The display picture from a work image holding view_num views side by side...
void Interlace(const ConstPixelView& work, const PixelView& display, const InterlaceSet& set);
// ... or from the strip a whole-image stretch would have made that work image from.
void Interlace(const StretchedStrip& work, const PixelView& display, const InterlaceSet& set);

// Interlacing from the strip in bands of strip rows, for a caller that writes the strip
// band by band on the stage threads: prepared on the calling thread, then each band's
// row groups interlaced on the thread that wrote the band, while it is in cache.
class StripInterlace {
 public:
  StripInterlace(const StretchedStrip& work, const PixelView& display, const InterlaceSet& set);
  ~StripInterlace();
  // The row groups that read strip rows [begin, end) of bands covering [0, rows); a group
  // that reads no row of [0, rows) goes with the last band, so the bands together write
  // what Interlace writes. Safe on several threads at once for disjoint bands.
  void RowsReading(int begin, int end, int rows) const;

 private:
  struct Groups;
  StretchedStrip work_;
  PixelView display_;
  std::unique_ptr<Groups> groups_;
};

// Each channel keep * a + f * b, truncated, keep = 1 - f.
uint32_t BlendColours(uint32_t a, uint32_t b, double f);
// Sub-pixel s of row group j takes its channel of c: red, green and blue of the three rows
// for s % 3 == 0, and shifted one channel for every further sub-pixel.
void PutSubpixelTriple(const PixelView& display, int s, uint32_t c, int j);

}  // namespace lenti
