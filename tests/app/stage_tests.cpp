// The fast picture stages against the literal single-pixel form, over sizes, view
// counts, shifts and pitches that reach every edge rule, and on any thread count.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/lenti_run.h"
#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "framework/image/clear_image.h"
#include "framework/image/graphs.h"
#include "framework/image/image_window.h"
#include "framework/image/shapes.h"
#include "literal_stages.h"
#include "slot_fixture.h"

namespace {

// Random colours, so positions no write reaches show whether they kept their content.
void FillRandom(std::vector<uint32_t>& memory, std::mt19937& random) {
  for (auto& w : memory) w = random() & 0xFFFFFF;
}

// A depth picture with flat regions and edges of every kind, so holes open both ways.
void FillDepth(std::vector<uint32_t>& depth, int width, int height, std::mt19937& random) {
  for (int y = 0; y < height; ++y) {
    int level = random() % 256;
    for (int x = 0; x < width; ++x) {
      if (random() % 9 == 0) level = random() % 256;
      depth[static_cast<size_t>(y) * width + x] = level * 0x010101u;
    }
  }
}

struct Case {
  int width, height, views, shift;
  double lens_pitch;
  int work_wider = 0;  // columns of the work image beyond what the stretch writes
};

// How a test looks at "lenti-work" after the passes: each framework path that reads it,
// writes it or writes the strip it is stretched from. With "show" off the stretch is
// still pending then, and each path must find what the literal form wrote.
struct WorkReader {
  const char* name;
  std::vector<uint32_t> (*read)(SlotFixture& slots);
};

// Every pixel of the work image through a single-pixel read; the slot is current
// already, so the read itself must see the fill.
template <int (*Read)(int, int)>
std::vector<uint32_t> WorkThroughPixelReads(SlotFixture& slots) {
  kvr_current_image = kSlotWork;
  std::vector<uint32_t> seen(slots.memory(kSlotWork).size());
  const int width = kvr_images[kSlotWork].width;
  for (size_t i = 0; i < seen.size(); ++i)
    seen[i] = static_cast<uint32_t>(Read(static_cast<int>(i % width), static_cast<int>(i / width)));
  return seen;
}
std::vector<uint32_t> WorkThroughGetImage(SlotFixture& slots) {
  kvr_current_image = kSlotWork;
  std::vector<uint32_t> seen(slots.memory(kSlotWork).size());
  KVR_GetImage(seen.data(), 0, 0, kvr_images[kSlotWork].width, kvr_images[kSlotWork].height);
  return seen;
}
std::vector<uint32_t> WorkAfterSelect(SlotFixture& slots) {
  KVR_Select(kSlotWork);
  return slots.memory(kSlotWork);
}
std::vector<uint32_t> WorkAfterPSet(SlotFixture& slots) {
  kvr_current_image = kSlotWork;
  KVR_PSet(1, 0, 0x123456);  // a fill run later would overwrite it
  return slots.memory(kSlotWork);
}
std::vector<uint32_t> WorkAfterStripPutImage(SlotFixture& slots) {
  const std::vector<uint32_t> block(16 * 4, 0xABCDEF);
  KVR_Select(kSlotStrip);
  KVR_PutImage(block.data(), 3, 16, 4);
  return slots.memory(kSlotWork);
}
std::vector<uint32_t> WorkThroughGetRow(SlotFixture& slots) {
  kvr_current_image = kSlotWork;
  const int width = kvr_images[kSlotWork].width;
  std::vector<uint32_t> seen(slots.memory(kSlotWork).size());
  for (int y = 0; y < kvr_images[kSlotWork].height; ++y) KVR_GetRow(seen.data() + static_cast<size_t>(y) * width, y, width);
  return seen;
}
std::vector<uint32_t> WorkAfterLine(SlotFixture& slots) {
  kvr_current_image = kSlotWork;
  KVR_Line(0x00FF00, 0, 0, 7, 0);
  return slots.memory(kSlotWork);
}
std::vector<uint32_t> WorkAfterStripCleared(SlotFixture& slots) {
  KVR_ClearImage(kSlotStrip);
  return slots.memory(kSlotWork);
}
std::vector<uint32_t> WorkAfterStripDestroyed(SlotFixture& slots) {
  KVR_DestroyImage(kSlotStrip);
  return slots.memory(kSlotWork);
}
std::vector<uint32_t> WorkAfterOneViewMore(SlotFixture& slots) {
  SynthesiseLeftView(0, 160);  // the strip changes outside the framework's calls
  return slots.memory(kSlotWork);
}
std::vector<uint32_t> DisplayInterlacedAgain(SlotFixture& slots) {
  // Right after a stretch the interlacer samples the strip through its tables; the
  // second time it reads the work image itself.
  InterlaceIntoDisplay();
  return slots.memory(kSlotDisplay);
}

constexpr WorkReader kWorkReaders[] = {
    {"KVR_Point", WorkThroughPixelReads<KVR_Point>},
    {"KVR_Peek", WorkThroughPixelReads<KVR_Peek>},
    {"KVR_GetImage", WorkThroughGetImage},
    {"KVR_Select", WorkAfterSelect},
    {"KVR_PSet", WorkAfterPSet},
    {"KVR_PutImage into the strip", WorkAfterStripPutImage},
    {"KVR_GetRow", WorkThroughGetRow},
    {"KVR_Line", WorkAfterLine},
    {"KVR_ClearImage of the strip", WorkAfterStripCleared},
    {"KVR_DestroyImage of the strip", WorkAfterStripDestroyed},
    {"a view written into the strip", WorkAfterOneViewMore},
};

struct Pictures {
  std::vector<uint32_t> strip, display, work_seen;
};

// show off: the pass's one dispatch; show off stage by stage: the stages one call each.
enum class Form { literal, show_on, show_off, show_off_stage_by_stage };
const char* FormName(Form form) {
  return form == Form::show_on ? "show on" : form == Form::show_off ? "show off" : "show off stage by stage";
}

// Two passes on fresh camera pictures, then "lenti-work" looked at through one path.
Pictures RunPasses(const Case& c, Form form, int threads, unsigned seed, const WorkReader& reader) {
  std::mt19937 random(seed);
  SlotFixture slots;
  std::vector<uint32_t>& base = slots.make(kSlotBasePicture, 320, 240);
  std::vector<uint32_t>& depth = slots.make(kSlotDepth, 320, 240);
  // Earlier content everywhere: positions no write reaches must keep it.
  FillRandom(slots.make(kSlotStrip, 320 * c.views, 240), random);
  FillRandom(slots.make(kSlotWork, std::max(1, 3 * c.width * c.views) + c.work_wider, std::max(1, c.height)), random);
  FillRandom(slots.make(kSlotDisplay, std::max(1, c.width), std::max(1, c.height)), random);
  disp_width = c.width;
  disp_height = c.height;
  view_num = c.views;
  shift_max = c.shift;
  pitch = c.lens_pitch;
  view_width = 320;
  strip_height = 240;
  scale_x = static_cast<double>(view_width) / (3 * disp_width);
  scale_y = static_cast<double>(strip_height) / disp_height;
  SetStageThreads(threads);
  for (int pass = 0; pass < 2; ++pass) {
    FillRandom(base, random);
    FillDepth(depth, 320, 240, random);
    if (form == Form::literal) {
      LiteralSynthesiseViews();
      LiteralResampleStrip();
      LiteralInterlace();
      continue;
    }
    // The order of the live loop's pass.
    DropWorkFillTheNextStretchReplaces();
    if (form == Form::show_off) {
      SynthesiseViewsAndInterlace();
      continue;
    }
    SynthesiseViews();
    if (form == Form::show_on) ResampleStrip();
    else ResampleStripWhenSeen();
    InterlaceIntoDisplay();
  }
  Pictures got{slots.memory(kSlotStrip), slots.memory(kSlotDisplay), {}};
  got.work_seen = reader.read(slots);
  return got;
}

class StagesMatchLiteralForm : public ::testing::TestWithParam<Case> {};

TEST_P(StagesMatchLiteralForm, BitForBitWithShowOnAndOffOnEveryThreadCount) {
  const Case c = GetParam();
  for (const WorkReader& reader : kWorkReaders) {
    SCOPED_TRACE(reader.name);
    const Pictures expected = RunPasses(c, Form::literal, 1, 7, reader);
    for (Form form : {Form::show_on, Form::show_off, Form::show_off_stage_by_stage})
      for (int threads : {1, 2, 3}) {
        SCOPED_TRACE(std::string(FormName(form)) + ", threads " + std::to_string(threads));
        const Pictures got = RunPasses(c, form, threads, 7, reader);
        EXPECT_EQ(got.strip, expected.strip);
        EXPECT_EQ(got.display, expected.display);
        EXPECT_EQ(got.work_seen, expected.work_seen) << "lenti-work";
      }
  }
}

TEST_P(StagesMatchLiteralForm, InterlacingFromTheWorkImageGivesTheSamePicture) {
  const Case c = GetParam();
  const WorkReader again{"interlaced again", DisplayInterlacedAgain};
  const Pictures expected = RunPasses(c, Form::literal, 1, 7, again);
  for (Form form : {Form::show_on, Form::show_off, Form::show_off_stage_by_stage}) {
    SCOPED_TRACE(FormName(form));
    const Pictures got = RunPasses(c, form, 2, 7, again);
    EXPECT_EQ(got.work_seen, expected.display);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StagesMatchLiteralForm,
    ::testing::Values(Case{800, 480, 9, 80, 17.357},  // the start values
                      Case{37, 31, 3, 320, 17.357},   // odd sizes, height not a multiple of 3
                      Case{50, 20, 11, 0, 0.0},       // pitch 0, no shift
                      Case{40, 22, 3, 80, 500.0},     // pitch above the row width
                      Case{9, 5, 11, 320, 5.5},       // views wider than the display
                      Case{101, 481, 5, 7, 3.3},      // two rows belong to no row group
                      Case{37, 31, 3, 80, 17.357, 5},  // work image wider than the stretch
                      // A 1080p row: blend fractions a hair off ratios of small numbers.
                      Case{1920, 33, 9, 80, 19.1},
                      Case{700, 12, 9, 80, 0.7}),  // a lens narrower than a sub-pixel: every step blends
    [](const ::testing::TestParamInfo<Case>& param) {
      const Case& c = param.param;
      return std::to_string(c.width) + "x" + std::to_string(c.height) + "_views" + std::to_string(c.views) +
             "_shift" + std::to_string(c.shift) + "_pitch" + std::to_string(static_cast<int>(c.lens_pitch * 1000)) +
             (c.work_wider ? "_work_wider" + std::to_string(c.work_wider) : "");
    });

TEST(BlendColours, MixesEachChannelAndTruncates) {
  EXPECT_EQ(BlendColours(0xFF0000, 0x0000FF, 0.25), 0xBF003Fu);  // 191.25 and 63.75
  EXPECT_EQ(BlendColours(0x102030, 0x102030, 0.928555), 0x102030u);
  EXPECT_EQ(BlendColours(0xFFFFFF, 0x000000, 0.0), 0xFFFFFFu);
}

TEST(PutSubpixelTriple, ReplacesOneChannelOfThreePixels) {
  SlotFixture slots;
  auto& display = slots.make(kSlotDisplay, 4, 3);
  for (auto& p : display) p = 0x445566;
  PutSubpixelTriple(4, 0x112233, 0);
  EXPECT_EQ(display[1], 0x445533u);          // blue of (1, 0)
  EXPECT_EQ(display[4 + 2], 0x115566u);      // red of (2, 1)
  EXPECT_EQ(display[8 + 2], 0x442266u);      // green of (2, 2)
  int changed = 0;
  for (auto p : display) changed += p != 0x445566;
  EXPECT_EQ(changed, 3);
  PutSubpixelTriple(-1, 0, 0);  // negative positions write nothing
  PutSubpixelTriple(12, 0, 0);  // beyond the right edge
  EXPECT_EQ(display[1], 0x445533u);
}

TEST(Stages, ClosedSlotsAreSkipped) {
  std::mt19937 random(3);
  SlotFixture slots;
  FillRandom(slots.make(kSlotBasePicture, 320, 240), random);
  FillRandom(slots.make(kSlotDepth, 320, 240), random);
  slots.make(kSlotStrip, 960, 240);
  slots.make(kSlotWork, 30, 10);
  slots.make(kSlotDisplay, 10, 10);
  disp_width = 10;
  disp_height = 10;
  view_num = 3;
  shift_max = 80;
  pitch = 17.357;
  scale_x = 320.0 / 30;
  scale_y = 24.0;
  // The operator closed "display" and "lenti-display": their memory must stay untouched
  // and nothing else may be written in their place.
  kvr_images[kSlotStrip].used = 0;
  kvr_images[kSlotDisplay].used = 0;
  KVR_Select(kSlotWork);
  const auto work_before = slots.memory(kSlotWork);
  SynthesiseViews();
  ResampleStrip();
  InterlaceIntoDisplay();
  for (auto p : slots.memory(kSlotStrip)) ASSERT_EQ(p, 0u);
  for (auto p : slots.memory(kSlotDisplay)) ASSERT_EQ(p, 0u);
  EXPECT_EQ(slots.memory(kSlotWork), work_before);
}

}  // namespace

namespace {

TEST(Stages, DisplaySizesOfAnyIntWriteOnlyInsideTheImages) {
  // Sizes the operator may type, against images of the last size that could be made: the
  // stages end at once and write nothing outside (nor overflow, under the sanitizers).
  struct Size {
    int width, height;
  } sizes[] = {{-1000000000, 3}, {-1000000000, 480}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX},
               {INT_MAX, 3},     {1000000000, 480},  {-1, -1},           {0, 0}};
  for (const Size& size : sizes) {
    for (int views : {9, 11}) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", " << views << " views");
      std::mt19937 random(5);
      SlotFixture slots;
      FillRandom(slots.make(kSlotBasePicture, 320, 240), random);
      FillDepth(slots.make(kSlotDepth, 320, 240), 320, 240, random);
      FillRandom(slots.make(kSlotStrip, 320 * views, 240), random);
      FillRandom(slots.make(kSlotWork, 3 * 100 * views, 3), random);
      const std::vector<uint32_t> before = slots.make(kSlotDisplay, 100, 3);
      const std::vector<uint32_t> work_before = slots.memory(kSlotWork);
      disp_width = size.width;
      disp_height = size.height;
      view_num = views;
      shift_max = 80;
      pitch = 17.357;
      view_width = 320;
      strip_height = 240;
      scale_x = view_width / (3.0 * disp_width);
      scale_y = static_cast<double>(strip_height) / disp_height;
      ResampleStrip();
      InterlaceIntoDisplay();
      if (size.width <= 0 || size.height <= 0) {
        EXPECT_EQ(slots.memory(kSlotWork), work_before);
      }
      if (size.width <= 0 || size.height < 3) {
        EXPECT_EQ(slots.memory(kSlotDisplay), before);
      }
      // Triples at any position: only sub-pixels 0 and 299 of the one row group land.
      std::vector<uint32_t>& display = slots.memory(kSlotDisplay);
      std::fill(display.begin(), display.end(), 0u);
      for (int s : {INT_MIN, -1, 0, 299, 300, INT_MAX})
        for (int j : {INT_MIN, -1, 0, 1, INT_MAX}) PutSubpixelTriple(s, 0xFFFFFF, j);
      std::vector<uint32_t> expected(display.size(), 0u);
      expected[0] = 0xFF0000, expected[100] = 0x00FF00, expected[200] = 0x0000FF;  // s = 0
      expected[99] = 0x00FF00, expected[199] = 0x0000FF;                            // s = 299
      EXPECT_EQ(display, expected);
    }
  }
}

TEST(WorkImageLimits, ColumnsOfAnyWidthAndViewCountStayWithinInt) {
  struct Columns {
    int width, views, columns;
  } cases[] = {
      {800, 9, 21600},          {0, 9, 0},
      {-1000000000, 9, INT_MIN}, {1000000000, 9, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MAX, INT_MIN},
      {-5, 3, -45},
  };
  for (const Columns& c : cases) EXPECT_EQ(WorkImageColumns(c.width, c.views), c.columns) << c.width << " x " << c.views;
}

TEST(WorkImageLimits, ViewsAndSizesTheLoopAccepts) {
  struct Limit {
    long long width, height, views;
    bool fits;
  } limits[] = {
      {800, 480, 9, true},     {1920, 1240, 11, true},  // 63,360 columns
      {1920, 1240, 13, false},                           // wider than an image can be
      {800, 480, 27, true},    {800, 480, 29, false},
      {0, 0, 9, true},                                   // sizes below 1 are made 1
      {INT_MAX, INT_MAX, INT_MAX, false},                // no product may overflow
      {INT_MIN, INT_MIN, INT_MIN, true},                 // all made 1
      {1920, 1240, INT_MAX + 2LL, false},                // view_num+ from the largest count
      {-1000000000, 480, 9, true},
  };
  for (const Limit& l : limits)
    EXPECT_EQ(WorkImageFits(l.width, l.height, l.views), l.fits) << l.width << " x " << l.height << " x " << l.views;
}

}  // namespace

namespace {

TEST(FrameWords, BlueGreenRedBytesAndGreyBytesBecomeSlotWords) {
  std::vector<uint8_t> bgr(kFrameWidth * kFrameHeight * 3), grey(kFrameWidth * kFrameHeight);
  for (size_t i = 0; i < grey.size(); ++i) {
    bgr[3 * i] = 255;  // a pure blue frame
    bgr[3 * i + 1] = static_cast<uint8_t>(i);
    bgr[3 * i + 2] = static_cast<uint8_t>(i >> 8);
    grey[i] = static_cast<uint8_t>(i * 7);
  }
  grey[5] = 0x80;
  std::vector<uint32_t> words(grey.size());
  BgrToWords(bgr.data(), words.data());
  for (size_t i = 0; i < words.size(); ++i)
    ASSERT_EQ(words[i], ((i >> 8) & 0xFF) << 16 | (i & 0xFF) << 8 | 0xFF) << i;
  EXPECT_EQ(words[0], 0x0000FFu);
  GreyToWords(grey.data(), words.data());
  EXPECT_EQ(words[5], 0x808080u);
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(words[i], grey[i] * 0x010101u) << i;
}

}  // namespace
