// The synthetic backend: the two cameras of a stereo rig (camera 0 right, camera 1 left)
// rendering synthetic_scene.h on capture threads at the asked rate, with the picture
// controls of picture_controls.h and a focus. The still variant keeps the scene at frame 0
// with its settings as built.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "camera/oxc.h"
#include "camera/picture_controls.h"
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

// The tone controls and focus, which the rig's lens has.
std::vector<PictureControl> rig_controls() {
  std::vector<PictureControl> controls = tone_controls();
  controls.push_back({oxc_Focus, "Focus", {0, 250}, synthetic::sharp_focus, true, true,
                      synthetic::sharp_focus});
  return controls;
}

double monotonic_seconds(Clock::time_point moment) {
  return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

class SyntheticCamera final : public PictureControlCamera {
 public:
  SyntheticCamera(synthetic::Eye eye, bool still, std::shared_ptr<RigClock> clock)
      : PictureControlCamera(rig_controls()),
        eye_(eye),
        still_(still),
        name_(eye == synthetic::Eye::right ? "Synthetic stereo rig, right camera"
                                           : "Synthetic stereo rig, left camera"),
        clock_(std::move(clock)),
        frame_(oxc_frame_bytes) {}
  ~SyntheticCamera() override { stop(); }

  const std::string& name() const override { return name_; }

  StepResult configure(double fps) override {
    period_ = std::chrono::duration_cast<Clock::duration>(frame_period(fps));
    if (period_ == Clock::duration::zero()) return {oxc_open_format_refused, EINVAL};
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

 private:
  synthetic::PictureSettings settings() {
    synthetic::PictureSettings settings;
    if (still_) return settings;
    static_cast<ToneSettings&>(settings) = tone();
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

  std::mutex lock_;  // stopping_
  std::condition_variable wake_;
  bool stopping_ = false;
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
