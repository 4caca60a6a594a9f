// The synthetic backend: the two cameras of a stereo rig (camera 0 right, camera 1 left)
// rendering synthetic_scene.h on capture threads at the asked rate, with picture controls
// of their own. The still variant keeps the scene at frame 0 with its settings as built.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "camera/capture_backend.h"
#include "camera/oxc.h"
#include "camera/synthetic_scene.h"

namespace kvr_camera {

namespace {

using Clock = std::chrono::steady_clock;

// Both cameras of a rig take frame n at the same instant: frame 0's time plus n periods.
class RigClock {
 public:
  Clock::time_point frame_zero() {
    std::lock_guard hold(lock_);
    if (!frame_zero_) frame_zero_ = Clock::now();
    return *frame_zero_;
  }

 private:
  std::mutex lock_;
  std::optional<Clock::time_point> frame_zero_;
};

// A control of a synthetic camera; while automatic it holds what the automatic mode found.
// Its id is its property index + 1.
struct Control {
  int property;
  const char* name;
  PropertyRange range;
  int32_t value;
  bool has_auto;
  bool automatic;
  int32_t automatic_value;
};

constexpr int control_count = 6;

constexpr Control initial_controls[control_count] = {
    {oxc_Brightness, "Brightness", {-64, 64}, 0, false, false, 0},
    {oxc_Contrast, "Contrast", {0, 64}, 32, false, false, 0},
    {oxc_WhiteBalance, "White Balance", {2800, 6500}, synthetic::scene_light_kelvin, true, true,
     synthetic::scene_light_kelvin},
    {oxc_Gain, "Gain", {0, 100}, 0, false, false, 0},
    {oxc_Exposure, "Exposure", {1, 1001}, synthetic::correct_exposure, true, true,
     synthetic::correct_exposure},
    {oxc_Focus, "Focus", {0, 250}, synthetic::sharp_focus, true, true, synthetic::sharp_focus},
};

double monotonic_seconds(Clock::time_point moment) {
  return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

class SyntheticCamera final : public CaptureCamera {
 public:
  SyntheticCamera(synthetic::Eye eye, bool still, std::shared_ptr<RigClock> clock)
      : eye_(eye),
        still_(still),
        name_(eye == synthetic::Eye::right ? "Synthetic stereo rig, right camera"
                                           : "Synthetic stereo rig, left camera"),
        clock_(std::move(clock)),
        frame_(oxc_frame_bytes) {
    std::copy(std::begin(initial_controls), std::end(initial_controls), controls_);
  }
  ~SyntheticCamera() override { stop(); }

  const std::string& name() const override { return name_; }

  StepResult configure(double fps) override {
    const int64_t duration = frame_duration_100ns(fps);
    if (duration == 0) return {oxc_open_format_refused, EINVAL};
    period_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(duration * 100));
    return {};
  }

  // Frame 0 is delivered before start returns; the thread goes on from frame 1.
  StepResult start(FrameCallback& callback) override {
    frame_zero_ = clock_->frame_zero();
    deliver(0, callback);
    try {
      thread_ = std::thread(&SyntheticCamera::capture_loop, this, std::ref(callback));
    } catch (const std::system_error& failure) {
      return {oxc_open_thread_refused, failure.code().value()};
    }
    return {};
  }

  void stop() override {
    {
      std::lock_guard hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  uint32_t control_for(int property) const override {
    for (const Control& control : initial_controls)
      if (control.property == property) return id_of(control);
    return 0;
  }

  std::vector<ControlListing> list_controls() override {
    std::lock_guard hold(lock_);
    std::vector<ControlListing> listing;
    for (const Control& control : controls_)
      listing.push_back({.id = id_of(control),
                         .name = control.name,
                         .range = control.range,
                         .value = control.value,
                         .has_auto = control.has_auto,
                         .automatic = control.automatic});
    return listing;
  }

  int query_range(uint32_t id, PropertyRange& range) override {
    std::lock_guard hold(lock_);
    const Control* control = find(id);
    if (!control) return EINVAL;
    range = control->range;
    return 0;
  }

  int read(uint32_t id, int32_t& value, bool& automatic) override {
    std::lock_guard hold(lock_);
    const Control* control = find(id);
    if (!control) return EINVAL;
    value = control->value;
    automatic = control->automatic;
    return 0;
  }

  int write_manual(uint32_t id, int32_t value) override {
    std::lock_guard hold(lock_);
    Control* control = find(id);
    if (!control) return EINVAL;
    if (value < control->range.min || value > control->range.max) return ERANGE;
    control->automatic = false;
    control->value = value;
    return 0;
  }

  // Switched on, the automatic mode settles at once; switched off, it leaves the value it found.
  int write_auto(uint32_t id, bool automatic) override {
    std::lock_guard hold(lock_);
    Control* control = find(id);
    if (!control || !control->has_auto) return EINVAL;
    control->automatic = automatic;
    if (automatic) control->value = control->automatic_value;
    return 0;
  }

 private:
  static uint32_t id_of(const Control& control) {
    return static_cast<uint32_t>(control.property) + 1;
  }

  Control* find(uint32_t id) {
    for (Control& control : controls_)
      if (id_of(control) == id) return &control;
    return nullptr;
  }
  int32_t value_of(int property) { return find(control_for(property))->value; }

  synthetic::PictureSettings settings() {
    synthetic::PictureSettings settings;
    if (still_) return settings;
    std::lock_guard hold(lock_);
    settings.brightness = value_of(oxc_Brightness);
    settings.contrast = value_of(oxc_Contrast);
    settings.white_balance = value_of(oxc_WhiteBalance);
    settings.gain = value_of(oxc_Gain);
    settings.exposure = value_of(oxc_Exposure);
    settings.focus = value_of(oxc_Focus);
    return settings;
  }

  void deliver(int64_t frame, FrameCallback& callback) {
    const double scene_seconds =
        still_ ? 0.0 : std::chrono::duration<double>(frame * period_).count();
    synthetic::render_view(scene_seconds, eye_, settings(), frame_.data());
    callback.BufferCB(monotonic_seconds(frame_zero_ + frame * period_), frame_.data(),
                      oxc_frame_bytes);
  }

  // Holds the rate: waits for each frame's time; a frame whose successor is already due is
  // skipped.
  void capture_loop(FrameCallback& callback) {
    for (int64_t frame = 1;;) {
      {
        std::unique_lock hold(lock_);
        if (wake_.wait_until(hold, frame_zero_ + frame * period_, [&] { return stopping_; }))
          return;
      }
      deliver(frame, callback);
      const int64_t due_now = (Clock::now() - frame_zero_) / period_;
      frame = std::max(frame + 1, due_now);
    }
  }

  const synthetic::Eye eye_;
  const bool still_;
  const std::string name_;
  const std::shared_ptr<RigClock> clock_;
  std::vector<unsigned char> frame_;
  Clock::duration period_{};
  Clock::time_point frame_zero_{};

  std::mutex lock_;  // controls and stopping_
  std::condition_variable wake_;
  bool stopping_ = false;
  Control controls_[control_count];
  std::thread thread_;
};

}  // namespace

CameraList find_synthetic_cameras(bool still) {
  CameraList list;
  auto clock = std::make_shared<RigClock>();
  list.cameras.push_back(std::make_unique<SyntheticCamera>(synthetic::Eye::right, still, clock));
  list.cameras.push_back(std::make_unique<SyntheticCamera>(synthetic::Eye::left, still, clock));
  return list;
}

}  // namespace kvr_camera
