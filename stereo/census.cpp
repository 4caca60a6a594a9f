// Inside the picture the codes come a vector of pixels at a time, in GCC vector types for
// SSE2 and for AVX2; the cost rows come in GCC vector types for SSE2 and in AVX2 intrinsics
// (the byte shuffle has no portable form), with the same results (vector_isa.h); the two
// columns at each end take their neighbours through clamped positions.
#include "stereo/census.h"

#include <immintrin.h>

#include <algorithm>

#include "stereo/vector_lanes.h"

namespace stereo {
namespace {

constexpr int kReach = 2;  // how far the furthest neighbour lies

struct Offset {
  int dx, dy;
};
constexpr Offset kNeighbours[kCensusBits] = {
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1},
    {-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};

// Pixel and code vectors of a width, declared outside the function templates that use them.
template <int Bytes>
struct CensusLanes {
  typedef uint8_t Pixels __attribute__((vector_size(Bytes)));
  typedef uint16_t Codes __attribute__((vector_size(2 * Bytes)));
};

template <int Bytes>
VECTOR_INLINE void census_row_lanes(const uint8_t* picture, ptrdiff_t step, int width, int height,
                                    int y, uint16_t* codes) {
  const uint8_t* rows[kCensusBits];
  for (int bit = 0; bit < kCensusBits; ++bit)
    rows[bit] = picture + std::clamp(y + kNeighbours[bit].dy, 0, height - 1) * step;
  const uint8_t* centre = picture + y * step;
  auto edge_code = [&](int x) {
    unsigned code = 0;
    for (int bit = 0; bit < kCensusBits; ++bit)
      code |= unsigned{rows[bit][std::clamp(x + kNeighbours[bit].dx, 0, width - 1)] < centre[x]} << bit;
    return static_cast<uint16_t>(code);
  };
  const int inner_end = std::max(kReach, width - kReach);
  for (int x = 0; x < std::min(kReach, width); ++x) codes[x] = edge_code(x);
  // Inside, a vector of pixels at a time, each half of the code gathered in byte lanes
  // kept in registers; the last vector ends at the inside's end, over pixels already done
  // (the same codes again). A row too short for a vector goes the edge way.
  using Pixels = typename CensusLanes<Bytes>::Pixels;
  using Codes = typename CensusLanes<Bytes>::Codes;
  constexpr int lanes = Bytes;
  auto half_code = [&](Pixels middle, int x, int first_bit) {
    Pixels half{};
    for (int bit = first_bit; bit < first_bit + 8; ++bit) {
      const Pixels darker =
          reinterpret_cast<Pixels>(LoadLanes<Pixels>(rows[bit] + kNeighbours[bit].dx + x) < middle);
      half |= darker & splat<Pixels>(static_cast<uint8_t>(1u << (bit - first_bit)));
    }
    return half;
  };
  auto inside_codes = [&](int x) {
    const Pixels middle = LoadLanes<Pixels>(centre + x);
    const Codes low = __builtin_convertvector(half_code(middle, x, 0), Codes);
    const Codes high = __builtin_convertvector(half_code(middle, x, 8), Codes);
    StoreLanes(codes + x, low | (high << 8));
  };
  int x = kReach;
  if (x + lanes <= inner_end) {
    for (; x + lanes <= inner_end; x += lanes) inside_codes(x);
    if (x < inner_end) inside_codes(inner_end - lanes);
    x = inner_end;
  }
  for (; x < width; ++x) codes[x] = edge_code(x);
}

void census_row_sse2(const uint8_t* picture, ptrdiff_t step, int width, int height, int y,
                     uint16_t* codes) {
  census_row_lanes<kSse2Bytes>(picture, step, width, height, y, codes);
}

__attribute__((target("avx2"))) void census_row_avx2(const uint8_t* picture, ptrdiff_t step,
                                                     int width, int height, int y,
                                                     uint16_t* codes) {
  census_row_lanes<kAvx2Bytes>(picture, step, width, height, y, codes);
}

}  // namespace

void census_row(const uint8_t* picture, ptrdiff_t step, int width, int height, int y,
                uint16_t* codes, VectorIsa isa) {
  if (isa == VectorIsa::avx2)
    census_row_avx2(picture, step, width, height, y, codes);
  else
    census_row_sse2(picture, step, width, height, y, codes);
}

namespace {

// Byte vectors of a width, declared outside the function templates that use them.
template <int Bytes>
struct CostLanes {
  typedef uint8_t Costs __attribute__((vector_size(Bytes)));
};

// Set bits of two bytes, lane by lane: shifts and masks, for SSE2. The shifts go by 16-bit
// lanes, which SSE2 has, the masks dropping what crosses a byte; the two bytes' nibble
// counts (at most 4 each) are added before the last step.
struct MaskedBitCount {
  template <typename Costs>
  VECTOR_INLINE Costs operator()(Costs low, Costs high) const {
    typedef uint16_t Wide __attribute__((vector_size(sizeof(Costs))));
    auto down = [](Costs v, int bits) {
      return reinterpret_cast<Costs>(reinterpret_cast<Wide>(v) >> bits);
    };
    auto nibbles = [&](Costs v) {
      v = v - (down(v, 1) & 0x55);
      return (v & 0x33) + (down(v, 2) & 0x33);
    };
    const Costs both = nibbles(low) + nibbles(high);
    return (both & 0x0F) + (down(both, 4) & 0x0F);
  }
};

// AVX2 counts by a table of the sixteen nibbles (a byte shuffle), far fewer instructions
// than the shifts and masks; the counts are the same.
struct NibbleBitCount {
  using Costs = CostLanes<kAvx2Bytes>::Costs;
  // Not forced inline: that would happen inside the generic loop, before the loop lands in
  // the AVX2 function; there it inlines as usual.
  __attribute__((target("avx2"))) static __m256i count(Costs v) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1,
                                           1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i bytes = reinterpret_cast<__m256i>(v);
    return _mm256_add_epi8(
        _mm256_shuffle_epi8(table, _mm256_and_si256(bytes, nibble)),
        _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
  }
  __attribute__((target("avx2"))) Costs operator()(Costs low, Costs high) const {
    return reinterpret_cast<Costs>(_mm256_add_epi8(count(low), count(high)));
  }
};

// The codes come split into their low and high bytes, so that a vector holds a byte per
// disparity and the counts need no packing to the byte costs.
template <int Bytes, typename BitCount>
VECTOR_INLINE void cost_row_lanes(const uint16_t* left_codes, const uint8_t* reversed_low,
                                  const uint8_t* reversed_high, int width, int max_disparity,
                                  ptrdiff_t stride, uint8_t* costs) {
  using Costs = typename CostLanes<Bytes>::Costs;
  constexpr int lanes = Bytes;
  const BitCount bit_count;
  for (int x = 0; x < width; ++x) {
    uint8_t* out = costs + x * stride;
    const int right = width - 1 - x;  // right code x - d at right + d
    // A scalar operand spreads to all lanes in registers (a lane written in memory and
    // read back as a vector would stall the load).
    const Costs low = Costs{} + static_cast<uint8_t>(left_codes[x]);
    const Costs high = Costs{} + static_cast<uint8_t>(left_codes[x] >> 8);
    const int end = (std::min(x, max_disparity) + lanes) / lanes * lanes;
    for (int d0 = 0; d0 < end; d0 += lanes) {
      const Costs bits = bit_count(low ^ LoadLanes<Costs>(reversed_low + right + d0),
                                   high ^ LoadLanes<Costs>(reversed_high + right + d0));
      StoreLanes(out + d0, bits * kCensusBitCost);
    }
    std::fill(out + end, out + stride, 0);
  }
}

void cost_row_sse2(const uint16_t* left_codes, const uint8_t* reversed_low,
                   const uint8_t* reversed_high, int width, int max_disparity, ptrdiff_t stride,
                   uint8_t* costs) {
  cost_row_lanes<kSse2Bytes, MaskedBitCount>(left_codes, reversed_low, reversed_high, width,
                                             max_disparity, stride, costs);
}

__attribute__((target("avx2"))) void cost_row_avx2(const uint16_t* left_codes,
                                                   const uint8_t* reversed_low,
                                                   const uint8_t* reversed_high, int width,
                                                   int max_disparity, ptrdiff_t stride,
                                                   uint8_t* costs) {
  cost_row_lanes<kAvx2Bytes, NibbleBitCount>(left_codes, reversed_low, reversed_high, width,
                                             max_disparity, stride, costs);
}

}  // namespace

void census_cost_row(const uint16_t* left_codes, const uint16_t* right_codes, int width,
                     int max_disparity, ptrdiff_t stride, std::vector<uint8_t>& reversed,
                     uint8_t* costs, VectorIsa isa) {
  // Right codes reversed, so that rising disparity walks forward through memory, as a plane
  // of low bytes and one of high bytes; padded for whole vectors past the left end of the row.
  const size_t plane = static_cast<size_t>(width) + kAvx2Bytes;
  reversed.assign(2 * plane, 0);
  uint8_t* low = reversed.data();
  uint8_t* high = low + plane;
  for (int i = 0; i < width; ++i) {
    const uint16_t code = right_codes[width - 1 - i];
    low[i] = static_cast<uint8_t>(code);
    high[i] = static_cast<uint8_t>(code >> 8);
  }
  if (isa == VectorIsa::avx2)
    cost_row_avx2(left_codes, low, high, width, max_disparity, stride, costs);
  else
    cost_row_sse2(left_codes, low, high, width, max_disparity, stride, costs);
}

}  // namespace stereo
