// The stereo-file backend: a pair of pictures, a side-by-side or over-under picture or
// video (full or half size), or a multi-picture JPEG as the two cameras of a rig (camera 0
// the right eye, camera 1 the left one). One thread per file set delivers both eyes:
// pictures at the asked rate, videos by their time stamps, looping at the end. Relies on
// media_file.h to decode, eye_scaler.h to scale, picture_controls.h for the settings.
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "camera/eye_scaler.h"
#include "camera/media_file.h"
#include "camera/mpo_index.h"
#include "camera/oxc.h"
#include "camera/picture_controls.h"
#include "camera/stereo_layout.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace kvr_camera {

namespace {

using Clock = std::chrono::steady_clock;
using EyeFrame = std::vector<unsigned char>;

struct FormPrefix {
  std::string_view prefix;
  StereoForm form;
};
constexpr FormPrefix form_prefixes[] = {
    {"pair:", StereoForm::pair},
    {"sbs:", StereoForm::side_by_side},
    {"ou:", StereoForm::over_under},
    {"hsbs:", StereoForm::half_side_by_side},
    {"hou:", StereoForm::half_over_under},
    {"mpo:", StereoForm::multi_picture},
};

constexpr int side_count = 2;
int index_of(EyeSide side) { return side == EyeSide::left ? 0 : 1; }

// One line for the operator, naming the file.
void report(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "KOVRAL_CAMERAS file \"%s\": %s\n", path.c_str(), reason.c_str());
}

// The errno behind a failure of FFmpeg's libraries; EIO when none is.
int system_error_of(int media_error) {
  const int error = errno_of(media_error);
  return error != 0 ? error : EIO;
}

double monotonic_seconds(Clock::time_point moment) {
  return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

class StereoFileCamera;

// What both cameras of a file set share: the eyes, the file being played, the thread.
class StereoSource {
 public:
  StereoSource(std::string path, std::array<EyeFrame, side_count> still_eyes)
      : path_(std::move(path)), latest_(std::move(still_eyes)) {}
  StereoSource(std::string path, StereoForm form, std::unique_ptr<MediaFile> video)
      : path_(std::move(path)), form_(form), video_(std::move(video)), picture_(make_frame()) {
    for (EyeFrame& eye : latest_) eye.resize(oxc_frame_bytes);
    next_ = latest_;
  }
  ~StereoSource() {
    {
      std::lock_guard hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  const std::string& path() const { return path_; }

  // Pictures are delivered once a period; videos keep to their own time stamps.
  void set_period(Clock::duration period) {
    std::lock_guard hold(lock_);
    period_ = period;
  }

  // The camera gets every pair from now on, and the newest one at once if there is one.
  StepResult attach(EyeSide side, StereoFileCamera* camera);
  // Returns once no frame is being delivered to the camera and none will be.
  void detach(EyeSide side) {
    std::lock_guard hold(lock_);
    cameras_[index_of(side)] = nullptr;
  }

 private:
  void play();
  // false with the reason and the errno behind it when the video fails.
  bool make_next_pair(double& seconds, std::string& reason, int& error);
  bool decode_next_pair(double& seconds, std::string& reason, int& error);
  void deliver_latest();

  const std::string path_;
  const StereoForm form_ = StereoForm::pair;
  // Videos only: the file, the picture being scaled and the scalers of the eyes.
  std::unique_ptr<MediaFile> video_;
  FramePointer picture_;
  EyeScaler scalers_[side_count];
  std::array<EyeFrame, side_count> next_;

  // On the playing thread: the times of the pass and of the last pair, in seconds from the
  // first pair; a pass is one play of the file.
  double last_seconds_ = 0.0;
  double step_ = 0.0;  // between the last two pairs
  double pass_offset_ = 0.0;
  double pass_first_stamp_ = 0.0;
  int64_t pass_pictures_ = 0;
  int64_t pairs_made_ = 0;
  bool next_restarts_ = false;  // next_ is the first pair of a pass after the first

  std::mutex lock_;  // all below
  std::condition_variable wake_;
  bool stopping_ = false;
  Clock::duration period_{};
  std::array<EyeFrame, side_count> latest_;
  double latest_time_ = 0.0;  // sample time of latest_, 0.0 before the first pair
  bool latest_restarts_ = false;
  StereoFileCamera* cameras_[side_count] = {};
  std::thread thread_;
};

class StereoFileCamera final : public PictureControlCamera {
 public:
  StereoFileCamera(std::shared_ptr<StereoSource> source, EyeSide side)
      : PictureControlCamera(tone_controls()),
        source_(std::move(source)),
        side_(side),
        name_((side == EyeSide::right ? "Right eye of " : "Left eye of ") + source_->path()),
        toned_(oxc_frame_bytes) {}
  ~StereoFileCamera() override { stop(); }

  const std::string& name() const override { return name_; }

  StepResult configure(double fps) override {
    const std::chrono::nanoseconds period = frame_period(fps);
    if (period == period.zero()) return {oxc_open_format_refused, EINVAL};
    source_->set_period(std::chrono::duration_cast<Clock::duration>(period));
    return {};
  }

  StepResult start(FrameCallback& callback) override {
    callback_ = &callback;
    return source_->attach(side_, this);
  }
  void stop() override { source_->detach(side_); }

  // On the source's thread: the video failed, no frame follows.
  void lose(int error) { callback_->StreamLost(error); }
  // On the source's thread: the next frame is the video's first again.
  void restart() { callback_->SourceRestarted(); }

  // On the source's thread, or in start: the eye through this camera's picture settings.
  void deliver(double sample_time, const EyeFrame& eye) {
    std::copy(eye.begin(), eye.end(), toned_.begin());
    apply_tone(tone(), toned_.data(), oxc_frame_bytes);
    callback_->BufferCB(sample_time, toned_.data(), oxc_frame_bytes);
  }

 private:
  const std::shared_ptr<StereoSource> source_;
  const EyeSide side_;
  const std::string name_;
  EyeFrame toned_;
  FrameCallback* callback_ = nullptr;
};

StepResult StereoSource::attach(EyeSide side, StereoFileCamera* camera) {
  std::lock_guard hold(lock_);
  cameras_[index_of(side)] = camera;
  if (latest_time_ > 0.0) camera->deliver(latest_time_, latest_[index_of(side)]);
  if (thread_.joinable()) return {};
  try {
    thread_ = std::thread(&StereoSource::play, this);
  } catch (const std::system_error& failure) {
    return {oxc_open_thread_refused, failure.code().value()};
  }
  return {};
}

// Every pair waits for its time from the first; a video that fails ends the cameras'
// streams.
void StereoSource::play() {
  const Clock::time_point zero = Clock::now();
  for (;;) {
    double seconds = 0.0;
    std::string reason;
    int error = 0;
    if (!make_next_pair(seconds, reason, error)) {
      report(path_, "the video stopped: " + reason);
      std::lock_guard hold(lock_);
      for (StereoFileCamera* camera : cameras_)
        if (camera) camera->lose(error);
      return;
    }
    const Clock::time_point due =
        zero + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::unique_lock hold(lock_);
    if (wake_.wait_until(hold, due, [&] { return stopping_; })) return;
    if (video_) std::swap(latest_, next_);
    latest_restarts_ = std::exchange(next_restarts_, false);
    latest_time_ = monotonic_seconds(due);
    deliver_latest();
  }
}

// Pictures: the same pair a period after the last, or at the latest period already begun
// when the thread was held up. Videos: the next pictures of the file.
bool StereoSource::make_next_pair(double& seconds, std::string& reason, int& error) {
  if (video_) return decode_next_pair(seconds, reason, error);
  double period = 0.0;
  {
    std::lock_guard hold(lock_);
    period = std::chrono::duration<double>(period_).count();
  }
  seconds = pairs_made_ == 0 ? 0.0 : last_seconds_ + period;
  ++pairs_made_;
  last_seconds_ = seconds;
  return true;
}

bool StereoSource::decode_next_pair(double& seconds, std::string& reason, int& error) {
  error = EIO;
  for (;;) {
    const int got = video_->next_picture(picture_.get());
    if (got == 0) break;
    if (got != AVERROR_EOF) {
      reason = media_error_text(got);
      error = system_error_of(got);
      return false;
    }
    if (pass_pictures_ == 0) {
      reason = "no picture in a whole pass";
      return false;
    }
    pass_offset_ = last_seconds_ + step_;
    pass_pictures_ = 0;
    next_restarts_ = true;
    if (const int rewound = video_->rewind(); rewound < 0) {
      reason = "cannot go back to its start: " + media_error_text(rewound);
      error = system_error_of(rewound);
      return false;
    }
  }
  const double stamp = video_->seconds_of(picture_.get());
  if (pass_pictures_ == 0) pass_first_stamp_ = std::isnan(stamp) ? 0.0 : stamp;
  seconds = std::isnan(stamp) ? last_seconds_ + step_ : pass_offset_ + stamp - pass_first_stamp_;
  // Sample times only grow, whatever the stamps do.
  if (pairs_made_ > 0 && !(seconds > last_seconds_)) seconds = last_seconds_ + step_;
  if (pass_pictures_ > 0) step_ = seconds - last_seconds_;
  ++pass_pictures_;
  ++pairs_made_;
  last_seconds_ = seconds;

  for (const EyeSide side : {EyeSide::left, EyeSide::right}) {
    EyePlace eye;
    if (!place_eye(form_, side, picture_->width, picture_->height,
                   picture_->sample_aspect_ratio.num, picture_->sample_aspect_ratio.den, eye,
                   reason))
      return false;
    if (!scalers_[index_of(side)].scale(*picture_, eye, next_[index_of(side)].data())) {
      reason = "a picture of a format that cannot be converted";
      return false;
    }
  }
  return true;
}

void StereoSource::deliver_latest() {
  for (int i = 0; i < side_count; ++i) {
    if (!cameras_[i]) continue;
    if (latest_restarts_) cameras_[i]->restart();
    cameras_[i]->deliver(latest_time_, latest_[i]);
  }
}

// ---- opening

struct StereoSetting {
  StereoForm form;
  std::vector<std::string> paths;  // pair: left, right; otherwise the one file
};

std::optional<StereoSetting> parse_setting(std::string_view setting) {
  for (const FormPrefix& entry : form_prefixes) {
    if (!setting.starts_with(entry.prefix)) continue;
    const std::string_view rest = setting.substr(entry.prefix.size());
    if (entry.form != StereoForm::pair) return StereoSetting{entry.form, {std::string(rest)}};
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos)
      return StereoSetting{entry.form, {std::string(rest)}};
    return StereoSetting{entry.form,
                         {std::string(rest.substr(0, comma)), std::string(rest.substr(comma + 1))}};
  }
  return std::nullopt;
}

CameraList failure(const std::string& path, int code, int error, const std::string& reason) {
  report(path, reason);
  CameraList list;
  list.result = {code, error};
  return list;
}

CameraList rig_of(std::shared_ptr<StereoSource> source) {
  CameraList list;
  list.cameras.push_back(std::make_unique<StereoFileCamera>(source, EyeSide::right));
  list.cameras.push_back(std::make_unique<StereoFileCamera>(source, EyeSide::left));
  return list;
}

// The eye of a decoded picture as a frame; the problem when it cannot be made.
bool make_eye(const AVFrame& picture, StereoForm form, EyeSide side, EyeFrame& frame,
              MediaProblem& problem) {
  EyePlace eye;
  if (!place_eye(form, side, picture.width, picture.height, picture.sample_aspect_ratio.num,
                 picture.sample_aspect_ratio.den, eye, problem.reason)) {
    problem.code = oxc_open_format_refused;
    problem.error = EINVAL;
    return false;
  }
  frame.resize(oxc_frame_bytes);
  EyeScaler scaler;
  if (!scaler.scale(picture, eye, frame.data())) {
    problem = {oxc_open_no_capture_format, EINVAL, "a picture of a format that cannot be converted"};
    return false;
  }
  return true;
}

// The first picture of a file.
std::unique_ptr<MediaFile> open_with_picture(const std::string& path, AVFrame* picture,
                                             MediaProblem& problem) {
  std::unique_ptr<MediaFile> file = MediaFile::open(path, problem);
  if (!file) return nullptr;
  if (file->next_picture(picture) != 0) {
    problem = {oxc_open_no_capture_format, EINVAL, "no picture can be decoded from it"};
    return nullptr;
  }
  return file;
}

CameraList open_pair(const std::string& left_path, const std::string& right_path) {
  std::array<EyeFrame, side_count> eyes;
  const std::pair<EyeSide, const std::string*> files[] = {{EyeSide::left, &left_path},
                                                           {EyeSide::right, &right_path}};
  for (const auto& [side, path] : files) {
    MediaProblem problem;
    FramePointer picture = make_frame();
    if (!open_with_picture(*path, picture.get(), problem) ||
        !make_eye(*picture, StereoForm::pair, side, eyes[index_of(side)], problem))
      return failure(*path, problem.code, problem.error, problem.reason);
  }
  return rig_of(std::make_shared<StereoSource>(left_path + "," + right_path, std::move(eyes)));
}

// A picture gives a still rig; a file with more than one picture plays as a video.
CameraList open_split(StereoForm form, const std::string& path) {
  MediaProblem problem;
  FramePointer picture = make_frame();
  std::unique_ptr<MediaFile> file = open_with_picture(path, picture.get(), problem);
  std::array<EyeFrame, side_count> eyes;
  if (!file || !make_eye(*picture, form, EyeSide::left, eyes[0], problem) ||
      !make_eye(*picture, form, EyeSide::right, eyes[1], problem))
    return failure(path, problem.code, problem.error, problem.reason);
  if (file->next_picture(picture.get()) != 0)
    return rig_of(std::make_shared<StereoSource>(path, std::move(eyes)));
  if (const int rewound = file->rewind(); rewound < 0)
    return failure(path, oxc_open_no_capture_format, EINVAL,
                   "a video that cannot go back to its start: " + media_error_text(rewound));
  return rig_of(std::make_shared<StereoSource>(path, form, std::move(file)));
}

CameraList open_multi_picture(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  if (!input) {
    const int error = errno != 0 ? errno : ENOENT;
    return failure(path, oxc_open_device_unopenable, error, std::generic_category().message(error));
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(input),
                                   std::istreambuf_iterator<char>()};
  PictureSpan spans[side_count];
  std::string reason;
  if (!find_mpo_pictures(bytes, spans[0], spans[1], reason))
    return failure(path, oxc_open_no_capture_format, EINVAL, reason);
  std::array<EyeFrame, side_count> eyes;
  for (const EyeSide side : {EyeSide::left, EyeSide::right}) {
    const PictureSpan& span = spans[index_of(side)];
    FramePointer picture = make_frame();
    MediaProblem problem;
    if (!decode_jpeg(std::span(bytes).subspan(span.offset, span.size), picture.get()))
      return failure(path, oxc_open_no_capture_format, EINVAL,
                     std::string(side == EyeSide::left ? "first" : "second") +
                         " picture cannot be decoded");
    if (!make_eye(*picture, StereoForm::multi_picture, side, eyes[index_of(side)], problem))
      return failure(path, problem.code, problem.error, problem.reason);
  }
  return rig_of(std::make_shared<StereoSource>(path, std::move(eyes)));
}

}  // namespace

bool is_stereo_file_setting(std::string_view setting) { return parse_setting(setting).has_value(); }

CameraList find_stereo_file_cameras(std::string_view text) {
  const std::optional<StereoSetting> setting = parse_setting(text);
  if (!setting || setting->paths.empty() || setting->paths[0].empty())
    return failure(std::string(text), oxc_open_device_unopenable, EINVAL, "no file named");
  switch (setting->form) {
    case StereoForm::pair:
      if (setting->paths.size() != 2 || setting->paths[1].empty())
        return failure(setting->paths[0], oxc_open_device_unopenable, EINVAL,
                       "pair: takes two files, LEFT,RIGHT");
      return open_pair(setting->paths[0], setting->paths[1]);
    case StereoForm::multi_picture:
      return open_multi_picture(setting->paths[0]);
    default:
      return open_split(setting->form, setting->paths[0]);
  }
}

}  // namespace kvr_camera
