// cvFindStereoCorrespondence through its C interface: rendered scenes with known
// disparities, the output scaling, image layouts, thread counts, invalid calls, and the
// quality on the pairs of bench/data/stereo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scenes.h"
#include "stereo/stereo_correspondence.h"

namespace {

struct ImageRelease {
  void operator()(IplImage* image) const { cvReleaseImage(&image); }
};
using Image = std::unique_ptr<IplImage, ImageRelease>;

Image make_image(int width, int height, int depth = IPL_DEPTH_8U, int channels = 1) {
  return Image(cvCreateImage(cvSize(width, height), depth, channels));
}

uint8_t& at(IplImage* image, int x, int y) {
  return reinterpret_cast<uint8_t*>(image->imageData + y * image->widthStep)[x];
}

std::vector<uint8_t> pixels(IplImage* image) {
  std::vector<uint8_t> all;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) all.push_back(at(image, x, y));
  return all;
}

Image from_mat(const cv::Mat& grey) {
  Image image = make_image(grey.cols, grey.rows);
  for (int y = 0; y < grey.rows; ++y)
    for (int x = 0; x < grey.cols; ++x) at(image.get(), x, y) = grey.at<uint8_t>(y, x);
  return image;
}

// The call as the stage makes it, with the search range as a knob.
void find(const IplImage* left, const IplImage* right, IplImage* depth, int max_disparity = 100) {
  cvFindStereoCorrespondence(left, right, CV_DISPARITY_BIRCHFIELD, depth, max_disparity, 15.0,
                             3.0, 6.0, 8.0, 15.0);
}

// A rendered pair: the right view sees, at right pixel r of row y, the surface point
// that the left view sees at x = r + disparity(r, y); nothing visible = fresh texture.
struct Pair {
  Image left, right;
};

Pair render(int width, int height, const std::function<int(int x, int y)>& left_texture,
            const std::function<int(int r, int y)>& right_texture) {
  Pair pair{make_image(width, height), make_image(width, height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      at(pair.left.get(), x, y) = static_cast<uint8_t>(left_texture(x, y));
      at(pair.right.get(), x, y) = static_cast<uint8_t>(right_texture(x, y));
    }
  return pair;
}

// Independent random grey levels per pixel of a width x height plane.
std::vector<int> noise(int width, int height, int low, int high, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> level(low, high);
  std::vector<int> plane(width * height);
  for (int& v : plane) v = level(random);
  return plane;
}

// Random grey levels at knots `spacing` pixels apart along each row, linear in between,
// readable at any position from 0 to width: smoother, like real pictures.
struct SmoothTexture {
  int width, spacing;
  std::vector<int> knots;

  SmoothTexture(int w, int height, int low, int high, int knot_spacing, unsigned seed)
      : width(w), spacing(knot_spacing),
        knots(noise(w / knot_spacing + 2, height, low, high, seed)) {}
  int operator()(double u, int y) const {
    const int i = static_cast<int>(u / spacing);
    const double t = u / spacing - i;
    const int* row = &knots[y * (width / spacing + 2)];
    return static_cast<int>(std::lround(row[i] * (1 - t) + row[i + 1] * t));
  }
};

// Texture shifted by a constant disparity, fresh texture where the left view has no
// partner on the right.
Pair constant_shift(int width, int height, int shift, unsigned seed) {
  const std::vector<int> surface = noise(width, height, 0, 255, seed);
  const std::vector<int> fresh = noise(width, height, 0, 255, seed + 1);
  return render(
      width, height, [&](int x, int y) { return surface[y * width + x]; },
      [&](int r, int y) {
        return r + shift < width ? surface[y * width + r + shift] : fresh[y * width + r];
      });
}

TEST(StereoCorrespondence, OutputIsTheDisparityScaledTo255AtTheLargestSearched) {
  struct Case {
    int width, max_disparity, shift, expected;
  };
  const Case cases[] = {
      {160, 100, 10, 25},  // 10 * 255 / 100 = 25.5, rounded down
      {160, 64, 10, 39},
      {160, 30, 7, 59},
      {160, 7, 7, 255},
      {160, 255, 10, 10},
      {160, 1, 1, 255},
      {160, 500, 10, 5},  // the search stops at the row, the scale does not
      {40, 100, 10, 25},
  };
  for (const Case& c : cases) {
    const Pair pair = constant_shift(c.width, 24, c.shift, 7);
    Image depth = make_image(c.width, 24);
    find(pair.left.get(), pair.right.get(), depth.get(), c.max_disparity);
    EXPECT_EQ(pixels(depth.get()), std::vector<uint8_t>(c.width * 24, c.expected))
        << "width " << c.width << " max " << c.max_disparity << " shift " << c.shift;
  }
}

TEST(StereoCorrespondence, IdenticalPicturesGiveZeroEverywhere) {
  const scenes::Scene tsukuba = scenes::load(STEREO_DATA_DIR, "tsukuba");
  ASSERT_FALSE(tsukuba.left.empty());
  const Image left = from_mat(tsukuba.left);
  const Pair random_pair = constant_shift(320, 240, 0, 3);
  for (const IplImage* picture : {left.get(), random_pair.left.get()}) {
    Image depth = make_image(320, 240);
    find(picture, picture, depth.get());
    EXPECT_EQ(pixels(depth.get()), std::vector<uint8_t>(320 * 240, 0));
  }
}

TEST(StereoCorrespondence, NearSquareOverFarBackgroundKeepsBothLevelsAndFillsTheBandFromFar) {
  // Background at disparity 5 in grey 0-100, a square at disparity 20 in grey 150-255
  // over left columns 100-219 and rows 60-179 (so every boundary is an intensity edge);
  // the right view shows the nearer surface.
  const int width = 320, height = 240, far = 5, near = 20;
  const SmoothTexture back(width, height, 0, 100, 2, 21), front(width, height, 150, 255, 2, 22);
  const std::vector<int> fresh = noise(width, height, 0, 255, 23);
  auto in_square = [](int x, int y) { return x >= 100 && x < 220 && y >= 60 && y < 180; };
  const Pair pair = render(
      width, height, [&](int x, int y) { return in_square(x, y) ? front(x, y) : back(x, y); },
      [&](int r, int y) {
        if (in_square(r + near, y)) return front(r + near, y);
        return r + far < width ? back(r + far, y) : fresh[y * width + r];
      });
  Image depth = make_image(width, height);
  find(pair.left.get(), pair.right.get(), depth.get());

  const int far_out = far * 255 / 100, near_out = near * 255 / 100;
  int exact = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = at(depth.get(), x, y);
      ASSERT_TRUE(v == far_out || v == near_out) << x << "," << y << " reads " << v;
      exact += v == (in_square(x, y) ? near_out : far_out);
      // Away from the square's edges both levels hold exactly.
      const bool inside = x >= 102 && x < 218 && y >= 62 && y < 178;
      const bool outside = x < 98 || x >= 222 || y < 58 || y >= 182;
      const bool band = x >= 85 && x < 100 && y >= 58 && y < 182;
      if (inside || (outside && !band)) {
        ASSERT_EQ(v, inside ? near_out : far_out) << x << "," << y;
      }
    }
  // Left columns 85-99 of the square's rows see background hidden in the right view: they
  // take the far side's disparity, bar a few pixels where the square's edge lands early.
  for (int y = 60; y < 180; ++y)
    for (int x = 85; x < 96; ++x) ASSERT_EQ(at(depth.get(), x, y), far_out) << x << "," << y;
  EXPECT_GT(exact, width * height * 995 / 1000);
}

TEST(StereoCorrespondence, SubPixelShiftReadsTheTwoNeighbouringDisparities) {
  const int width = 320, height = 60;
  const SmoothTexture texture(width + 8, height, 0, 255, 4, 31);
  const Pair pair = render(
      width, height, [&](int x, int y) { return texture(x, y); },
      [&](int r, int y) { return texture(r + 7.5, y); });
  Image depth = make_image(width, height);
  find(pair.left.get(), pair.right.get(), depth.get());
  int seven_or_eight = 0;
  for (uint8_t v : pixels(depth.get())) seven_or_eight += v == 7 * 255 / 100 || v == 8 * 255 / 100;
  EXPECT_GT(seven_or_eight, width * height * 95 / 100);
}

TEST(StereoCorrespondence, FlatBlockOnATexturedSurfaceKeepsItsSurroundingDisparity) {
  const int width = 320, height = 60, shift = 4;
  const std::vector<int> surface = noise(width, height, 0, 255, 41);
  auto texture = [&](int u, int y) { return u >= 100 && u < 160 ? 128 : surface[y * width + u]; };
  const Pair pair = render(
      width, height, [&](int x, int y) { return texture(x, y); },
      [&](int r, int y) { return r + shift < width ? texture(r + shift, y) : 77; });
  Image depth = make_image(width, height);
  find(pair.left.get(), pair.right.get(), depth.get());
  for (int y = 0; y < height; ++y)
    for (int x = 90; x < 170; ++x) ASSERT_EQ(at(depth.get(), x, y), shift * 255 / 100) << x << "," << y;
}

TEST(StereoCorrespondence, ResultDoesNotDependOnTheThreadCount) {
  std::vector<Pair> pairs;
  for (const char* name : {"tsukuba", "venus"}) {
    const scenes::Scene scene = scenes::load(STEREO_DATA_DIR, name);
    ASSERT_FALSE(scene.left.empty()) << name;
    pairs.push_back({from_mat(scene.left), from_mat(scene.right)});
  }
  pairs.push_back(constant_shift(317, 101, 13, 51));  // odd size, some rows per thread
  for (const Pair& pair : pairs) {
    const int width = pair.left->width, height = pair.left->height;
    std::vector<uint8_t> one_thread;
    for (int threads : {1, 2, 3, 5}) {
      ASSERT_EQ(stereo_SetThreadCount(threads), 0);
      Image depth = make_image(width, height);
      find(pair.left.get(), pair.right.get(), depth.get());
      if (threads == 1) one_thread = pixels(depth.get());
      EXPECT_EQ(pixels(depth.get()), one_thread) << threads << " threads, width " << width;
    }
  }
  EXPECT_EQ(stereo_SetThreadCount(0), 1);
  EXPECT_EQ(stereo_SetThreadCount(65), 1);
  ASSERT_EQ(stereo_SetThreadCount(2), 0);
}

TEST(StereoCorrespondence, RegionsOfInterestAndRowPaddingAreHonoured) {
  const scenes::Scene scene = scenes::load(STEREO_DATA_DIR, "tsukuba");
  ASSERT_FALSE(scene.left.empty());
  const int width = 301, height = 200;  // odd width: IplImage rows are padded
  const cv::Rect part(7, 5, width, height);
  const Image left = from_mat(scene.left(part)), right = from_mat(scene.right(part));
  Image depth = make_image(width, height);
  find(left.get(), right.get(), depth.get());

  // The same pictures as regions of the whole images, into a region of a larger output.
  const Image whole_left = from_mat(scene.left), whole_right = from_mat(scene.right);
  Image whole_depth = make_image(320, 240);
  cvSet(whole_depth.get(), cvScalar(90));
  const CvRect region = cvRect(part.x, part.y, width, height);
  cvSetImageROI(whole_left.get(), region);
  cvSetImageROI(whole_right.get(), region);
  cvSetImageROI(whole_depth.get(), cvRect(12, 20, width, height));
  find(whole_left.get(), whole_right.get(), whole_depth.get());
  cvResetImageROI(whole_depth.get());
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= 12 && x < 12 + width && y >= 20 && y < 20 + height;
      ASSERT_EQ(at(whole_depth.get(), x, y), inside ? at(depth.get(), x - 12, y - 20) : 90)
          << x << "," << y;
    }
}

TEST(StereoCorrespondence, InvalidCallsWriteNothingAndSayWhy) {
  const Pair pair = constant_shift(64, 32, 3, 61);
  const Image narrower = make_image(60, 32), colour = make_image(64, 32, IPL_DEPTH_8U, 3);
  const Image wide_depth = make_image(64, 32, IPL_DEPTH_16U, 1);
  const std::unique_ptr<IplImage, void (*)(IplImage*)> no_pixels(
      cvCreateImageHeader(cvSize(64, 32), IPL_DEPTH_8U, 1),
      [](IplImage* header) { cvReleaseImageHeader(&header); });
  const IplImage* left = pair.left.get();
  const IplImage* right = pair.right.get();
  struct Case {
    const char* name;
    const IplImage* left;
    const IplImage* right;
    int mode, max_disparity;
    double penalty;
    const char* message;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"null left", nullptr, right, 0, 10, 15, "null image"},
      {"null right", left, nullptr, 0, 10, 15, "null image"},
      {"unknown mode", left, right, 1, 10, 15, "unknown mode"},
      {"no search range", left, right, 0, 0, 15, "maxDisparity must be at least 1"},
      {"negative search range", left, right, 0, -4, 15, "maxDisparity must be at least 1"},
      {"not a number", left, right, 0, 10, nan, "parameters must be finite"},
      {"different sizes", left, narrower.get(), 0, 10, 15, "images differ in size"},
      {"colour", colour.get(), right, 0, 10, 15, "images must be 8-bit, 1 channel"},
      {"header without pixels", left, no_pixels.get(), 0, 10, 15, "unsupported image"},
  };
  for (const Case& c : cases) {
    Image depth = make_image(64, 32);
    cvSet(depth.get(), cvScalar(0x5A));
    testing::internal::CaptureStderr();
    cvFindStereoCorrespondence(c.left, c.right, c.mode, depth.get(), c.max_disparity, c.penalty,
                               3, 6, 8, 15);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, std::string("cvFindStereoCorrespondence: ") + c.message + "\n") << c.name;
    EXPECT_EQ(pixels(depth.get()), std::vector<uint8_t>(64 * 32, 0x5A)) << c.name;
  }
  testing::internal::CaptureStderr();
  cvFindStereoCorrespondence(left, right, 0, nullptr, 10, 15, 3, 6, 8, 15);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cvFindStereoCorrespondence: null image\n");
  testing::internal::CaptureStderr();
  cvFindStereoCorrespondence(left, right, 0, wide_depth.get(), 10, 15, 3, 6, 8, 15);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cvFindStereoCorrespondence: images must be 8-bit, 1 channel\n");
  // Row numbers along a column are 16-bit: the tallest image has 65535 rows.
  const Image tall = make_image(1, 65536);
  cvSet(tall.get(), cvScalar(0x5A));
  testing::internal::CaptureStderr();
  cvFindStereoCorrespondence(tall.get(), tall.get(), 0, tall.get(), 10, 15, 3, 6, 8, 15);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cvFindStereoCorrespondence: images taller than 65535 rows\n");
  EXPECT_EQ(pixels(tall.get()), std::vector<uint8_t>(65536, 0x5A));
}

// With steady depth a still picture under fresh noise keeps its depth, a changed picture
// shows its own at once, and a forgotten history leaves the next call as without it.
TEST(StereoCorrespondence, SteadyDepthHoldsAStillPictureAndFollowsAChangedOne) {
  const scenes::Scene tsukuba = scenes::load(STEREO_DATA_DIR, "tsukuba");
  ASSERT_FALSE(tsukuba.left.empty());
  const Pair first{from_mat(tsukuba.left), from_mat(tsukuba.right)};
  const Pair other = constant_shift(320, 240, 20, 6);
  Pair noisy{make_image(320, 240), make_image(320, 240)};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise_level(-3, 3);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      at(noisy.left.get(), x, y) = static_cast<uint8_t>(std::clamp(at(first.left.get(), x, y) + noise_level(random), 0, 255));
      at(noisy.right.get(), x, y) = static_cast<uint8_t>(std::clamp(at(first.right.get(), x, y) + noise_level(random), 0, 255));
    }
  auto depth_of = [](const Pair& pair) {
    Image depth = make_image(320, 240);
    find(pair.left.get(), pair.right.get(), depth.get());
    return pixels(depth.get());
  };
  const std::vector<uint8_t> first_alone = depth_of(first), noisy_alone = depth_of(noisy),
                             other_alone = depth_of(other);
  ASSERT_NE(first_alone, noisy_alone);  // the noise moves some matches

  // Still on top, changed below: the rows split between the threads anywhere.
  Pair mixed{make_image(320, 240), make_image(320, 240)};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const Pair& from = y < 117 ? noisy : other;
      at(mixed.left.get(), x, y) = at(from.left.get(), x, y);
      at(mixed.right.get(), x, y) = at(from.right.get(), x, y);
    }
  std::vector<uint8_t> mixed_on_one_thread;
  for (int threads : {1, 2, 3, 5}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ASSERT_EQ(stereo_SetThreadCount(threads), 0);
    stereo_SetSteadyDepth(1);
    EXPECT_EQ(depth_of(first), first_alone);
    EXPECT_EQ(depth_of(noisy), first_alone);
    EXPECT_EQ(depth_of(other), other_alone);
    stereo_ForgetHistory();
    EXPECT_EQ(depth_of(noisy), noisy_alone);
    stereo_ForgetHistory();
    depth_of(first);
    const std::vector<uint8_t> held = depth_of(mixed);
    if (threads == 1) mixed_on_one_thread = held;
    EXPECT_EQ(held, mixed_on_one_thread);
    // Well inside the still part the first picture's depth holds.
    EXPECT_TRUE(std::equal(held.begin(), held.begin() + 100 * 320, first_alone.begin()));
    stereo_SetSteadyDepth(0);
    depth_of(first);
    EXPECT_EQ(depth_of(noisy), noisy_alone);
  }
  ASSERT_EQ(stereo_SetThreadCount(2), 0);
}

double bad_over_1(const scenes::Scene& scene, const cv::Mat& right) {
  const Image left_image = from_mat(scene.left), right_image = from_mat(right);
  Image depth = make_image(320, 240);
  find(left_image.get(), right_image.get(), depth.get());
  const cv::Mat scaled(240, 320, CV_8U, depth->imageData, depth->widthStep);
  return scenes::bad_over(scene.truth_x4, scenes::disparity_from_scaled(scaled, 100), 1);
}

// Guards, not goals (those live in the benchmark): a few points above today's figures, so
// that a small change of the method shows in the benchmark first.
TEST(StereoCorrespondence, EveryPairOfTheSceneSetStaysUnderItsBadPixelGuard) {
  struct Guard {
    const std::vector<std::string>* names;
    double bad_over_1;
  };
  for (const Guard& guard : {Guard{&scenes::kMiddlebury, 10.0}, Guard{&scenes::kMiddlebury2005, 31.0},
                             Guard{&scenes::kGenerated, 35.0}})
    for (const std::string& name : *guard.names) {
      const scenes::Scene scene = scenes::load(STEREO_DATA_DIR, name);
      ASSERT_FALSE(scene.left.empty()) << name;
      EXPECT_LT(bad_over_1(scene, scene.right), guard.bad_over_1) << name;
    }
}

// Two cameras differ in brightness and contrast: the right picture changed to g I + o
// scores within two points of the pair as it is.
TEST(StereoCorrespondence, ABrighterOrDarkerRightPictureKeepsTheScore) {
  struct Tone {
    double gain, offset;
  };
  for (const char* name : {"tsukuba", "Books"}) {
    const scenes::Scene scene = scenes::load(STEREO_DATA_DIR, name);
    ASSERT_FALSE(scene.left.empty()) << name;
    const double as_it_is = bad_over_1(scene, scene.right);
    for (const Tone tone : {Tone{1, 8}, Tone{1, -8}, Tone{0.9, 0}, Tone{1.1, 0}, Tone{0.97, 3}}) {
      cv::Mat right;
      scene.right.convertTo(right, CV_8U, tone.gain, tone.offset);
      EXPECT_NEAR(bad_over_1(scene, right), as_it_is, 2.0)
          << name << " with the right picture " << tone.gain << " I + " << tone.offset;
    }
  }
}

}  // namespace
