// Stereo pictures and videos as cameras: the frames of a picture pair are the pictures
// scaled (against OpenCV's own decoding and area scaling), every form puts its eyes in the
// right camera and place, a multi-picture JPEG gives its second picture, a phone photo
// gives the depth map inside it, a video made
// here arrives in order with growing sample times and loops, the picture settings act,
// and bad files give the open codes with one line naming the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "camera/capture_backend.h"
#include "media/media_file.h"
#include "camera/stereo_layout.h"
#include "camera_test_support.h"
#include "mpo_builder.h"
#include "photo_builder.h"
#include "video_writer.h"

namespace {

using camera_test::wait_for;
using camera_test::wait_for_frame_after;
using kvr_camera::PixelRect;
using Picture = std::vector<unsigned char>;
namespace fs = std::filesystem;

// Camera 0 carries the right eye, so loops over camera numbers meet the right eye first. The
// colour and depth tests use the bare numbers instead: there camera 0 is the colour and camera 1
// the depth map.
constexpr int kRightCamera = 0, kLeftCamera = 1;

// Returns a copy, so a test can keep a frame and compare it with what the same camera's buffer
// holds later. The buffer is read as it stands, so callers first wait for a frame on the camera
// they care about.
Picture buffer_of(int camera) {
  const unsigned char* bytes = oxc_cameras[camera].destination;
  return Picture(bytes, bytes + oxc_frame_bytes);
}

// stderr into a file while the object lives, so the module's lines can be read.
class StderrCapture {
 public:
  // Redirects at descriptor level, so writes to descriptor 2 are caught as well as text sent
  // through stdio. The flush must come before dup2, or text still buffered from earlier would land
  // in this file.
  explicit StderrCapture(fs::path file) : file_(std::move(file)) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    // Descriptor 2 now refers to the open file itself, so this second descriptor is no longer
    // needed and the file stays open.
    close(fd);
  }
  // The mirror of the constructor: the flush sends pending text to the file before descriptor 2
  // goes back to the saved stderr. In the other order that text would appear on the terminal and
  // be missing from the file.
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  // May be called while the capture is still running. It opens the file anew and reads from its
  // start, so the writing position behind descriptor 2 does not move and later messages go on at
  // the end.
  std::string text() const {
    std::fflush(stderr);
    std::ifstream in(file_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

// Gives each test its own new directory under /tmp and a way to open a rig from a setting string.
// File names passed to file() are relative to that directory, so tests can reuse names such as
// s.png without meeting each other's files.
class StereoFiles : public camera_test::CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/kvr_stereo_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // The base class winds down first, while the files its cameras were opened from still exist;
  // only then does the directory go.
  void TearDown() override {
    CameraTest::TearDown();
    fs::remove_all(dir_);
  }
  // The setting travels through the environment, replacing any earlier value, so one test can open
  // several rigs in turn. The rate of 15 frames a second is fixed here, and waits written as 1.5 /
  // 15 elsewhere depend on it.
  int open_rig(const std::string& setting) {
    setenv("KOVRAL_CAMERAS", setting.c_str(), 1);
    return oxc_Open(15.0);
  }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// ---- a pair of pictures

const std::string kTsukuba = std::string(KVR_SOURCE_DIR) + "/bench/data/stereo/tsukuba/";

// The picture as OpenCV reads it, area-scaled to 320 x 240 (the pair is 4:3: no border).
Picture scaled_by_opencv(const std::string& path) {
  cv::Mat scaled;
  cv::resize(cv::imread(path, cv::IMREAD_COLOR), scaled, cv::Size(oxc_frame_width, oxc_frame_height), 0, 0,
             cv::INTER_AREA);
  // The pointer range is valid because cv::resize allocated this matrix itself, which leaves no
  // padding between rows. IMREAD_COLOR gives three bytes a pixel in blue, green, red order, the
  // layout the camera buffers are compared in.
  return Picture(scaled.data, scaled.data + oxc_frame_bytes);
}

// Averages over bytes, not pixels, so each colour channel counts the same. The length is taken
// from the first picture: the second must be at least as long, and the first must not be empty or
// the division is by zero.
double mean_difference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}
// The strictest of the two measures: one byte that is off decides the result, where the mean would
// hide it among the rest. It suits the check for equality up to rounding, the mean suits the check
// for being clearly different.
int largest_difference(const Picture& a, const Picture& b) {
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

// Works in two directions: each eye must match its own picture to within one level at every byte,
// and must be clearly far from the wrong ones. The second half shows that the first would notice
// swapped eyes or a shift.
TEST_F(StereoFiles, PairFramesAreThePicturesScaledWithTheRightEyeOnCameraZero) {
  ASSERT_EQ(open_rig("pair:" + kTsukuba + "left.png," + kTsukuba + "right.png"), oxc_open_done);
  ASSERT_EQ(oxc_count.load(), 2);
  ASSERT_TRUE(wait_for_frame_after(kLeftCamera, 0.0));
  const Picture left = scaled_by_opencv(kTsukuba + "left.png");
  const Picture right = scaled_by_opencv(kTsukuba + "right.png");
  // Two area scalers differ by rounding only; the other eye, or a picture one pixel off,
  // is far away.
  EXPECT_LE(largest_difference(buffer_of(kLeftCamera), left), 1);
  EXPECT_LE(largest_difference(buffer_of(kRightCamera), right), 1);
  EXPECT_GT(mean_difference(buffer_of(kLeftCamera), right), 4.0);
  // Dropping three bytes at the front moves the whole picture one pixel to the left, with each
  // row's first pixel ending up at the end of the row above. The three zeros at the end restore
  // the length that mean_difference needs.
  Picture shifted(left.begin() + 3, left.end());
  shifted.insert(shifted.end(), 3, 0);
  EXPECT_GT(mean_difference(buffer_of(kLeftCamera), shifted), 4.0);
}

TEST_F(StereoFiles, PairIsAStillRigDeliveringAtTheAskedRate) {
  ASSERT_EQ(open_rig("pair:" + kTsukuba + "left.png," + kTsukuba + "right.png"), oxc_open_done);
  const double first = oxc_cameras[kRightCamera].sample_time.load();
  const Picture picture = buffer_of(kRightCamera);
  // One and a half periods is 0.1 s. As frames lie whole periods apart, the first one later than
  // that is at least two periods after the frame noted above, so a new delivery has certainly
  // happened.
  ASSERT_TRUE(wait_for_frame_after(kRightCamera, first + 1.5 / 15));
  const double later = oxc_cameras[kRightCamera].sample_time.load();
  // Sample times are whole periods of 1/15 s apart.
  const double periods = (later - first) * 15.0;
  EXPECT_NEAR(periods, std::round(periods), 1e-6);
  EXPECT_EQ(buffer_of(kRightCamera), picture);
}

// ---- the forms, on pictures whose left eye is red and right eye blue

struct FormCase {
  const char* name;
  const char* prefix;
  // For the forms that hold both eyes in one picture this is the size of the whole, so each eye
  // gets half of the width or half of the height.
  int width, height;    // of the picture (for pair: of each picture)
  bool across;          // eyes side by side (else over-under); unused for pair
  PixelRect shown;      // where each eye lies in the frame
};

// Blue, green, red order, as in the frames: the last byte is the red one.
constexpr unsigned char kRed[3] = {0, 0, 200}, kBlue[3] = {200, 0, 0};

// The cv::Mat constructor takes rows before columns, so height comes first here although the
// function's own parameters start with width.
cv::Mat solid(int width, int height, const unsigned char* bgr) {
  return cv::Mat(height, width, CV_8UC3, cv::Scalar(bgr[0], bgr[1], bgr[2]));
}

// Pixels inside the rectangle have the colour, those outside are black.
::testing::AssertionResult shows_in(const Picture& frame, const PixelRect& rect, const unsigned char* bgr) {
  // Checks the full frame, border included, and returns at the first wrong byte, so a failure
  // names one pixel and channel instead of printing up to 230400 of them.
  for (int y = 0; y < oxc_frame_height; ++y)
    for (int x = 0; x < oxc_frame_width; ++x) {
      // The right and bottom edges are exclusive: a rectangle at x 100 with width 120 covers
      // columns 100 to 219.
      const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
      for (int c = 0; c < 3; ++c) {
        const int value = frame[(y * oxc_frame_width + x) * 3 + c];
        const int expected = inside ? bgr[c] : 0;
        // Two levels of slack, since the same check serves pictures that went through JPEG, which
        // need not give back the exact colour.
        if (std::abs(value - expected) > 2)
          return ::testing::AssertionFailure() << "(" << x << ", " << y << ") channel " << c << " is " << value
                                               << ", not " << expected;
      }
    }
  return ::testing::AssertionSuccess();
}

class StereoForms : public StereoFiles, public testing::WithParamInterface<FormCase> {};

// Each case writes its own input, opens it and checks both cameras against the same rectangle, so
// both eyes must be fitted alike. The colours tell the eyes apart: red must reach the left camera,
// blue the right one.
TEST_P(StereoForms, PutEachEyeOnItsCameraAndInItsPlace) {
  const FormCase& c = GetParam();
  std::string setting = c.prefix;
  if (setting == "pair:") {
    cv::imwrite(file("l.png"), solid(c.width, c.height, kRed));
    cv::imwrite(file("r.bmp"), solid(c.width, c.height, kBlue));
    setting += file("l.png") + "," + file("r.bmp");
  } else {
    // The picture starts all red and the second half is then painted blue. The left eye is
    // therefore the left half, or the top half for the over-under forms.
    cv::Mat picture = solid(c.width, c.height, kRed);
    const cv::Rect second = c.across ? cv::Rect(c.width / 2, 0, c.width / 2, c.height)
                                     : cv::Rect(0, c.height / 2, c.width, c.height / 2);
    picture(second).setTo(cv::Scalar(kBlue[0], kBlue[1], kBlue[2]));
    cv::imwrite(file("s.png"), picture);
    setting += file("s.png");
  }
  ASSERT_EQ(open_rig(setting), oxc_open_done);
  ASSERT_TRUE(wait_for_frame_after(kLeftCamera, 0.0));
  EXPECT_TRUE(shows_in(buffer_of(kLeftCamera), c.shown, kRed));
  EXPECT_TRUE(shows_in(buffer_of(kRightCamera), c.shown, kBlue));
}

// The rectangles follow from fitting each eye into 320 x 240. The pair's 100 x 200 is scaled by
// 1.2 to 120 x 240, leaving 100 columns on each side. The sbs eye of 480 x 240 becomes 320 x 160,
// with 40 rows above. The half forms first stretch the squeezed eye back: hsbs turns 160 x 120
// into 320 x 120, hou turns 320 x 120 into 320 x 240.
INSTANTIATE_TEST_SUITE_P(
    Pictures, StereoForms,
    testing::Values(FormCase{"PairTall", "pair:", 100, 200, false, {100, 0, 120, 240}},
                    FormCase{"SideBySide", "sbs:", 960, 240, true, {0, 40, 320, 160}},
                    FormCase{"HalfSideBySide", "hsbs:", 320, 120, true, {0, 60, 320, 120}},
                    FormCase{"OverUnder", "ou:", 640, 240, false, {0, 90, 320, 60}},
                    FormCase{"HalfOverUnder", "hou:", 320, 240, false, {0, 0, 320, 240}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StereoFiles, MultiPictureJpegGivesItsSecondPictureToTheRightEye) {
  std::vector<uint8_t> red, blue;
  cv::imencode(".jpg", solid(320, 240, kRed), red);
  cv::imencode(".jpg", solid(320, 240, kBlue), blue);
  // Both pictures are encoded at the frame's own size, so no border is expected and shows_in
  // demands the eye's colour at every pixel. If the first picture were used for both eyes, the
  // right camera would come out red.
  const camera_test::Bytes mpo = camera_test::mpo_file(red, blue, true);
  std::ofstream(file("pair.mpo"), std::ios::binary).write(reinterpret_cast<const char*>(mpo.data()), mpo.size());
  ASSERT_EQ(open_rig("mpo:" + file("pair.mpo")), oxc_open_done);
  ASSERT_TRUE(wait_for_frame_after(kLeftCamera, 0.0));
  EXPECT_TRUE(shows_in(buffer_of(kLeftCamera), {0, 0, 320, 240}, kRed));
  EXPECT_TRUE(shows_in(buffer_of(kRightCamera), {0, 0, 320, 240}, kBlue));
}

// ---- picture settings

double luminance(const Picture& p) {
  // A plain mean of all bytes, with the three channels weighted equally and any border counted in.
  // The value means little by itself; the tests only compare it with the same camera's value
  // before a change.
  double sum = 0;
  for (unsigned char v : p) sum += v;
  return sum / static_cast<double>(p.size());
}
// A ratio, so making the whole picture brighter by one factor leaves it unchanged, and only a
// shift between the two channels moves it. The picture must contain some blue, as the blue sum is
// the divisor.
double red_over_blue(const Picture& p) {
  double red = 0, blue = 0;
  for (size_t i = 0; i < p.size(); i += 3) {
    blue += p[i];
    red += p[i + 2];
  }
  return red / blue;
}

struct SettingCase {
  const char* name;
  int property;
  double percent;
  // The quantity that must grow when the property is set to the given percentage; brightness
  // settings and colour settings need different ones.
  double (*measure)(const Picture&);
};

class StereoFileSettings : public StereoFiles, public testing::WithParamInterface<SettingCase> {};

// The rig shows a still picture, so any difference between the earlier and the later buffer comes
// from the setting. That is why the untouched camera can be compared byte for byte.
TEST_P(StereoFileSettings, RaiseWhatTheyShouldOnTheDeliveredPicture) {
  ASSERT_EQ(open_rig("pair:" + kTsukuba + "left.png," + kTsukuba + "right.png"), oxc_open_done);
  ASSERT_TRUE(wait_for_frame_after(kLeftCamera, 0.0));
  const Picture before = buffer_of(kLeftCamera), right_before = buffer_of(kRightCamera);
  ASSERT_EQ(oxc_SetValue(GetParam().property, kLeftCamera, GetParam().percent), oxc_property_done);
  // The next frame but one was surely made after the change.
  const double now = oxc_cameras[kLeftCamera].sample_time.load();
  ASSERT_TRUE(wait_for_frame_after(kLeftCamera, now + 1.5 / 15));
  // The growth has to exceed 5 percent: a mean of 100 before must be above 105 after. A setting
  // that is accepted but not applied leaves the two values equal and fails here.
  EXPECT_GT(GetParam().measure(buffer_of(kLeftCamera)), GetParam().measure(before) * 1.05);
  // The other camera keeps its own settings.
  EXPECT_EQ(buffer_of(kRightCamera), right_before);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, StereoFileSettings,
    testing::Values(SettingCase{"LongerExposure", oxc_Exposure, 50, luminance},
                    SettingCase{"MoreGain", oxc_Gain, 40, luminance},
                    SettingCase{"Brightness", oxc_Brightness, 80, luminance},
                    SettingCase{"WarmerWhiteBalance", oxc_WhiteBalance, 100, red_over_blue}),
    [](const auto& param) { return std::string(param.param.name); });

// Splits the properties into five that must report a value and twelve that must be refused by
// reading, setting and switching to automatic alike. Each expectation prints the property number,
// since the loop would otherwise hide which one failed.
TEST_F(StereoFiles, OfferOnlyThePictureSettings) {
  ASSERT_EQ(open_rig("pair:" + kTsukuba + "left.png," + kTsukuba + "right.png"), oxc_open_done);
  for (const int property : {oxc_Brightness, oxc_Contrast, oxc_WhiteBalance, oxc_Gain, oxc_Exposure})
    EXPECT_GE(oxc_GetValue(property, kRightCamera, nullptr), 0.0) << property;
  for (const int property : {oxc_Hue, oxc_Saturation, oxc_Sharpness, oxc_Gamma, oxc_ColorEnable,
                             oxc_BacklightCompensation, oxc_Pan, oxc_Tilt, oxc_Roll, oxc_Zoom, oxc_Iris,
                             oxc_Focus}) {
    EXPECT_EQ(oxc_GetValue(property, kRightCamera, nullptr), -1.0) << property;
    EXPECT_EQ(oxc_SetValue(property, kRightCamera, 50), oxc_property_not_available) << property;
    EXPECT_EQ(oxc_SetAuto(property, kRightCamera), oxc_property_not_available) << property;
  }
}

// ---- videos

// Frame k of the test video: the left eye grey 30 + 40k, the right eye grey 230 - 40k.
constexpr int kVideoFrames = 5, kVideoFps = 25;
// Gives 30, 70, 110, 150, 190 for frames 0 to 4. The steps of 40 are wide enough that a grey
// changed a little by video coding still points to one frame.
int left_grey(int k) { return 30 + 40 * k; }
// Gives 230, 190, 150, 110, 70, running against the left eye. Swapped eyes are therefore noticed:
// the left eye's grey for frame k is the right eye's for frame 5 - k, which is never the same
// frame, as 5 is odd.
int right_grey(int k) { return 230 - 40 * k; }

// Returns an empty string on success and the problem otherwise, so callers compare with "". Each
// eye is 64 x 48, which has the frame's 4:3 shape and fills it, so the middle pixel that Recorder
// samples shows the eye and not a border.
std::string write_test_video(const std::string& path) {
  constexpr int width = 128, height = 48;
  return camera_test::write_video({.path = path, .width = width, .height = height, .fps = kVideoFps,
                                   .frames = kVideoFrames},
                                  [&](int k, std::vector<unsigned char>& bgr) {
                                    for (int y = 0; y < height; ++y)
                                      for (int x = 0; x < width; ++x)
                                        for (int c = 0; c < 3; ++c)
                                          bgr[(y * width + x) * 3 + c] = static_cast<unsigned char>(
                                              x < width / 2 ? left_grey(k) : right_grey(k));
                                  });
}

// Every frame a camera hands over: its sample time and its grey in the middle; and before
// which delivery the source said it started again.
class Recorder final : public kvr_camera::FrameCallback {
 public:
  struct Delivery {
    double time;
    int grey;
  };
  // Called by the camera while the test's own thread reads the lists, hence the lock. Only the
  // green byte of the pixel at column 160, row 120 is kept: the test videos are grey and even
  // within each eye, so one byte identifies the frame.
  int BufferCB(double sample_time, const unsigned char* bytes, int length) override {
    std::lock_guard hold(lock_);
    EXPECT_EQ(length, oxc_frame_bytes);
    deliveries_.push_back({sample_time, bytes[(120 * oxc_frame_width + 160) * 3 + 1]});
    return 0;
  }
  // The videos played into a Recorder are meant to loop for ever, so a stream that ends is a
  // failure by itself, wherever the test happens to be.
  void StreamLost(int) override { ADD_FAILURE() << "the video's stream ended"; }
  void SourceRestarted() override {
    std::lock_guard hold(lock_);
    // The number of deliveries so far is also the index of the next one. A restart told after five
    // deliveries is noted as 5, and so marks delivery 5 as the first of the new pass.
    restarts_.push_back(deliveries_.size());
  }
  std::vector<Delivery> deliveries() {
    // Hands out a copy made under the lock, so the caller can walk through it while the camera
    // goes on adding to the original.
    std::lock_guard hold(lock_);
    return deliveries_;
  }
  std::vector<size_t> restarts() {
    std::lock_guard hold(lock_);
    return restarts_;
  }

 private:
  std::mutex lock_;
  std::vector<Delivery> deliveries_;
  std::vector<size_t> restarts_;
};

// The video's frame of that grey, -1 for none.
int frame_of_grey(int grey, int (*grey_of)(int)) {
  // Six levels of slack for what coding does to the grey. Neighbouring frames are 40 apart, so at
  // most one frame can match, and the order of the search does not matter.
  for (int k = 0; k < kVideoFrames; ++k)
    if (std::abs(grey - grey_of(k)) <= 6) return k;
  return -1;
}

// Three things are checked against each other: the sample time says which frame is due, the grey
// says which frame came, and the noted restarts say where each pass begins.
TEST_F(StereoFiles, VideoFramesComeInOrderWithGrowingSampleTimesAndLoop) {
  ASSERT_EQ(write_test_video(file("sbs.mp4")), "");
  // Goes around open_rig and oxc_Open and drives the cameras directly. The shared buffers hold
  // only a camera's current frame, while a Recorder keeps a record of every delivery.
  setenv("KOVRAL_CAMERAS", ("sbs:" + file("sbs.mp4")).c_str(), 1);
  kvr_camera::CameraList rig = kvr_camera::find_cameras();
  ASSERT_EQ(rig.result.code, 0);
  ASSERT_EQ(rig.cameras.size(), 2u);
  Recorder right, left;
  // The index is the camera number, so the right eye's recorder stands first.
  Recorder* recorders[2] = {&right, &left};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(rig.cameras[i]->configure(15.0).code, 0);
    ASSERT_EQ(rig.cameras[i]->start(*recorders[i]).code, 0);
  }
  // Fifteen deliveries for each eye, enough to cross from the last frame to the first twice.
  constexpr size_t wanted = 3 * kVideoFrames;
  ASSERT_TRUE(wait_for([&] { return left.deliveries().size() >= wanted && right.deliveries().size() >= wanted; }));
  // The lists are read several times below and compared with one another, so the cameras are
  // stopped before the first look.
  for (auto& camera : rig.cameras) camera->stop();

  // One origin for both eyes, the earlier of their first deliveries. Taking each eye's own first
  // time would hide one eye running behind the other.
  const double start = std::min(left.deliveries()[0].time, right.deliveries()[0].time);
  const std::pair<Recorder*, int (*)(int)> eyes[] = {{&left, left_grey}, {&right, right_grey}};
  for (const auto& [recorder, grey_of] : eyes) {
    const std::vector<Recorder::Delivery> got = recorder->deliveries();
    for (size_t i = 0; i < got.size(); ++i) {
      // Frame n of the endless play is due n / 25 s after the first: its sample time.
      const double n = (got[i].time - start) * kVideoFps;
      ASSERT_NEAR(n, std::round(n), 1e-6) << "delivery " << i;
      // Delivery number n must show frame n modulo 5. For n = 7 that is frame 2: grey 110 on the
      // left and 150 on the right.
      EXPECT_EQ(frame_of_grey(got[i].grey, grey_of), static_cast<int>(std::lround(n)) % kVideoFrames)
          << "delivery " << i << " grey " << got[i].grey;
      // Each delivery is the next frame, across the loop too.
      if (i > 0) {
        EXPECT_NEAR((got[i].time - got[i - 1].time) * kVideoFps, 1.0, 1e-6) << "delivery " << i;
      }
    }
    // The source says it starts again just before each first frame of a later pass.
    std::vector<size_t> passes;
    // With 17 deliveries this gives 5, 10 and 15. It counts from delivery 0, so it also requires
    // that each eye's first delivery was the first frame of the video.
    for (size_t i = kVideoFrames; i < got.size(); i += kVideoFrames) passes.push_back(i);
    EXPECT_EQ(recorder->restarts(), passes);
  }
}

TEST_F(StereoFiles, AVideoThatFailsMidWayStopsDeliveringAndSaysSo) {
  // Noise, so the file is far larger than what the reader keeps in memory.
  constexpr int width = 128, height = 96;
  unsigned seed = 1;
  ASSERT_EQ(camera_test::write_video({.path = file("sbs.mp4"), .width = width, .height = height, .fps = kVideoFps,
                                      .frames = 50},
                                     [&](int, std::vector<unsigned char>& bgr) {
                                       // The generator starts from a fixed seed, so each run
                                       // writes the same noise. The multiplication wraps round,
                                       // which is well defined for unsigned values, and the top
                                       // byte is taken because the low bits of such a generator
                                       // repeat after short cycles.
                                       for (unsigned char& v : bgr) v = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
                                     }),
            "");
  // Starts before the rig is opened, so a message from the opening would also be caught and would
  // break the exact comparison at the end.
  StderrCapture messages(dir_ / "stderr.txt");
  ASSERT_EQ(open_rig("sbs:" + file("sbs.mp4")), oxc_open_done);
  // Halfway through the first pass, so what the reader holds in memory is no longer the
  // file's start (which it could go on playing from memory).
  const double first = oxc_cameras[kRightCamera].sample_time.load();
  // 24.5 frame periods are 0.98 s, so the frame waited for is at least 25 frames after the noted
  // one, half of the 50 in the file.
  ASSERT_TRUE(wait_for_frame_after(kRightCamera, first + 24.5 / kVideoFps));
  // The file loses its contents under the playing video.
  ASSERT_EQ(truncate(file("sbs.mp4").c_str(), 0), 0);
  // Both cameras are told their stream ended, after the message.
  ASSERT_TRUE(wait_for([&] { return oxc_cameras[kRightCamera].lost_error.load() != 0; }))
      << messages.text();
  ASSERT_TRUE(wait_for([&] { return oxc_cameras[kLeftCamera].lost_error.load() != 0; }));
  EXPECT_EQ(oxc_cameras[kRightCamera].lost_error.load(), EIO);
  // Ending the streams is the thread's last act: for ten frame periods of the video after
  // it, nothing more arrives.
  const double last = oxc_cameras[kRightCamera].sample_time.load();
  // 10 * 1000 / 25 is 400 ms. A stream still running at 25 frames a second would have moved the
  // sample time on in that span.
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * 1000 / kVideoFps));
  EXPECT_EQ(oxc_cameras[kRightCamera].sample_time.load(), last);
  // The whole captured text is compared, so the message must come once for the rig, although two
  // cameras lost their streams, and nothing else may have been written.
  EXPECT_EQ(messages.text(), "KOVRAL_CAMERAS file \"" + file("sbs.mp4") + "\": the video stopped: no picture in a whole pass\n");
}

// A read gives up once its flag is up, whatever the file still holds, and so does an open.
TEST_F(StereoFiles, AMediaFileGivesUpOnceItsFlagIsRaised) {
  constexpr int width = 128, height = 96, frames = 50;
  unsigned seed = 1;  // noise: the file is far larger than what the reader keeps in memory
  ASSERT_EQ(camera_test::write_video({.path = file("noise.mp4"), .width = width, .height = height, .fps = kVideoFps,
                                      .frames = frames},
                                     [&](int, std::vector<unsigned char>& bgr) {
                                       for (unsigned char& v : bgr) v = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
                                     }),
            "");
  // The media file is given this flag's address and consults it in later reads, so the flag must
  // outlive it. Declaring it first does that, as locals are destroyed in reverse order.
  std::atomic<bool> give_up{false};
  kvr_media::MediaProblem problem;
  std::unique_ptr<kvr_media::MediaFile> video = kvr_media::MediaFile::open(file("noise.mp4"), problem, &give_up);
  ASSERT_TRUE(video) << problem.reason;
  kvr_media::FramePointer picture = kvr_media::make_frame();
  ASSERT_EQ(video->next_picture(picture.get()), 0);
  give_up = true;
  // Starts at 1 for the picture already read above. The loop ends at the first non-zero result, so
  // a reader that ignored the flag would go on to the end of the file and count all 50.
  int pictures = 1, got = 0;
  while ((got = video->next_picture(picture.get())) == 0) ++pictures;
  // Asks for fewer than all the pictures, not for none: how many still come after the flag is
  // raised is left open.
  EXPECT_LT(pictures, frames);

  // The flag is still up, so the same file that opened a moment ago must now give a null pointer
  // and a reason of its own.
  EXPECT_FALSE(kvr_media::MediaFile::open(file("noise.mp4"), problem, &give_up));
  EXPECT_EQ(problem.reason, "the open was given up");
}

// ---- bad files

struct BadFileCase {
  const char* name;
  // A function and not a finished setting, because the cases are built when the tests are
  // registered, long before SetUp has made the directory they write into.
  std::function<std::string(const fs::path&)> make;  // makes the file, gives the setting
  int code;
  const char* reason;
  // With two files in the setting, this is the one at fault, so a message that blames the good one
  // fails the case.
  const char* named;  // the file the message names, within the directory
};

class StereoBadFiles : public StereoFiles, public testing::WithParamInterface<BadFileCase> {};

TEST_P(StereoBadFiles, GiveTheOpenCodeAndOneLineNamingTheFile) {
  const BadFileCase& c = GetParam();
  const std::string setting = c.make(dir_);
  int code = 0;
  std::string said;
  {
    // The inner block ends the capture before the checks run. The text has to be read inside it,
    // while the object is alive.
    StderrCapture messages(dir_ / "stderr.txt");
    code = open_rig(setting);
    said = messages.text();
  }
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(oxc_opened.load(), 0);
  // Equality with the complete text, so a second line, or the same message printed twice, also
  // fails the case.
  EXPECT_EQ(said, "KOVRAL_CAMERAS file \"" + (dir_ / c.named).string() + "\": " + c.reason + "\n");
}

// The stream is a temporary that ends with the statement, so the text is written out and the file
// closed before the caller goes on to open it.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The codes follow one pattern. oxc_open_device_unopenable goes with a path that is no readable
// regular file or with a wrong number of files, oxc_open_no_capture_format with contents that
// cannot be used, and oxc_open_format_refused with contents that decode but whose sizes or frame
// counts do not fit.
INSTANTIATE_TEST_SUITE_P(
    Files, StereoBadFiles,
    testing::Values(
        BadFileCase{"MissingPath", [](const fs::path& d) { return "sbs:" + (d / "none.png").string(); },
                    oxc_open_device_unopenable, "No such file or directory", "none.png"},
        BadFileCase{"TextFile",
                    [](const fs::path& d) {
                      write_text(d / "notes.txt", "a text file, not a picture\nsecond line\n");
                      return "sbs:" + (d / "notes.txt").string();
                    },
                    oxc_open_no_capture_format, "not a picture or video", "notes.txt"},
        BadFileCase{"TextNamedAsPicture",
                    [](const fs::path& d) {
                      // The name promises a picture and the bytes do not deliver one, so the
                      // contents have to decide. The left file is a good picture, which makes the
                      // expected name in the message the right one's.
                      write_text(d / "right.png", "not a picture");
                      cv::imwrite((d / "left.png").string(), solid(32, 32, kRed));
                      return "pair:" + (d / "left.png").string() + "," + (d / "right.png").string();
                    },
                    oxc_open_no_capture_format, "no picture can be decoded from it", "right.png"},
        BadFileCase{"TruncatedVideo",
                    [](const fs::path& d) {
                      const std::string path = (d / "cut.mp4").string();
                      EXPECT_EQ(write_test_video(path), "");
                      fs::resize_file(path, fs::file_size(path) / 2);
                      return "sbs:" + path;
                    },
                    oxc_open_no_capture_format, "no video stream", "cut.mp4"},
        BadFileCase{"PairOfOneFile",
                    [](const fs::path& d) {
                      cv::imwrite((d / "left.png").string(), solid(32, 32, kRed));
                      return "pair:" + (d / "left.png").string();
                    },
                    oxc_open_device_unopenable, "pair: takes two files, LEFT,RIGHT", "left.png"},
        BadFileCase{"OddSideBySideWidth",
                    [](const fs::path& d) {
                      // 321 columns cannot be split into two eyes of equal width: the halves would
                      // be 160 and 161.
                      cv::imwrite((d / "odd.png").string(), solid(321, 100, kRed));
                      return "sbs:" + (d / "odd.png").string();
                    },
                    oxc_open_format_refused, "odd width 321 for side by side", "odd.png"},
        BadFileCase{"Fifo",
                    [](const fs::path& d) {
                      // A plain open for reading on a FIFO waits until somebody opens it for
                      // writing, and nobody does here. The kind of file must be found out without
                      // such a wait, or the test hangs instead of failing.
                      EXPECT_EQ(mkfifo((d / "stream").c_str(), 0600), 0);
                      return "sbs:" + (d / "stream").string();
                    },
                    oxc_open_device_unopenable, "not a regular file", "stream"},
        BadFileCase{"FifoAsTheRightPicture",
                    [](const fs::path& d) {
                      cv::imwrite((d / "left.png").string(), solid(32, 32, kRed));
                      // The left picture is good, so the check on the kind of file has to be made
                      // for the second path too and not only for the first.
                      EXPECT_EQ(mkfifo((d / "right.png").c_str(), 0600), 0);
                      return "pair:" + (d / "left.png").string() + "," + (d / "right.png").string();
                    },
                    oxc_open_device_unopenable, "not a regular file", "right.png"},
        BadFileCase{"FifoAsMultiPicture",
                    [](const fs::path& d) {
                      EXPECT_EQ(mkfifo((d / "rig.mpo").c_str(), 0600), 0);
                      return "mpo:" + (d / "rig.mpo").string();
                    },
                    oxc_open_device_unopenable, "not a regular file", "rig.mpo"},
        BadFileCase{"Folder",
                    [](const fs::path& d) {
                      fs::create_directory(d / "pictures");
                      return "ou:" + (d / "pictures").string();
                    },
                    oxc_open_device_unopenable, "not a regular file", "pictures"},
        BadFileCase{"JpegWithoutSecondPicture",
                    [](const fs::path& d) {
                      cv::imwrite((d / "one.jpg").string(), solid(32, 32, kRed));
                      return "mpo:" + (d / "one.jpg").string();
                    },
                    oxc_open_no_capture_format, "no MP index (APP2 \"MPF\") before the picture data", "one.jpg"},
        BadFileCase{"ColourAndDepthOfDifferentSizes",
                    [](const fs::path& d) {
                      // Both pictures are 4:3, so it is the size that is refused and not the
                      // shape. A map inside a phone photo is treated differently: a smaller one is
                      // stretched onto its colour.
                      cv::imwrite((d / "c.png").string(), solid(32, 24, kRed));
                      cv::imwrite((d / "d.png").string(), cv::Mat(12, 16, CV_8UC1, cv::Scalar(9)));
                      return "rgbd:" + (d / "c.png").string() + "," + (d / "d.png").string();
                    },
                    oxc_open_format_refused, "a depth map of 16 x 12 for a colour of 32 x 24", "d.png"},
        BadFileCase{"ColourPictureWithADepthVideo",
                    [](const fs::path& d) {
                      // 128 x 48 is the size of the test video, so the sizes agree and only the
                      // frame counts differ, one against five.
                      cv::imwrite((d / "c.png").string(), solid(128, 48, kRed));
                      EXPECT_EQ(write_test_video((d / "d.mp4").string()), "");
                      return "rgbd:" + (d / "c.png").string() + "," + (d / "d.mp4").string();
                    },
                    oxc_open_format_refused, "the depth map and its colour have different frame counts", "d.mp4"},
        BadFileCase{"DepthMapInColour",
                    [](const fs::path& d) {
                      // The right half is where this form looks for the depth map, and here it is
                      // as red as the colour half.
                      cv::Mat picture = solid(64, 32, kRed);
                      cv::imwrite((d / "s.png").string(), picture);
                      return "rgbd-sbs:" + (d / "s.png").string();
                    },
                    oxc_open_no_capture_format, "the depth map is not grey", "s.png"},
        BadFileCase{"PhotoWithoutDepth",
                    [](const fs::path& d) {
                      cv::imwrite((d / "plain.jpg").string(), solid(32, 32, kRed));
                      return "rgbd-photo:" + (d / "plain.jpg").string();
                    },
                    oxc_open_no_capture_format,
                    "no depth map in its XMP (neither a depth image nor a container depth item)", "plain.jpg"},
        BadFileCase{"PhotoCutShortOfItsDepthItem",
                    [](const fs::path& d) {
                      camera_test::PhotoBytes colour, depth;
                      cv::imencode(".jpg", solid(32, 32, kRed), colour);
                      cv::imencode(".jpg", cv::Mat(16, 16, CV_8UC1, cv::Scalar(90)), depth);
                      camera_test::PhotoBytes photo = camera_test::photo_with_appended_depth(colour, depth, "image/jpeg");
                      // The depth picture stands at the end of the file, so losing the last 40
                      // bytes cuts into it while the colour picture in front stays whole.
                      photo.resize(photo.size() - 40);
                      std::ofstream((d / "cut.jpg").string(), std::ios::binary)
                          .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
                      return "rgbd-photo:" + (d / "cut.jpg").string();
                    },
                    oxc_open_no_capture_format, "its container does not match the file (cut short?)", "cut.jpg"},
        BadFileCase{"PhotoListingMoreThanItHolds",
                    [](const fs::path& d) {
                      camera_test::PhotoBytes colour, depth;
                      cv::imencode(".jpg", solid(32, 32, kRed), colour);
                      cv::imencode(".jpg", cv::Mat(16, 16, CV_8UC1, cv::Scalar(90)), depth);
                      // The last argument, 1 << 30 or 1073741824 bytes, is far more than this
                      // small file holds. The lengths a photo states must be checked against the
                      // real size before they are used.
                      const camera_test::PhotoBytes photo =
                          camera_test::photo_with_appended_depth(colour, depth, "image/jpeg", 1u << 30);
                      std::ofstream((d / "long.jpg").string(), std::ios::binary)
                          .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
                      return "rgbd-photo:" + (d / "long.jpg").string();
                    },
                    oxc_open_no_capture_format, "its container lists more bytes than the file holds", "long.jpg"},
        BadFileCase{"PhotoWithAColourDepthMap",
                    [](const fs::path& d) {
                      camera_test::PhotoBytes colour, depth;
                      cv::imencode(".jpg", solid(32, 32, kRed), colour);
                      cv::imencode(".png", solid(16, 16, kBlue), depth);
                      const camera_test::PhotoBytes photo =
                          camera_test::photo_with_embedded_depth(colour, depth, "image/png", false);
                      std::ofstream((d / "blue.jpg").string(), std::ios::binary)
                          .write(reinterpret_cast<const char*>(photo.data()), static_cast<std::streamsize>(photo.size()));
                      return "rgbd-photo:" + (d / "blue.jpg").string();
                    },
                    oxc_open_no_capture_format, "the depth map is not grey", "blue.jpg"},
        BadFileCase{"ColourAndDepthOfOneFile",
                    [](const fs::path& d) {
                      // The setting asks for the far form, yet the expected message speaks of
                      // rgbd: as the common name of both.
                      cv::imwrite((d / "c.png").string(), solid(32, 32, kRed));
                      return "rgbd-far:" + (d / "c.png").string();
                    },
                    oxc_open_device_unopenable, "rgbd: takes two files, COLOUR,DEPTH", "c.png"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

// ---- colour and depth

// A grey pattern, the same in the colour's green and in the depth map, so the depth frame
// must be the colour frame's green wherever the map lies.
cv::Mat grey_pattern(int width, int height) {
  // One step to the right adds 7 and one step down adds 3, so a shift in either direction changes
  // the value. It wraps at 256: x 36, y 2 gives 258 and is stored as 2.
  cv::Mat grey(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) grey.at<unsigned char>(y, x) = static_cast<unsigned char>((7 * x + 3 * y) % 256);
  return grey;
}
// Blue the pattern turned round, green and red the pattern.
cv::Mat colour_of(const cv::Mat& grey) {
  // The planes are merged in blue, green, red order. Turning only the blue round makes the result
  // a real colour picture that cannot be taken for the grey map.
  cv::Mat planes[3] = {255 - grey, grey, grey}, colour;
  cv::merge(planes, 3, colour);
  return colour;
}
cv::Mat sixteen_bit(const cv::Mat& eight_bit) {
  cv::Mat wide;
  // 257 is 65535 / 255, so the full range is kept exactly: 0 stays 0, 128 becomes 32896 and 255
  // becomes 65535. The channel count is carried over unchanged.
  eight_bit.convertTo(wide, eight_bit.channels() == 1 ? CV_16UC1 : CV_16UC3, 257.0);
  return wide;
}

struct DepthCase {
  const char* name;
  const char* prefix;
  bool sixteen_bits;
};

class ColourAndDepth : public StereoFiles, public testing::WithParamInterface<DepthCase> {
 protected:
  // Each picture 200 x 100: fitted 320 x 160, centred.
  static constexpr int kWidth = 200, kHeight = 100;
  // Writes whatever files the form needs and returns the full setting for open_rig. The same
  // pattern lies under the colour and the depth, so the test can derive one frame from the other
  // without a decoder of its own.
  std::string make_source(const DepthCase& c) {
    const cv::Mat grey = grey_pattern(kWidth, kHeight);
    cv::Mat colour = colour_of(grey), depth = grey;
    if (c.sixteen_bits) {
      colour = sixteen_bit(colour);
      depth = sixteen_bit(depth);
    }
    const std::string prefix = c.prefix;
    // The colon is part of the comparison: without it, rgbd- forms that use a single file would be
    // caught by a shorter prefix.
    if (prefix.starts_with("rgbd:") || prefix.starts_with("rgbd-far:")) {
      cv::imwrite(file("c.png"), colour);
      cv::imwrite(file("d.png"), depth);
      return prefix + file("c.png") + "," + file("d.png");
    }
    cv::Mat depth_as_colour, whole;
    // Joining two pictures needs the same type and number of channels, so the grey map is first
    // spread over three equal channels. It still counts as grey, as the three bytes of each pixel
    // agree.
    cv::cvtColor(depth, depth_as_colour, cv::COLOR_GRAY2BGR);
    if (prefix.starts_with("rgbd-sbs")) cv::hconcat(colour, depth_as_colour, whole);
    else cv::vconcat(colour, depth_as_colour, whole);
    cv::imwrite(file("s.png"), whole);
    return prefix + file("s.png");
  }
};

TEST_P(ColourAndDepth, GiveTheColourOnCameraZeroAndItsDepthFittedTheSameWayOnCameraOne) {
  const DepthCase& c = GetParam();
  ASSERT_EQ(open_rig(make_source(c)), oxc_open_done);
  ASSERT_EQ(oxc_count.load(), 2);
  ASSERT_TRUE(wait_for_frame_after(1, 0.0));
  EXPECT_EQ(oxc_cameras[0].depth.load(), 0);
  EXPECT_EQ(oxc_cameras[1].depth.load(), 1);
  const Picture colour = buffer_of(0), depth = buffer_of(1);
  const bool far = std::string(c.prefix).find("-far:") != std::string::npos;
  const PixelRect place = kvr_camera::fitted_rect(kWidth, kHeight);
  ASSERT_EQ(place, (PixelRect{0, 40, 320, 160}));
  int worst = 0;
  for (int y = 0; y < oxc_frame_height; ++y)
    for (int x = 0; x < oxc_frame_width; ++x) {
      const unsigned char* pixel = &depth[(y * oxc_frame_width + x) * 3];
      ASSERT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << "depth not grey at " << x << ", " << y;
      // Only the rows are tested, because the fitted picture takes the full width: 200 x 100
      // becomes 320 x 160, from row 40 to row 199.
      const bool inside = y >= place.y && y < place.y + place.height;
      const int green = colour[(y * oxc_frame_width + x) * 3 + 1];
      // With a far form the map is turned round, so a green of 70 must show as 185. Outside the
      // map the value is 0 in both directions, and is not turned round with the rest.
      const int expected = !inside ? 0 : far ? 255 - green : green;
      worst = std::max(worst, std::abs(pixel[0] - expected));
    }
  // The 8-bit and the 16-bit scaling round apart by two levels at most; a map one pixel
  // off would be 7 levels off (the pattern's step).
  EXPECT_LE(worst, 2);
  // The colour is the colour picture, not the map: its blue is the pattern turned round.
  EXPECT_NEAR(colour[(120 * oxc_frame_width + 160) * 3] + colour[(120 * oxc_frame_width + 160) * 3 + 1], 255, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ColourAndDepth,
    testing::Values(DepthCase{"SideBySide", "rgbd-sbs:", false}, DepthCase{"TopBottom", "rgbd-tb:", false},
                    DepthCase{"SideBySideFar", "rgbd-sbs-far:", false},
                    DepthCase{"TopBottomFarSixteenBits", "rgbd-tb-far:", true},
                    DepthCase{"TwoPictures", "rgbd:", false},
                    DepthCase{"TwoPicturesSixteenBits", "rgbd:", true},
                    DepthCase{"TwoPicturesFar", "rgbd-far:", false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StereoFiles, ColourAndDepthVideosPlayInStep) {
  // Frame k: colour grey left_grey(k), depth grey right_grey(k), each its own file.
  const auto grey_video = [&](const std::string& path, int (*grey_of)(int)) {
    return camera_test::write_video({.path = path, .width = 64, .height = 48, .fps = kVideoFps, .frames = kVideoFrames},
                                    [&](int k, std::vector<unsigned char>& bgr) {
                                      // The whole picture has one grey, so the pixel Recorder
                                      // samples shows the frame's value wherever scaling takes it
                                      // from.
                                      std::fill(bgr.begin(), bgr.end(), static_cast<unsigned char>(grey_of(k)));
                                    });
  };
  ASSERT_EQ(grey_video(file("c.mp4"), left_grey), "");
  ASSERT_EQ(grey_video(file("d.mp4"), right_grey), "");
  setenv("KOVRAL_CAMERAS", ("rgbd:" + file("c.mp4") + "," + file("d.mp4")).c_str(), 1);
  kvr_camera::CameraList rig = kvr_camera::find_cameras();
  ASSERT_EQ(rig.result.code, 0);
  ASSERT_EQ(rig.cameras.size(), 2u);
  Recorder colour, depth;
  Recorder* recorders[2] = {&colour, &depth};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(rig.cameras[i]->configure(15.0).code, 0);
    ASSERT_EQ(rig.cameras[i]->start(*recorders[i]).code, 0);
  }
  constexpr size_t wanted = 2 * kVideoFrames;
  ASSERT_TRUE(wait_for([&] { return colour.deliveries().size() >= wanted && depth.deliveries().size() >= wanted; }));
  for (auto& camera : rig.cameras) camera->stop();
  const std::vector<Recorder::Delivery> c = colour.deliveries(), d = depth.deliveries();
  // The two cameras may have delivered different numbers of frames by the time they were stopped,
  // so only the part both have is compared.
  for (size_t i = 0; i < std::min(c.size(), d.size()); ++i) {
    // Exact equality and not nearness: a colour frame and its depth map must carry the very same
    // sample time.
    ASSERT_EQ(c[i].time, d[i].time) << "delivery " << i;
    const int k = frame_of_grey(c[i].grey, left_grey);
    // Without this, two greys that match no frame would both give -1 and pass as equal below.
    ASSERT_GE(k, 0) << "delivery " << i;
    EXPECT_EQ(frame_of_grey(d[i].grey, right_grey), k) << "delivery " << i;
  }
}

TEST_F(StereoFiles, TheDepthMapHasNoControlsAndTheColoursDoNotReachIt) {
  cv::Mat grey, whole;
  // Each half is 160 x 120, the frame's own shape, so no border is expected and a change in
  // brightness concerns the whole frame.
  cv::cvtColor(grey_pattern(160, 120), grey, cv::COLOR_GRAY2BGR);
  cv::hconcat(grey, grey, whole);
  cv::imwrite(file("s.png"), whole);
  ASSERT_EQ(open_rig("rgbd-sbs:" + file("s.png")), oxc_open_done);
  // Goes through every property number, including those the colour camera does offer, since on the
  // depth camera none may be read, set or made automatic.
  for (int property = 0; property < oxc_property_count; ++property) {
    EXPECT_EQ(oxc_GetValue(property, 1, nullptr), -1.0) << property;
    EXPECT_EQ(oxc_SetValue(property, 1, 80), oxc_property_not_available) << property;
    EXPECT_EQ(oxc_SetAuto(property, 1), oxc_property_not_available) << property;
  }
  ASSERT_TRUE(wait_for_frame_after(1, 0.0));
  const Picture colour_before = buffer_of(0), depth_before = buffer_of(1);
  for (const int property : {oxc_Brightness, oxc_Exposure, oxc_Gain, oxc_WhiteBalance})
    ASSERT_EQ(oxc_SetValue(property, 0, 90), oxc_property_done) << property;
  // The settings were raised on camera 0, but the wait is on camera 1, whose frame must be a new
  // one for the comparison to prove anything. The colour must have become brighter in the meantime
  // and the map must be the same to the byte.
  const double now = oxc_cameras[1].sample_time.load();
  ASSERT_TRUE(wait_for_frame_after(1, now + 1.5 / 15));
  EXPECT_GT(luminance(buffer_of(0)), luminance(colour_before) * 1.05);
  EXPECT_EQ(buffer_of(1), depth_before);
}

// ---- phone photos with their depth map inside

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

struct PhotoCase {
  const char* name;
  enum { embedded, extended, appended } form;
  bool png;  // a 16-bit PNG depth map; otherwise an 8-bit JPEG
  bool far = false;  // the form that reads the map the other way round
  const char* stated = "";  // the format the photo states ("RangeInverse": brighter is farther)
};

class PhotoWithDepth : public StereoFiles, public testing::WithParamInterface<PhotoCase> {
 protected:
  // The frames of both cameras once they have delivered.
  std::pair<Picture, Picture> frames_of(const std::string& setting) {
    // EXPECT and not ASSERT, because the ASSERT macros leave the function with a bare return,
    // which does not compile in one that returns a value.
    EXPECT_EQ(open_rig(setting), oxc_open_done);
    EXPECT_TRUE(wait_for_frame_after(0, 0.0) && wait_for_frame_after(1, 0.0));
    std::pair<Picture, Picture> frames{buffer_of(0), buffer_of(1)};
    // The frames are copied before the rig is closed, and closing it lets the same test open the
    // next setting.
    oxc_Close();
    return frames;
  }
};

// The photo gives the frames its colour and its depth map give as two files, read the way
// the photo states (a stated inverse range is brighter farther).
TEST_P(PhotoWithDepth, GivesWhatItsColourAndDepthMapGiveAsTwoFiles) {
  const PhotoCase& c = GetParam();
  const cv::Mat grey = grey_pattern(200, 100);
  camera_test::PhotoBytes colour, depth;
  ASSERT_TRUE(cv::imencode(".jpg", colour_of(grey), colour));
  ASSERT_TRUE(cv::imencode(c.png ? ".png" : ".jpg", c.png ? sixteen_bit(grey) : grey, depth));
  const std::string mime = c.png ? "image/png" : "image/jpeg";
  // The separate files hold the same encoded bytes that go into the photo. Both ways then decode
  // identical data, and the frames can be compared for equality although JPEG loses detail.
  write_bytes(file("c.jpg"), colour);
  write_bytes(file(c.png ? "d.png" : "d.jpg"), depth);
  write_bytes(file("photo.jpg"), c.form == PhotoCase::appended
                                      ? camera_test::photo_with_appended_depth(colour, depth, mime)
                                      : camera_test::photo_with_embedded_depth(colour, depth, mime,
                                                                              c.form == PhotoCase::extended, c.stated));
  const auto [colour_frame, depth_frame] = frames_of("rgbd-photo" + std::string(c.far ? "-far:" : ":") + file("photo.jpg"));
  // The form and the photo can each turn the reading round, and two turns cancel. A far form on a
  // photo stating RangeInverse is therefore expected to match plain rgbd:, while either one alone
  // matches rgbd-far:.
  const bool far_bright = c.far != (std::string(c.stated) == "RangeInverse");
  const auto [expected_colour, expected_depth] =
      frames_of("rgbd" + std::string(far_bright ? "-far:" : ":") + file("c.jpg") + "," + file(c.png ? "d.png" : "d.jpg"));
  EXPECT_EQ(colour_frame, expected_colour);
  EXPECT_EQ(depth_frame, expected_depth);
  // The depth is the map, not the colour: the colour's blue is the pattern turned round.
  const size_t centre = (120 * oxc_frame_width + 160) * 3;
  // The centre of the frame falls near column 100, row 50 of the pattern, where the value is about
  // 82 and the blue about 173. Eight levels of slack cover what JPEG does to colour and map
  // separately; taking the blue for the depth would be off by far more.
  EXPECT_NEAR(depth_frame[centre], far_bright ? 255 - colour_frame[centre + 1] : colour_frame[centre + 1], 8);
  EXPECT_NEAR(colour_frame[centre] + colour_frame[centre + 1], 255, 8);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PhotoWithDepth,
    testing::Values(PhotoCase{"EmbeddedJpeg", PhotoCase::embedded, false},
                    PhotoCase{"EmbeddedPngInTheExtendedPacket", PhotoCase::extended, true},
                    PhotoCase{"EmbeddedJpegInTheExtendedPacket", PhotoCase::extended, false},
                    PhotoCase{"AppendedJpeg", PhotoCase::appended, false},
                    PhotoCase{"AppendedPng", PhotoCase::appended, true},
                    PhotoCase{"AppendedJpegFar", PhotoCase::appended, false, true},
                    PhotoCase{"EmbeddedJpegStatedInverse", PhotoCase::embedded, false, false, "RangeInverse"},
                    PhotoCase{"EmbeddedPngStatedInverseReadFar", PhotoCase::extended, true, true, "RangeInverse"}),
    [](const auto& param) { return std::string(param.param.name); });

// A stated linear range counts in depth: its levels become nearness in steps of 1 / depth,
// Near 255 and Far 0 (Near 0.5, Far 4.25: the middle level, depth 2.38, is nearness 27).
TEST_F(StereoFiles, APhotosStatedLinearRangeIsReadAsDisparity) {
  // Three bands from top to bottom, 33 rows of 255, 34 rows of 128 and 33 rows of 0, and saved as
  // PNG so the levels arrive unchanged.
  cv::Mat map(100, 200, CV_8UC1, cv::Scalar(0));
  map(cv::Rect(0, 0, 200, 33)).setTo(cv::Scalar(255));
  map(cv::Rect(0, 33, 200, 34)).setTo(cv::Scalar(128));
  camera_test::PhotoBytes colour, depth;
  ASSERT_TRUE(cv::imencode(".jpg", solid(200, 100, kRed), colour));
  ASSERT_TRUE(cv::imencode(".png", map, depth));
  write_bytes(file("photo.jpg"), camera_test::photo_with_embedded_depth(colour, depth, "image/png", false, "RangeLinear"));
  for (const auto& [form, top, middle, bottom] :
       {std::tuple{"rgbd-photo:", 0, 27, 255}, std::tuple{"rgbd-photo-far:", 255, 228, 0}}) {
    // Level 128 is depth 0.5 + 3.75 * 128 / 255, about 2.38. Its nearness is 255 * (1 / 2.38 - 1 /
    // 4.25) / (1 / 0.5 - 1 / 4.25), about 27, where a reading linear in depth would give 127.
    // White is the farthest depth and gives 0, black the nearest and gives 255. The far form shows
    // 255 minus each: 255, 228, 0.
    ASSERT_EQ(open_rig(form + file("photo.jpg")), oxc_open_done) << form;
    ASSERT_TRUE(wait_for_frame_after(1, 0.0));
    const Picture frame = buffer_of(1);
    oxc_Close();
    const PixelRect place = kvr_camera::fitted_rect(200, 100);
    const auto at = [&](int band) {
      // Samples the middle of each third. With the map 160 rows high from row 40, these are rows
      // 66, 120 and 173, well away from the band edges near rows 93 and 147, where scaling mixes
      // neighbouring levels.
      return frame[((place.y + place.height * (2 * band + 1) / 6) * oxc_frame_width + 160) * 3];
    };
    EXPECT_EQ(at(0), top) << form;
    EXPECT_EQ(at(1), middle) << form;
    EXPECT_EQ(at(2), bottom) << form;
    EXPECT_EQ(frame[0], 0) << form << ": outside the map is farthest";
  }
}

// A map smaller than its colour, and of another shape, is stretched onto the colour's place.
TEST_F(StereoFiles, APhotosSmallerDepthMapIsStretchedOntoTheColour) {
  camera_test::PhotoBytes colour, depth;
  ASSERT_TRUE(cv::imencode(".jpg", solid(200, 100, kRed), colour));
  // A square map for a colour twice as wide as high. Fitted by its own shape it would cover only
  // 160 columns of the frame.
  ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(40, 40, CV_8UC1, cv::Scalar(200)), depth));
  write_bytes(file("photo.jpg"), camera_test::photo_with_appended_depth(colour, depth, "image/jpeg"));
  ASSERT_EQ(open_rig("rgbd-photo:" + file("photo.jpg")), oxc_open_done);
  ASSERT_TRUE(wait_for_frame_after(1, 0.0));
  const Picture map = buffer_of(1);
  const PixelRect place = kvr_camera::fitted_rect(200, 100);
  for (int y = 0; y < oxc_frame_height; ++y)
    for (int x = 0; x < oxc_frame_width; ++x) {
      // Columns are deliberately not part of the condition: the map must reach both side edges of
      // the frame, as the colour does, and stay dark only above and below it.
      const bool inside = y >= place.y && y < place.y + place.height;
      ASSERT_NEAR(map[(y * oxc_frame_width + x) * 3], inside ? 200 : 0, 2) << x << ", " << y;
    }
}
