// Helpers shared by the camera tests: waiting for a condition while capture threads run,
// and a fixture that starts every test with the cameras closed and a short first-frame wait.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "camera/oxc.h"
#include "camera/oxc_module.h"
#include "camera/simulated_v4l2_device.h"
#include "deadline.h"

namespace camera_test {

inline bool wait_for(const std::function<bool()>& condition) {
  const kvt::Deadline deadline;
  while (!condition()) {
    if (deadline.passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until camera's sample time moves past `after`; false if it does not in time.
inline bool wait_for_frame_after(int camera, double after) {
  return wait_for([&] { return oxc_cameras[camera].sample_time.load() > after; });
}

// Cameras are closed after every test; KOVRAL_CAMERAS is as the test sets it.
class CameraTest : public testing::Test {
 protected:
  void SetUp() override { unsetenv("KOVRAL_CAMERAS"); }
  void TearDown() override {
    oxc_Close();
    oxc_first_frame_wait_ms = 3000;
    unsetenv("KOVRAL_CAMERAS");
  }
};

// The V4L2 backend on simulated devices, which outlive the cameras opened on them.
class SimulatedCameraTest : public CameraTest {
 protected:
  kvr_camera::simulated::SimulatedV4l2& devices(
      std::vector<kvr_camera::simulated::DeviceSetup> setups) {
    kernel_.emplace(std::move(setups));
    return *kernel_;
  }
  kvr_camera::simulated::SimulatedV4l2& kernel() { return *kernel_; }
  void TearDown() override {
    CameraTest::TearDown();
    kernel_.reset();
  }

 private:
  std::optional<kvr_camera::simulated::SimulatedV4l2> kernel_;
};

inline kvr_camera::simulated::DeviceSetup camera_node(int node, int pattern = 0) {
  kvr_camera::simulated::DeviceSetup setup;
  setup.node = node;
  setup.pattern = pattern;
  return setup;
}

inline kvr_camera::simulated::DeviceSetup metadata_node(int node) {
  kvr_camera::simulated::DeviceSetup setup;
  setup.node = node;
  setup.capture = false;
  return setup;
}

}  // namespace camera_test
