// The coverage rule: shares of the views under each sub-pixel, the pictures it draws
// (cover, sub-pixel order, view order, phase), and what the simulated eye sees of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "flat_views.h"
#include "lenti/coverage.h"
#include "lenti/sheet_interlace.h"
#include "lenti/sheet_patterns.h"
#include "lenti/simulated_eye.h"
#include "lenti/stage_threads.h"
#include "lenti/vector_isa.h"

using namespace lenti;
using lenti_test::FlatViews;
using lenti_test::OneViewLit;

namespace {

Sheet CoverageSheet(double slant, double phase, SubpixelOrder order = SubpixelOrder::rgb, bool cover = false) {
  Sheet s;
  s.rule = InterlaceRule::coverage;
  s.slant = slant;
  s.phase = phase;
  s.order = order;
  s.cover = cover;
  s.width = 200;
  s.height = 120;
  return s;
}

// The sheets every behaviour is checked on.
std::vector<Sheet> SheetTable() {
  return {CoverageSheet(1.0, 0.0), CoverageSheet(0.35, 3.1), CoverageSheet(-0.2, 0.0, SubpixelOrder::bgr),
          CoverageSheet(0.45, 7.5, SubpixelOrder::rgb, true)};
}

Picture Interlaced(const Sheet& sheet, const Picture& work, uint32_t background = 0) {
  Picture display(sheet.width, sheet.height, background);
  InterlaceByCoverage(sheet, work.view(), display.writable());
  return display;
}

// The value lit at sub-pixel position s of row y, whatever the panel's order.
int LightAt(const Sheet& sheet, const Picture& display, int s, int y) {
  return ChannelOf(display.row(y)[s / 3], ChannelAt(sheet, s));
}

// Grey views of different levels, so a view is known by its light.
std::vector<uint32_t> GreyViews(int n) {
  std::vector<uint32_t> colours;
  for (int v = 0; v < n; ++v) colours.push_back(0x010101u * static_cast<uint32_t>(20 + 25 * v));
  return colours;
}

}  // namespace

TEST(CoverageRule, SharesArePositiveAndSumToOne) {
  Sheet wide_subpixels = CoverageSheet(0.3, 0.0);
  wide_subpixels.pitch = 2.5;  // a sub-pixel spans more than three views
  Sheet narrower_than_a_lens = CoverageSheet(0.3, 0.0);
  narrower_than_a_lens.pitch = 0.7;  // a sub-pixel spans more than a whole lens
  std::vector<Sheet> sheets = SheetTable();
  sheets.push_back(wide_subpixels);
  sheets.push_back(narrower_than_a_lens);
  for (const Sheet& sheet : sheets) {
    for (int y : {0, 1, 7, 119}) {
      for (int s = 0; s < 600; s += 7) {
        const std::vector<double> shares = ViewSharesOfSubpixel(sheet, s, y);
        EXPECT_NEAR(std::accumulate(shares.begin(), shares.end(), 0.0), 1.0, 1e-9) << s << "," << y;
        EXPECT_TRUE(std::all_of(shares.begin(), shares.end(), [](double v) { return v >= 0; }));
      }
    }
  }
  // Wider than a lens: every view has a share.
  const std::vector<double> all = ViewSharesOfSubpixel(narrower_than_a_lens, 5, 0);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](double v) { return v > 0.05; }));
}

TEST(CoverageRule, AtTheStandardGeometryTheBoundaryFractionsAreTheStandardBlends) {
  const Sheet sheet = CoverageSheet(1.0, 0.0);
  const double step = sheet.pitch / sheet.views;  // 1.928555...
  for (int y : {0, 5, 30}) {
    // Sub-pixel y + 1 of row y holds the first boundary: 0.928555... of view 0.
    const std::vector<double> shares = ViewSharesOfSubpixel(sheet, y + 1, y);
    EXPECT_NEAR(shares[0], step - 1, 1e-12);
    EXPECT_NEAR(shares[1], 2 - step, 1e-12);
    EXPECT_NEAR(ViewSharesOfSubpixel(sheet, y, y)[0], 1.0, 1e-12);
    EXPECT_NEAR(ViewSharesOfSubpixel(sheet, y + 2, y)[1], 1.0, 1e-12);
  }
}

TEST(CoverageRule, CoverOffLeavesWhatLiesLeftOfEachRowsFirstStripe) {
  for (const Sheet& sheet : SheetTable()) {
    const Picture display = Interlaced(sheet, FlatViews(sheet, GreyViews(sheet.views)), 0x123456);
    for (int y = 0; y < sheet.height; ++y) {
      for (int s = 0; s < 3 * sheet.width; ++s) {
        const bool kept = ChannelOf(display.row(y)[s / 3], ChannelAt(sheet, s)) ==
                          ChannelOf(0x123456, ChannelAt(sheet, s));
        if (!CoverageWrites(sheet, s, y)) {
          ASSERT_TRUE(kept) << s << "," << y;
        } else {
          const int light = LightAt(sheet, display, s, y);
          ASSERT_GE(light, 20) << s << "," << y;  // some mix of the views' levels
          ASSERT_LE(light, 220) << s << "," << y;
        }
      }
    }
    int unwritten = 0;
    for (int s = 0; s < 3 * sheet.width; ++s) unwritten += !CoverageWrites(sheet, s, sheet.height - 1);
    EXPECT_EQ(unwritten > 0, !sheet.cover && sheet.slant > 0) << sheet.slant;
  }
}

TEST(CoverageRule, TheLightOnThePanelDoesNotDependOnItsSubpixelOrder) {
  Sheet rgb = CoverageSheet(0.35, 3.1, SubpixelOrder::rgb, true);
  Sheet bgr = rgb;
  bgr.order = SubpixelOrder::bgr;
  const Picture work = FlatViews(rgb, GreyViews(rgb.views));
  const Picture a = Interlaced(rgb, work), b = Interlaced(bgr, work);
  for (int y = 0; y < rgb.height; y += 3)
    for (int s = 0; s < 3 * rgb.width; ++s) ASSERT_EQ(LightAt(rgb, a, s, y), LightAt(bgr, b, s, y)) << s << "," << y;
  EXPECT_NE(a.words, b.words);
}

TEST(CoverageRule, ReversedViewsAreTheViewsInTheOtherOrder) {
  Sheet normal = CoverageSheet(-0.2, 1.0, SubpixelOrder::bgr, true);
  Sheet reversed = normal;
  reversed.views_reversed = true;
  std::vector<uint32_t> colours = GreyViews(normal.views);
  const Picture a = Interlaced(reversed, FlatViews(normal, colours));
  std::reverse(colours.begin(), colours.end());
  const Picture b = Interlaced(normal, FlatViews(normal, colours));
  EXPECT_EQ(a.words, b.words);
}

TEST(CoverageRule, ASubpixelMoreOfPhaseMovesTheStripesOneSubpixelRight) {
  const Sheet first = CoverageSheet(0.35, 3.1, SubpixelOrder::rgb, true);
  Sheet moved = first;
  moved.phase += 1.0;
  const Picture work = FlatViews(first, GreyViews(first.views));
  const Picture a = Interlaced(first, work), b = Interlaced(moved, work);
  for (int y = 0; y < first.height; y += 5)
    for (int s = 0; s + 1 < 3 * first.width; ++s) ASSERT_EQ(LightAt(first, a, s, y), LightAt(moved, b, s + 1, y));
}

// Through the coverage rule an eye at a view's centre sees mostly that view.
TEST(SimulatedEye, AtEachViewsCentreTheCoverageRuleShowsThatViewWithAtLeastNineTenthsOfTheLight) {
  for (const Sheet& sheet : SheetTable()) {
    for (int k = 0; k < sheet.views; ++k) {
      const Crosstalk x = MeasureCrosstalk(sheet, {static_cast<double>(k), 1.0});
      EXPECT_EQ(x.view, k);
      EXPECT_GE(1 - x.over_all, 0.9) << "slant " << sheet.slant << " view " << k;
    }
  }
}

// The standard rule's share is measured and reported, with no mark to pass: the exchange
// within triples puts two of every three sub-pixels one position off.
TEST(SimulatedEye, TheStandardRulesShareAtEachViewsCentreIsReported) {
  Sheet sheet = CoverageSheet(1.0, 0.0);
  sheet.rule = InterlaceRule::part;
  double lowest = 1, highest = 0;
  for (int k = 0; k < sheet.views; ++k) {
    const double share = 1 - MeasureCrosstalk(sheet, {static_cast<double>(k), 1.0}).over_all;
    lowest = std::min(lowest, share);
    highest = std::max(highest, share);
  }
  std::printf("standard rule, own view's share of the light at the views' centres: %.3f to %.3f\n", lowest, highest);
  RecordProperty("standard_rule_share_lowest", std::to_string(lowest));
  RecordProperty("standard_rule_share_highest", std::to_string(highest));
  EXPECT_GT(highest, 0.0);
}

TEST(SimulatedEye, ThroughAWellSetSheetOneLitViewIsWhiteEverywhereAndDarkFromTheNext) {
  for (const Sheet& sheet : SheetTable()) {
    const Picture display = Interlaced(sheet, OneViewLit(sheet, 4));
    const Picture on = SeeThroughSheet(sheet, display.view(), {4.0, 1.0});
    const Picture off = SeeThroughSheet(sheet, display.view(), {6.0, 1.0});
    // Away from the edges and the uncovered corner every lens is seen whole.
    for (int y = 20; y < sheet.height - 20; y += 3) {
      for (int x = 40; x < sheet.width - 20; x += 5) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_GE(ChannelOf(on.row(y)[x], c), 200) << x << "," << y << " slant " << sheet.slant;
          ASSERT_LE(ChannelOf(off.row(y)[x], c), 30) << x << "," << y << " slant " << sheet.slant;
        }
      }
    }
  }
}

// A sheet whose pitch is 1 % off the picture's: the eye drifts through the views from lens
// to lens, so the lit view shows as bright and dark bands across the picture.
TEST(SimulatedEye, APitchOnePercentOffShowsBands) {
  Sheet drawn = CoverageSheet(0.35, 3.1);
  drawn.width = 800;
  drawn.height = 60;
  Sheet real = drawn;
  real.pitch *= 1.01;
  const Picture display = Interlaced(drawn, OneViewLit(drawn, 4));
  auto brightness = [&](const Sheet& sheet) {
    const Picture seen = SeeThroughSheet(sheet, display.view(), {4.0, 1.0});
    std::vector<double> columns(drawn.width, 0);
    for (int y = 20; y < 50; ++y)
      for (int x = 0; x < drawn.width; ++x) columns[x] += ChannelOf(seen.row(y)[x], 1) / 30.0;
    return columns;
  };
  const std::vector<double> right = brightness(drawn), off = brightness(real);
  // Away from the edges, where lenses are cut.
  const auto begin = 40, end = drawn.width - 20;
  EXPECT_GE(*std::min_element(right.begin() + begin, right.begin() + end), 200);
  // The eye's phase drifts by 1 % of a lens per lens, so it passes through all 9 views
  // every 100 lenses (584 pixels): dark for about 8 views of every 9.
  int dark = 0, bright = 0;
  for (int x = begin; x < end; ++x) {
    dark += off[x] < 30;
    bright += off[x] > 200;
  }
  EXPECT_GT(bright, 10);
  EXPECT_GT(dark, (end - begin) / 2);
  EXPECT_LT(dark, (end - begin) * 95 / 100);
}

// Read through the stretch's column table, the strip gives the picture its work image gives.
TEST(CoverageRule, TheStripThroughTheStretchTablesGivesTheWorkImagesPicture) {
  const Sheet sheet = CoverageSheet(0.35, 3.1, SubpixelOrder::bgr, true);
  Picture strip(64 * sheet.views, 48);
  for (int y = 0; y < strip.height; ++y)
    for (int x = 0; x < strip.width; ++x) strip.row(y)[x] = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u) & 0xFFFFFF;
  const Picture work = StretchForSheet(sheet, strip.view());
  StretchColumns columns;
  columns.Plan(64 / (3.0 * sheet.width), work.width);
  const StretchedStrip through{strip.view(), columns.source.data(), work.width, work.height, 48.0 / sheet.height};
  Picture a(sheet.width, sheet.height), b(sheet.width, sheet.height);
  InterlaceByCoverage(sheet, work.view(), a.writable());
  InterlaceByCoverage(sheet, through, b.writable());
  EXPECT_EQ(a.words, b.words);
}

namespace {

Picture Noise(int width, int height, uint32_t seed) {
  Picture p(width, height);
  for (size_t i = 0; i < p.words.size(); ++i) p.words[i] = static_cast<uint32_t>((i + seed) * 2654435761u >> 5) & 0xFFFFFF;
  return p;
}

struct MixingCase {
  const char* name;
  Sheet sheet;
  int work_width, work_height;  // of the work image; the strip is a quarter as wide, half as high
};

std::vector<MixingCase> MixingCases() {
  auto sheet = [](double pitch, int views, double slant, double phase, SubpixelOrder order, bool cover,
                  bool reversed, int width, int height) {
    Sheet s = CoverageSheet(slant, phase, order, cover);
    s.pitch = pitch;
    s.views = views;
    s.views_reversed = reversed;
    s.width = width;
    s.height = height;
    return s;
  };
  const SubpixelOrder rgb = SubpixelOrder::rgb, bgr = SubpixelOrder::bgr;
  return {
      {"slant 0.35", sheet(17.357, 9, 0.35, 3.1, rgb, false, false, 203, 57), 3 * 203 * 9, 57},
      {"standard geometry", sheet(17.357, 9, 1.0, 0.0, rgb, false, false, 200, 40), 3 * 200 * 9, 40},
      {"bgr, reversed, cover on", sheet(17.357, 9, -0.2, -40.0, bgr, true, true, 261, 31), 3 * 261 * 9, 31},
      {"one view per sub-pixel", sheet(9.0, 9, 0.45, 7.5, bgr, false, true, 97, 33), 3 * 97 * 9, 33},
      {"three views, wide lenses", sheet(41.3, 3, 0.55, 2.0, rgb, true, false, 130, 20), 3 * 130 * 3, 20},
      {"99 views", sheet(123.4, 99, -0.42, 500.0, rgb, false, false, 77, 19), 3 * 77 * 99, 19},
      {"lenses as wide as the vectors take", sheet(380.0, 3, 0.3, 1.0, bgr, true, false, 90, 12), 3 * 90 * 3, 12},
      {"lenses too wide for the vectors", sheet(1000.0, 3, 0.3, 1.0, rgb, true, false, 90, 12), 3 * 90 * 3, 12},
      // Work images narrower and lower than the display asks: reads beyond it are black.
      {"work image too small", sheet(17.357, 9, 0.35, 3.1, bgr, true, false, 120, 30), 2 * 120 * 9 + 5, 21},
  };
}

// Every vector build, on any row split, gives the picture the one-by-one mixing gives,
// from the work image and from strips that hold every column and row read or not all.
TEST(CoverageRule, TheVectorsMixExactlyAsOneSubpixelAfterAnother) {
  std::printf("vector build: %s\n", VectorIsaName(ChosenVectorIsa()));
  const int threads_before = StageThreads();
  for (const MixingCase& c : MixingCases()) {
    SCOPED_TRACE(c.name);
    const Sheet& sheet = c.sheet;
    const Picture work = Noise(c.work_width, c.work_height, 7);
    StretchColumns columns;
    columns.Plan(0.25, work.width);
    const Picture whole_strip = Noise(c.work_width / 4 + 1, c.work_height / 2 + 1, 11);
    const Picture cut_strip = Noise(c.work_width / 4 - 2, c.work_height / 3, 13);
    const uint32_t background = 0x5A3C96;
    auto one_by_one = [&](const auto& source) {
      Picture display(sheet.width, sheet.height, background);
      InterlaceByCoverage(sheet, source, display.writable(), CoverageMixing::one_by_one);
      return display;
    };
    const StretchedStrip through_whole{whole_strip.view(), columns.source.data(), work.width, work.height, 0.5};
    const StretchedStrip through_cut{cut_strip.view(), columns.source.data(), work.width, work.height, 0.5};
    const Picture from_work = one_by_one(work.view()), from_whole = one_by_one(through_whole),
                  from_cut = one_by_one(through_cut);
    for (int threads : {1, 2, 3, 4}) {
      SetStageThreads(threads);
      auto vectors = [&](const auto& source) {
        Picture display(sheet.width, sheet.height, background);
        InterlaceForSheet(sheet, source, display.writable());
        return display;
      };
      EXPECT_EQ(vectors(work.view()).words, from_work.words) << threads << " thread(s), from the work image";
      EXPECT_EQ(vectors(through_whole).words, from_whole.words) << threads << " thread(s), from the whole strip";
      EXPECT_EQ(vectors(through_cut).words, from_cut.words) << threads << " thread(s), from the cut strip";
    }
  }
  SetStageThreads(threads_before);
}

}  // namespace

TEST(SheetPatterns, OneViewLitAndNumberedViewsOfAnySize) {
  Sheet sheet = StandardSheet();
  sheet.views = 11;
  const Picture lit = PatternStrip(sheet, SheetPattern::one_view, 10, 8, 6);
  ASSERT_EQ(lit.width, 88);
  for (int y = 0; y < lit.height; ++y)
    for (int x = 0; x < lit.width; ++x) ASSERT_EQ(lit.row(y)[x], x >= 80 ? 0xFFFFFFu : 0u) << x;
  // Every view a colour of its own, and its number in black in the middle.
  for (const auto& [w, h] : {std::pair{320, 240}, std::pair{8, 6}, std::pair{1, 1}}) {
    const Picture numbered = PatternStrip(sheet, SheetPattern::numbered, 0, w, h);
    ASSERT_EQ(numbered.words.size(), static_cast<size_t>(w) * 11 * h);
    for (int v = 1; v < sheet.views; ++v) EXPECT_NE(numbered.row(0)[v * w], 0u);
    if (w == 320) {
      EXPECT_NE(numbered.row(0)[0], numbered.row(0)[320]);
      int black = 0;
      for (int y = 0; y < h; ++y) black += numbered.row(y)[10 * w + 92] == 0;
      EXPECT_GT(black, h / 4);  // the "1" of "10"
    }
  }
}
