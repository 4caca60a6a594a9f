// Gathers of eight colours at a time on the 256-bit build (masked: lanes outside read 0),
// one colour at a time on the 128-bit one.
#include "lenti/row_gather.h"

#include <algorithm>
#include <immintrin.h>

namespace lenti {

namespace {

// Lanes whose column (or strip column) lies outside read 0. Runs up to seven entries past
// count.
__attribute__((target("avx2"))) void GatherAvx2(const int* index, int count, int offset, const uint32_t* row,
                                                int width, uint32_t* out) {
  const __m256i shift = _mm256_set1_epi32(offset), limit = _mm256_set1_epi32(width);
  for (int sp = 0; sp < count; sp += 8) {
    const __m256i x = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + sp)), shift);
    const __m256i inside = _mm256_cmpgt_epi32(limit, x);
    const __m256i c = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(row), x, inside, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + sp), c);
  }
}
__attribute__((target("avx2"))) void GatherThroughColumnsAvx2(const int* index, int count, int offset,
                                                              const int* columns, int width, const uint32_t* strip_row,
                                                              int strip_width, uint32_t* out) {
  const __m256i shift = _mm256_set1_epi32(offset), limit = _mm256_set1_epi32(width);
  const __m256i strip_limit = _mm256_set1_epi32(strip_width);
  for (int sp = 0; sp < count; sp += 8) {
    const __m256i x = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + sp)), shift);
    const __m256i inside = _mm256_cmpgt_epi32(limit, x);
    const __m256i column = _mm256_mask_i32gather_epi32(strip_limit, columns, x, inside, 4);
    // Columns are never negative: below the strip's width is inside it.
    const __m256i in_strip = _mm256_cmpgt_epi32(strip_limit, column);
    const __m256i c =
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(strip_row), column, in_strip, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + sp), c);
  }
}

// The colours the steps read from work row y: out[sp] = work pixel index[sp] + offset.
// Sub-pixels are never negative, nor beyond an int.
}  // namespace

void WorkRowOf::Gather(const int* index, int count, int offset, uint32_t* out, VectorIsa isa) const {
  if (!row) {
    std::fill_n(out, count, 0u);
  } else if (isa == VectorIsa::avx2) {
    GatherAvx2(index, count, offset, row, work.width, out);
  } else {
    const unsigned width = static_cast<unsigned>(work.width);
    for (int i = 0; i < count; ++i) {
      const unsigned x = static_cast<unsigned>(index[i] + offset);
      out[i] = x < width ? row[x] : 0u;
    }
  }
}

StretchedRowOf::StretchedRowOf(const StretchedStrip& w, int y) : work(w) {
  const int ys = static_cast<int>(y * w.scale_y);
  if (y < w.height && static_cast<unsigned>(ys) < static_cast<unsigned>(w.strip.height)) strip_row = w.strip.row(ys);
}

void StretchedRowOf::Gather(const int* index, int count, int offset, uint32_t* out, VectorIsa isa) const {
  if (!strip_row) {
    std::fill_n(out, count, 0u);
  } else if (isa == VectorIsa::avx2) {
    GatherThroughColumnsAvx2(index, count, offset, work.columns, work.width, strip_row, work.strip.width, out);
  } else {
    const unsigned width = static_cast<unsigned>(work.width), strip_width = static_cast<unsigned>(work.strip.width);
    const int* columns = work.columns;
    for (int i = 0; i < count; ++i) {
      const unsigned x = static_cast<unsigned>(index[i] + offset);
      const unsigned s = x < width ? static_cast<unsigned>(columns[x]) : strip_width;
      out[i] = s < strip_width ? strip_row[s] : 0u;
    }
  }
}

}  // namespace lenti
