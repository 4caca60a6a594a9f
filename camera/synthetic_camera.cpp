// The synthetic backend: the two cameras of a stereo rig (camera 0 right, camera 1 left)
// rendering synthetic_scene.h on capture threads at the asked rate, with the picture
// controls of picture_controls.h and a focus. The still variant keeps the scene at frame 0
// with its settings as built. As options, the right camera differs in tone from the left
// one, and both add fresh sensor noise to every frame, as two real cameras do.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <string>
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

// Sensor noise: a table of Gaussian values, read from a fresh place with a fresh stride in
// every frame, so that a frame's noise costs little and differs from the last one.
class SensorNoise {
 public:
  SensorNoise(double sigma, unsigned seed) : random_(seed) {
    std::normal_distribution<double> gauss(0.0, sigma);
    for (int& v : table_) v = static_cast<int>(std::lround(gauss(random_)));
  }
  void add(unsigned char* bytes, size_t count) {
    size_t at = random_() % kSize;
    const size_t stride = 1 + 2 * (random_() % (kSize / 4));  // odd: visits the whole table
    for (size_t i = 0; i < count; ++i, at = (at + stride) % kSize)
      bytes[i] = static_cast<unsigned char>(std::clamp(bytes[i] + table_[at], 0, 255));
  }

 private:
  static constexpr size_t kSize = 1 << 16;
  std::mt19937 random_;
  std::vector<int> table_ = std::vector<int>(kSize);
};

class SyntheticCamera final : public PictureControlCamera {
 public:
  SyntheticCamera(synthetic::Eye eye, const SyntheticRigOptions& options,
                  std::shared_ptr<RigClock> clock)
      : PictureControlCamera(rig_controls()),
        eye_(eye),
        still_(options.still),
        name_(eye == synthetic::Eye::right ? "Synthetic stereo rig, right camera"
                                           : "Synthetic stereo rig, left camera"),
        clock_(std::move(clock)),
        frame_(oxc_frame_bytes) {
    if (options.noise > 0) noise_.emplace(options.noise, eye == synthetic::Eye::right ? 1u : 2u);
    if (eye == synthetic::Eye::right)
      for (int v = 0; v < 256; ++v)
        tone_[v] = static_cast<unsigned char>(
            std::clamp(std::lround(options.right_gain * v + options.right_offset), 0L, 255L));
    else
      for (int v = 0; v < 256; ++v) tone_[v] = static_cast<unsigned char>(v);
  }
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
    for (unsigned char& byte : frame_) byte = tone_[byte];
    if (noise_) noise_->add(frame_.data(), frame_.size());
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
  unsigned char tone_[256];
  std::optional<SensorNoise> noise_;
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

namespace {

constexpr std::string_view kRigName = "synthetic";

bool parse_number(std::string_view text, double low, double high, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// "GAIN+OFFSET" or "GAIN-OFFSET".
bool parse_tone(std::string_view text, SyntheticRigOptions& options) {
  const size_t sign = text.find_first_of("+-", 1);
  if (sign == std::string_view::npos) return false;
  double offset = 0;
  if (!parse_number(text.substr(0, sign), 0.5, 2.0, options.right_gain) ||
      !parse_number(text.substr(sign + 1), 0.0, 64.0, offset))
    return false;
  options.right_offset = text[sign] == '-' ? -offset : offset;
  return true;
}

}  // namespace

bool is_synthetic_setting(std::string_view setting) {
  return setting == kRigName ||
         (setting.substr(0, kRigName.size()) == kRigName && setting.size() > kRigName.size() &&
          setting[kRigName.size()] == ':');
}

std::optional<SyntheticRigOptions> synthetic_rig_options(std::string_view setting) {
  SyntheticRigOptions options;
  std::string_view rest = setting.substr(kRigName.size());
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the colon
    const std::string_view option = rest.substr(0, rest.find(':'));
    rest.remove_prefix(option.size());
    bool known = false;
    if (option == "still")
      known = options.still = true;
    else if (option.substr(0, 5) == "tone=")
      known = parse_tone(option.substr(5), options);
    else if (option.substr(0, 6) == "noise=")
      known = parse_number(option.substr(6), 0.0, 32.0, options.noise);
    if (!known) {
      std::fprintf(stderr,
                   "KOVRAL_CAMERAS \"%.*s\": unknown or out-of-range option \"%.*s\" (still, "
                   "tone=GAIN+OFFSET with gain 0.5 to 2 and offset -64 to 64, noise=0 to 32)\n",
                   static_cast<int>(setting.size()), setting.data(), static_cast<int>(option.size()),
                   option.data());
      return std::nullopt;
    }
  }
  return options;
}

CameraList find_synthetic_cameras(const SyntheticRigOptions& options) {
  CameraList list;
  auto clock = std::make_shared<RigClock>();
  list.cameras.push_back(std::make_unique<SyntheticCamera>(synthetic::Eye::right, options, clock));
  list.cameras.push_back(std::make_unique<SyntheticCamera>(synthetic::Eye::left, options, clock));
  return list;
}

}  // namespace kvr_camera
