// The contract between the oxc_ module and its capture backends (V4L2 devices, the
// synthetic stereo rig): cameras found in a stable order, set to 320 x 240 BGR at a frame
// rate, delivering frames on a capture thread each, with their controls listed and steered.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camera/frame_callback.h"

namespace kvr_camera {

// Outcome of an open step: an oxc_OpenResult code and the errno behind it (0 if none).
struct StepResult {
  int code = 0;
  int error = 0;
};

// Frame duration in units of 100 ns, floor(10,000,000 / fps + 0.5); 0 for a rate outside
// 0.01 to 10,000,000 frames per second, which no camera is asked for.
inline int64_t frame_duration_100ns(double fps) {
  if (!(fps >= 0.01 && fps <= 1e7)) return 0;
  return static_cast<int64_t>(10'000'000.0 / fps + 0.5);
}

// The time between frames at fps frames per second, by frame_duration_100ns; zero for a
// rate no camera is asked for.
inline std::chrono::nanoseconds frame_period(double fps) {
  return std::chrono::nanoseconds(frame_duration_100ns(fps) * 100);
}

struct PropertyRange {
  int32_t min = 0;
  int32_t max = 0;
};

enum class ControlKind { integer, boolean, menu };

struct MenuEntry {
  int32_t value = 0;
  std::string name;
};

// A control as the camera offers it, for the property page. An automatic companion has
// no listing of its own: it is the has_auto and automatic of the control it takes over.
struct ControlListing {
  uint32_t id = 0;
  std::string name;
  ControlKind kind = ControlKind::integer;
  PropertyRange range;
  int32_t value = 0;
  std::vector<MenuEntry> menu;  // menus: the entries the camera offers, in value order
  bool has_auto = false;
  bool automatic = false;  // the companion controls it now
};

class CaptureCamera {
 public:
  virtual ~CaptureCamera() = default;  // stops capture and releases the device

  virtual const std::string& name() const = 0;
  // True for a camera that delivers a depth map as grey (brighter nearer) rather than a
  // picture.
  virtual bool delivers_depth() const { return false; }

  // Sets 320 x 240 BGR at fps frames per second and prepares capture.
  virtual StepResult configure(double fps) = 0;
  // Starts handing every frame to callback on a capture thread of the camera's own.
  virtual StepResult start(FrameCallback& callback) = 0;
  // Returns once no frame is being delivered and none will be.
  virtual void stop() = 0;

  // Controls go by ids of the backend's own, never 0. The control behind property index
  // 0 to 16, or 0 when the backend has none for it.
  virtual uint32_t control_for(int property) const = 0;
  // Every control the camera offers, in a stable order.
  virtual std::vector<ControlListing> list_controls() = 0;

  // Each returns 0 or an errno value.
  virtual int query_range(uint32_t control, PropertyRange& range) = 0;
  virtual int read(uint32_t control, int32_t& value, bool& automatic) = 0;
  // Leaves automatic mode first where the control has one.
  virtual int write_manual(uint32_t control, int32_t value) = 0;
  // Switches the control's automatic companion on or off; EINVAL where it has none.
  virtual int write_auto(uint32_t control, bool automatic) = 0;
};

struct CameraList {
  StepResult result;  // code 0 when cameras holds at least one camera
  std::vector<std::unique_ptr<CaptureCamera>> cameras;
};

// True once the cameras being opened are no longer wanted (a close or the program's end
// waits for the open): a backend's blocking steps give up when they see it.
const std::atomic<bool>& opening_given_up();

// The cameras that KOVRAL_CAMERAS names: unset or empty, the V4L2 device nodes;
// "synthetic" with options (see synthetic_rig_options), the synthetic rig; "pair:LEFT,RIGHT", "sbs:FILE",
// "ou:FILE", "hsbs:FILE", "hou:FILE" or "mpo:FILE", stereo files; "rgbd:COLOUR,DEPTH",
// "rgbd-sbs:FILE", "rgbd-tb:FILE" and their "-far" forms, colour and depth; otherwise device paths
// separated by commas, in camera order.
CameraList find_cameras();

// Backends. An empty path list means the first 8 nodes /dev/videoN in numeric order.
CameraList find_v4l2_cameras(const std::vector<std::string>& paths);
// The synthetic rig's options: still (frozen at its first frame, settings ignored), a tone
// difference of the right camera (camera 0) against the left one, fresh sensor noise in
// every frame of both.
struct SyntheticRigOptions {
  bool still = false;
  double right_gain = 1.0, right_offset = 0.0;  // right picture = gain * I + offset
  double noise = 0.0;                           // grey levels (standard deviation)
};
// Whether the setting is "synthetic" or starts with "synthetic:".
bool is_synthetic_setting(std::string_view setting);
// The options after "synthetic", each after a colon: "still", "tone=GAIN+OFFSET" or
// "tone=GAIN-OFFSET" (gain 0.5 to 2, offset up to 64), "noise=SIGMA" (0 to 32), for example
// "synthetic:still:tone=0.9+8:noise=2". Empty, with the option named on stderr, when one
// is unknown or out of range.
std::optional<SyntheticRigOptions> synthetic_rig_options(std::string_view setting);
CameraList find_synthetic_cameras(const SyntheticRigOptions& options);
// Whether the setting names stereo files (a form above with its prefix), and their rig;
// a file that cannot serve is named on stderr with the reason.
bool is_stereo_file_setting(std::string_view setting);
CameraList find_stereo_file_cameras(std::string_view setting);

}  // namespace kvr_camera
