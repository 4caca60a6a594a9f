// Inside the picture a code is sixteen passes of comparisons at fixed offsets, loops that
// vectorise; the cost rows come in GCC vector types for SSE2 and in AVX2 intrinsics (the
// byte shuffle has no portable form), with the same results (vector_isa.h);
// the two columns at each end take their neighbours through clamped positions.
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

}  // namespace

void census_row(const uint8_t* picture, ptrdiff_t step, int width, int height, int y,
                uint16_t* codes) {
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
  std::fill(codes + kReach, codes + inner_end, 0);
  for (int bit = 0; bit < kCensusBits; ++bit) {
    const uint8_t* __restrict other = rows[bit] + kNeighbours[bit].dx;
    uint16_t* __restrict out = codes;
    const uint16_t value = static_cast<uint16_t>(1u << bit);
    for (int x = kReach; x < inner_end; ++x)
      out[x] = static_cast<uint16_t>(out[x] | (other[x] < centre[x] ? value : 0));
  }
  for (int x = std::max(inner_end, kReach); x < width; ++x) codes[x] = edge_code(x);
}

namespace {

// Set bits of each 16-bit lane.
template <typename Codes>
STEREO_INLINE Codes bit_count(Codes v) {
  v = v - ((v >> 1) & 0x5555);
  v = (v & 0x3333) + ((v >> 2) & 0x3333);
  v = (v + (v >> 4)) & 0x0F0F;
  return (v + (v >> 8)) & 0x1F;
}

// Vector types of a width, declared outside the function templates that use them.
template <int Bytes>
struct CostLanes {
  typedef uint16_t Codes __attribute__((vector_size(Bytes)));
  typedef uint8_t Costs __attribute__((vector_size(Bytes / 2)));
};

template <int Bytes>
STEREO_INLINE void cost_row_lanes(const uint16_t* left_codes, const uint16_t* reversed, int width,
                                  int max_disparity, ptrdiff_t stride, uint8_t* costs) {
  using Codes = typename CostLanes<Bytes>::Codes;
  using Costs = typename CostLanes<Bytes>::Costs;
  constexpr int lanes = Bytes / sizeof(uint16_t);
  for (int x = 0; x < width; ++x) {
    uint8_t* out = costs + x * stride;
    const uint16_t* right = reversed + (width - 1 - x);  // right code x - d at d
    const Codes code = splat<Codes>(left_codes[x]);
    const int end = (std::min(x, max_disparity) + lanes) / lanes * lanes;
    for (int d0 = 0; d0 < end; d0 += lanes) {
      const Codes bits = bit_count(code ^ load<Codes>(right + d0)) * kCensusBitCost;
      store(out + d0, __builtin_convertvector(bits, Costs));
    }
    std::fill(out + end, out + stride, 0);
  }
}

void cost_row_sse2(const uint16_t* left_codes, const uint16_t* reversed, int width,
                   int max_disparity, ptrdiff_t stride, uint8_t* costs) {
  cost_row_lanes<kSse2Bytes>(left_codes, reversed, width, max_disparity, stride, costs);
}

// AVX2 counts the bits by a table of the sixteen nibbles (a byte shuffle), far fewer
// instructions than the shifts and masks; the counts are the same.
__attribute__((target("avx2"))) STEREO_INLINE __m256i bits_avx2(__m256i codes) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i bytes =
      _mm256_add_epi8(_mm256_shuffle_epi8(table, _mm256_and_si256(codes, nibble)),
                      _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(codes, 4), nibble)));
  const __m256i bits = _mm256_add_epi16(_mm256_and_si256(bytes, _mm256_set1_epi16(0xFF)),
                                        _mm256_srli_epi16(bytes, 8));
  if constexpr (kCensusBitCost == 1) return bits;
  return _mm256_mullo_epi16(bits, _mm256_set1_epi16(kCensusBitCost));
}

__attribute__((target("avx2"))) void cost_row_avx2(const uint16_t* left_codes,
                                                   const uint16_t* reversed, int width,
                                                   int max_disparity, ptrdiff_t stride,
                                                   uint8_t* costs) {
  constexpr int lanes = 2 * kAvx2Bytes / sizeof(uint16_t);  // two vectors of codes at a time
  for (int x = 0; x < width; ++x) {
    uint8_t* out = costs + x * stride;
    const uint16_t* right = reversed + (width - 1 - x);  // right code x - d at d
    const __m256i code = _mm256_set1_epi16(static_cast<short>(left_codes[x]));
    const int end = (std::min(x, max_disparity) + lanes) / lanes * lanes;
    for (int d0 = 0; d0 < end; d0 += lanes) {
      const __m256i first = bits_avx2(_mm256_xor_si256(
          code, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + d0))));
      const __m256i second = bits_avx2(_mm256_xor_si256(
          code, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + d0 + lanes / 2))));
      // The pack interleaves the 128-bit halves; the permutation puts them in order.
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + d0), packed);
    }
    std::fill(out + end, out + stride, 0);
  }
}

}  // namespace

void census_cost_row(const uint16_t* left_codes, const uint16_t* right_codes, int width,
                     int max_disparity, ptrdiff_t stride, std::vector<uint16_t>& reversed,
                     uint8_t* costs, VectorIsa isa) {
  // Right codes reversed, so that rising disparity walks forward through memory; padded
  // for whole vectors past the left end of the row.
  reversed.assign(width + kAvx2Bytes, 0);
  std::reverse_copy(right_codes, right_codes + width, reversed.data());
  if (isa == VectorIsa::avx2)
    cost_row_avx2(left_codes, reversed.data(), width, max_disparity, stride, costs);
  else
    cost_row_sse2(left_codes, reversed.data(), width, max_disparity, stride, costs);
}

}  // namespace stereo
