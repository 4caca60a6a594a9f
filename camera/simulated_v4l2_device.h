// A simulated V4L2 kernel for the tests and benchmarks, installed as the V4L2 backend's
// call table: device nodes with capture or metadata capabilities, one pixel format and
// size each, frames of a known pattern at the set frame interval, controls with automatic
// companions, unplugging. Its interface uses no V4L2 types, so users need no V4L2 header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvr_camera::simulated {

enum class PixelFormat { bgr24, yuyv };

enum class Control {
  brightness,
  contrast,
  hue,
  hue_auto,
  saturation,
  sharpness,
  gamma,
  white_balance_temperature,
  auto_white_balance,
  backlight_compensation,
  gain,
  autogain,
  pan_absolute,
  tilt_absolute,
  zoom_absolute,
  exposure_absolute,
  exposure_auto,  // a menu: 0 auto, 1 manual, 2 shutter priority, 3 aperture priority
  iris_absolute,
  focus_absolute,
  focus_auto,
  power_line_frequency,  // a menu: 0 disabled, 1 50 Hz, 2 60 Hz
};

struct ControlSetup {
  Control id = Control::brightness;
  int32_t min = 0, max = 255, value = 0;
  std::vector<int32_t> menu = {};  // the items a menu control offers, named as V4L2 names them
  bool disabled = false;
  bool refuses_values = false;  // setting it fails with EIO
};

struct DeviceSetup {
  int node = 0;  // /dev/videoN
  std::string card = "Simulated camera";
  bool capture = true;  // false: a metadata node
  bool openable = true;
  bool answers_capabilities = true;
  PixelFormat format = PixelFormat::bgr24;
  int width = 320, height = 240;
  int row_padding = 0;  // bytes after each BGR24 row
  bool monotonic_timestamps = true;
  bool streams = true;   // false: streaming does not start
  bool delivers = true;  // false: no frame ever comes
  int frame_limit = -1;  // frames delivered in all; -1 without end
  int frames_before_unplug = -1;
  int frames_before_failure = -1;  // then the device stops working: poll errs, dequeuing fails with EIO
  int pattern = 0;  // tells the frames of one device from another's
  std::vector<ControlSetup> controls = {};
};

// Byte `column` of row `row` of frame `frame` of a BGR24 device; for a YUYV device, the
// luma of pixel `column`, with neutral colour, so its BGR24 conversion gives this value
// in all three bytes of the pixel.
uint8_t pattern_value(int pattern, int frame, int row, int column);

struct Fraction {
  uint32_t numerator = 0, denominator = 0;
};

struct FormatAsked {
  int width = 0, height = 0;  // of the last format set
};

struct Device;

// While it lives, the V4L2 backend talks to these devices instead of the kernel.
class SimulatedV4l2 {
 public:
  explicit SimulatedV4l2(std::vector<DeviceSetup> devices);
  ~SimulatedV4l2();
  SimulatedV4l2(const SimulatedV4l2&) = delete;
  SimulatedV4l2& operator=(const SimulatedV4l2&) = delete;

  int opens(int node) const;
  int open_descriptors(int node) const;
  int stream_starts(int node) const;
  int frames_dequeued(int node) const;
  double last_timestamp(int node) const;  // seconds, of the newest frame taken
  Fraction time_per_frame(int node) const;
  FormatAsked format_asked(int node) const;
  int32_t control(int node, Control id) const;
  void set_control(int node, Control id, int32_t value);  // as the camera's own automatics do
  void allow_frames(int node, int frame_limit);           // a new frame_limit
  void unplug(int node);

 private:
  friend struct Calls;
  std::vector<std::unique_ptr<Device>> devices_;
  Device& device(int node) const;
};

}  // namespace kvr_camera::simulated
