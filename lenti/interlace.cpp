// Stage 3: lenticular interlacing. The stripe sequence (view, blend flag, blend fraction
// per sub-pixel step) is the same for every row group, so it is worked out once with the
// running double sums of the single-pixel form; then the row groups, which touch
// disjoint display rows, are filled on several threads. Steps past the row width write
// nothing, so the sequence stops there, whatever the pitch.
#include "lenti/interlace.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "lenti/stage_threads.h"
#include "lenti/vector_isa.h"
#include "base/vector_lanes.h"

namespace lenti {

namespace {

// The steps of one line, as arrays the vector loops read: the sub-pixel each step reads
// (before the row group's offset 3j), its blend fractions and their fixed-point weight. A
// step that does not blend takes all of its own colour and none of the one before (keep
// 1, fraction 0, weight 0), which gives exactly its own channels. Every array runs kPad
// elements past the last step, so a vector may run over its end. The plan depends only
// on the sheet and the sizes, so it is kept until they change.
constexpr int kPad = 8;
struct StripePlan {
  double pitch = -1.0;
  int views = 0, view_width = 0, total = 0;  // what the plan is for
  int count = 0;
  std::vector<int> index;
  std::vector<double> fraction, keep;  // keep = 1 - fraction
  std::vector<int32_t> weight;
  std::vector<int> exact_steps;  // the blending steps the weight does not give exactly
};

// A blend in fixed point: channel a with b before it gives a + ((w * (b - a)) >> kWeightBits).
constexpr int kWeightBits = 23;
// From the 128th sub-pixel on, the running bound's fraction is a multiple of 2^-45.
constexpr int kFractionBits = 45;

// The weight that gives for every pair of channel values what Blend gives with keep and
// fraction, or -1 when there is none. With fraction = f * 2^-45 and keep = (2^45 - f) *
// 2^-45, both products and their sum are integers below 2^53 times 2^-45, so every double
// operation of Blend is exact and it gives a + floor(f * (b - a) * 2^-45). The weight is f
// cut to kWeightBits, rounded down or up: the running sum leaves the fractions a hair off
// ratios of small numbers, and which side the hair lies decides the floor when b - a is a
// multiple of the ratio's denominator. A weight is kept only where it floors to the same
// for every b - a.
int32_t ExactWeight(double keep, double fraction) {
  const double scaled = std::ldexp(fraction, kFractionBits);
  if (!(scaled >= 0.0 && scaled < 0x1p45) || scaled != std::trunc(scaled)) return -1;
  const int64_t f = static_cast<int64_t>(scaled);
  if (std::ldexp(keep, kFractionBits) != static_cast<double>((int64_t{1} << kFractionBits) - f)) return -1;
  auto floors_alike = [f](int64_t w) {
    for (int64_t d = -255; d <= 255; ++d)
      if ((f * d) >> kFractionBits != (w * d) >> kWeightBits) return false;
    return true;
  };
  const int64_t down = f >> (kFractionBits - kWeightBits);
  for (int64_t w : {down, down + 1})
    if (floors_alike(w)) return static_cast<int32_t>(w);
  return -1;
}

// The first `total` steps of the lens periods for pitch and n views.
void PlanStripes(StripePlan& plan, double lens_pitch, int n, int vw, int total) {
  if (plan.pitch == lens_pitch && plan.views == n && plan.view_width == vw && plan.total == total) return;
  plan.pitch = lens_pitch;
  plan.views = n;
  plan.view_width = vw;
  plan.total = total;
  plan.count = 0;
  plan.index.assign(total + kPad, 0);
  plan.fraction.assign(total + kPad, 0.0);
  plan.keep.assign(total + kPad, 0.0);
  plan.weight.assign(total + kPad, 0);
  plan.exact_steps.clear();
  const double step = lens_pitch / n;
  double bound = step;
  bool blend = false;
  double fraction = 0.0;
  int sp = 0;
  while (sp < total) {
    for (int h = 0; h < n && sp < total;) {
      plan.index[sp] = h * vw + sp;
      plan.fraction[sp] = blend ? fraction : 0.0;
      plan.keep[sp] = blend ? 1.0 - fraction : 1.0;
      const int32_t weight = ExactWeight(plan.keep[sp], plan.fraction[sp]);
      plan.weight[sp] = std::max(weight, 0);
      if (weight < 0) plan.exact_steps.push_back(sp);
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
  plan.count = sp;
}

void PutTriple(const PixelView& display, int s, uint32_t c, int j) {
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

// Vectors of 32-bit lanes for a register width.
template <int Bytes>
struct Lanes {
  typedef uint32_t U32 __attribute__((vector_size(Bytes)));
  typedef int32_t I32 __attribute__((vector_size(Bytes)));
};

// The step results of one line, a vector of steps at a time, by the steps' weights; then
// the steps without an exact weight as Blend works them out. colours[-1] is the colour
// before the first step.
template <int Bytes>
VECTOR_INLINE void BlendLine(const uint32_t* colours, const StripePlan& plan, uint32_t* line) {
  using U32 = typename Lanes<Bytes>::U32;
  using I32 = typename Lanes<Bytes>::I32;
  constexpr int kLanes = Bytes / 4;
  static_assert(kLanes <= kPad);
  for (int sp = 0; sp < plan.count; sp += kLanes) {
    const I32 c = base::LoadLanes<I32>(colours + sp), before = base::LoadLanes<I32>(colours + sp - 1);
    const I32 w = base::LoadLanes<I32>(plan.weight.data() + sp);
    I32 mixed{};
    for (int shift : {16, 8, 0}) {
      const I32 a = (c >> shift) & 0xFF, b = (before >> shift) & 0xFF;
      mixed |= (a + ((w * (b - a)) >> kWeightBits)) << shift;
    }
    base::StoreLanes(line + sp, (U32)mixed);
  }
  for (int sp : plan.exact_steps) line[sp] = Blend(colours[sp], colours[sp - 1], plan.keep[sp], plan.fraction[sp]);
}

void BlendLineSse2(const uint32_t* colours, const StripePlan& plan, uint32_t* line) {
  BlendLine<16>(colours, plan, line);
}
__attribute__((target("avx2"))) void BlendLineAvx2(const uint32_t* colours, const StripePlan& plan, uint32_t* line) {
  BlendLine<32>(colours, plan, line);
}

// Where the channels of display pixel x in row 3j + k come from: sub-pixel positions
// 3x + offset, red, green, blue (what PutTriple's table gives, read the other way).
constexpr int kChannelOffsets[3][3] = {{0, 2, 1}, {-2, 0, 2}, {-1, -2, 0}};
constexpr uint32_t kChannelMasks[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// The pixels of row 3j + k all of whose channels come from the line, line[0] being the
// colour of sub-pixel position 3 * x_begin: a loop of constant offsets the compiler turns
// into vectors of the register width it is built for.
template <int k>
VECTOR_INLINE void AssembleInner(uint32_t* row, int x_begin, int x_end, const uint32_t* line) {
  constexpr int r = kChannelOffsets[k][0], g = kChannelOffsets[k][1], b = kChannelOffsets[k][2];
  for (int x = x_begin; x < x_end; ++x) {
    const uint32_t* l = line + 3 * (x - x_begin);
    row[x] = (row[x] & 0xFF000000u) | (l[r] & 0xFF0000u) | (l[g] & 0x00FF00u) | (l[b] & 0x0000FFu);
  }
}

// Inlined into each build below, so each gets vectors of its own width.
VECTOR_INLINE void AssembleInnerRow(uint32_t* row, int k, int x_begin, int x_end, const uint32_t* line) {
  if (k == 0) AssembleInner<0>(row, x_begin, x_end, line);
  else if (k == 1) AssembleInner<1>(row, x_begin, x_end, line);
  else AssembleInner<2>(row, x_begin, x_end, line);
}
void AssembleInnerSse2(uint32_t* row, int k, int x_begin, int x_end, const uint32_t* line) {
  AssembleInnerRow(row, k, x_begin, x_end, line);
}
__attribute__((target("avx2"))) void AssembleInnerAvx2(uint32_t* row, int k, int x_begin, int x_end,
                                                       const uint32_t* line) {
  AssembleInnerRow(row, k, x_begin, x_end, line);
}

// Row 3j + k from the step results: line[i] is the colour of sub-pixel position first + i
// for i below count; every other channel keeps its earlier content. Each channel of a
// pixel comes from exactly one position, so the pixel is put together once.
void AssembleRow(uint32_t* row, int width, int k, const uint32_t* line, int first, int count, VectorIsa isa) {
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
  const uint32_t* inner_line = line + 3 * inner_begin - first;
  if (isa == VectorIsa::avx2) AssembleInnerAvx2(row, k, inner_begin, inner_end, inner_line);
  else AssembleInnerSse2(row, k, inner_begin, inner_end, inner_line);
  for (int x = std::max(inner_end, begin); x < end; ++x) edge_pixel(x);
}

// Vectors of eight steps' colours, read with the processor's gathers: lanes whose sub-pixel
// lies outside read 0. Runs up to seven steps past count. From the work image they beat
// plain loads; through the strip's column table plain loads win (1.1-1.2 x).
__attribute__((target("avx2"))) inline __m256i LanesBelow(__m256i value, __m256i limit) {
  const __m256i sign = _mm256_set1_epi32(INT32_MIN);  // compared as unsigned numbers
  return _mm256_cmpgt_epi32(_mm256_xor_si256(limit, sign), _mm256_xor_si256(value, sign));
}
__attribute__((target("avx2"))) void GatherAvx2(const int* index, int count, int offset, const uint32_t* row,
                                                int width, uint32_t* out) {
  const __m256i shift = _mm256_set1_epi32(offset), limit = _mm256_set1_epi32(width);
  for (int sp = 0; sp < count; sp += 8) {
    const __m256i x = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + sp)), shift);
    const __m256i c = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(row), x,
                                                  LanesBelow(x, limit), 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + sp), c);
  }
}
// The colours the steps read from work row y: out[sp] = work pixel index[sp] + offset.
struct WorkRowOf {
  const ConstPixelView& work;
  const uint32_t* row = nullptr;
  WorkRowOf(const ConstPixelView& w, int y) : work(w), row(y < w.height ? w.row(y) : nullptr) {}
  void Gather(const int* index, int count, int offset, uint32_t* out, VectorIsa isa) const {
    if (!row) {
      std::fill_n(out, count, 0u);
    } else if (isa == VectorIsa::avx2) {
      GatherAvx2(index, count, offset, row, work.width, out);
    } else {
      const unsigned width = static_cast<unsigned>(work.width);
      for (int sp = 0; sp < count; ++sp) {
        const unsigned x = static_cast<unsigned>(index[sp] + offset);
        out[sp] = x < width ? row[x] : 0u;
      }
    }
  }
};
struct StretchedRowOf {
  const StretchedStrip& work;
  const uint32_t* strip_row = nullptr;
  StretchedRowOf(const StretchedStrip& w, int y) : work(w) {
    const int ys = static_cast<int>(y * w.scale_y);
    if (y < w.height && static_cast<unsigned>(ys) < static_cast<unsigned>(w.strip.height)) strip_row = w.strip.row(ys);
  }
  void Gather(const int* index, int count, int offset, uint32_t* out, VectorIsa) const {
    if (!strip_row) {
      std::fill_n(out, count, 0u);
    } else {
      const unsigned width = static_cast<unsigned>(work.width), strip_width = static_cast<unsigned>(work.strip.width);
      const int* columns = work.columns;
      for (int sp = 0; sp < count; ++sp) {
        const unsigned x = static_cast<unsigned>(index[sp] + offset);
        const unsigned s = x < width ? static_cast<unsigned>(columns[x]) : strip_width;
        out[sp] = s < strip_width ? strip_row[s] : 0u;
      }
    }
  }
};

// One row group: the colours its steps read from work row 3j, their step results, then
// the three display rows it writes, each pixel once.
template <typename RowOf, typename Work>
void InterlaceRowGroup(int j, const StripePlan& plan, VectorIsa isa, const Work& work, const PixelView& display) {
  const int source_row = 3 * j;
  const RowOf source(work, source_row);
  thread_local std::vector<uint32_t> colours, line;
  colours.resize(plan.count + 1 + kPad);
  colours[0] = 0;  // none remembered yet
  line.resize(plan.count + kPad);
  source.Gather(plan.index.data(), plan.count, 3 * j, colours.data() + 1, isa);
  std::fill_n(colours.begin() + plan.count + 1, kPad, 0u);  // after any vector ran over the end
  if (isa == VectorIsa::avx2) BlendLineAvx2(colours.data() + 1, plan, line.data());
  else BlendLineSse2(colours.data() + 1, plan, line.data());
  for (int k = 0; k < 3; ++k)
    if (source_row + k < display.height)
      AssembleRow(display.row(source_row + k), display.width, k, line.data(), 3 * j, plan.count, isa);
}

// What the row groups share, worked out on the calling thread: the caller's own plan
// (the row groups run on other threads), kept for its next call.
struct RowGroups {
  const StripePlan* plan = nullptr;
  VectorIsa isa = VectorIsa::sse2;
  int count = 0;  // 0: nothing to write
};

RowGroups PlanRowGroups(int work_width, const PixelView& display, const InterlaceSet& set) {
  if (set.view_num < 1 || display.empty()) return {};
  const int n = set.view_num;
  const int vw = work_width / n;
  // Sub-pixels and row groups beyond the display picture write nothing: the sequence
  // stops at its edges, whatever size is asked for.
  const int row_groups = std::min(set.height / 3, (display.height + 2) / 3);
  const long long sub_pixels = std::min(3LL * set.width, 3LL * display.width);
  if (sub_pixels <= 0 || row_groups <= 0) return {};
  thread_local StripePlan plan;
  PlanStripes(plan, set.pitch, n, vw, static_cast<int>(sub_pixels));
  return {&plan, ChosenVectorIsa(), row_groups};
}

template <typename RowOf, typename Work>
void InterlaceFrom(const Work& work, int work_width, const PixelView& display, const InterlaceSet& set) {
  const RowGroups groups = PlanRowGroups(work_width, display, set);
  ForRowRanges(groups.count, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) InterlaceRowGroup<RowOf>(j, *groups.plan, groups.isa, work, display);
  });
}

}  // namespace

void Interlace(const ConstPixelView& work, const PixelView& display, const InterlaceSet& set) {
  InterlaceFrom<WorkRowOf>(work, work.width, display, set);
}

void Interlace(const StretchedStrip& work, const PixelView& display, const InterlaceSet& set) {
  InterlaceFrom<StretchedRowOf>(work, work.width, display, set);
}

struct StripInterlace::Groups : RowGroups {};

StripInterlace::StripInterlace(const StretchedStrip& work, const PixelView& display, const InterlaceSet& set)
    : work_(work), display_(display), groups_(std::make_unique<Groups>()) {
  static_cast<RowGroups&>(*groups_) = PlanRowGroups(work.width, display, set);
}

StripInterlace::~StripInterlace() = default;

void StripInterlace::RowsReading(int begin, int end, int rows) const {
  const int last = rows - 1;
  for (int j = 0; j < groups_->count; ++j) {
    // The strip row the group reads, or the last for a group that reads none.
    const int y = 3 * j;
    const int ys = y < work_.height ? static_cast<int>(y * work_.scale_y) : last;
    const int band_row = ys >= 0 && ys < work_.strip.height ? std::min(ys, last) : last;
    if (band_row >= begin && band_row < end)
      InterlaceRowGroup<StretchedRowOf>(j, *groups_->plan, groups_->isa, work_, display_);
  }
}

uint32_t BlendColours(uint32_t a, uint32_t b, double f) { return Blend(a, b, 1.0 - f, f); }

void PutSubpixelTriple(const PixelView& display, int s, uint32_t c, int j) { PutTriple(display, s, c, j); }

}  // namespace lenti
