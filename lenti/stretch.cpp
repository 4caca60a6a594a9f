// Stage 2: the strip stretched into the work image by nearest neighbour. Source columns
// come from a table built with the same double products as the single-pixel form. Each
// distinct strip row is stretched once into a line in cache and streamed out to every
// work row that samples it, bypassing the cache: the work image is written, not read.
// While nobody looks at the work image, the stretch is left to the image store as the
// slot's pending fill, run only when something of the framework reads or shows it.
#include <algorithm>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/slot_picture.h"
#include "app/stage_threads.h"
#include "app/stretch_tables.h"
#include "framework/image/image_store.h"

namespace {

// Strip column of each work column, grown as needed and reused between passes; and the
// runs of work columns that show the same strip column (the columns only grow).
std::vector<int> source_columns;
struct ColumnRun {
  int begin, end, column;
};
std::vector<ColumnRun> column_runs;

// The stretched strip row: every run filled with its strip pixel, four at a time (the
// line has room for the last store to run over its end).
void StretchLine(uint32_t* line, const uint32_t* in, unsigned strip_width) {
  for (const ColumnRun& run : column_runs) {
    const uint32_t v = static_cast<unsigned>(run.column) < strip_width ? in[run.column] : 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(v));
    for (int x = run.begin; x < run.end; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), four);
#else
    std::fill(line + run.begin, line + run.end, v);
#endif
  }
}
StretchTables last_stretch;
bool work_mirrors_strip = false;

// What one stretch writes: `columns` x `rows` pixels at the top left of the work image.
struct StretchArea {
  SlotPicture strip, work;
  int columns = 0, rows = 0;
  bool whole() const { return columns == work.width && rows == work.height; }
};

bool TakeStretchArea(StretchArea& area) {
  if (!TakeSlotPicture(kSlotStrip, area.strip) || !TakeSlotPicture(kSlotWork, area.work)) return false;
  const long long wanted_columns = 3LL * disp_width * view_num;
  area.rows = disp_height < area.work.height ? disp_height : area.work.height;
  // Tested before it is narrowed to an int: a negative width may not wrap to a large one.
  if (wanted_columns <= 0 || area.rows <= 0) return false;
  area.columns = static_cast<int>(wanted_columns < area.work.width ? wanted_columns : area.work.width);
  return true;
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

void StretchRows(const StretchArea& area, double factor_y) {
  const SlotPicture& strip = area.strip;
  const SlotPicture& work = area.work;
  const int columns = area.columns;
  ForRowRanges(area.rows, [&](int begin, int end) {
    thread_local std::vector<uint32_t> line;
    if (static_cast<int>(line.size()) < columns + 4) line.resize(columns + 4);
    const unsigned strip_width = static_cast<unsigned>(strip.width);
    for (int y = begin; y < end;) {
      const int ys = static_cast<int>(y * factor_y);
      if (static_cast<unsigned>(ys) < static_cast<unsigned>(strip.height)) {
        StretchLine(line.data(), strip.row(ys), strip_width);
      } else {
        std::fill_n(line.begin(), columns, 0u);
      }
      do {
        StreamRow(work.row(y), line.data(), columns);
        ++y;
      } while (y < end && static_cast<int>(y * factor_y) == ys);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
  });
}

void Stretch(bool when_seen) {
  work_mirrors_strip = false;
  // A fill still pending from an earlier stretch reads the tables rebuilt below.
  PrepareSlotPixels(kSlotWork);
  StretchArea area;
  if (!TakeStretchArea(area)) return;
  if (static_cast<int>(source_columns.size()) < area.columns) source_columns.resize(area.columns);
  column_runs.clear();
  for (int x = 0; x < area.columns; ++x) {
    source_columns[x] = static_cast<int>(x * scale_x);
    if (x == 0 || source_columns[x] != source_columns[x - 1]) column_runs.push_back({x, x + 1, source_columns[x]});
    else column_runs.back().end = x + 1;
  }
  if (!area.whole()) {
    StretchRows(area, scale_y);
    return;
  }
  last_stretch = {area.strip, area.work, source_columns.data(), scale_y};
  work_mirrors_strip = true;
  // Only a stretch of the whole image can wait: the interlacer then reads the strip
  // through the tables and never the work image.
  if (when_seen) SetPendingFill(kSlotWork, [area, factor_y = scale_y] { StretchRows(area, factor_y); }, {kSlotStrip});
  else StretchRows(area, scale_y);
}

}  // namespace

const StretchTables* TakeMirroredStretch() {
  if (!work_mirrors_strip) return nullptr;
  work_mirrors_strip = false;
  SlotPicture strip, work;
  const auto same = [](const SlotPicture& a, const SlotPicture& b) {
    return a.words == b.words && a.width == b.width && a.height == b.height;
  };
  if (!TakeSlotPicture(kSlotStrip, strip) || !TakeSlotPicture(kSlotWork, work) ||
      !same(strip, last_stretch.strip) || !same(work, last_stretch.work))
    return nullptr;
  return &last_stretch;
}

void BeforeStripChanges() {
  work_mirrors_strip = false;
  PrepareSlotPixels(kSlotStrip);
}

void DropWorkFillTheNextStretchReplaces() {
  StretchArea area;
  if (HasPendingFill(kSlotWork) && TakeStretchArea(area) && area.whole()) DropPendingFill(kSlotWork);
}

void ResampleStrip() { Stretch(false); }
void ResampleStripWhenSeen() { Stretch(true); }
