// The stages on memory whose rows are longer than the pictures (a stride beyond the
// width) give the pictures they give on tight rows, and never touch what lies between;
// the views and the interlacing in one dispatch give what they give one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lenti/interlace.h"
#include "lenti/sheet.h"
#include "lenti/sheet_interlace.h"
#include "lenti/stage_threads.h"
#include "lenti/stretch.h"
#include "lenti/views.h"

namespace {

constexpr uint32_t kPadding = 0xDEADBEEF;

// A picture in memory of `stride` words a row, the words past its width set to kPadding.
template <typename Element>
struct Memory {
  int width, height, stride;
  std::vector<Element> words;
  Memory(int w, int h, int extra, Element padding) : width(w), height(h), stride(w + extra), words(size_t(stride) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = w; x < stride; ++x) words[size_t(y) * stride + x] = padding;
  }
  Element& at(int x, int y) { return words[size_t(y) * stride + x]; }
  lenti::Plane<Element> view() { return {words.data(), width, height, stride}; }
  lenti::Plane<const Element> const_view() { return {words.data(), width, height, stride}; }
  // The picture without its padding; the padding must still hold `padding`.
  std::vector<Element> picture(Element padding) {
    std::vector<Element> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < stride; ++x) {
        if (x < width) out.push_back(at(x, y));
        else EXPECT_EQ(at(x, y), padding) << x << ", " << y;
      }
    return out;
  }
};

struct Pictures {
  std::vector<uint32_t> strip, work, display_from_work, display_from_strip;
};

Pictures RunStages(int extra, int width, int height) {
  std::mt19937 random(11);
  constexpr int kViews = 9;
  Memory<uint32_t> base(320, 240, extra, kPadding), strip(320 * kViews, 240, extra, kPadding);
  Memory<uint8_t> depth(320, 240, extra, 0x5A);
  Memory<uint32_t> work(3 * width * kViews, height, extra, kPadding);
  Memory<uint32_t> display(width, height, extra, kPadding), display2(width, height, extra, kPadding);
  for (int y = 0; y < 240; ++y) {
    int level = random() % 256;
    for (int x = 0; x < 320; ++x) {
      base.at(x, y) = random() & 0xFFFFFF;
      if (random() % 9 == 0) level = random() % 256;
      depth.at(x, y) = static_cast<uint8_t>(level);
    }
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) display.at(x, y) = display2.at(x, y) = random() & 0xFFFFFF;
  lenti::SynthesiseViews(base.const_view(), depth.const_view(), strip.view(), {kViews, 80});
  lenti::StretchColumns columns;
  const double scale_x = 320.0 / (3 * width), scale_y = 240.0 / height;
  columns.Plan(scale_x, work.width);
  lenti::StretchStrip(strip.const_view(), work.view(), columns, height, scale_y);
  const lenti::InterlaceSet set{17.357, kViews, width, height};
  lenti::Interlace(work.const_view(), display.view(), set);
  const lenti::StretchedStrip mirrored{strip.const_view(), columns.source.data(), work.width, work.height, scale_y};
  lenti::Interlace(mirrored, display2.view(), set);
  return {strip.picture(kPadding), work.picture(kPadding), display.picture(kPadding), display2.picture(kPadding)};
}

TEST(PlainMemory, RowsLongerThanThePicturesGiveTheSamePicturesAndKeepTheirPadding) {
  for (int threads : {1, 3}) {
    lenti::SetStageThreads(threads);
    for (auto [width, height] : {std::pair{800, 480}, std::pair{37, 31}}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << threads << " threads");
      const Pictures tight = RunStages(0, width, height);
      const Pictures padded = RunStages(5, width, height);
      EXPECT_EQ(padded.strip, tight.strip);
      EXPECT_EQ(padded.work, tight.work);
      EXPECT_EQ(padded.display_from_work, tight.display_from_work);
      // Read through the column table, the strip gives what its stretch gives.
      EXPECT_EQ(tight.display_from_strip, tight.display_from_work);
      EXPECT_EQ(padded.display_from_strip, tight.display_from_work);
    }
  }
}

// The views and the interlacing in one dispatch give the strip and the display the two
// stages give one after the other, for either rule and any thread count; the strip is
// taller than the views, so some row groups read rows no band writes.
TEST(PlainMemory, ViewsAndInterlacingInOneDispatchGiveWhatTheStagesGiveOneByOne) {
  lenti::Sheet slanted = lenti::StandardSheet();
  slanted.rule = lenti::InterlaceRule::coverage;
  slanted.slant = 0.35;
  for (const lenti::Sheet& sheet : {lenti::StandardSheet(), slanted})
    for (int threads : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << lenti::InterlaceRuleName(sheet.rule) << ", " << threads << " threads");
      lenti::SetStageThreads(threads);
      std::mt19937 random(17);
      Memory<uint32_t> base(320, 200, 0, 0);
      Memory<uint8_t> depth(320, 200, 0, 0);
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
          base.at(x, y) = random() & 0xFFFFFF;
          depth.at(x, y) = static_cast<uint8_t>(random() % 4 == 0 ? random() : 0);
        }
      Memory<uint32_t> strip(320 * sheet.views, 240, 0, 0), display(sheet.width, sheet.height, 0, 0);
      for (auto& w : strip.words) w = random() & 0xFFFFFF;
      for (auto& w : display.words) w = random() & 0xFFFFFF;
      Memory<uint32_t> strip_again = strip, display_again = display;
      lenti::StretchColumns columns;
      columns.Plan(320.0 / (3 * sheet.width), 3 * sheet.width * sheet.views);
      auto through = [&](Memory<uint32_t>& s) {
        return lenti::StretchedStrip{s.const_view(), columns.source.data(), columns.columns(), sheet.height,
                                     240.0 / sheet.height};
      };
      const lenti::ViewSet views{sheet.views, sheet.shift};
      lenti::SynthesiseViews(base.const_view(), depth.const_view(), strip.view(), views);
      lenti::InterlaceForSheet(sheet, through(strip), display.view());
      lenti::SynthesiseAndInterlaceForSheet(sheet, base.const_view(), depth.const_view(), strip_again.view(), views,
                                            through(strip_again), display_again.view());
      EXPECT_EQ(strip_again.words, strip.words);
      EXPECT_EQ(display_again.words, display.words);
    }
}

}  // namespace
