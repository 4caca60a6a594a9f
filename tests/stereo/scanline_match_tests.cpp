// The scanline programme against every match sequence of tiny rows and against the
// literal programme on random rows: least cost, tie rules and occlusion filling, for both
// forward passes, for costs in 16-bit and in 32-bit lanes, and for matches costing the
// grey-level dissimilarity and costing what the caller gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "literal_stereo.h"
#include "stereo/scanline_match.h"
#include "vector_isas.h"

namespace {

using stereo::VectorIsa;
using stereo::ScanlineCosts;
using stereo::ScanlineMatcher;
using Row = std::vector<uint8_t>;

// Row contents that stress different parts of the programme.
enum class Texture {
  noise,      // every pixel independent: clear matches
  faint,      // +-6 grey levels: variations are rare, costs tie often
  flat_runs,  // runs of three grey levels: long ties, occlusions at run ends only
};

Row make_row(Texture texture, int width, std::mt19937& random) {
  Row row(width);
  std::uniform_int_distribution<int> any(0, 255), faint(-6, 6), run_length(1, 8), level(0, 2);
  for (int x = 0; x < width;) {
    switch (texture) {
      case Texture::noise:
        row[x++] = static_cast<uint8_t>(any(random));
        break;
      case Texture::faint:
        row[x++] = static_cast<uint8_t>(120 + faint(random));
        break;
      case Texture::flat_runs: {
        const uint8_t value = static_cast<uint8_t>(50 + 75 * level(random));
        for (int n = run_length(random); n > 0 && x < width; --n) row[x++] = value;
        break;
      }
    }
  }
  return row;
}

// The right row sees the left row's content shifted by disparities that change in steps
// (so both kinds of occlusion occur), with fresh content where nothing is visible.
Row shifted_view(const Row& left, int max_d, Texture texture, std::mt19937& random) {
  const int width = static_cast<int>(left.size());
  Row right = make_row(texture, width, random);
  std::uniform_int_distribution<int> disparity(0, max_d), segment(4, 24);
  for (int r = 0; r < width;) {
    const int d = disparity(random);
    for (int n = segment(random); n > 0 && r < width; --n, ++r)
      if (r + d < width) right[r] = left[r + d];
  }
  return right;
}

struct CostCase {
  const char* name;
  ScanlineCosts costs;
  int width;    // the row width the case is meant for
  bool narrow;  // whether it takes the 16-bit lanes
};

// Given match costs for a row of `width` pixels: random, or (often, so that ties occur)
// from a few small values, like the census costs.
std::vector<uint8_t> random_costs(int width, int max_d, std::mt19937& random) {
  std::vector<uint8_t> costs(width * stereo::cost_row_stride(max_d));
  std::uniform_int_distribution<int> any(0, 255), few(0, 6);
  const bool ties = random() % 2 == 0;
  for (uint8_t& c : costs) c = static_cast<uint8_t>(ties ? few(random) : any(random));
  return costs;
}

// `matched_by`: the costs the matcher gets, which must amount to `given` (default: given).
void expect_same_as_literal(const Row& left, const Row& right, const ScanlineCosts& costs,
                            const std::string& what, const stereo::GivenCosts* given = nullptr,
                            const stereo::GivenCosts* matched_by = nullptr) {
  const literal::RowMatch expected = literal::match_row(left, right, costs, given);
  for (VectorIsa isa : runnable_vector_isas()) {
    ScanlineMatcher matcher(isa);
    std::vector<uint16_t> disparity(left.size());
    const int32_t cost = matcher.match(left.data(), right.data(), static_cast<int>(left.size()),
                                       costs, disparity.data(), matched_by ? matched_by : given);
    ASSERT_EQ(cost, expected.cost) << what << " " << stereo::vector_isa_name(isa);
    ASSERT_EQ(disparity, expected.disparity) << what << " " << stereo::vector_isa_name(isa);
  }
}

TEST(ScanlineMatch, TinyRowsReachTheLeastCostOfAllMatchSequences) {
  const CostCase cases[] = {
      {"project", {3, 30, 6}, 7, true},
      {"cheap occlusions", {3, 1, 0}, 7, true},
      {"penalised matches", {3, 8, -10}, 7, true},
      {"huge reward", {3, 30, 3000}, 7, false},
  };
  std::mt19937 random(11);
  std::uniform_int_distribution<int> width(1, 7), max_d(0, 3);
  for (const CostCase& c : cases) {
    ASSERT_EQ(ScanlineMatcher::fits_narrow_costs(c.width, c.costs), c.narrow) << c.name;
    for (int trial = 0; trial < 150; ++trial) {
      const Texture texture = static_cast<Texture>(trial % 3);
      const int w = width(random);
      ScanlineCosts costs = c.costs;
      costs.max_disparity = max_d(random);
      const Row left = make_row(texture, w, random);
      const Row right = trial % 2 ? make_row(texture, w, random)
                                  : shifted_view(left, costs.max_disparity, texture, random);
      const std::string what = std::string(c.name) + " trial " + std::to_string(trial);
      ASSERT_EQ(literal::least_cost_of_all_sequences(left, right, costs),
                literal::match_row(left, right, costs).cost)
          << what;
      expect_same_as_literal(left, right, costs, what);
      const std::vector<uint8_t> given_costs = random_costs(w, costs.max_disparity, random);
      const stereo::GivenCosts given{given_costs.data(), stereo::cost_row_stride(costs.max_disparity)};
      ASSERT_EQ(literal::least_cost_of_all_sequences(left, right, costs, &given),
                literal::match_row(left, right, costs, &given).cost)
          << what << " given costs";
      expect_same_as_literal(left, right, costs, what + " given costs", &given);
    }
  }
}

TEST(ScanlineMatch, RandomRowsGiveTheLiteralProgrammesDisparities) {
  const CostCase cases[] = {
      {"project", {10, 30, 6}, 40, true},
      {"project wide search", {100, 30, 6}, 320, true},
      {"cheap occlusions", {10, 1, 0}, 40, true},
      {"penalised matches", {30, 8, -10}, 120, true},
      {"large reward", {10, 30, 400}, 40, false},
      {"large penalty", {30, 20000, 6}, 120, false},
  };
  std::mt19937 random(5);
  for (const CostCase& c : cases) {
    ASSERT_EQ(ScanlineMatcher::fits_narrow_costs(c.width, c.costs), c.narrow) << c.name;
    for (int trial = 0; trial < 24; ++trial) {
      const Texture texture = static_cast<Texture>(trial % 3);
      const Row left = make_row(texture, c.width, random);
      const Row right = trial % 4 == 3 ? make_row(texture, c.width, random)
                                       : shifted_view(left, c.costs.max_disparity, texture, random);
      const std::string what = std::string(c.name) + " trial " + std::to_string(trial);
      expect_same_as_literal(left, right, c.costs, what);
      const std::vector<uint8_t> given_costs = random_costs(c.width, c.costs.max_disparity, random);
      const stereo::GivenCosts given{given_costs.data(), stereo::cost_row_stride(c.costs.max_disparity)};
      expect_same_as_literal(left, right, c.costs, what + " given costs", &given);
      // The same costs split over three rows, uneven parts, each entry its own split.
      std::vector<uint8_t> above(given_costs.size()), row(given_costs.size()), below(given_costs.size());
      for (size_t i = 0; i < given_costs.size(); ++i) {
        above[i] = static_cast<uint8_t>(random() % (given_costs[i] + 1));
        below[i] = static_cast<uint8_t>(random() % (given_costs[i] - above[i] + 1));
        row[i] = static_cast<uint8_t>(given_costs[i] - above[i] - below[i]);
      }
      const stereo::GivenCosts three{row.data(), given.stride, above.data(), below.data()};
      expect_same_as_literal(left, right, c.costs, what + " given in three rows", &given, &three);
    }
  }
}

TEST(ScanlineMatch, SearchBeyondTheRowIsLimitedToTheRow) {
  std::mt19937 random(3);
  const Row left = make_row(Texture::noise, 12, random);
  const Row right = shifted_view(left, 11, Texture::noise, random);
  ScanlineCosts limited{11, 30, 6}, beyond{500, 30, 6};
  ScanlineMatcher matcher;
  std::vector<uint16_t> a(12), b(12);
  EXPECT_EQ(matcher.match(left.data(), right.data(), 12, limited, a.data()),
            matcher.match(left.data(), right.data(), 12, beyond, b.data()));
  EXPECT_EQ(a, b);
}

}  // namespace
