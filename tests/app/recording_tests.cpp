// Recording "lenti-display" and saving the views as a quilt, on real image windows of the
// test's X server: a recording of 60 passes decodes to 60 frames, each the display of its
// pass (paired by index); the caption carries the state; a new display size and closing
// the window stop it with a whole file; a recording of the quilt holds the quilt of each
// pass until the view count changes; a quilt of 9 views decodes into the views in tile
// order; the quilt's layout and name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/display_recording.h"
#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/quilt.h"
#include "framework/image/image_extensions.h"
#include "image_slot_test.h"
#include "platform/image_codec.h"
#include "video_reader.h"
#include "x_driver.h"

namespace {

namespace fs = std::filesystem;

// Checks recorded videos and the saved quilt by decoding them and comparing their pixels with
// copies taken while the stages ran. SetUp opens the five image slots and fills in the global
// state the stages read; pass() then runs one round of the stages and hands back the display it
// made. An active recording gets its frame from the RecordDisplay call near the end of a pass, so
// a test that changes the size or view count calls RecordDisplay once more before it reads the
// file. The layout test at the end needs neither windows nor slots.
class DisplayRecordingTest : public ImageSlotTest {
 protected:
  void SetUp() override {
    ImageSlotTest::SetUp();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kvr_recording_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    disp_width = 800;
    disp_height = 480;
    view_num = 9;
    shift_max = 80;
    pitch = 17.357;
    ASSERT_EQ(KVR_CreateImage(kSlotBasePicture, "basepic", 0, 0, kFrameWidth, kFrameHeight, 100), 0);
    ASSERT_EQ(KVR_CreateImage(kSlotDepth, "depth", 320, 0, kFrameWidth, kFrameHeight, 100), 0);
    ASSERT_EQ(KVR_CreateImage(kSlotStrip, "display", 0, 260, kFrameWidth * view_num, kFrameHeight, 0), 0);
    // Three sub-pixels for each display column and view: 3 * 800 * 9 = 21600 columns by 480 rows.
    ASSERT_EQ(KVR_CreateImage(kSlotWork, "lenti-work", 0, 520, 3 * disp_width * view_num, disp_height, 0), 0);
    ASSERT_EQ(KVR_CreateImage(kSlotDisplay, "lenti-display", 400, 0, disp_width, disp_height, 100), 0);
    // Taken from the slots as they were really created, so the scales below agree with the images.
    // scale_x is view columns per display sub-pixel, that is view_width / 2400 here.
    view_width = kvr_images[kSlotStrip].width / view_num;
    strip_height = kvr_images[kSlotStrip].height;
    scale_x = static_cast<double>(view_width) / (3 * disp_width);
    scale_y = static_cast<double>(strip_height) / disp_height;
    pump();
  }
  void TearDown() override {
    // Recordings end while the slots and the folder still exist; the folder goes last because the
    // video files are in it.
    StopRecordings("the test's end");
    ImageSlotTest::TearDown();
    fs::remove_all(dir);
  }

  // One pass of the loop on a new random base picture and depth; the display it shows.
  std::vector<uint32_t> pass() {
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
      // Masked to 24 bits, because a slot word holds red, green and blue with the top byte zero.
      pixels[kSlotBasePicture].words[i] = random() & 0xFFFFFF;
      // About one pixel in three gets a random depth and the rest are 0. The factor repeats the
      // level in all three channels: 0x80 becomes 0x808080.
      pixels[kSlotDepth].words[i] = (random() % 3 == 0 ? random() % 256 : 0) * 0x010101u;
    }
    // The order matters: the strip is made from the base picture and depth, the work image from
    // the strip, and the display from the work image. RecordDisplay follows them, so the frame
    // belongs to this pass.
    SynthesiseViews();
    ResampleStrip();
    InterlaceIntoDisplay();
    KVR_Update(kSlotDisplay);
    RecordDisplay();
    pump();
    // Returned as a copy, since the next pass draws over the same slot memory.
    return std::vector<uint32_t>(pixels[kSlotDisplay].words, pixels[kSlotDisplay].words + disp_width * disp_height);
  }
  std::string caption() {
    pump();
    // The prefix ends at the bracket, so the window is found whatever zoom or recording text
    // follows it.
    return driver.window_title(driver.find_window_with_prefix("lenti-display("));
  }

  fs::path dir;
  // A fixed seed in a fixture built anew for each test, so a failing frame comes out the same on a
  // rerun.
  std::mt19937 random{5};
  kvt::XDriver driver;
};

TEST_F(DisplayRecordingTest, SixtyPassesDecodeToSixtyFramesEachTheDisplayOfItsPass) {
  const std::string file = (dir / "display.mkv").string();
  StartRecording(file);
  // rfind with start position 0 can match at the beginning only, so this is a "starts with" check;
  // the text after REC is left open.
  EXPECT_EQ(caption().rfind("lenti-display(100%) REC ", 0), 0u) << caption();
  std::vector<std::vector<uint32_t>> shown;
  for (int k = 0; k < 60; ++k) shown.push_back(pass());
  StopRecording("Stop");
  EXPECT_EQ(caption(), "lenti-display(100%)");
  EXPECT_EQ(kvr_images[kSlotDisplay].title, std::string("lenti-display"));

  const media_test::DecodedPictures got = media_test::read_pictures(file);
  EXPECT_EQ(got.fault, "");
  ASSERT_EQ(got.width, disp_width);
  ASSERT_EQ(got.height, disp_height);
  // An assertion that ends the test, since the loop below indexes both lists by the same k.
  ASSERT_EQ(got.pictures.size(), shown.size());
  for (size_t k = 0; k < shown.size(); ++k) ASSERT_TRUE(got.pictures[k] == shown[k]) << "frame " << k;
  // Real times: they grow with the passes.
  for (size_t k = 1; k < got.seconds.size(); ++k) EXPECT_GT(got.seconds[k], got.seconds[k - 1]) << "frame " << k;
}

TEST_F(DisplayRecordingTest, ANewDisplaySizeOrClosingTheWindowStopsItWithAWholeFile) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. An ASSERT inside one
    // leaves just that lambda.
    void (*change)();
  };
  const Case cases[] = {
      {"new width", [] { ASSERT_EQ(KVR_ResizeImage(kSlotDisplay, 640, 480), 0); }},
      {"closed", [] { KVR_DestroyImage(kSlotDisplay); }},
  };
  for (const Case& c : cases) {
    const std::string file = (dir / (std::string(c.what) + ".mkv")).string();
    // The first case leaves a display 640 wide, so the second starts by making the 800 x 480 one
    // again. On the first round the slot is as SetUp left it and nothing is remade.
    if (kvr_images[kSlotDisplay].used.load() == 0 || kvr_images[kSlotDisplay].width != disp_width) {
      KVR_DestroyImage(kSlotDisplay);
      ASSERT_EQ(KVR_CreateImage(kSlotDisplay, "lenti-display", 400, 0, disp_width, disp_height, 100), 0);
    }
    StartRecording(file);
    for (int k = 0; k < 5; ++k) pass();
    ASSERT_TRUE(fs::exists(file)) << c.what;
    c.change();
    // Called without a new pass: the changed or closed display must not add a sixth frame to the
    // five recorded.
    RecordDisplay();
    // Stopped: a new recording can start, and the file is whole.
    const media_test::DecodedPictures got = media_test::read_pictures(file);
    EXPECT_EQ(got.fault, "") << c.what;
    EXPECT_EQ(got.pictures.size(), 5u) << c.what;
    // After the "closed" case there is no window whose caption could be read.
    if (kvr_images[kSlotDisplay].used.load() == 1) {
      EXPECT_EQ(caption(), "lenti-display(100%)") << c.what;
    }
  }
}

TEST_F(DisplayRecordingTest, AQuiltRecordingHoldsTheQuiltOfEachPassUntilTheViewCountChanges) {
  const std::string file = (dir / "quilt.mkv").string();
  StartQuiltRecording(file);
  std::vector<std::vector<uint32_t>> quilts;
  for (int k = 0; k < 6; ++k) {
    pass();
    std::vector<uint32_t> quilt;
    int width = 0, height = 0;
    QuiltLayout layout;
    // Built from the strip that the pass has just left behind, so it must equal the frame recorded
    // in that pass.
    ASSERT_TRUE(CurrentQuilt(quilt, width, height, layout));
    quilts.push_back(quilt);
  }
  // Nine views make 3 x 3 tiles and seven make 7 x 1, so the quilt no longer fits the video's
  // frame size. The count goes back to 9 after the call, as it is global state that matches the
  // open slots.
  view_num = 7;
  RecordDisplay();
  view_num = 9;
  const media_test::DecodedPictures got = media_test::read_pictures(file);
  EXPECT_EQ(got.fault, "");
  ASSERT_EQ(got.width, 3 * kFrameWidth);
  ASSERT_EQ(got.height, 3 * kFrameHeight);
  // Six passes, six frames: the call made with seven views must not have added one.
  ASSERT_EQ(got.pictures.size(), quilts.size());
  for (size_t k = 0; k < quilts.size(); ++k) ASSERT_TRUE(got.pictures[k] == quilts[k]) << "frame " << k;
}

TEST_F(DisplayRecordingTest, ARecordingStoppedBeforeItsFirstFrameLeavesNoFile) {
  const std::string file = (dir / "empty.mkv").string();
  StartRecording(file);
  // The file is there from the start of the recording, so its absence below means that stopping
  // removed it.
  EXPECT_TRUE(fs::exists(file));
  StopRecording("record stop");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(DisplayRecordingTest, AQuiltOfNineViewsDecodesIntoTheViewsInTileOrder) {
  pass();
  const fs::path previous = fs::current_path();
  // SaveQuilt gets a bare name and writes to the current folder, so the test moves into its own
  // folder for the call and then back.
  fs::current_path(dir);
  SaveQuilt("views");
  fs::current_path(previous);
  const std::optional<platform::DecodedImage> quilt =
      platform::decode_image_file((dir / "views_qs3x3a1.3333.png").string());
  ASSERT_TRUE(quilt.has_value());
  ASSERT_EQ(quilt->width, 3 * kFrameWidth);
  ASSERT_EQ(quilt->height, 3 * kFrameHeight);
  const uint32_t* strip = pixels[kSlotStrip].words;
  const int strip_width = kvr_images[kSlotStrip].width;
  // Tile t: column t % 3, row t / 3 counted from the bottom; the strip's view 8 - t.
  for (int tile = 0; tile < 9; ++tile) {
    // Tile 0 is bottom left, with top = 2 * kFrameHeight and view 8; tile 5 is column 2 of the
    // middle row with view 3; tile 8 is top right with view 0.
    const int left = tile % 3 * kFrameWidth, top = (2 - tile / 3) * kFrameHeight, view = 8 - tile;
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x)
        ASSERT_EQ(quilt->argb[(top + y) * quilt->width + left + x] & 0xFFFFFF,
                  strip[y * strip_width + view * kFrameWidth + x])
            << "tile " << tile << " at " << x << ", " << y;
  }
}

TEST(QuiltLayout, IsAsSquareAsTheCountAllowsAndNamedByItAndTheAspect) {
  struct Case {
    int views, columns, rows;
  };
  // The expected pair is the two closest factors of the count, the larger one as columns: 12 gives
  // 4 x 3 and not 6 x 2, and the prime 7 can only be 7 x 1.
  for (const Case c : {Case{9, 3, 3}, Case{7, 7, 1}, Case{12, 4, 3}, Case{8, 4, 2}, Case{16, 4, 4}, Case{1, 1, 1},
                       Case{2, 2, 1}, Case{45, 9, 5}}) {
    const QuiltLayout layout = QuiltLayoutFor(c.views);
    EXPECT_EQ(layout.columns, c.columns) << c.views;
    EXPECT_EQ(layout.rows, c.rows) << c.views;
  }
  // The number after "a" is the given width over height with at most four decimals and no trailing
  // zeros: 320 / 240 gives 1.3333, 300 / 200 gives 1.5. The tile counts do not enter it, as the 7
  // x 1 case with aspect 1 shows.
  EXPECT_EQ(QuiltFileName("a", {3, 3}, 320, 240), "a_qs3x3a1.3333.png");
  EXPECT_EQ(QuiltFileName("b", {7, 1}, 320, 320), "b_qs7x1a1.png");
  EXPECT_EQ(QuiltFileName("c", {4, 2}, 300, 200), "c_qs4x2a1.5.png");
  EXPECT_EQ(QuiltFileName("d", {2, 1}, 1, 3), "d_qs2x1a0.3333.png");
}

}  // namespace
