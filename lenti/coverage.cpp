// The coverage rule: one walk along each sub-pixel's width through the lens phases, used
// both for the shares and for the mixing itself.
#include "lenti/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lenti/stage_threads.h"
#include "lenti/vector_isa.h"
#include "base/vector_lanes.h"

namespace lenti {

namespace {

// Calls take(view, share) for the stretches of views under sub-pixel position s of row y;
// a view may come more than once when a sub-pixel is wider than a lens.
template <typename Take>
void WalkViewsUnder(const Sheet& sheet, int s, int y, Take take) {
  const int n = sheet.views;
  const double width = n / sheet.pitch;  // the sub-pixel's width in views
  double u = (s - StripeStart(sheet, y)) * width;
  u -= n * std::floor(u / n);
  int k = static_cast<int>(u);
  if (k >= n) k = 0, u = 0.0;  // u rounded up to n
  double left = width;
  // Whole lenses under the sub-pixel give every view the same share.
  const double whole = std::floor(width / n);
  if (whole > 0) {
    for (int v = 0; v < n; ++v) take(v, whole / width);
    left -= whole * n;
  }
  double offset = u - k;
  while (left > 1e-12) {
    const double piece = std::min(1.0 - offset, left);
    take(sheet.views_reversed ? n - 1 - k : k, piece / width);
    left -= piece;
    offset = 0.0;
    k = k + 1 == n ? 0 : k + 1;
  }
}

}  // namespace

std::vector<double> ViewSharesOfSubpixel(const Sheet& sheet, int s, int y) {
  std::vector<double> shares(sheet.views, 0.0);
  WalkViewsUnder(sheet, s, y, [&](int v, double share) { shares[v] += share; });
  return shares;
}

namespace {

// Sheets whose sub-pixels are at most one view wide (a pitch of at least the view count,
// every usual sheet): each sub-pixel mixes the view its left edge lies in and the next,
// with weights in 256ths; the lens phase is carried along the row in 32.32 fixed point.
struct NarrowSubpixels {
  int views = 0;
  int view_columns = 0;
  bool reversed = false;
  bool cover = false;
  double width = 0.0;  // a sub-pixel's width in views
  uint64_t step = 0, period = 0;
  // 256 / width in 2^-16: the weight of the first view is the part of the sub-pixel left
  // of the next boundary (in 2^-32 views, shifted down 16) times this, in 2^-32.
  uint64_t per_width = 0;
  // The work column of the view at each lens phase, and of the one after it.
  std::vector<long long> first_column, next_column;
};

constexpr double kOne = 4294967296.0;  // 2^32

NarrowSubpixels PlanNarrowSubpixels(const Sheet& sheet, int view_columns) {
  NarrowSubpixels m;
  const int n = sheet.views;
  m.views = n;
  m.view_columns = view_columns;
  m.reversed = sheet.views_reversed;
  m.cover = sheet.cover;
  m.width = n / sheet.pitch;
  m.step = static_cast<uint64_t>(m.width * kOne);
  m.period = static_cast<uint64_t>(n) << 32;
  m.per_width = static_cast<uint64_t>(256.0 / m.width * 65536.0 + 0.5);
  m.first_column.resize(n);
  m.next_column.resize(n);
  for (int k = 0; k < n; ++k) {
    m.first_column[k] = static_cast<long long>(sheet.views_reversed ? n - 1 - k : k) * view_columns;
    const int after = k + 1 == n ? 0 : k + 1;
    m.next_column[k] = static_cast<long long>(sheet.views_reversed ? n - 1 - after : after) * view_columns;
  }
  return m;
}

// The lens phase at sub-pixel position 0 of a row whose stripes start at `start`.
uint64_t PhaseAtRowStart(const NarrowSubpixels& m, double start) {
  double u = -start * m.width;
  u -= m.views * std::floor(u / m.views);
  uint64_t phase = static_cast<uint64_t>(u * kOne);
  if (phase >= m.period) phase -= m.period;
  return phase;
}

// The phase s sub-pixels further along: what stepping one sub-pixel at a time gives
// (a step is never more than the period).
uint64_t PhaseFurther(const NarrowSubpixels& m, uint64_t phase, long long s) {
  return static_cast<uint64_t>((phase + static_cast<unsigned __int128>(s) * m.step) % m.period);
}

// The first sub-pixel position row y writes: cover off writes from the first position
// right of start - 1.
int FirstWritten(const NarrowSubpixels& m, double start, int display_width) {
  return m.cover ? 0 : static_cast<int>(std::clamp(std::floor(start), 0.0, 3.0 * display_width));
}

// Shifts of the panel's sub-pixels 3x, 3x + 1, 3x + 2 in the display word.
template <bool kBgr>
constexpr int kChannelShift[3] = {kBgr ? 0 : 16, 8, kBgr ? 16 : 0};

// Pixels [x_begin, x_end) of one row, one sub-pixel after another, from the phase at
// position 3 x_begin; positions before `first` keep their channels.
template <bool kBgr, typename Pixel>
void MixPixelsOneByOne(const NarrowSubpixels& m, uint32_t* out, const Pixel& pixel, uint64_t phase, int first,
                       int x_begin, int x_end) {
  auto mix = [&](int s, int shift) -> uint32_t {
    const int k = static_cast<int>(phase >> 32);
    const uint64_t left_of_boundary = (static_cast<uint64_t>(k + 1) << 32) - phase;
    const uint64_t w = std::min<uint64_t>(256, ((left_of_boundary >> 16) * m.per_width + (1ull << 31)) >> 32);
    uint32_t value = ((pixel(m.first_column[k] + s) >> shift) & 0xFF) * static_cast<uint32_t>(w);
    if (w < 256) value += ((pixel(m.next_column[k] + s) >> shift) & 0xFF) * static_cast<uint32_t>(256 - w);
    return (value + 128) >> 8;
  };
  auto advance = [&] {
    phase += m.step;
    if (phase >= m.period) phase -= m.period;
  };
  constexpr const int* kShift = kChannelShift<kBgr>;
  for (int x = x_begin; x < x_end; ++x) {
    const int s = 3 * x;
    if (s >= first) {
      const uint32_t a = mix(s, kShift[0]);
      advance();
      const uint32_t b = mix(s + 1, kShift[1]);
      advance();
      const uint32_t c = mix(s + 2, kShift[2]);
      advance();
      out[x] = (out[x] & 0xFF000000u) | (a << kShift[0]) | (b << kShift[1]) | (c << kShift[2]);
      continue;
    }
    uint32_t word = out[x];
    for (int i = 0; i < 3; ++i) {
      if (s + i >= first) word = (word & ~(0xFFu << kShift[i])) | (mix(s + i, kShift[i]) << kShift[i]);
      advance();
    }
    out[x] = word;
  }
}

template <bool kBgr, typename RowSource>
void MixNarrowRowsOneByOne(const NarrowSubpixels& m, const Sheet& sheet, const PixelView& display, int y_begin, int y_end,
                     RowSource row_source) {
  for (int y = y_begin; y < y_end; ++y) {
    const double start = StripeStart(sheet, y);
    MixPixelsOneByOne<kBgr>(m, display.row(y), row_source(y), PhaseAtRowStart(m, start),
                            FirstWritten(m, start, display.width), 0, display.width);
  }
}

// The same with vectors of pixels: lane j of a vector is pixel x + j, and each of its
// three sub-pixels (a vector apiece, one channel each) has its own running phase, split
// into the view (high word) and the part of a view (low word). A row is done in chunks:
// the work columns of both views of every sub-pixel and the weights, then the colours at
// those columns, then the blends, each pixel written once.
template <int Bytes>
struct MixLanes {
  typedef uint32_t U32 __attribute__((vector_size(Bytes)));
  typedef int32_t I32 __attribute__((vector_size(Bytes)));
  typedef uint16_t U16 __attribute__((vector_size(Bytes)));
  static constexpr int kCount = Bytes / 4;
};
constexpr int kMostLanes = 8;

// A chunk's columns: for sub-pixel i of its pixel j, the first view's at
// [2 i * kChunkPixels + j], the next view's at [(2 i + 1) * kChunkPixels + j]; the
// colours there replace them, read pixel by pixel.
constexpr int kChunkPixels = 64;  // a multiple of every lane count

// The phase of one sub-pixel of every lane.
template <int Bytes>
struct LanePhases {
  typename MixLanes<Bytes>::U32 view, part;  // the phase's high and low word
};

// Columns and weights of `pixels` pixels from pixel x. Lanes past the end are worked out
// too, with columns past the row's last sub-pixel, never negative.
template <int Bytes>
VECTOR_INLINE void PlanChunk(const NarrowSubpixels& m, LanePhases<Bytes> (&phases)[3], uint32_t view_step,
                            uint32_t part_step, int x, int pixels, int* columns, uint32_t* weights) {
  using U32 = typename MixLanes<Bytes>::U32;
  using I32 = typename MixLanes<Bytes>::I32;
  constexpr int kLanes = MixLanes<Bytes>::kCount;
  const uint32_t n = static_cast<uint32_t>(m.views);
  const uint32_t vc = static_cast<uint32_t>(m.view_columns);
  const uint32_t last_column = (n - 1) * vc;
  const uint32_t per_width_high = static_cast<uint32_t>(m.per_width >> 16);
  const uint32_t per_width_low = static_cast<uint32_t>(m.per_width & 0xFFFF);
  U32 lane_offsets;
  for (int j = 0; j < kLanes; ++j) lane_offsets[j] = 3 * j;
  for (int j = 0; j < pixels; j += kLanes) {
    // The three sub-pixels' phases run side by side.
    for (int i = 0; i < 3; ++i) {
      LanePhases<Bytes>& p = phases[i];
      const U32 s = lane_offsets + static_cast<uint32_t>(3 * (x + j) + i);
      const U32 view = m.reversed ? n - 1 - p.view : p.view;
      const U32 first_column = view * vc;
      const U32 next_column = m.reversed
                                  ? ((U32)(view == 0) & last_column) | ((U32)(view != 0) & (first_column - vc))
                                  : (U32)(view != n - 1) & (first_column + vc);
      // What is left of the view, shifted down 16: (2^32 - part) >> 16, in 32 bits.
      const U32 left = (~p.part >> 16) + ((U32)((p.part & 0xFFFF) == 0) & 1u);
      // (left * per_width + 2^31) >> 32, with per_width split in 16-bit halves.
      const U32 scaled = (left * per_width_high + ((left * per_width_low) >> 16) + (1u << 15)) >> 16;
      const U32 whole = (U32)((I32)scaled >= 256);
      base::StoreLanes(weights + i * kChunkPixels + j, (whole & 256u) | (~whole & scaled));
      // A sub-pixel wholly in its first view reads that view twice, a read already in cache.
      base::StoreLanes(columns + 2 * i * kChunkPixels + j, first_column + s);
      base::StoreLanes(columns + (2 * i + 1) * kChunkPixels + j, (whole & first_column) + (~whole & next_column) + s);
      // On to the next vector of pixels: a carry out of the low word moves one view on.
      const U32 part = p.part + part_step;
      const U32 view_after = p.view + view_step + ((U32)(part < part_step) & 1u);
      p.view = view_after - ((U32)(view_after >= n) & n);
      p.part = part;
    }
  }
}

// The pixels of a chunk from the colours at its columns.
template <int Bytes, bool kBgr>
VECTOR_INLINE void BlendChunk(const uint32_t* colours, const uint32_t* weights, uint32_t* out, int pixels) {
  using U32 = typename MixLanes<Bytes>::U32;
  using U16 = typename MixLanes<Bytes>::U16;
  constexpr int kLanes = MixLanes<Bytes>::kCount;
  constexpr const int* kShift = kChannelShift<kBgr>;
  auto blend = [&](int i, int j) {
    const U32 a = (base::LoadLanes<U32>(colours + 2 * i * kChunkPixels + j) >> kShift[i]) & 0xFFu;
    const U32 b = (base::LoadLanes<U32>(colours + (2 * i + 1) * kChunkPixels + j) >> kShift[i]) & 0xFFu;
    const U32 w = base::LoadLanes<U32>(weights + i * kChunkPixels + j);
    // Every product fits 16 bits and the high halves are 0: 16-bit multiplies.
    const U32 mixed = (U32)((U16)a * (U16)w) + (U32)((U16)b * (U16)(256u - w));
    return ((mixed + 128u) >> 8) << kShift[i];
  };
  int j = 0;
  for (; j + kLanes <= pixels; j += kLanes) {
    const U32 kept = base::LoadLanes<U32>(out + j) & 0xFF000000u;
    base::StoreLanes(out + j, kept | blend(0, j) | blend(1, j) | blend(2, j));
  }
  if (j < pixels) {
    uint32_t mixed[kLanes];
    base::StoreLanes(mixed, blend(0, j) | blend(1, j) | blend(2, j));
    for (int k = 0; j + k < pixels; ++k) out[j + k] = (out[j + k] & 0xFF000000u) | mixed[k];
  }
}

// Where the vector rows read. From the work image: its row, one colour at a time.
struct WorkColours {
  const ConstPixelView& work;
  struct Row {
    const uint32_t* row;  // null beyond the work image
    unsigned width;
    uint32_t operator()(long long column) const { return row && column < width ? row[column] : 0u; }
    void ReplaceColumns(int* columns, int lanes) const {
      if (!row) {
        std::fill_n(columns, 6 * kChunkPixels, 0);
        return;
      }
      // Pixel by pixel, so the reads run along the views as they lie in memory: far
      // fewer of them wait for memory than when each block is read on its own.
      for (int j = 0; j < lanes; ++j)
        for (int block = 0; block < 6; ++block) {
          int* c = columns + block * kChunkPixels;
          c[j] = static_cast<int>(static_cast<unsigned>(c[j]) < width ? row[c[j]] : 0u);
        }
    }
  };
  Row RowAt(int y) const {
    return {y < work.height ? work.row(y) : nullptr, static_cast<unsigned>(work.width)};
  }
};

// From the strip: one table gives the strip columns of a sub-pixel's first view and the
// next (16 bits each), so each colour takes one read of the table for two of the strip;
// loads one by one outrun the processor's gathers here.
struct StripColours {
  const StretchedStrip& work;
  std::vector<uint32_t> pairs;  // by the first view's work column; the strip's width: black
  bool columns_inside = true;
  StripColours(const StretchedStrip& w, const NarrowSubpixels& m) : work(w) {
    const int n = m.views, vc = m.view_columns;
    const uint32_t beyond = static_cast<uint32_t>(work.strip.width);
    // Lanes past a row's last pixel read up to 3 kMostLanes columns past the last view:
    // strip column 0 there, whose colour they drop.
    pairs.assign(static_cast<size_t>(n) * vc + 3 * kMostLanes, 0u);
    auto column = [&](int x) {
      const uint32_t c = std::min(static_cast<uint32_t>(work.columns[x]), beyond);
      columns_inside = columns_inside && c < beyond;
      return c;
    };
    for (int v = 0; v < n; ++v) {
      const int next = m.reversed ? (v == 0 ? n - 1 : v - 1) : (v + 1 == n ? 0 : v + 1);
      for (int s = 0; s < vc; ++s) pairs[v * vc + s] = column(v * vc + s) | column(next * vc + s) << 16;
    }
  }
  // Whether the table holds: every first view's column names its view (no sub-pixel
  // position beyond a view), strip columns in 16 bits, the views in the work image.
  static bool Fits(const StretchedStrip& w, const NarrowSubpixels& m, int display_width) {
    return 3LL * display_width <= m.view_columns && w.strip.width < 0xFFFF &&
           static_cast<long long>(m.views) * m.view_columns <= w.width;
  }
  struct Row {
    const uint32_t* row;  // null beyond the strip
    unsigned width;
    const uint32_t* pairs;
    uint32_t operator()(long long column) const {
      const uint32_t c = pairs[column] & 0xFFFF;
      return row && c < width ? row[c] : 0u;
    }
    bool inside;  // every strip column of the table lies in the strip
    void ReplaceColumns(int* columns, int lanes) const {
      if (!row) {
        std::fill_n(columns, 6 * kChunkPixels, 0);
      } else if (inside) {
        Replace<false>(columns, lanes);
      } else {
        Replace<true>(columns, lanes);
      }
    }
    template <bool kChecked>
    VECTOR_INLINE void Replace(int* columns, int lanes) const {
      auto colour = [&](uint32_t c) { return static_cast<int>(!kChecked || c < width ? row[c] : 0u); };
      for (int j = 0; j < lanes; ++j)
        for (int i = 0; i < 3; ++i) {
          int* first = columns + 2 * i * kChunkPixels;
          int* next = first + kChunkPixels;
          const uint32_t pair = pairs[first[j]];
          first[j] = colour(pair & 0xFFFF);
          next[j] = colour(pair >> 16);
        }
    }
  };
  Row RowAt(int y) const {
    const int ys = static_cast<int>(y * work.scale_y);
    const bool inside = y < work.height && ys < work.strip.height;
    return {inside ? work.strip.row(ys) : nullptr, static_cast<unsigned>(work.strip.width), pairs.data(),
            columns_inside};
  }
};

// Pixels [x_begin, display width) of one row, every sub-pixel of them written.
template <int Bytes, bool kBgr, typename Row>
VECTOR_INLINE void MixPixelsInVectors(const NarrowSubpixels& m, uint32_t* out, int width, const Row& source,
                                     uint64_t row_phase, int x_begin) {
  constexpr int kLanes = MixLanes<Bytes>::kCount;
  static_assert(kLanes <= kMostLanes && kChunkPixels % kLanes == 0);
  thread_local std::vector<int> columns;
  thread_local std::vector<uint32_t> weights;
  columns.resize(6 * kChunkPixels);
  weights.resize(3 * kChunkPixels);
  using U32 = typename MixLanes<Bytes>::U32;
  LanePhases<Bytes> phases[3];
  for (int i = 0; i < 3; ++i) {
    uint32_t view[kLanes], part[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      const uint64_t p = PhaseFurther(m, row_phase, 3LL * (x_begin + j) + i);
      view[j] = static_cast<uint32_t>(p >> 32);
      part[j] = static_cast<uint32_t>(p);
    }
    phases[i] = {base::LoadLanes<U32>(view), base::LoadLanes<U32>(part)};
  }
  const uint64_t step = PhaseFurther(m, 0, 3LL * kLanes);
  for (int x = x_begin; x < width; x += kChunkPixels) {
    const int pixels = std::min(kChunkPixels, width - x);
    PlanChunk<Bytes>(m, phases, static_cast<uint32_t>(step >> 32), static_cast<uint32_t>(step), x, pixels,
                     columns.data(), weights.data());
    source.ReplaceColumns(columns.data(), (pixels + kLanes - 1) / kLanes * kLanes);
    BlendChunk<Bytes, kBgr>(reinterpret_cast<const uint32_t*>(columns.data()), weights.data(), out + x, pixels);
  }
}

template <int Bytes, bool kBgr, typename Colours>
VECTOR_INLINE void MixRowsInVectors(const NarrowSubpixels& m, const Sheet& sheet, const Colours& colours,
                                   const PixelView& display, int y_begin, int y_end) {
  for (int y = y_begin; y < y_end; ++y) {
    const auto source = colours.RowAt(y);
    const double start = StripeStart(sheet, y);
    const uint64_t phase = PhaseAtRowStart(m, start);
    const int first = FirstWritten(m, start, display.width);
    // A pixel some of whose sub-pixels are left as they are goes one sub-pixel at a time.
    const int x_begin = (first + 2) / 3;
    uint32_t* out = display.row(y);
    if (first % 3 != 0)
      MixPixelsOneByOne<kBgr>(m, out, source, PhaseFurther(m, phase, 3LL * (x_begin - 1)), first, x_begin - 1,
                              x_begin);
    if (x_begin < display.width) MixPixelsInVectors<Bytes, kBgr>(m, out, display.width, source, phase, x_begin);
  }
}

template <bool kBgr, typename Colours>
void MixRowsSse2(const NarrowSubpixels& m, const Sheet& sheet, const Colours& colours, const PixelView& display,
                 int y_begin, int y_end) {
  MixRowsInVectors<16, kBgr>(m, sheet, colours, display, y_begin, y_end);
}
template <bool kBgr, typename Colours>
__attribute__((target("avx2"))) void MixRowsAvx2(const NarrowSubpixels& m, const Sheet& sheet,
                                                  const Colours& colours, const PixelView& display, int y_begin,
                                                  int y_end) {
  MixRowsInVectors<32, kBgr>(m, sheet, colours, display, y_begin, y_end);
}

// Whether the vectors' 32-bit arithmetic holds: work columns and sub-pixel positions
// within an int, the weight's product within 32 bits.
bool VectorsFit(const NarrowSubpixels& m, int display_width) {
  const long long columns =
      static_cast<long long>(m.views) * m.view_columns + 3LL * display_width + 3LL * kMostLanes;
  return m.per_width < (1ull << 31) && columns < (1LL << 31);
}

template <typename Colours>
void MixNarrowRowsInVectors(const Sheet& sheet, const NarrowSubpixels& m, const Colours& colours,
                            const PixelView& display, int rows) {
  const VectorIsa isa = ChosenVectorIsa();
  const bool bgr = sheet.order == SubpixelOrder::bgr;
  ForRowRanges(rows, [&](int begin, int end) {
    if (isa == VectorIsa::avx2) {
      if (bgr) MixRowsAvx2<true>(m, sheet, colours, display, begin, end);
      else MixRowsAvx2<false>(m, sheet, colours, display, begin, end);
    } else {
      if (bgr) MixRowsSse2<true>(m, sheet, colours, display, begin, end);
      else MixRowsSse2<false>(m, sheet, colours, display, begin, end);
    }
  });
}

// RowSource(y) gives a reader of work row y: pixel(column) for any column, black beyond.
template <typename RowSource>
void MixRowsOneByOne(const Sheet& sheet, int view_columns, const PixelView& display, int y_begin, int y_end,
                     RowSource row_source) {
  const int sub_pixels = 3 * display.width;
  if (sheet.views <= sheet.pitch) {
    const NarrowSubpixels m = PlanNarrowSubpixels(sheet, view_columns);
    if (sheet.order == SubpixelOrder::bgr) MixNarrowRowsOneByOne<true>(m, sheet, display, y_begin, y_end, row_source);
    else MixNarrowRowsOneByOne<false>(m, sheet, display, y_begin, y_end, row_source);
    return;
  }
  for (int y = y_begin; y < y_end; ++y) {
    uint32_t* out = display.row(y);
    const auto pixel = row_source(y);
    for (int s = 0; s < sub_pixels; ++s) {
      if (!CoverageWrites(sheet, s, y)) continue;
      const int c = ChannelAt(sheet, s);
      double sum = 0.0;
      WalkViewsUnder(sheet, s, y, [&](int v, double share) {
        sum += share * ChannelOf(pixel(static_cast<long long>(v) * view_columns + s), c);
      });
      const int value = std::clamp(static_cast<int>(sum + 0.5), 0, 255);
      uint32_t& p = out[s / 3];
      p = WithChannel(p, c, value);
    }
  }
}

// The rows the display and the sheet both have, over the stage threads: in vectors where
// they hold (mixing says so, the sheet's sub-pixels are narrow, `colours` makes the
// vectors' colour source), else one sub-pixel after another.
template <typename Work, typename MakeColours, typename RowSource>
void MixRows(const Sheet& sheet, const Work& work, const PixelView& display, CoverageMixing mixing,
             MakeColours make_colours, RowSource row_source) {
  if (sheet.views < 1 || !(sheet.pitch > 0.0) || display.empty()) return;
  const int view_columns = work.width / sheet.views;
  const int rows = std::min(sheet.height, display.height);
  if (mixing == CoverageMixing::vectors && sheet.views <= sheet.pitch) {
    const NarrowSubpixels m = PlanNarrowSubpixels(sheet, view_columns);
    if (VectorsFit(m, display.width) && make_colours(m, [&](const auto& colours) {
          MixNarrowRowsInVectors(sheet, m, colours, display, rows);
        }))
      return;
  }
  ForRowRanges(rows, [&](int begin, int end) { MixRowsOneByOne(sheet, view_columns, display, begin, end, row_source); });
}

}  // namespace

void InterlaceByCoverage(const Sheet& sheet, const ConstPixelView& work, const PixelView& display,
                         CoverageMixing mixing) {
  const auto make_colours = [&](const NarrowSubpixels&, const auto& mix) {
    mix(WorkColours{work});
    return true;
  };
  MixRows(sheet, work, display, mixing, make_colours, [&](int y) { return WorkColours{work}.RowAt(y); });
}

void InterlaceByCoverage(const Sheet& sheet, const StretchedStrip& work, const PixelView& display,
                         CoverageMixing mixing) {
  const auto make_colours = [&](const NarrowSubpixels& m, const auto& mix) {
    if (!StripColours::Fits(work, m, display.width)) return false;
    mix(StripColours(work, m));
    return true;
  };
  MixRows(sheet, work, display, mixing, make_colours, [&](int y) {
    const int strip_y = static_cast<int>(y * work.scale_y);
    const uint32_t* row = y < work.height && strip_y < work.strip.height ? work.strip.row(strip_y) : nullptr;
    return [row, &work](long long column) -> uint32_t {
      if (!row || column >= work.width) return 0u;
      const int source = work.columns[column];
      return source < work.strip.width ? row[source] : 0u;
    };
  });
}

}  // namespace lenti
