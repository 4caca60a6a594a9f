// Reading the colours a list of work columns hold in one work row, with the processor's
// gathers on the 256-bit build: columns beyond the work image, strip columns beyond the
// strip and rows beyond either read as 0. Shared by the interlacing rules.
#pragma once
#include <cstdint>

#include "lenti/pixel_view.h"
#include "lenti/stretch.h"
#include "lenti/vector_isa.h"

namespace lenti {

// The 256-bit build gathers eight entries at a time: up to seven past count, reading index
// and writing out there.
// out[i] = work pixel (index[i] + offset, y) for i below count. Indices plus offset are
// never negative.
struct WorkRowOf {
  const ConstPixelView& work;
  const uint32_t* row = nullptr;
  WorkRowOf(const ConstPixelView& w, int y) : work(w), row(y < w.height ? w.row(y) : nullptr) {}
  void Gather(const int* index, int count, int offset, uint32_t* out, VectorIsa isa) const;
};

// The same from the strip a whole-image stretch made the work image from.
struct StretchedRowOf {
  const StretchedStrip& work;
  const uint32_t* strip_row = nullptr;
  StretchedRowOf(const StretchedStrip& w, int y);
  void Gather(const int* index, int count, int offset, uint32_t* out, VectorIsa isa) const;
};

}  // namespace lenti
