// The V4L2 backend through the oxc_ calls, on simulated devices: open results, which
// nodes become cameras and in what order, the format and rate asked, conversion to BGR24,
// frames in the buffers, unplugging, and the open/close lifecycle with the runtime's hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "camera_test_support.h"
#include "base/end_hooks.h"
#include "camera/oxc_module.h"

namespace {

using namespace kvr_camera::simulated;
using camera_test::camera_node;
using camera_test::metadata_node;
using camera_test::wait_for;
using camera_test::wait_for_frame_after;

class V4l2Cameras : public camera_test::SimulatedCameraTest {};

// Row `row` of a BGR24 frame as the simulated device with `pattern` makes frame `frame`.
std::vector<unsigned char> pattern_row(int pattern, int frame, int row) {
  std::vector<unsigned char> bytes(oxc_frame_width * 3);
  // Counts bytes and not pixels, so with a width of 320 the column runs from 0 to 959.
  for (int column = 0; column < oxc_frame_width * 3; ++column)
    bytes[column] = pattern_value(pattern, frame, row, column);
  return bytes;
}

// Rows are packed, so row 2 starts at byte 2 * 960 = 1920. The length compared is that of bytes,
// which pattern_row makes one full row long.
bool row_equals(const unsigned char* buffer, int row, const std::vector<unsigned char>& bytes) {
  return std::memcmp(buffer + row * oxc_frame_width * 3, bytes.data(), bytes.size()) == 0;
}

// A case pairs a set of devices with the code oxc_Open must give for it. The count of opens tells
// a step that fails for good from one that is tried again.
struct OpenCase {
  const char* name;
  std::vector<DeviceSetup> devices;
  int expected_code;
  int expected_opens_of_first;  // how many attempts opened the first device
};

// Takes the setup by value and returns it, so a changed device can be written straight into a
// case's braces. change is a plain function pointer, which a lambda fits only when it captures
// nothing.
DeviceSetup with(DeviceSetup setup, void (*change)(DeviceSetup&)) {
  change(setup);
  return setup;
}

// A camera that delivers its first frame only, so its buffer keeps that frame.
DeviceSetup once(DeviceSetup setup) {
  setup.frame_limit = 1;
  return setup;
}

// None of these opens succeeds, so the wait for a first frame is cut short for them.
class OpenResult : public camera_test::SimulatedCameraTest,
                   public testing::WithParamInterface<OpenCase> {
 protected:
  void SetUp() override {
    SimulatedCameraTest::SetUp();
    // The base TearDown puts 3000 back, so the short wait does not reach other tests. Three
    // attempts now wait about 0.6 s in place of 9.
    oxc_first_frame_wait_ms = 200;
  }
};

TEST_P(OpenResult, ReleasesEverythingAndGivesTheStepsCode) {
  const OpenCase& open_case = GetParam();
  // The simulated devices must be in place before oxc_Open looks for nodes.
  SimulatedV4l2& kernel = devices(open_case.devices);
  EXPECT_EQ(oxc_Open(15.0), open_case.expected_code);
  EXPECT_EQ(oxc_opened, 0);
  // Each attempt has to close what it opened, whichever step failed; a descriptor left behind
  // would show here as a count above 0.
  for (const DeviceSetup& setup : open_case.devices) EXPECT_EQ(kernel.open_descriptors(setup.node), 0);
  // front() needs at least one device, and the NoNodes case has none.
  if (!open_case.devices.empty()) {
    EXPECT_EQ(kernel.opens(open_case.devices.front().node), open_case.expected_opens_of_first);
  }
}

// A node without capture, without capabilities or without the size fails on a single open. Only a
// refused stream and a missing first frame are worth another try, so those two cases expect three
// opens. A node that cannot be opened counts 0, as only opens that succeed are counted.
INSTANTIATE_TEST_SUITE_P(
    Failures, OpenResult,
    testing::Values(
        OpenCase{"NoNodes", {}, oxc_open_no_video_devices, 0},
        OpenCase{"OnlyMetadataNodes", {metadata_node(0), metadata_node(1)},
                 oxc_open_no_capture_device, 1},
        OpenCase{"NodeCannotBeOpened",
                 {with(camera_node(0), [](DeviceSetup& d) { d.openable = false; })},
                 oxc_open_device_unopenable, 0},
        OpenCase{"NodeGivesNoCapabilities",
                 {with(camera_node(0), [](DeviceSetup& d) { d.answers_capabilities = false; })},
                 oxc_open_device_unreadable, 1},
        OpenCase{"NoSizeOf320x240",
                 {with(camera_node(0),
                       [](DeviceSetup& d) {
                         d.width = 160;
                         d.height = 120;
                       })},
                 oxc_open_format_refused, 1},
        OpenCase{"StreamingDoesNotStartInThreeAttempts",
                 {with(camera_node(0), [](DeviceSetup& d) { d.streams = false; })},
                 oxc_open_stream_refused, 3},
        OpenCase{"NoFirstFrameInThreeAttempts",
                 {with(camera_node(0), [](DeviceSetup& d) { d.delivers = false; })},
                 oxc_open_no_first_frame, 3}),
    [](const testing::TestParamInfo<OpenCase>& param) { return std::string(param.param.name); });

TEST_F(V4l2Cameras, OnlyTheFirstEightNodesAreLookedAt) {
  std::vector<DeviceSetup> setups;
  for (int node = 0; node < 8; ++node) setups.push_back(metadata_node(node));
  // The ninth node is a working camera, so looking at it would make the open succeed. Nodes 0 to 7
  // take up the eight places.
  setups.push_back(camera_node(8));
  SimulatedV4l2& kernel = devices(setups);
  EXPECT_EQ(oxc_Open(15.0), oxc_open_no_capture_device);
  EXPECT_EQ(kernel.opens(8), 0);
  EXPECT_EQ(kernel.opens(7), 1);
}

TEST_F(V4l2Cameras, CamerasFollowTheNodeNumbersSkippingOtherNodes) {
  // The devices are listed out of order, and sorting them by name would put video10 before video2.
  // The patterns 1, 2, 3 are given to nodes 2, 4, 10, so camera + 1 is the pattern expected below.
  devices({once(camera_node(10, 3)), once(camera_node(2, 1)), metadata_node(3),
           once(camera_node(4, 2))});
  ASSERT_EQ(oxc_Open(15.0), oxc_open_done);
  ASSERT_EQ(oxc_count, 3);
  for (int camera = 0; camera < 3; ++camera) {
    SCOPED_TRACE(camera);
    // oxc_Open waits for camera 0 alone, so the others may not have their first frame yet.
    ASSERT_TRUE(wait_for_frame_after(camera, 0.0));
    EXPECT_TRUE(row_equals(oxc_cameras[camera].destination, 0, pattern_row(camera + 1, 0, 0)));
  }
}

TEST_F(V4l2Cameras, PathsFromTheEnvironmentGiveTheCameraOrder) {
  SimulatedV4l2& kernel = devices({once(camera_node(1, 1)), once(camera_node(5, 5)),
                                   once(camera_node(7, 7))});
  // The order of the list wins over the node numbers: video7 becomes camera 0 although video1 is
  // lower. The blank after the comma is not part of the path.
  setenv("KOVRAL_CAMERAS", "/dev/video7, /dev/video1", 1);
  ASSERT_EQ(oxc_Open(15.0), oxc_open_done);
  ASSERT_EQ(oxc_count, 2);
  ASSERT_TRUE(wait_for_frame_after(1, 0.0));
  EXPECT_TRUE(row_equals(oxc_cameras[0].destination, 0, pattern_row(7, 0, 0)));
  EXPECT_TRUE(row_equals(oxc_cameras[1].destination, 0, pattern_row(1, 0, 0)));
  // A device that the list leaves out is not even opened.
  EXPECT_EQ(kernel.opens(5), 0);
}

// On the kernel's own calls: entries that name no camera on any machine. Each bad entry
// gets one line on stderr, and nothing else is said (libv4l2 is not handed what is no
// V4L2 device).
TEST(CameraSelection, EveryBadEntryIsNamedOnStderrOnceWithItsReason) {
  struct Case {
    const char* setting;
    int code;
    const char* said;
  };
  // With several bad entries the code is that of the first, while each gets its own line:
  // /dev/null decides the result and /tmp is still named. A setting of nothing but commas and
  // blanks is reported as one entry.
  const Case cases[] = {
      {"/no/such/video9", oxc_open_device_unopenable, "KOVRAL_CAMERAS entry \"/no/such/video9\": no such file\n"},
      {"/tmp", oxc_open_device_unopenable, "KOVRAL_CAMERAS entry \"/tmp\": not a device\n"},
      {"/dev/null", oxc_open_device_unreadable, "KOVRAL_CAMERAS entry \"/dev/null\": not a capture device\n"},
      {"synthtic", oxc_open_device_unopenable, "KOVRAL_CAMERAS entry \"synthtic\": unknown backend name\n"},
      {"/dev/null, /tmp", oxc_open_device_unreadable,
       "KOVRAL_CAMERAS entry \"/dev/null\": not a capture device\n"
       "KOVRAL_CAMERAS entry \"/tmp\": not a device\n"},
      {",,, ,", oxc_open_device_unopenable, "KOVRAL_CAMERAS entry \",,, ,\": names no camera\n"},
      {" ", oxc_open_device_unopenable, "KOVRAL_CAMERAS entry \" \": names no camera\n"},
  };
  for (const Case& c : cases) {
    setenv("KOVRAL_CAMERAS", c.setting, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(oxc_Open(15.0), c.code) << c.setting;
    // The whole text is compared, so a missing line, a repeated one or output from a library would
    // fail.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.setting;
  }
  // A plain TEST has no fixture whose TearDown would remove the variable.
  unsetenv("KOVRAL_CAMERAS");
}

struct RateCase {
  double fps;
  Fraction time_per_frame;
};

class FrameRate : public camera_test::SimulatedCameraTest,
                  public testing::WithParamInterface<RateCase> {};

TEST_P(FrameRate, IsAskedAsTheFrameDuration) {
  SimulatedV4l2& kernel = devices({camera_node(0)});
  ASSERT_EQ(oxc_Open(GetParam().fps), oxc_open_done);
  // The two parts are compared separately, because the request itself is under test and 2/30 would
  // be a different one from 1/15.
  EXPECT_EQ(kernel.time_per_frame(0).numerator, GetParam().time_per_frame.numerator);
  EXPECT_EQ(kernel.time_per_frame(0).denominator, GetParam().time_per_frame.denominator);
  EXPECT_EQ(kernel.format_asked(0).width, 320);
  EXPECT_EQ(kernel.format_asked(0).height, 240);
}

// A whole rate is asked as 1 over the rate. Others are counted in ten-millionths of a second and
// rounded: 10000000 / 7.5 gives 1333333, and 10000000 / 29.97 gives 333667.
INSTANTIATE_TEST_SUITE_P(Rates, FrameRate,
                         testing::Values(RateCase{15.0, {1, 15}}, RateCase{30.0, {1, 30}},
                                         RateCase{7.5, {1333333, 10000000}},
                                         RateCase{29.97, {333667, 10000000}}));

TEST_F(V4l2Cameras, RateNoCameraCanBeAskedForIsRefused) {
  devices({camera_node(0)});
  EXPECT_EQ(oxc_Open(0.0), oxc_open_format_refused);
  // Getting the format code again, and not the one for cameras already open, also shows that the
  // first refusal left nothing open.
  EXPECT_EQ(oxc_Open(-15.0), oxc_open_format_refused);
}

TEST_F(V4l2Cameras, YuyvDeviceDeliversConvertedBgrFrames) {
  DeviceSetup setup = camera_node(0, 9);
  setup.format = PixelFormat::yuyv;
  setup.frame_limit = 1;
  devices({setup});
  ASSERT_EQ(oxc_Open(15.0), oxc_open_done);
  EXPECT_EQ(oxc_cameras[0].frame_length, oxc_frame_bytes);
  const unsigned char* frame = oxc_cameras[0].destination;
  // Mismatches are counted and checked once, as a check for each byte could print 230,400
  // failures. The same value is expected in all three channels, so pattern_value is asked by pixel
  // x here and not by byte.
  int wrong = 0;
  for (int row = 0; row < oxc_frame_height; ++row)
    for (int x = 0; x < oxc_frame_width; ++x)
      for (int c = 0; c < 3; ++c)
        wrong += frame[(row * oxc_frame_width + x) * 3 + c] != pattern_value(9, 0, row, x);
  EXPECT_EQ(wrong, 0);
}

// Frames reach the application's buffer top row first, filling exactly 230,400 bytes.
TEST_F(V4l2Cameras, FramesFillTheApplicationsBufferRowByRow) {
  // The second pass adds 64 bytes after each of the device's rows. They must be dropped in the
  // copy, or each row would start further off than the one before.
  for (const int padding : {0, 64}) {
    SCOPED_TRACE(padding);
    DeviceSetup setup = once(camera_node(0, 4));
    setup.row_padding = padding;
    SimulatedV4l2& kernel = devices({setup});
    ASSERT_EQ(oxc_Open(30.0), oxc_open_done);
    // The mark 0xAB fills the part of the buffer past the frame too, so a write beyond the frame's
    // end shows up in the last check.
    std::vector<unsigned char> application(oxc_buffer_bytes, 0xAB);
    // The one frame allowed so far was taken during oxc_Open, so no frame is being written while
    // the buffer is exchanged.
    oxc_cameras[0].destination = application.data();
    // The limit counts from the start of the stream: 3 lets two more frames come, and the last of
    // them is frame 2, the one compared below.
    kernel.allow_frames(0, 3);
    // The count alone says that the device handed the frame over, not that it has reached the
    // buffer. The sample time equal to the device's last timestamp tells that the third frame was
    // delivered.
    ASSERT_TRUE(wait_for([&] {
      return kernel.frames_dequeued(0) == 3 &&
             oxc_cameras[0].sample_time.load() == kernel.last_timestamp(0);
    }));
    EXPECT_EQ(oxc_cameras[0].frame_length, oxc_frame_bytes);
    for (int row = 0; row < oxc_frame_height; ++row)
      ASSERT_TRUE(row_equals(application.data(), row, pattern_row(4, 2, row))) << row;
    EXPECT_TRUE(std::all_of(application.begin() + oxc_frame_bytes, application.end(),
                            [](unsigned char byte) { return byte == 0xAB; }));
    // The application's buffer ends with this pass, so capture must have stopped before that.
    oxc_Close();
  }
}

TEST_F(V4l2Cameras, SampleTimesGrowAndAreNeverZero) {
  for (const bool stamped : {true, false}) {
    SCOPED_TRACE(stamped);
    DeviceSetup setup = camera_node(0);
    // A device without monotonic timestamps must still give sample times that are above 0 and
    // grow.
    setup.monotonic_timestamps = stamped;
    devices({setup});
    ASSERT_EQ(oxc_Open(60.0), oxc_open_done);
    std::vector<double> times{oxc_cameras[0].sample_time};
    // wait_for_frame_after asks for a strictly later time, so a clock that stands still ends in a
    // failed wait here.
    while (times.size() < 5) {
      ASSERT_TRUE(wait_for_frame_after(0, times.back()));
      times.push_back(oxc_cameras[0].sample_time);
    }
    EXPECT_GT(times.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // devices() replaces the simulated kernel in the next pass, and the kernel has to outlive the
    // cameras opened on it.
    oxc_Close();
  }
}

// An unplugged camera and one whose device stops working mid-run: the camera is lost
// with the errno that ended it, its properties are not there, the other goes on.
struct LossCase {
  const char* what;
  void (*end_after_3_frames)(DeviceSetup&);
  int error;
};

class CameraLoss : public camera_test::SimulatedCameraTest,
                   public testing::WithParamInterface<LossCase> {};

TEST_P(CameraLoss, LostCameraStopsWithItsErrnoWhileTheOtherGoesOn) {
  DeviceSetup leaving = camera_node(0);
  GetParam().end_after_3_frames(leaving);
  // Both cameras get the same control, so the different answers to the property calls below come
  // from the loss alone. Its range of 0 to 100 makes a percentage equal to the device's own value.
  leaving.controls = {{.id = Control::brightness, .min = 0, .max = 100, .value = 50}};
  DeviceSetup staying = camera_node(1);
  staying.controls = leaving.controls;
  SimulatedV4l2& kernel = devices({leaving, staying});
  ASSERT_EQ(oxc_Open(30.0), oxc_open_done);
  EXPECT_EQ(oxc_cameras[0].available[oxc_Brightness], 1);  // before the loss
  // The loss happens while capture runs, some time after oxc_Open has returned, so it has to be
  // waited for; 0 means the camera is not lost.
  ASSERT_TRUE(wait_for([] { return oxc_cameras[0].lost_error.load() != 0; }));
  EXPECT_EQ(oxc_cameras[0].lost_error, GetParam().error);
  EXPECT_EQ(oxc_last_result, GetParam().error);
  EXPECT_EQ(kernel.frames_dequeued(0), 3);
  const double last_of_lost = oxc_cameras[0].sample_time;
  // Two more frames of the other camera give a late frame of the lost one time to show itself
  // before its sample time is compared.
  ASSERT_TRUE(wait_for_frame_after(1, oxc_cameras[1].sample_time));
  ASSERT_TRUE(wait_for_frame_after(1, oxc_cameras[1].sample_time));
  EXPECT_EQ(oxc_cameras[0].sample_time, last_of_lost);
  EXPECT_EQ(oxc_cameras[1].lost_error, 0);

  // A lost camera reads as -1, which no percentage can be. The pointer for the automatic flag may
  // be null.
  EXPECT_EQ(oxc_GetValue(oxc_Brightness, 0, nullptr), -1.0);
  EXPECT_EQ(oxc_SetValue(oxc_Brightness, 0, 20.0), oxc_property_no_camera);
  EXPECT_EQ(oxc_SetAuto(oxc_Brightness, 0), oxc_property_no_camera);
  EXPECT_EQ(oxc_PropertyPage(0), oxc_page_no_camera);
  EXPECT_EQ(oxc_SetValue(oxc_Brightness, 1, 20.0), oxc_property_done);
  EXPECT_EQ(oxc_GetValue(oxc_Brightness, 1, nullptr), 20.0);

  // Losing a camera does not close it: the cameras still count as open, and this call releases
  // both descriptors.
  EXPECT_EQ(oxc_Close(), 0);
  EXPECT_EQ(kernel.open_descriptors(0), 0);
  EXPECT_EQ(kernel.open_descriptors(1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CameraLoss,
    testing::Values(LossCase{"unplugged", [](DeviceSetup& d) { d.frames_before_unplug = 3; }, ENODEV},
                    LossCase{"failing", [](DeviceSetup& d) { d.frames_before_failure = 3; }, EIO}),
    [](const testing::TestParamInfo<LossCase>& loss) { return std::string(loss.param.what); });

TEST_F(V4l2Cameras, ReopenedCamerasAreNoLongerLost) {
  DeviceSetup failing = camera_node(0);
  failing.frames_before_failure = 2;
  devices({failing});
  ASSERT_EQ(oxc_Open(30.0), oxc_open_done);
  ASSERT_TRUE(wait_for([] { return oxc_cameras[0].lost_error.load() != 0; }));
  // The close has to come before devices(), which destroys the kernel that the open camera still
  // uses.
  EXPECT_EQ(oxc_Close(), 0);
  devices({camera_node(0)});  // the camera plugged in again
  ASSERT_EQ(oxc_Open(30.0), oxc_open_done);
  // The new open must clear the old error, or the camera would be taken for lost from the start.
  EXPECT_EQ(oxc_cameras[0].lost_error, 0);
  EXPECT_EQ(oxc_Close(), 0);
}

TEST_F(V4l2Cameras, OpenAndCloseCanBeRepeated) {
  SimulatedV4l2& kernel = devices({camera_node(0)});
  ASSERT_EQ(oxc_Open(15.0), oxc_open_done);
  EXPECT_EQ(oxc_opened, 1);
  // The second open is turned away before it touches a device, so the count of opens stays at 1.
  EXPECT_EQ(oxc_Open(15.0), oxc_open_already_open);
  EXPECT_EQ(kernel.opens(0), 1);
  EXPECT_EQ(oxc_Close(), 0);
  // A close with nothing open does no harm and answers 1.
  EXPECT_EQ(oxc_Close(), 1);
  EXPECT_EQ(oxc_opened, 0);
  EXPECT_EQ(kernel.open_descriptors(0), 0);
  EXPECT_EQ(oxc_Open(15.0), oxc_open_done);
  EXPECT_EQ(kernel.opens(0), 2);
}

// Only camera 0 is waited for.
TEST_F(V4l2Cameras, SilentSecondCameraOpensWithNothingNew) {
  DeviceSetup silent = camera_node(1);
  silent.delivers = false;
  devices({camera_node(0), silent});
  ASSERT_EQ(oxc_Open(15.0), oxc_open_done);
  EXPECT_EQ(oxc_cameras[1].frame_length, 0);
  // The sample time equal to the callback's consumed time means there is no frame left to take.
  EXPECT_EQ(oxc_cameras[1].sample_time, oxc_cameras[1].callback.consumed_time);
}

// Both ends close the cameras when nothing else holds the module: the orderly one and
// the one with the worker given up.
class EndHooks : public V4l2Cameras, public testing::WithParamInterface<EndKind> {};

TEST_P(EndHooks, CloseTheCameras) {
  SimulatedV4l2& kernel = devices({camera_node(0)});
  ASSERT_EQ(oxc_Open(15.0), oxc_open_done);
  // oxc_Close is not called here, so the cameras can only have been closed by a hook that the
  // module registered.
  RunEndHooks(GetParam());
  EXPECT_EQ(oxc_opened, 0);
  EXPECT_EQ(kernel.open_descriptors(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EndHooks, testing::Values(EndKind::orderly, EndKind::abandoned));

// A given-up worker may be stuck inside an oxc_ call for good: the end does not wait
// for it and leaves its cameras to the process's end.
TEST_F(V4l2Cameras, TheAbandonedEndDoesNotWaitForACallThatNeverReturns) {
  SimulatedV4l2& kernel = devices({camera_node(0)});
  ASSERT_EQ(oxc_Open(15.0), oxc_open_done);
  std::atomic<bool> holding{false}, release{false};
  std::thread stuck([&] {
    // Holding the module's lock makes this thread look like a worker that is inside an oxc_ call.
    std::lock_guard lock(oxc_module_lock());
    holding = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // The end may start only when the lock is held for certain; otherwise it could get the lock
  // first and close the cameras.
  ASSERT_TRUE(camera_test::wait_for([&] { return holding.load(); }));
  std::atomic<bool> ended{false};
  // Runs on its own thread, so an end that does block shows as a failed wait and not as a test
  // that hangs.
  std::thread ending([&] {
    RunEndHooks(EndKind::abandoned);
    ended = true;
  });
  // Kept and checked after the joins, because an ASSERT failing here would destroy two threads not
  // yet joined, which ends the process.
  const bool ended_while_held = camera_test::wait_for([&] { return ended.load(); });
  release = true;
  stuck.join();
  ending.join();
  EXPECT_TRUE(ended_while_held);
  // The end could not get the lock, so the cameras are still open; the fixture's TearDown closes
  // them.
  EXPECT_EQ(oxc_opened, 1);
  EXPECT_EQ(kernel.open_descriptors(0), 1);
}

}  // namespace

// The forced end of Exit closes the cameras while the worker may still be opening them: a
// close must not wait behind an open's first-frame waits (here ten minutes each).
TEST_F(V4l2Cameras, ACloseMakesAnOpenThatWaitsForAFirstFrameGiveUp) {
  DeviceSetup silent = camera_node(0);
  silent.delivers = false;
  SimulatedV4l2& kernel = devices({silent});
  oxc_first_frame_wait_ms = 600000;
  int opened = -1;
  // opened is written by this thread and read only after join, so it needs no atomic.
  std::thread opener([&] { opened = oxc_Open(15.0); });
  // A started stream shows that the open has come as far as the first frame, which this silent
  // device never delivers.
  ASSERT_TRUE(camera_test::wait_for([&] { return kernel.stream_starts(0) == 1; }));
  EXPECT_EQ(oxc_Close(), 1);  // nothing was open yet
  // With a wait of ten minutes, the join returns soon only if the close has cut that wait short.
  opener.join();
  // The interrupted open reports the same code as one whose first frame did not come in time.
  EXPECT_EQ(opened, oxc_open_no_first_frame);
  EXPECT_EQ(kernel.stream_starts(0), 1);  // no second attempt after the close
  EXPECT_EQ(oxc_opened, 0);
  EXPECT_EQ(kernel.open_descriptors(0), 0);
}
