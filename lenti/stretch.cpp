// Source columns come from a table built with the same double products as the
// single-pixel form. Each distinct strip row is stretched once into a line in cache and
// streamed out to every work row that samples it, bypassing the cache: the work image is
// written, not read.
#include "lenti/stretch.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lenti/stage_threads.h"

namespace lenti {

namespace {

// The stretched strip row: every run filled with its strip pixel, four at a time (the
// line has room for the last store to run over its end).
void StretchLine(uint32_t* line, const uint32_t* in, unsigned strip_width, const StretchColumns& plan) {
  for (const StretchColumns::Run& run : plan.runs) {
    const uint32_t v = static_cast<unsigned>(run.column) < strip_width ? in[run.column] : 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(v));
    for (int x = run.begin; x < run.end; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), four);
#else
    std::fill(line + run.begin, line + run.end, v);
#endif
  }
}

void StreamRow(uint32_t* out, const uint32_t* line, int count) {
#if defined(__SSE2__)
  int x = 0;
  for (; x < count && (reinterpret_cast<uintptr_t>(out + x) & 15) != 0; ++x) out[x] = line[x];
  for (; x + 4 <= count; x += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x)));
  for (; x < count; ++x) out[x] = line[x];
#else
  std::memcpy(out, line, static_cast<size_t>(count) * sizeof(uint32_t));
#endif
}

}  // namespace

void StretchColumns::Plan(double scale_x, int columns) {
  if (scale_x == planned_scale_x && columns == this->columns()) return;  // as planned already
  planned_scale_x = scale_x;
  source.resize(std::max(columns, 0));
  runs.clear();
  for (int x = 0; x < columns; ++x) {
    source[x] = static_cast<int>(x * scale_x);
    if (x == 0 || source[x] != source[x - 1]) runs.push_back({x, x + 1, source[x]});
    else runs.back().end = x + 1;
  }
}

void StretchStrip(const ConstPixelView& strip, const PixelView& work, const StretchColumns& plan, int rows,
                  double scale_y) {
  const int columns = std::min(plan.columns(), work.width);
  rows = std::min(rows, work.height);
  if (work.empty() || columns < 1 || rows < 1) return;
  ForRowRanges(rows, [&](int begin, int end) {
    thread_local std::vector<uint32_t> line;
    if (static_cast<int>(line.size()) < plan.columns() + 4) line.resize(plan.columns() + 4);
    const unsigned strip_width = strip.pixels ? static_cast<unsigned>(strip.width) : 0u;
    for (int y = begin; y < end;) {
      const int ys = static_cast<int>(y * scale_y);
      if (strip_width > 0 && static_cast<unsigned>(ys) < static_cast<unsigned>(strip.height)) {
        StretchLine(line.data(), strip.row(ys), strip_width, plan);
      } else {
        std::fill_n(line.begin(), columns, 0u);
      }
      do {
        StreamRow(work.row(y), line.data(), columns);
        ++y;
      } while (y < end && static_cast<int>(y * scale_y) == ys);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
  });
}

}  // namespace lenti
