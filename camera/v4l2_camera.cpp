// Format, frame rate, mmap streaming and frame delivery of a V4L2 camera. libv4lconvert
// works on the same call table as the streaming, so it sees the same (possibly simulated)
// device.
#include "camera/v4l2_camera.h"

#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "camera/oxc.h"
#include "camera/v4l2_calls.h"

namespace kvr_camera {

namespace {

// A request rather than a promise: the driver may grant another number, and set_up_buffers goes by
// what it grants.
constexpr int buffer_count = 4;
// The capture thread never blocks longer than this, so a stop or a silent device is seen.
constexpr int poll_watchdog_ms = 100;
constexpr uint32_t frame_row_bytes = oxc_frame_width * 3;

// Looks the table up on each call, so the converter follows use_v4l2_calls just as the streaming
// does.
int converter_ioctl(void*, int fd, unsigned long request, void* arg) {
  return v4l2_calls().ioctl(fd, request, arg);
}

// Only the ioctl slot is filled; its position in the initializer has to match the library's
// struct.
const libv4l_dev_ops converter_ops = {nullptr, nullptr, converter_ioctl, nullptr, nullptr,
                                      nullptr, nullptr, nullptr,         nullptr, nullptr,
                                      nullptr, nullptr};

// Whole rates as 1/n, others as the frame duration in 100 ns over one second.
v4l2_fract time_per_frame(int64_t duration_100ns) {
  // Rounds to the nearest whole rate, and duration_100ns must not be 0. For 333,333 this is
  // 10,166,666 / 333,333 = 30, giving 1/30 if 30 frames per second map back to that same duration.
  // For 1,333,333 (7.5 per second) it is 8, whose duration differs, so the fraction stays
  // 1,333,333/10,000,000.
  const int64_t whole_rate = (10'000'000 + duration_100ns / 2) / duration_100ns;
  // Durations above 20,000,000 round to rate 0, which must not reach frame_duration_100ns.
  if (whole_rate > 0 && frame_duration_100ns(static_cast<double>(whole_rate)) == duration_100ns)
    return {1, static_cast<uint32_t>(whole_rate)};
  return {static_cast<uint32_t>(duration_100ns), 10'000'000};
}

// The driver's stamp when it is on the monotonic clock, else the moment of taking the
// frame; never 0.0, which would never count as a new frame.
double sample_seconds(const v4l2_buffer& buffer) {
  const double stamped =
      static_cast<double>(buffer.timestamp.tv_sec) + buffer.timestamp.tv_usec / 1e6;
  // The timestamp type is a field of several bits, so it is masked and compared rather than tested
  // as a flag. Both ways out use the monotonic clock, which keeps the times of successive frames
  // comparable.
  if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC &&
      stamped > 0.0)
    return stamped;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

}  // namespace

V4l2Camera::V4l2Camera(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

// The order matters: the capture thread reads the mappings and uses the converter, so it is joined
// first, and the descriptor goes last because the converter was created on it. This also cleans up
// after a configure that failed halfway, since buffers_ holds only successful mappings and
// converter_ may still be null.
V4l2Camera::~V4l2Camera() {
  stop();
  for (const MappedBuffer& buffer : buffers_) v4l2_calls().munmap(buffer.start, buffer.length);
  if (converter_) v4lconvert_destroy(converter_);
  v4l2_calls().close(fd_);
}

int V4l2Camera::ioctl(unsigned long request, void* arg) {
  return v4l2_calls().ioctl(fd_, request, arg) == 0 ? 0 : errno;
}

// Settles the format first, then the rate, and the buffers last, because their size follows from
// the format and drivers refuse a format change once buffers are allocated.
StepResult V4l2Camera::configure(double fps) {
  converter_ = v4lconvert_create_with_dev_ops(fd_, nullptr, &converter_ops);
  if (!converter_) return {oxc_open_no_converter, errno};

  frame_format_ = {};
  frame_format_.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  frame_format_.fmt.pix.width = oxc_frame_width;
  frame_format_.fmt.pix.height = oxc_frame_height;
  frame_format_.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
  frame_format_.fmt.pix.field = V4L2_FIELD_NONE;
  source_format_ = {};
  // Fills source_format_ with the device format to capture in, and may adjust frame_format_ to
  // what it can produce, hence the check that follows.
  if (v4lconvert_try_format(converter_, &frame_format_, &source_format_) != 0)
    return {oxc_open_no_capture_format, errno};
  const v4l2_pix_format& frame = frame_format_.fmt.pix;
  if (frame.pixelformat != V4L2_PIX_FMT_BGR24 || frame.width != oxc_frame_width ||
      frame.height != oxc_frame_height)
    return {oxc_open_format_refused, EINVAL};

  // VIDIOC_S_FMT may succeed with a different format than asked for, so it works on a copy that
  // can be compared with the request.
  v4l2_format chosen = source_format_;
  if (const int error = ioctl(VIDIOC_S_FMT, &chosen)) return {oxc_open_format_refused, error};
  if (chosen.fmt.pix.width != source_format_.fmt.pix.width ||
      chosen.fmt.pix.height != source_format_.fmt.pix.height ||
      chosen.fmt.pix.pixelformat != source_format_.fmt.pix.pixelformat)
    return {oxc_open_format_refused, EINVAL};
  // Keeps the driver's own row stride, which deliver relies on.
  source_format_ = chosen;
  needs_conversion_ = v4lconvert_needs_conversion(converter_, &source_format_, &frame_format_);
  frame_.resize(oxc_frame_bytes);

  if (const StepResult rate = set_frame_rate(fps); rate.code != 0) return rate;
  return set_up_buffers();
}

StepResult V4l2Camera::set_frame_rate(double fps) {
  const int64_t duration = frame_duration_100ns(fps);
  if (duration == 0) return {oxc_open_format_refused, EINVAL};
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // A driver without a settable frame interval keeps its own rate.
  if (ioctl(VIDIOC_G_PARM, &parameters) != 0 ||
      !(parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
    return {};
  parameters.parm.capture.timeperframe = time_per_frame(duration);
  if (const int error = ioctl(VIDIOC_S_PARM, &parameters))
    return {oxc_open_format_refused, error};
  return {};
}

// Maps the driver's buffers and queues them all, so that streaming has somewhere to write from its
// first frame.
StepResult V4l2Camera::set_up_buffers() {
  v4l2_requestbuffers request{};
  request.count = buffer_count;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (const int error = ioctl(VIDIOC_REQBUFS, &request)) return {oxc_open_buffers_refused, error};
  if (request.count == 0) return {oxc_open_buffers_refused, ENOMEM};

  for (uint32_t index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (const int error = ioctl(VIDIOC_QUERYBUF, &buffer))
      return {oxc_open_buffers_refused, error};
    void* start = v4l2_calls().mmap(buffer.length, fd_, buffer.m.offset);
    if (!start) return {oxc_open_buffers_refused, errno};
    // Pushed in index order, so the index of a dequeued buffer finds its mapping directly.
    buffers_.push_back({start, buffer.length});
  }
  for (uint32_t index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (const int error = ioctl(VIDIOC_QBUF, &buffer)) return {oxc_open_buffers_refused, error};
  }
  return {};
}

// The callback is held by reference and called on the capture thread, so it must live until stop
// returns. If the thread cannot be created, streaming_ stays true and stop still switches the
// stream off.
StepResult V4l2Camera::start(FrameCallback& callback) {
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (const int error = ioctl(VIDIOC_STREAMON, &type)) return {oxc_open_stream_refused, error};
  streaming_ = true;
  try {
    capture_thread_ = std::thread(&V4l2Camera::capture_loop, this, std::ref(callback));
  } catch (const std::system_error& failure) {
    return {oxc_open_thread_refused, failure.code().value()};
  }
  return {};
}

// Waits for the poll in progress, up to 100 ms, and for any callback still running, so it must not
// be called from the callback itself. Joining before VIDIOC_STREAMOFF keeps the thread from
// reporting a deliberate stop as a lost stream.
void V4l2Camera::stop() {
  stopping_ = true;
  if (capture_thread_.joinable()) capture_thread_.join();
  if (streaming_) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    ioctl(VIDIOC_STREAMOFF, &type);  // fails harmlessly on an unplugged camera
    streaming_ = false;
  }
}

// Ends, and with it the camera's frames, when the device is gone or stops working; the
// callback then hears why.
void V4l2Camera::capture_loop(FrameCallback& callback) {
  while (!stopping_) {
    pollfd ready{fd_, POLLIN, 0};
    const int events = v4l2_calls().poll(&ready, 1, poll_watchdog_ms);
    if (events < 0 && errno == EINTR) continue;
    if (events < 0) return callback.StreamLost(errno);
    if (ready.revents & POLLNVAL) return callback.StreamLost(EBADF);
    if (events == 0) continue;

    // On POLLERR or POLLHUP the dequeue tells what went wrong.
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (const int error = ioctl(VIDIOC_DQBUF, &buffer)) {
      // Nothing to dequeue is harmless after a plain wake-up. With POLLERR or POLLHUP set, poll
      // would return at once each time and the loop would spin, so that case ends the stream as
      // EIO.
      if (error == EINTR || (error == EAGAIN && !(ready.revents & (POLLERR | POLLHUP)))) continue;
      return callback.StreamLost(error == EAGAIN ? EIO : error);
    }
    if (!(buffer.flags & V4L2_BUF_FLAG_ERROR) && buffer.bytesused > 0 &&
        buffer.index < buffers_.size())
      deliver(buffer, callback);
    // Damaged or empty frames are requeued too, or the driver would run out of buffers. Requeuing
    // waits until deliver returns because the callback may be reading the mapped memory, which the
    // driver can overwrite from here on.
    if (const int error = ioctl(VIDIOC_QBUF, &buffer)) return callback.StreamLost(error);
  }
}

void V4l2Camera::deliver(const v4l2_buffer& buffer, FrameCallback& callback) {
  const double sample_time = sample_seconds(buffer);
  auto* mapped = static_cast<unsigned char*>(buffers_[buffer.index].start);
  // Keeps the reads inside the mapping whatever byte count the driver reports.
  const uint32_t used = std::min<uint32_t>(buffer.bytesused, buffers_[buffer.index].length);
  if (needs_conversion_) {
    const int length = v4lconvert_convert(converter_, &source_format_, &frame_format_, mapped,
                                          static_cast<int>(used), frame_.data(),
                                          static_cast<int>(frame_.size()));
    // A failed conversion returns a negative length; that frame is dropped and the stream goes on.
    if (length > 0) callback.BufferCB(sample_time, frame_.data(), length);
    return;
  }
  const uint32_t stride = source_format_.fmt.pix.bytesperline;
  // Unpadded rows go out straight from the mapping, without a copy.
  if (stride <= frame_row_bytes) {
    callback.BufferCB(sample_time, mapped, static_cast<int>(used));
    return;
  }
  // Rows padded by the driver are packed to 960 bytes, as frames are laid out.
  uint32_t rows = 0;
  // Copies whole rows only. With a stride of 1024 and 100,000 bytes used, 97 rows fit (99,328
  // bytes), and 97 * 960 = 93,120 bytes are delivered.
  for (; rows < oxc_frame_height && (rows + 1) * stride <= used; ++rows)
    std::memcpy(frame_.data() + rows * frame_row_bytes, mapped + rows * stride, frame_row_bytes);
  callback.BufferCB(sample_time, frame_.data(), static_cast<int>(rows * frame_row_bytes));
}

}  // namespace kvr_camera
