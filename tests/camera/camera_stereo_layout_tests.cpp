// Where the eyes of each stereo form lie in a picture, the shape they are shown with, and
// the part of the frame that shape fills.
#include <gtest/gtest.h>

#include <string>

#include "camera/stereo_layout.h"

namespace {

using kvr_camera::EyePlace;
using kvr_camera::EyeSide;
using kvr_camera::fitted_rect;
using kvr_camera::PixelRect;
using kvr_camera::place_eye;
using kvr_camera::StereoForm;

// Checks how a stereo picture is split into the two eyes' pixel rectangles and where each eye then
// lands in a 320x240 frame. Accepted pictures run through place_eye for both eyes, and the shape
// it returns goes on to fitted_rect, so one case covers both steps. A second table holds pictures
// that place_eye has to refuse, with the exact reason text. Both tables feed parameterized tests,
// so a new form or size is a new row.
struct LayoutCase {
  const char* name;
  StereoForm form;
  int width, height, aspect_num, aspect_den;
  PixelRect left, right;  // the eyes' pixels
  PixelRect shown;        // the part of the frame each fills
};

class StereoLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(StereoLayout, EyesAndTheirPlaceInTheFrame) {
  const LayoutCase& c = GetParam();
  for (const EyeSide side : {EyeSide::left, EyeSide::right}) {
    EyePlace eye;
    std::string reason;
    // Stops the test on refusal, because the checks below read the eye that place_eye fills in.
    ASSERT_TRUE(place_eye(c.form, side, c.width, c.height, c.aspect_num, c.aspect_den, eye, reason))
        << reason;
    EXPECT_EQ(eye.pixels, side == EyeSide::left ? c.left : c.right);
    // The shape can differ from the pixel rectangle: a half side by side eye of 960x1080 pixels is
    // shown in 320x180, a 16:9 area.
    const PixelRect shown = fitted_rect(eye.shape_width, eye.shape_height);
    EXPECT_EQ(shown, c.shown) << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
  }
}

// WidePixels traces the arithmetic: each eye is 720x1080 pixels, 4:3 pixels widen that to
// 960x1080, and fitting 240 rows gives 960 * 240 / 1080 = 213 columns, with (320 - 213) / 2 = 53
// to the left. PairFourByThree shows that an aspect of 0:0 is accepted and acts like 1:1.
INSTANTIATE_TEST_SUITE_P(
    Forms, StereoLayout,
    testing::Values(
        LayoutCase{"PairFourByThree", StereoForm::pair, 384, 288, 0, 0, {0, 0, 384, 288}, {0, 0, 384, 288}, {0, 0, 320, 240}},
        LayoutCase{"PairTall", StereoForm::pair, 100, 200, 1, 1, {0, 0, 100, 200}, {0, 0, 100, 200}, {100, 0, 120, 240}},
        LayoutCase{"PairWide", StereoForm::multi_picture, 1920, 1080, 1, 1, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 30, 320, 180}},
        LayoutCase{"SideBySide", StereoForm::side_by_side, 3840, 1080, 1, 1, {0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {0, 30, 320, 180}},
        LayoutCase{"HalfSideBySide", StereoForm::half_side_by_side, 1920, 1080, 1, 1, {0, 0, 960, 1080}, {960, 0, 960, 1080}, {0, 30, 320, 180}},
        LayoutCase{"OverUnder", StereoForm::over_under, 640, 960, 1, 1, {0, 0, 640, 480}, {0, 480, 640, 480}, {0, 0, 320, 240}},
        LayoutCase{"HalfOverUnder", StereoForm::half_over_under, 1920, 1080, 1, 1, {0, 0, 1920, 540}, {0, 540, 1920, 540}, {0, 30, 320, 180}},
        LayoutCase{"WidePixels", StereoForm::side_by_side, 1440, 1080, 4, 3, {0, 0, 720, 1080}, {720, 0, 720, 1080}, {53, 0, 213, 240}}),
    [](const auto& param) { return std::string(param.param.name); });

struct RefusedCase {
  const char* name;
  StereoForm form;
  int width, height;
  const char* reason;
};

class StereoLayoutRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(StereoLayoutRefuses, PicturesThatDoNotSplit) {
  const RefusedCase& c = GetParam();
  EyePlace eye;
  std::string reason;
  // The whole reason text is compared, including the number in it, so rewording a message in
  // place_eye means changing the table too.
  EXPECT_FALSE(place_eye(c.form, EyeSide::right, c.width, c.height, 1, 1, eye, reason));
  EXPECT_EQ(reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StereoLayoutRefuses,
    testing::Values(RefusedCase{"OddWidth", StereoForm::side_by_side, 321, 100, "odd width 321 for side by side"},
                    RefusedCase{"OddWidthHalf", StereoForm::half_side_by_side, 1919, 1080, "odd width 1919 for side by side"},
                    RefusedCase{"OddHeight", StereoForm::over_under, 320, 241, "odd height 241 for over-under"},
                    RefusedCase{"NoPixels", StereoForm::pair, 0, 10, "picture without pixels"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
