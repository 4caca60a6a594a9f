// The hidden work image on real image windows of the test's X server: after passes with
// "show" off its stretch is still pending, and every way the framework shows it (an
// expose, KVR_Update, zoom, re-creating or closing the strip it reads, a copy or a file
// loaded into it) shows the fresh stretch, read back from the server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "framework/image/image_files.h"
#include "image_slot_test.h"
#include "platform/surface.h"
#include "x_driver.h"

namespace {

constexpr int kWidth = 40, kHeight = 30, kViews = 3;
constexpr int kWorkWidth = 3 * kWidth * kViews;

class WorkWindow : public ImageSlotTest {
 protected:
  void SetUp() override {
    ImageSlotTest::SetUp();
    disp_width = kWidth;
    disp_height = kHeight;
    view_num = kViews;
    shift_max = 80;
    pitch = 17.357;
    ASSERT_EQ(KVR_CreateImage(kSlotBasePicture, "basepic", 0, 0, 320, 240, 100), 0);
    ASSERT_EQ(KVR_CreateImage(kSlotDepth, "depth", 320, 0, 320, 240, 100), 0);
    ASSERT_EQ(KVR_CreateImage(kSlotStrip, "display", 0, 260, 320 * kViews, 240, 0), 0);
    ASSERT_EQ(KVR_CreateImage(kSlotWork, "lenti-work", 0, 520, kWorkWidth, kHeight, 100), 0);
    ASSERT_EQ(KVR_CreateImage(kSlotDisplay, "lenti-display", 400, 0, kWidth, kHeight, 100), 0);
    view_width = kvr_images[kSlotStrip].width / view_num;
    strip_height = kvr_images[kSlotStrip].height;
    scale_x = static_cast<double>(view_width) / (3 * disp_width);
    scale_y = static_cast<double>(strip_height) / disp_height;
    window = driver.wait_for_window("lenti-work(100%)");
    ASSERT_NE(window, 0u);
    pump();
    // Earlier content that the stretch overwrites, so a stale picture shows.
    std::mt19937 random(11);
    for (int i = 0; i < kWorkWidth * kHeight; ++i) pixels[kSlotWork].words[i] = random() & 0xFFFFFF;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 320 * 240; ++i) {
        pixels[kSlotBasePicture].words[i] = random() & 0xFFFFFF;
        pixels[kSlotDepth].words[i] = (random() % 3 == 0 ? random() % 256 : 0) * 0x010101u;
      }
      DropWorkFillTheNextStretchReplaces();
      SynthesiseViews();
      ResampleStripWhenSeen();
      InterlaceIntoDisplay();
      KVR_Update(kSlotDisplay);
    }
    ASSERT_TRUE(HasPendingFill(kSlotWork));
    expected = FreshStretch();
    ASSERT_NE(WorkMemory(), expected) << "the work image was stretched before anything looked at it";
  }

  // The stretch of the strip as it is now: work pixel (x, y) is strip pixel
  // (x * scale_x, y * scale_y), each product truncated.
  static std::vector<uint32_t> FreshStretch() {
    const uint32_t* strip = pixels[kSlotStrip].words;
    const int strip_width = kvr_images[kSlotStrip].width;
    std::vector<uint32_t> work(static_cast<size_t>(kWorkWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWorkWidth; ++x)
        work[static_cast<size_t>(y) * kWorkWidth + x] =
            strip[static_cast<int>(y * scale_y) * strip_width + static_cast<int>(x * scale_x)];
    return work;
  }
  static std::vector<uint32_t> WorkMemory() {
    return {pixels[kSlotWork].words, pixels[kSlotWork].words + kWorkWidth * kHeight};
  }
  // The window shows the expected picture, each screen pixel `factor` times as large.
  bool Shows(int factor) const {
    const kvt::Picture p = driver.grab(driver.find_window_with_prefix("lenti-work("));
    if (p.width != kWorkWidth * factor || p.height != kHeight * factor) return false;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.at(x, y) != expected[static_cast<size_t>(y / factor) * kWorkWidth + x / factor]) return false;
    return true;
  }
  bool ShowsAfterPumping(int factor) const {
    return kvt::wait_until([&] {
      pump();
      return Shows(factor);
    });
  }

  kvt::XDriver driver;
  kvt::XWindowId window = 0;
  std::vector<uint32_t> expected;
};

TEST_F(WorkWindow, ExposeShowsTheFreshStretch) {
  // As when a window that covered it goes away: the server asks for a repaint.
  XClearArea(driver.display(), window, 0, 0, 0, 0, True);
  XFlush(driver.display());
  EXPECT_TRUE(ShowsAfterPumping(1));
  EXPECT_FALSE(HasPendingFill(kSlotWork));
}

// A copy into the work image from the mailbox's bitmap request, at its origin: the
// stretch must land first, or it would overwrite the copy.
constexpr int kBlitWidth = 4, kBlitHeight = 3;
constexpr uint32_t kBlitColour = 0x00FF7F;
void BlitIntoWork() {
  platform::Surface* bitmap = platform::create_surface(kBlitWidth, kBlitHeight, 32);
  std::fill_n(reinterpret_cast<uint32_t*>(bitmap->pixels), kBlitWidth * kBlitHeight, kBlitColour);
  kvr_current_image = kSlotWork;  // current already: the copy itself must see the fill
  BlitToCurrent(bitmap);
  KVR_Update(kSlotWork);
}
// A picture file of the same block loaded into the work image at its origin.
void LoadIntoWork() {
  const std::string file = "/tmp/kvr_work_window_block_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(KVR_CreateImage(9, "block", 700, 0, kBlitWidth, kBlitHeight, 100), 0);
  std::fill_n(pixels[9].words, kBlitWidth * kBlitHeight, kBlitColour);
  ASSERT_EQ(KVR_SaveImage(KVR_FORMAT_PNG, file.c_str(), kBlitWidth, kBlitHeight), 0);
  kvr_current_image = kSlotWork;  // current already: the load itself must see the fill
  EXPECT_EQ(KVR_LoadImage(file.c_str(), 0, 0), 0);
  std::remove(file.c_str());
  KVR_Update(kSlotWork);
}
void WithBlit(std::vector<uint32_t>& work) {
  for (int y = 0; y < kBlitHeight; ++y)
    for (int x = 0; x < kBlitWidth; ++x) work[static_cast<size_t>(y) * kWorkWidth + x] = kBlitColour;
}

struct Way {
  const char* name;
  void (*show)();
  int factor;
  void (*changes)(std::vector<uint32_t>& expected) = nullptr;  // what the way itself writes
};
const Way kWays[] = {
    {"KVR_Update", [] { KVR_Update(kSlotWork); }, 1},
    {"KVR_Zoom_to_200", [] { KVR_Zoom(kSlotWork, 200); }, 2},
    {"strip_recreated", [] {
       KVR_ResizeImage(kSlotStrip, 320 * kViews, 240);  // frees the memory the stretch reads
       KVR_Update(kSlotWork);
     }, 1},
    {"strip_closed", [] {
       KVR_DestroyImage(kSlotStrip);
       KVR_Update(kSlotWork);
     }, 1},
    {"BlitToCurrent", BlitIntoWork, 1, WithBlit},
    {"KVR_LoadImage", LoadIntoWork, 1, WithBlit},
};

class WorkWindowShown : public WorkWindow, public testing::WithParamInterface<Way> {};

TEST_P(WorkWindowShown, ShowsTheFreshStretch) {
  if (GetParam().changes) GetParam().changes(expected);
  GetParam().show();
  EXPECT_TRUE(ShowsAfterPumping(GetParam().factor));
  EXPECT_EQ(WorkMemory(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, WorkWindowShown, testing::ValuesIn(kWays),
                         [](const testing::TestParamInfo<Way>& way) { return std::string(way.param.name); });

}  // namespace
