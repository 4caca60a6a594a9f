// The stereo-file backend: a pair of pictures, a side-by-side or over-under picture or
// video (full or half size), or a multi-picture JPEG as the two cameras of a rig (camera 0
// the right eye, camera 1 the left one); or a colour picture or video with its depth map
// (two files, side by side or top and bottom, or a photo holding it in its XMP), camera 0 the colour and camera 1 the depth
// as grey, without controls. One thread per file set delivers both: pictures at the asked
// rate, videos by their time stamps, looping at the end. Relies on media_file.h to decode,
// eye_scaler.h to scale, picture_controls.h for the settings.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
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
#include "camera/mpo_index.h"
#include "camera/oxc.h"
#include "camera/photo_depth.h"
#include "camera/picture_controls.h"
#include "camera/stereo_layout.h"
#include "media/media_file.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace kvr_camera {

namespace {

using kvr_media::errno_of;
using kvr_media::FramePointer;
using kvr_media::make_frame;
using kvr_media::MediaFault;
using kvr_media::MediaFile;
using kvr_media::media_error_text;

// Why a file cannot serve: an oxc_OpenResult code, the errno behind it and a reason.
struct FileProblem {
  int code = 0;
  int error = 0;
  std::string reason;
};

FileProblem problem_of(const kvr_media::MediaProblem& media) {
  return {media.fault == MediaFault::unreadable ? oxc_open_device_unopenable
                                                : oxc_open_no_capture_format,
          media.error, media.reason};
}

// How a source holds a depth map instead of a right eye: not at all, brighter nearer, or
// brighter farther.
enum class DepthMap { none, near_bright, far_bright };

using Clock = std::chrono::steady_clock;
using EyeFrame = std::vector<unsigned char>;

struct FormPrefix {
  std::string_view prefix;
  StereoForm form;
  DepthMap depth = DepthMap::none;
};
constexpr FormPrefix form_prefixes[] = {
    {"pair:", StereoForm::pair},
    {"sbs:", StereoForm::side_by_side},
    {"ou:", StereoForm::over_under},
    {"hsbs:", StereoForm::half_side_by_side},
    {"hou:", StereoForm::half_over_under},
    {"mpo:", StereoForm::multi_picture},
    {"rgbd:", StereoForm::pair, DepthMap::near_bright},
    {"rgbd-far:", StereoForm::pair, DepthMap::far_bright},
    {"rgbd-sbs:", StereoForm::side_by_side, DepthMap::near_bright},
    {"rgbd-sbs-far:", StereoForm::side_by_side, DepthMap::far_bright},
    {"rgbd-tb:", StereoForm::over_under, DepthMap::near_bright},
    {"rgbd-tb-far:", StereoForm::over_under, DepthMap::far_bright},
    // A phone photo holding its depth map.
    {"rgbd-photo:", StereoForm::multi_picture, DepthMap::near_bright},
    {"rgbd-photo-far:", StereoForm::multi_picture, DepthMap::far_bright},
};

// The largest difference between two colours of one pixel that still counts as grey: lossy
// video shifts the colours of a grey picture a little.
constexpr int grey_tolerance = 24;

// Whether the eye of a picture is grey: a format without colour, or pixels whose colours
// are all about equal.
bool is_grey(const AVFrame& picture, const EyePlace& eye) {
  const AVPixFmtDescriptor* format =
      av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
  if (!format) return false;
  if (format->nb_components <= 2 && !(format->flags & AV_PIX_FMT_FLAG_PAL)) return true;
  std::vector<unsigned char> frame(oxc_frame_bytes);
  EyeScaler scaler;
  if (!scaler.scale(picture, eye, frame.data())) return false;
  for (size_t i = 0; i < frame.size(); i += 3) {
    const auto [low, high] = std::minmax({frame[i], frame[i + 1], frame[i + 2]});
    if (high - low > grey_tolerance) return false;
  }
  return true;
}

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
  StereoSource(std::string path, DepthMap depth, std::array<EyeFrame, side_count> still_eyes)
      : path_(std::move(path)), depth_(depth), latest_(std::move(still_eyes)) {}
  // videos: one file holding both eyes, or one file per eye (left first).
  StereoSource(std::string path, StereoForm form, DepthMap depth,
               std::vector<std::unique_ptr<MediaFile>> videos)
      : path_(std::move(path)), form_(form), depth_(depth), videos_(std::move(videos)) {
    for (size_t i = 0; i < videos_.size(); ++i) pictures_.push_back(make_frame());
    for (EyeFrame& eye : latest_) eye.resize(oxc_frame_bytes);
    next_ = latest_;
    for (const std::unique_ptr<MediaFile>& video : videos_) video->give_up_on(&reading_given_up_);
  }
  // A read that blocks gives up, so the close never waits for the file.
  ~StereoSource() {
    {
      std::lock_guard hold(lock_);
      stopping_ = true;
    }
    reading_given_up_.store(true, std::memory_order_release);
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  const std::string& path() const { return path_; }
  DepthMap depth() const { return depth_; }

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
  // The next picture of every file, back at the start after the last; false when a file
  // fails, or one ends before another.
  bool decode_next_pictures(std::string& reason, int& error);
  void deliver_latest();

  const std::string path_;
  const StereoForm form_ = StereoForm::pair;
  const DepthMap depth_ = DepthMap::none;
  // Videos only: the files, the pictures being scaled and the scalers of the eyes.
  std::vector<std::unique_ptr<MediaFile>> videos_;
  std::atomic<bool> reading_given_up_{false};
  std::vector<FramePointer> pictures_;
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
  // A depth map has no controls and is delivered as it is.
  StereoFileCamera(std::shared_ptr<StereoSource> source, EyeSide side)
      : PictureControlCamera(gives_depth(*source, side) ? std::vector<PictureControl>{}
                                                        : tone_controls()),
        source_(std::move(source)),
        side_(side),
        depth_(gives_depth(*source_, side)),
        name_(name_of(*source_, side)),
        toned_(oxc_frame_bytes) {}
  ~StereoFileCamera() override { stop(); }

  const std::string& name() const override { return name_; }
  bool delivers_depth() const override { return depth_; }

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
    if (depth_) {
      callback_->BufferCB(sample_time, eye.data(), oxc_frame_bytes);
      return;
    }
    std::copy(eye.begin(), eye.end(), toned_.begin());
    apply_tone(tone(), toned_.data(), oxc_frame_bytes);
    callback_->BufferCB(sample_time, toned_.data(), oxc_frame_bytes);
  }

 private:
  static bool gives_depth(const StereoSource& source, EyeSide side) {
    return source.depth() != DepthMap::none && side == EyeSide::right;
  }
  static std::string name_of(const StereoSource& source, EyeSide side) {
    if (source.depth() != DepthMap::none)
      return (side == EyeSide::right ? "Depth of " : "Colour of ") + source.path();
    return (side == EyeSide::right ? "Right eye of " : "Left eye of ") + source.path();
  }

  const std::shared_ptr<StereoSource> source_;
  const EyeSide side_;
  const bool depth_;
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
      std::lock_guard hold(lock_);
      if (stopping_) return;  // the close made the read give up
      report(path_, "the video stopped: " + reason);
      for (StereoFileCamera* camera : cameras_)
        if (camera) camera->lose(error);
      return;
    }
    const Clock::time_point due =
        zero + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::unique_lock hold(lock_);
    if (wake_.wait_until(hold, due, [&] { return stopping_; })) return;
    if (!videos_.empty()) std::swap(latest_, next_);
    latest_restarts_ = std::exchange(next_restarts_, false);
    latest_time_ = monotonic_seconds(due);
    deliver_latest();
  }
}

// Pictures: the same pair a period after the last, or at the latest period already begun
// when the thread was held up. Videos: the next pictures of the file.
bool StereoSource::make_next_pair(double& seconds, std::string& reason, int& error) {
  if (!videos_.empty()) return decode_next_pair(seconds, reason, error);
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

bool StereoSource::decode_next_pictures(std::string& reason, int& error) {
  error = EIO;
  for (;;) {
    size_t ended = 0;
    for (size_t i = 0; i < videos_.size(); ++i) {
      const int got = videos_[i]->next_picture(pictures_[i].get());
      if (got == 0) continue;
      if (got != AVERROR_EOF) {
        reason = media_error_text(got);
        error = system_error_of(got);
        return false;
      }
      ++ended;
    }
    if (ended == 0) return true;
    if (ended != videos_.size()) {
      reason = "the depth map and its colour have different frame counts";
      error = EINVAL;
      return false;
    }
    if (pass_pictures_ == 0) {
      reason = "no picture in a whole pass";
      return false;
    }
    pass_offset_ = last_seconds_ + step_;
    pass_pictures_ = 0;
    next_restarts_ = true;
    for (const std::unique_ptr<MediaFile>& video : videos_) {
      if (const int rewound = video->rewind(); rewound < 0) {
        reason = "cannot go back to its start: " + media_error_text(rewound);
        error = system_error_of(rewound);
        return false;
      }
    }
  }
}

bool StereoSource::decode_next_pair(double& seconds, std::string& reason, int& error) {
  if (!decode_next_pictures(reason, error)) return false;
  const double stamp = videos_[0]->seconds_of(pictures_[0].get());
  if (pass_pictures_ == 0) pass_first_stamp_ = std::isnan(stamp) ? 0.0 : stamp;
  seconds = std::isnan(stamp) ? last_seconds_ + step_ : pass_offset_ + stamp - pass_first_stamp_;
  // Sample times only grow, whatever the stamps do.
  if (pairs_made_ > 0 && !(seconds > last_seconds_)) seconds = last_seconds_ + step_;
  if (pass_pictures_ > 0) step_ = seconds - last_seconds_;
  ++pass_pictures_;
  ++pairs_made_;
  last_seconds_ = seconds;

  for (const EyeSide side : {EyeSide::left, EyeSide::right}) {
    const AVFrame& picture = *pictures_[std::min<size_t>(index_of(side), pictures_.size() - 1)];
    EyePlace eye;
    if (!place_eye(form_, side, picture.width, picture.height, picture.sample_aspect_ratio.num,
                   picture.sample_aspect_ratio.den, eye, reason))
      return false;
    EyeScaler& scaler = scalers_[index_of(side)];
    unsigned char* frame = next_[index_of(side)].data();
    const bool scaled = side == EyeSide::right && depth_ != DepthMap::none
                            ? scaler.scale_depth(picture, eye, depth_levels(depth_ == DepthMap::far_bright), frame)
                            : scaler.scale(picture, eye, frame);
    if (!scaled) {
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
  DepthMap depth;
  std::vector<std::string> paths;  // pair: left (or colour), right (or depth); otherwise the one file
};

std::optional<StereoSetting> parse_setting(std::string_view setting) {
  for (const FormPrefix& entry : form_prefixes) {
    if (!setting.starts_with(entry.prefix)) continue;
    const std::string_view rest = setting.substr(entry.prefix.size());
    StereoSetting parsed{entry.form, entry.depth, {std::string(rest)}};
    const size_t comma = rest.find(',');
    if (entry.form == StereoForm::pair && comma != std::string_view::npos)
      parsed.paths = {std::string(rest.substr(0, comma)), std::string(rest.substr(comma + 1))};
    return parsed;
  }
  return std::nullopt;
}

CameraList failure(const std::string& path, const FileProblem& problem) {
  report(path, problem.reason);
  CameraList list;
  list.result = {problem.code, problem.error};
  return list;
}

// Stereo: camera 0 the right eye, camera 1 the left. Colour and depth: camera 0 the colour,
// so the controls the application reads from camera 0 are the colour's.
CameraList rig_of(std::shared_ptr<StereoSource> source) {
  CameraList list;
  const bool depth = source->depth() != DepthMap::none;
  list.cameras.push_back(
      std::make_unique<StereoFileCamera>(source, depth ? EyeSide::left : EyeSide::right));
  list.cameras.push_back(
      std::make_unique<StereoFileCamera>(source, depth ? EyeSide::right : EyeSide::left));
  return list;
}

// The eye (or, on the right of a depth source, the depth map) of a decoded picture as a
// frame; the problem when it cannot be made.
bool make_eye(const AVFrame& picture, StereoForm form, DepthMap depth, EyeSide side,
              EyeFrame& frame, FileProblem& problem) {
  EyePlace eye;
  if (!place_eye(form, side, picture.width, picture.height, picture.sample_aspect_ratio.num,
                 picture.sample_aspect_ratio.den, eye, problem.reason)) {
    problem.code = oxc_open_format_refused;
    problem.error = EINVAL;
    return false;
  }
  const bool depth_map = depth != DepthMap::none && side == EyeSide::right;
  if (depth_map && !is_grey(picture, eye)) {
    problem = {oxc_open_no_capture_format, EINVAL, "the depth map is not grey"};
    return false;
  }
  frame.resize(oxc_frame_bytes);
  EyeScaler scaler;
  const bool scaled = depth_map
                          ? scaler.scale_depth(picture, eye, depth_levels(depth == DepthMap::far_bright), frame.data())
                          : scaler.scale(picture, eye, frame.data());
  if (!scaled) {
    problem = {oxc_open_no_capture_format, EINVAL, "a picture of a format that cannot be converted"};
    return false;
  }
  return true;
}

// The first picture of a file.
std::unique_ptr<MediaFile> open_with_picture(const std::string& path, AVFrame* picture,
                                             FileProblem& problem) {
  kvr_media::MediaProblem media;
  std::unique_ptr<MediaFile> file = MediaFile::open(path, media, &opening_given_up());
  if (!file) {
    problem = problem_of(media);
    return nullptr;
  }
  if (file->next_picture(picture) != 0) {
    problem = {oxc_open_no_capture_format, EINVAL, "no picture can be decoded from it"};
    return nullptr;
  }
  return file;
}

// Whether the file holds a second picture; a video is put back at its start.
bool plays_as_video(MediaFile& file, AVFrame* picture, FileProblem& problem) {
  if (file.next_picture(picture) != 0) return false;
  if (const int rewound = file.rewind(); rewound < 0)
    problem = {oxc_open_no_capture_format, EINVAL,
               "a video that cannot go back to its start: " + media_error_text(rewound)};
  return true;
}

CameraList open_pair(const std::string& left_path, const std::string& right_path) {
  std::array<EyeFrame, side_count> eyes;
  const std::pair<EyeSide, const std::string*> files[] = {{EyeSide::left, &left_path},
                                                           {EyeSide::right, &right_path}};
  for (const auto& [side, path] : files) {
    FileProblem problem;
    FramePointer picture = make_frame();
    if (!open_with_picture(*path, picture.get(), problem) ||
        !make_eye(*picture, StereoForm::pair, DepthMap::none, side, eyes[index_of(side)], problem))
      return failure(*path, problem);
  }
  return rig_of(std::make_shared<StereoSource>(left_path + "," + right_path, DepthMap::none,
                                               std::move(eyes)));
}

// A colour and a depth file of the same size: two pictures, or two videos played in step.
CameraList open_colour_and_depth(DepthMap depth, const std::string& colour_path,
                                 const std::string& depth_path) {
  const std::string name = colour_path + "," + depth_path;
  const std::string* paths[side_count] = {&colour_path, &depth_path};
  std::vector<std::unique_ptr<MediaFile>> files;
  FramePointer pictures[side_count] = {make_frame(), make_frame()};
  std::array<EyeFrame, side_count> frames;
  for (const EyeSide side : {EyeSide::left, EyeSide::right}) {
    const int i = index_of(side);
    FileProblem problem;
    files.push_back(open_with_picture(*paths[i], pictures[i].get(), problem));
    if (!files.back() || !make_eye(*pictures[i], StereoForm::pair, depth, side, frames[i], problem))
      return failure(*paths[i], problem);
  }
  if (pictures[0]->width != pictures[1]->width || pictures[0]->height != pictures[1]->height)
    return failure(depth_path, {oxc_open_format_refused, EINVAL,
                                "a depth map of " + std::to_string(pictures[1]->width) + " x " +
                                    std::to_string(pictures[1]->height) + " for a colour of " +
                                    std::to_string(pictures[0]->width) + " x " +
                                    std::to_string(pictures[0]->height)});
  bool videos[side_count] = {};
  for (int i = 0; i < side_count; ++i) {
    FileProblem problem;
    videos[i] = plays_as_video(*files[i], pictures[i].get(), problem);
    if (problem.code != 0) return failure(*paths[i], problem);
  }
  if (videos[0] != videos[1])
    return failure(depth_path, {oxc_open_format_refused, EINVAL,
                                "the depth map and its colour have different frame counts"});
  if (!videos[0]) return rig_of(std::make_shared<StereoSource>(name, depth, std::move(frames)));
  return rig_of(std::make_shared<StereoSource>(name, StereoForm::pair, depth, std::move(files)));
}

// A picture gives a still rig; a file with more than one picture plays as a video.
CameraList open_split(StereoForm form, DepthMap depth, const std::string& path) {
  FileProblem problem;
  FramePointer picture = make_frame();
  std::unique_ptr<MediaFile> file = open_with_picture(path, picture.get(), problem);
  std::array<EyeFrame, side_count> eyes;
  if (!file || !make_eye(*picture, form, depth, EyeSide::left, eyes[0], problem) ||
      !make_eye(*picture, form, depth, EyeSide::right, eyes[1], problem))
    return failure(path, problem);
  if (!plays_as_video(*file, picture.get(), problem))
    return rig_of(std::make_shared<StereoSource>(path, depth, std::move(eyes)));
  if (problem.code != 0) return failure(path, problem);
  std::vector<std::unique_ptr<MediaFile>> files;
  files.push_back(std::move(file));
  return rig_of(std::make_shared<StereoSource>(path, form, depth, std::move(files)));
}

// The whole file; false, with the open code, when it cannot be read.
bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, CameraList& refused) {
  std::ifstream input(path, std::ios::binary);
  if (!input) {
    const int error = errno != 0 ? errno : ENOENT;
    refused = failure(path, {oxc_open_device_unopenable, error, std::generic_category().message(error)});
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
  return true;
}

CameraList open_multi_picture(const std::string& path) {
  std::vector<uint8_t> bytes;
  CameraList refused;
  if (!read_whole_file(path, bytes, refused)) return refused;
  PictureSpan spans[side_count];
  std::string reason;
  if (!find_mpo_pictures(bytes, spans[0], spans[1], reason))
    return failure(path, {oxc_open_no_capture_format, EINVAL, reason});
  std::array<EyeFrame, side_count> eyes;
  for (const EyeSide side : {EyeSide::left, EyeSide::right}) {
    const PictureSpan& span = spans[index_of(side)];
    FramePointer picture = make_frame();
    FileProblem problem;
    if (!kvr_media::decode_still(std::span(bytes).subspan(span.offset, span.size),
                                  kvr_media::StillCoding::jpeg, picture.get()))
      return failure(path, {oxc_open_no_capture_format, EINVAL,
                            std::string(side == EyeSide::left ? "first" : "second") +
                                " picture cannot be decoded"});
    if (!make_eye(*picture, StereoForm::multi_picture, DepthMap::none, side, eyes[index_of(side)],
                  problem))
      return failure(path, problem);
  }
  return rig_of(std::make_shared<StereoSource>(path, DepthMap::none, std::move(eyes)));
}

// A photo with its depth map inside: the depth stretched to the colour's shape, so both
// fill the same part of the frame.
CameraList open_photo_with_depth(DepthMap direction, const std::string& path) {
  std::vector<uint8_t> bytes;
  CameraList refused;
  if (!read_whole_file(path, bytes, refused)) return refused;
  PhotoDepth found;
  std::string reason;
  if (!find_photo_depth(bytes, found, reason))
    return failure(path, {oxc_open_no_capture_format, EINVAL, reason});
  FramePointer colour = make_frame(), depth = make_frame();
  if (!kvr_media::decode_still(std::span(bytes).first(found.primary_size), kvr_media::StillCoding::jpeg,
                               colour.get()))
    return failure(path, {oxc_open_no_capture_format, EINVAL, "its picture cannot be decoded"});
  if (!kvr_media::decode_still(found.image,
                               found.png ? kvr_media::StillCoding::png : kvr_media::StillCoding::jpeg,
                               depth.get()))
    return failure(path, {oxc_open_no_capture_format, EINVAL, "its depth map cannot be decoded"});
  std::array<EyeFrame, side_count> frames;
  FileProblem problem;
  if (!make_eye(*colour, StereoForm::pair, DepthMap::none, EyeSide::left, frames[0], problem))
    return failure(path, problem);
  EyePlace map;
  if (!place_eye(StereoForm::pair, EyeSide::left, colour->width, colour->height,
                 colour->sample_aspect_ratio.num, colour->sample_aspect_ratio.den, map, reason))
    return failure(path, {oxc_open_format_refused, EINVAL, reason});
  map.pixels = {0, 0, depth->width, depth->height};
  if (!is_grey(*depth, map)) return failure(path, {oxc_open_no_capture_format, EINVAL, "the depth map is not grey"});
  frames[1].resize(oxc_frame_bytes);
  EyeScaler scaler;
  if (!scaler.scale_depth(*depth, map, nearness_levels(found.range, direction == DepthMap::far_bright),
                          frames[1].data()))
    return failure(path, {oxc_open_no_capture_format, EINVAL, "a picture of a format that cannot be converted"});
  return rig_of(std::make_shared<StereoSource>(path, direction, std::move(frames)));
}

// Only regular files are opened: the open of a fifo or a device can block for good, and
// its reads need never end.
bool is_regular(const std::string& path, CameraList& refused) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    const int error = errno;
    refused = failure(path, {oxc_open_device_unopenable, error, std::generic_category().message(error)});
    return false;
  }
  if (S_ISREG(status.st_mode)) return true;
  refused = failure(path, {oxc_open_device_unopenable, EINVAL, "not a regular file"});
  return false;
}

}  // namespace

bool is_stereo_file_setting(std::string_view setting) { return parse_setting(setting).has_value(); }

CameraList find_stereo_file_cameras(std::string_view text) {
  const std::optional<StereoSetting> setting = parse_setting(text);
  if (!setting || setting->paths.empty() || setting->paths[0].empty())
    return failure(std::string(text), {oxc_open_device_unopenable, EINVAL, "no file named"});
  const bool depth = setting->depth != DepthMap::none;
  CameraList refused;
  for (const std::string& path : setting->paths)
    if (!path.empty() && !is_regular(path, refused)) return refused;
  switch (setting->form) {
    case StereoForm::pair:
      if (setting->paths.size() != 2 || setting->paths[1].empty())
        return failure(setting->paths[0],
                       {oxc_open_device_unopenable, EINVAL,
                        depth ? "rgbd: takes two files, COLOUR,DEPTH"
                              : "pair: takes two files, LEFT,RIGHT"});
      if (depth) return open_colour_and_depth(setting->depth, setting->paths[0], setting->paths[1]);
      return open_pair(setting->paths[0], setting->paths[1]);
    case StereoForm::multi_picture:
      if (depth) return open_photo_with_depth(setting->depth, setting->paths[0]);
      return open_multi_picture(setting->paths[0]);
    default:
      return open_split(setting->form, setting->depth, setting->paths[0]);
  }
}

}  // namespace kvr_camera
