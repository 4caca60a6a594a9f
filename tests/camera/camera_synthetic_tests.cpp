// The synthetic stereo rig: the same pictures for the same frame, the disparity of every
// layer as designed (found by matching, not by reading the layout), picture settings that
// change the picture, the still variant, the tone and noise options, and frames at the
// asked rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "camera/capture_backend.h"
#include "camera/synthetic_scene.h"
#include "camera_test_support.h"

namespace {

using kvr_camera::synthetic::Eye;
using kvr_camera::synthetic::ObjectPlacement;
using kvr_camera::synthetic::object_placements;
using kvr_camera::synthetic::PictureSettings;
using kvr_camera::synthetic::render_view;
using camera_test::wait_for_frame_after;

using Picture = std::vector<unsigned char>;

// Every call fills a fresh buffer of oxc_frame_bytes, so two results can be compared byte for
// byte. Leaving settings out gives the default picture, which the rig tests below take as the
// expected one.
Picture render(double seconds, Eye eye, const PictureSettings& settings = {}) {
  Picture picture(oxc_frame_bytes);
  render_view(seconds, eye, settings, picture.data());
  return picture;
}

// Copies the bytes, because destination is written again with each new frame; an earlier picture
// can then be compared with a later one.
Picture copy_of_camera_frame(int camera) {
  const unsigned char* bytes = oxc_cameras[camera].destination;
  return Picture(bytes, bytes + oxc_frame_bytes);
}

// Three bytes a pixel and rows without padding: at a width of 320, channel 0 of pixel (2, 1) is
// byte (320 + 2) * 3 = 966. Nothing checks the range, so callers keep x and y inside the picture.
int pixel(const Picture& picture, int x, int y, int channel) {
  return picture[(y * oxc_frame_width + x) * 3 + channel];
}

// The shift of the patch around (x, y) of the right picture that best matches the left
// picture, searched over 0 to 80 pixels; -1 when the best is not unique.
int matching_shift(const Picture& left, const Picture& right, int x, int y) {
  // Half 4 makes a 9 by 9 patch, 243 byte differences for each shift. shows_only keeps 6 pixels
  // clear around a point, so the patch fits with 2 to spare.
  constexpr int half = 4;
  long best = std::numeric_limits<long>::max(), second = best;
  int best_shift = -1;
  // The second bound keeps the shifted patch inside the left picture: for x = 300 and a width of
  // 320 the last shift tried is 15, as 300 + 15 + 4 = 319. The other edges are the caller's to
  // keep clear.
  for (int shift = 0; shift <= 80 && x + shift + half < oxc_frame_width; ++shift) {
    long difference = 0;
    for (int dy = -half; dy <= half; ++dy)
      for (int dx = -half; dx <= half; ++dx)
        for (int c = 0; c < 3; ++c)
          difference += std::abs(pixel(left, x + shift + dx, y + dy, c) -
                                 pixel(right, x + dx, y + dy, c));
    // The old best moves down to second before it is replaced, so differences of 50, 0, 30 end as
    // best 0 and second 30. A tie goes to second instead: 50, 0, 0 ends with both at 0.
    if (difference < best) {
      second = best;
      best = difference;
      best_shift = shift;
    } else if (difference < second) {
      second = difference;
    }
  }
  // The renders compared carry no noise, so a true match is exact and only a difference of 0
  // counts. A second of 0 means another shift fits just as well, as on a plain patch, and gives -1
  // rather than a guess.
  return best == 0 && second > 0 ? best_shift : -1;
}

// Tests the point against the rectangle moved right by shift and widened by margin on each side.
// The ranges are half open: x = 100, width 50, shift 0 and margin 6 cover 94 to 155. Shift 0 is
// the object's place in the right picture, its disparity that in the left one.
bool covers(const ObjectPlacement& place, int shift, int x, int y, int margin) {
  return x + margin >= place.x + shift && x - margin < place.x + shift + place.width &&
         y + margin >= place.y && y - margin < place.y + place.height;
}

// Whether a patch at (x, y) of the right picture, and its match in the left one, show only
// the layer `layer` (-1 for the background), away from every nearer layer's edge.
bool shows_only(const std::array<ObjectPlacement, 4>& places, int layer, int x, int y) {
  // What the right picture shows at x, the left one shows at x + disparity, so each test below is
  // made at both places.
  const int disparity =
      layer < 0 ? kvr_camera::synthetic::background_disparity : places[layer].disparity;
  if (x - 6 < 0 || x + disparity + 6 >= oxc_frame_width || y - 6 < 0 || y + 6 >= oxc_frame_height)
    return false;
  // Layers with a higher index count as nearer, so only those after this one can hide it; for the
  // background, -1, that is all four. Each has to be tested in both pictures with its own
  // disparity: an object at 100 to 149 with disparity 40 spans 140 to 189 on the left.
  for (int k = layer + 1; k < 4; ++k)
    if (covers(places[k], 0, x, y, 6) || covers(places[k], places[k].disparity, x + disparity, y, 6))
      return false;
  // That an object layer itself covers the point is not tested here; visible_point passes the
  // object's centre for that reason.
  return true;
}

TEST(SyntheticScene, SameTimeGivesTheSamePictures) {
  for (const Eye eye : {Eye::right, Eye::left}) {
    // Byte equality matters because the rig tests compare camera buffers with a new render. The
    // unequal pairs keep a constant picture, or one that ignores the eye, from passing.
    EXPECT_EQ(render(3.25, eye), render(3.25, eye));
    EXPECT_NE(render(3.25, eye), render(6.5, eye));
  }
  EXPECT_NE(render(3.25, Eye::right), render(3.25, Eye::left));
}

// A point of the right picture where only `layer` shows, or none: the object's centre, or
// for the background the first free point of a grid.
std::optional<std::pair<int, int>> visible_point(const std::array<ObjectPlacement, 4>& places,
                                                 int layer) {
  // Only the centre is tried, so an object with a nearer one too close to it gives no point at
  // that moment. The caller skips it and relies on other moments.
  if (layer >= 0) {
    const int x = places[layer].x + places[layer].width / 2;
    const int y = places[layer].y + places[layer].height / 2;
    if (shows_only(places, layer, x, y)) return std::pair{x, y};
    return std::nullopt;
  }
  // The scan runs row by row from (20, 20) in steps of 40, so the same placements always give the
  // same point.
  for (int y = 20; y < oxc_frame_height; y += 40)
    for (int x = 20; x < oxc_frame_width; x += 40)
      if (shows_only(places, layer, x, y)) return std::pair{x, y};
  return std::nullopt;
}

TEST(SyntheticScene, EveryLayerHasItsDisparity) {
  // Counts the points measured for each layer, moved up by one so that the background, layer -1,
  // has slot 0.
  int checked[5] = {};
  // Forty moments, 0 to 58.5 s. The step of 1.5 is exact in a double, so no rounding builds up
  // over the loop.
  for (double seconds = 0.0; seconds < 60.0; seconds += 1.5) {
    const Picture left = render(seconds, Eye::left), right = render(seconds, Eye::right);
    const auto places = object_placements(seconds);
    for (int layer = -1; layer < 4; ++layer) {
      const auto point = visible_point(places, layer);
      if (!point) continue;
      const int designed =
          layer < 0 ? kvr_camera::synthetic::background_disparity : places[layer].disparity;
      // matching_shift sees nothing but the two pictures, so placements that disagree with the
      // drawn pixels fail here. A match that is ambiguous or inexact comes back as -1 and fails as
      // well.
      EXPECT_EQ(matching_shift(left, right, point->first, point->second), designed)
          << "layer " << layer << " at " << seconds << " s";
      ++checked[layer + 1];
    }
  }
  // Without this floor a layer hidden at every moment would be skipped each time and the test
  // would pass without having measured it.
  for (int layer = 0; layer < 5; ++layer) EXPECT_GE(checked[layer], 5) << "layer " << layer - 1;
}

TEST(SyntheticScene, DisparitiesSpanZeroToAboutSixty) {
  const auto places = object_placements(0.0);
  // Strictly growing disparity is the order shows_only depends on when it takes a higher index as
  // nearer.
  for (size_t k = 1; k < places.size(); ++k)
    EXPECT_GT(places[k].disparity, places[k - 1].disparity);
  EXPECT_GE(places.front().disparity, kvr_camera::synthetic::background_disparity);
  // The limit stays below the 80 pixels that matching_shift searches, so the nearest object's true
  // shift is among those tried.
  EXPECT_LE(places.back().disparity, 64);
}

double mean(const Picture& picture, int channel) {
  double sum = 0;
  // Starting at the channel's own offset and stepping by 3 visits one byte of each pixel, which is
  // why the sum is divided by the pixel count and not the byte count.
  for (size_t i = channel; i < picture.size(); i += 3) sum += picture[i];
  return sum / (picture.size() / 3);
}

// Adds up the steps between neighbouring pixels of the same channel, so blur and low contrast
// lower it. Values of 10, 40, 10 in one channel give 60; flattened to 20, 25, 20 they give 10. The
// step from one row's end to the next row's start is included, in both pictures alike.
double detail(const Picture& picture) {
  double sum = 0;
  for (size_t i = 3; i < picture.size(); ++i) sum += std::abs(picture[i] - picture[i - 3]);
  return sum;
}

// change edits a default PictureSettings, measure reduces a picture to one number, and grows says
// which way that number must go. name becomes part of the test's name, so it has to be unique and
// free of spaces and punctuation.
struct SettingCase {
  const char* name;
  std::function<void(PictureSettings&)> change;
  std::function<double(const Picture&)> measure;
  bool grows;
};

class PictureSetting : public testing::TestWithParam<SettingCase> {};

TEST_P(PictureSetting, ChangesThePicture) {
  PictureSettings changed;
  GetParam().change(changed);
  // Both renders share the second and the eye, so a difference in the measure can only come from
  // the changed setting.
  const double before = GetParam().measure(render(1.0, Eye::right));
  const double after = GetParam().measure(render(1.0, Eye::right, changed));
  // The measure must move by more than a tenth: from 100 to above 110 or below 90. A setting that
  // render_view ignored would leave both numbers equal and fail either way.
  if (GetParam().grows)
    EXPECT_GT(after, before * 1.1);
  else
    EXPECT_LT(after, before * 0.9);
}

auto luminance = [](const Picture& p) { return mean(p, 0) + mean(p, 1) + mean(p, 2); };
// Red over blue, as the bytes are in BGR order: means of 80 blue and 120 red give 1.5. Being a
// ratio, it stays the same when all channels are scaled alike.
auto warmth = [](const Picture& p) { return mean(p, 2) / mean(p, 0); };

// Exposure and white balance are tried on both sides of their defaults. Focus and contrast are
// judged by detail, since they act on the differences between pixels and need not move the mean.
INSTANTIATE_TEST_SUITE_P(
    Settings, PictureSetting,
    testing::Values(
        SettingCase{"LongerExposureBrightens", [](PictureSettings& s) { s.exposure = 500; },
                    luminance, true},
        SettingCase{"ShorterExposureDarkens", [](PictureSettings& s) { s.exposure = 100; },
                    luminance, false},
        SettingCase{"GainBrightens", [](PictureSettings& s) { s.gain = 50; }, luminance, true},
        SettingCase{"BrightnessBrightens", [](PictureSettings& s) { s.brightness = 40; },
                    luminance, true},
        SettingCase{"HigherWhiteBalanceWarms", [](PictureSettings& s) { s.white_balance = 6500; },
                    warmth, true},
        SettingCase{"LowerWhiteBalanceCools", [](PictureSettings& s) { s.white_balance = 2800; },
                    warmth, false},
        SettingCase{"DefocusBlurs", [](PictureSettings& s) { s.focus = 220; }, detail, false},
        SettingCase{"LessContrastFlattens", [](PictureSettings& s) { s.contrast = 10; }, detail,
                    false}),
    [](const testing::TestParamInfo<SettingCase>& param) { return std::string(param.param.name); });

class SyntheticRig : public camera_test::CameraTest {
 protected:
  void open(const char* choice, double fps) {
    // The variable must be set before oxc_Open, which picks the backend from it. The function
    // returns void because the ASSERT macros leave it with a plain return.
    setenv("KOVRAL_CAMERAS", choice, 1);
    ASSERT_EQ(oxc_Open(fps), oxc_open_done);
    ASSERT_EQ(oxc_count, 2);
  }
};

TEST_F(SyntheticRig, StillRigDeliversTheSameFirstPicturesBeforeOpenReturns) {
  open("synthetic:still", 15.0);
  for (int camera = 0; camera < 2; ++camera) {
    // No wait comes before these checks, so both cameras must already hold a whole frame when
    // oxc_Open returns.
    EXPECT_EQ(oxc_cameras[camera].frame_length, oxc_frame_bytes);
    EXPECT_GT(oxc_cameras[camera].sample_time, 0.0);
  }
  // Camera 0 is the right camera and camera 1 the left one.
  EXPECT_EQ(copy_of_camera_frame(0), render(0.0, Eye::right));
  EXPECT_EQ(copy_of_camera_frame(1), render(0.0, Eye::left));
  oxc_Close();
  // A second open must start from the same picture, so the still scene may not depend on the time
  // gone by since the first one.
  open("synthetic:still", 15.0);
  EXPECT_EQ(copy_of_camera_frame(1), render(0.0, Eye::left));
}

TEST(SyntheticRigOptions, AreReadFromTheSetting) {
  using kvr_camera::SyntheticRigOptions;
  // An empty options stands for a setting that must be refused.
  struct Case {
    const char* setting;
    std::optional<SyntheticRigOptions> options;
  };
  // The accepted settings show that options may come in any order and that the sign of the offset
  // ends the gain: 1.1-4 is gain 1.1 and offset -4. The refused ones have an unknown word, an
  // empty option, a gain or offset out of range, a missing offset, negative noise, or a letter
  // left after the number.
  const Case cases[] = {
      {"synthetic", SyntheticRigOptions{}},
      {"synthetic:still", SyntheticRigOptions{true}},
      {"synthetic:tone=0.9+8", SyntheticRigOptions{false, 0.9, 8.0}},
      {"synthetic:noise=2.5:tone=1.1-4:still", SyntheticRigOptions{true, 1.1, -4.0, 2.5}},
      {"synthetic:loud", std::nullopt},
      {"synthetic:", std::nullopt},
      {"synthetic:tone=3+0", std::nullopt},
      {"synthetic:tone=0.9", std::nullopt},
      {"synthetic:tone=0.9+80", std::nullopt},
      {"synthetic:noise=-1", std::nullopt},
      {"synthetic:noise=2x", std::nullopt},
  };
  for (const Case& c : cases) {
    // The captured text is fetched before any check, so an ASSERT that leaves the test cannot
    // leave stderr captured for the tests after it.
    testing::internal::CaptureStderr();
    const std::optional<SyntheticRigOptions> options = kvr_camera::synthetic_rig_options(c.setting);
    const std::string told = testing::internal::GetCapturedStderr();
    // This has to be an ASSERT, as the lines below read through both optionals.
    ASSERT_EQ(options.has_value(), c.options.has_value()) << c.setting;
    // A refusal must say something on stderr, and an accepted setting must say nothing.
    EXPECT_EQ(told.empty(), options.has_value()) << c.setting << ": " << told;
    if (!options) continue;
    EXPECT_EQ(options->still, c.options->still) << c.setting;
    EXPECT_DOUBLE_EQ(options->right_gain, c.options->right_gain) << c.setting;
    EXPECT_DOUBLE_EQ(options->right_offset, c.options->right_offset) << c.setting;
    EXPECT_DOUBLE_EQ(options->noise, c.options->noise) << c.setting;
  }
  // Beginning with the backend's name is not enough; here a letter follows it where a colon would
  // have to.
  EXPECT_FALSE(kvr_camera::is_synthetic_setting("synthetically"));
  EXPECT_TRUE(kvr_camera::is_synthetic_setting("synthetic:still"));
}

TEST_F(SyntheticRig, AnUnknownOptionOpensNoCamera) {
  // A valid option comes first, to show that one bad option refuses the whole setting and that the
  // message names the bad one.
  setenv("KOVRAL_CAMERAS", "synthetic:still:loud", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(oxc_Open(15.0), oxc_open_device_unopenable);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"loud\""), std::string::npos);
  EXPECT_EQ(oxc_count, 0);
}

TEST_F(SyntheticRig, ToneOptionChangesTheRightCameraOnly) {
  open("synthetic:still:tone=0.9+8", 15.0);
  Picture right = render(0.0, Eye::right);
  // The tone worked out by hand as gain times byte plus offset, rounded: 100 becomes 98 and 200
  // becomes 188. No lower limit is needed, since the result is at least 8.
  for (unsigned char& byte : right) byte = static_cast<unsigned char>(std::min(255L, std::lround(0.9 * byte + 8)));
  EXPECT_EQ(copy_of_camera_frame(0), right);
  EXPECT_EQ(copy_of_camera_frame(1), render(0.0, Eye::left));
}

TEST_F(SyntheticRig, NoiseOptionGivesEveryFrameFreshNoise) {
  open("synthetic:still:noise=2", 30.0);
  for (int camera = 0; camera < 2; ++camera) {
    const Picture clean = render(0.0, camera == 0 ? Eye::right : Eye::left);
    const Picture first = copy_of_camera_frame(camera);
    // Without a newer frame, second could be the same picture as first, and the count of changed
    // bytes would mean nothing.
    ASSERT_TRUE(wait_for_frame_after(camera, oxc_cameras[camera].sample_time));
    const Picture second = copy_of_camera_frame(camera);
    // The scene stands still, so noise alone feeds both sums: off measures it against the clean
    // picture, changed counts the bytes that differ between two frames.
    double off = 0, changed = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
      off += std::abs(first[i] - clean[i]);
      changed += first[i] != second[i];
    }
    // The mean absolute value of Gaussian noise is 0.8 sigma; clipping at black and white
    // takes a little off.
    EXPECT_NEAR(off / clean.size(), 1.6, 0.4) << camera;
    // Noise drawn once and reused would give 0. With a sigma of 2, two independent rounded values
    // agree in about one byte of seven, so half is an easy limit to pass.
    EXPECT_GT(changed / clean.size(), 0.5) << camera;
  }
}

TEST_F(SyntheticRig, StillRigIgnoresPictureSettings) {
  open("synthetic:still", 30.0);
  // The calls must succeed as on any camera; only the picture stays as it was.
  EXPECT_EQ(oxc_SetValue(oxc_Exposure, 0, 100.0), oxc_property_done);
  EXPECT_EQ(oxc_SetValue(oxc_Focus, 0, 0.0), oxc_property_done);
  // Two frames are awaited because the first may already have been in the making when the settings
  // changed.
  ASSERT_TRUE(wait_for_frame_after(0, oxc_cameras[0].sample_time));
  ASSERT_TRUE(wait_for_frame_after(0, oxc_cameras[0].sample_time));
  EXPECT_EQ(copy_of_camera_frame(0), render(0.0, Eye::right));
}

TEST_F(SyntheticRig, ExposureSetThroughTheModuleBrightensTheNextFrames) {
  open("synthetic", 30.0);
  const double before = luminance(copy_of_camera_frame(0));
  ASSERT_EQ(oxc_SetValue(oxc_Exposure, 0, 60.0), oxc_property_done);
  ASSERT_TRUE(wait_for_frame_after(0, oxc_cameras[0].sample_time));
  ASSERT_TRUE(wait_for_frame_after(0, oxc_cameras[0].sample_time));
  // The exposure starts at 25 %, so 60 % is 2.4 times as much. Asking for a growth of only 1.3
  // leaves room for clipping at white and for the scene's movement.
  EXPECT_GT(luminance(copy_of_camera_frame(0)), before * 1.3);
}

TEST_F(SyntheticRig, OffersTheButtonsPropertiesWithAutomaticModes) {
  open("synthetic", 15.0);
  for (const int property : {oxc_Brightness, oxc_Contrast, oxc_WhiteBalance, oxc_Gain,
                             oxc_Exposure, oxc_Focus})
    EXPECT_EQ(oxc_cameras[1].available[property], 1) << property;
  // Starts at -1, which neither mode uses, so a call that leaves it unwritten is noticed.
  int automatic = -1;
  // The scene is exposed right at a whole 25 %, so copying it in 5 % steps keeps it right.
  EXPECT_EQ(oxc_GetValue(oxc_Exposure, 0, &automatic), 25.0);
  EXPECT_EQ(automatic, 1);
  // A value set by hand switches the automatic mode off, and oxc_SetAuto further down brings back
  // both the mode and the scene's own value.
  EXPECT_EQ(oxc_SetValue(oxc_WhiteBalance, 1, 10.0), oxc_property_done);
  EXPECT_DOUBLE_EQ(oxc_GetValue(oxc_WhiteBalance, 1, &automatic), 10.0);
  EXPECT_EQ(automatic, 0);
  EXPECT_EQ(oxc_SetAuto(oxc_WhiteBalance, 1), oxc_property_done);
  // The percentage is the place within the range of 2800 to 6500 K: (5200 - 2800) / (6500 - 2800)
  // = 0.6486.
  EXPECT_NEAR(oxc_GetValue(oxc_WhiteBalance, 1, &automatic), 64.86, 0.01);  // 5200 K
  EXPECT_EQ(automatic, 1);
  // Gain can be set but has no automatic mode, and the call must say so with a refusal.
  EXPECT_EQ(oxc_SetAuto(oxc_Gain, 1), oxc_property_refused);
}

// Frames come on the grid of the rate, the same instants for both cameras, and no more
// of them than the time passed allows.
TEST_F(SyntheticRig, FramesComeAtTheRate) {
  // Taken before the open, so that elapsed also covers the time in which the first frame was made.
  const auto start = std::chrono::steady_clock::now();
  open("synthetic", 30.0);
  const double first = oxc_cameras[0].sample_time;
  std::vector<double> times{first};
  while (times.size() < 12) {
    ASSERT_TRUE(wait_for_frame_after(0, times.back()));
    times.push_back(oxc_cameras[0].sample_time);
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Sample times may not run ahead of the real clock by more than one frame's duration.
  EXPECT_LE(times.back() - first, elapsed + 1.0 / 30);
  for (size_t i = 1; i < times.size(); ++i) {
    // The gap counted in frame durations: 66.7 ms at 30 a second is 2. Skipped frames are allowed,
    // since this loop may miss some, but the gap must be a whole number and at least 1, less a
    // little for rounding.
    const double frames = (times[i] - times[i - 1]) * 30.0;
    EXPECT_GE(frames, 0.999);
    EXPECT_NEAR(frames, std::round(frames), 1e-3);
  }
  // Camera 1 may be on another frame than first by now, so only a whole number of frame durations
  // between them is asked.
  const double other = (oxc_cameras[1].sample_time - first) * 30.0;
  EXPECT_NEAR(other, std::round(other), 1e-3);
}

}  // namespace
