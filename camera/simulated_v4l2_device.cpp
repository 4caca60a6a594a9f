// The simulated V4L2 kernel: answers the ioctls the V4L2 backend and libv4lconvert make,
// produces frames into mmap buffers at the frame interval set, and wakes a waiting poll
// when a frame is due or the device is unplugged. One mutex guards every device.
#include "camera/simulated_v4l2_device.h"

#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

#include "camera/v4l2_calls.h"

namespace kvr_camera::simulated {

using Clock = std::chrono::steady_clock;

namespace {

// Stands in for the kernel without a thread of its own: time passes only when a call looks at the
// clock. SimulatedV4l2 builds a Device per setup and installs Calls::table; open ties a descriptor
// to a Device, and later calls find it again through that descriptor. To capture, a caller
// requests buffers, maps and queues them, and starts the stream; poll then sleeps until a frame is
// due, and the dequeue call draws it. The accessors at the end read and change the same Device
// state under the same lock.
constexpr int first_descriptor = 5000;
// The offset is only a label that mmap shifts back into an index: buffer 3 gets 3145728, and
// 3145728 >> 20 is 3. Buffers larger than 1 MiB therefore do not collide.
constexpr int buffer_offset_shift = 20;  // buffer i is mapped at offset i << 20
// A request for more is cut to this number, and the caller reads the granted count back from its
// request.
constexpr uint32_t max_buffers = 8;

// The fixed V4L2 side of a control; its range, value and menu items belong to the device's
// ControlSetup.
struct ControlInfo {
  uint32_t id;
  const char* name;
  uint32_t type;
  uint32_t auto_id;  // the companion that rules this control, or 0
};

// Indexed by the Control enum, so the entries must stay in the enum's order: Control::gain is 10
// and must find the eleventh entry. Nothing checks this, and a misplaced entry would give controls
// another's id.
constexpr ControlInfo control_info[] = {
    {V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_HUE, "Hue", V4L2_CTRL_TYPE_INTEGER, V4L2_CID_HUE_AUTO},
    {V4L2_CID_HUE_AUTO, "Hue, Auto", V4L2_CTRL_TYPE_BOOLEAN, 0},
    {V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_SHARPNESS, "Sharpness", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_GAMMA, "Gamma", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", V4L2_CTRL_TYPE_INTEGER,
     V4L2_CID_AUTO_WHITE_BALANCE},
    {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Auto", V4L2_CTRL_TYPE_BOOLEAN, 0},
    {V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_GAIN, "Gain", V4L2_CTRL_TYPE_INTEGER, V4L2_CID_AUTOGAIN},
    {V4L2_CID_AUTOGAIN, "Gain, Automatic", V4L2_CTRL_TYPE_BOOLEAN, 0},
    {V4L2_CID_PAN_ABSOLUTE, "Pan, Absolute", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_TILT_ABSOLUTE, "Tilt, Absolute", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_ZOOM_ABSOLUTE, "Zoom, Absolute", V4L2_CTRL_TYPE_INTEGER, 0},
    {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", V4L2_CTRL_TYPE_INTEGER,
     V4L2_CID_EXPOSURE_AUTO},
    {V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", V4L2_CTRL_TYPE_MENU, 0},
    {V4L2_CID_IRIS_ABSOLUTE, "Iris, Absolute", V4L2_CTRL_TYPE_INTEGER, V4L2_CID_EXPOSURE_AUTO},
    {V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", V4L2_CTRL_TYPE_INTEGER, V4L2_CID_FOCUS_AUTO},
    {V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", V4L2_CTRL_TYPE_BOOLEAN, 0},
    {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0},
};

// The names V4L2 gives the items of its menus.
constexpr const char* exposure_auto_items[] = {"Auto Mode", "Manual Mode",
                                               "Shutter Priority Mode", "Aperture Priority Mode"};
constexpr const char* power_line_items[] = {"Disabled", "50 Hz", "60 Hz"};

// Taking the array by reference lets the compiler deduce its length, so a menu can grow without a
// separate count. An index outside it, such as -1 or 4 for the four exposure items, gives an empty
// name.
template <size_t count>
const char* item_of(const char* const (&items)[count], int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < count ? items[index] : "";
}

const char* menu_item_name(uint32_t id, int32_t index) {
  if (id == V4L2_CID_EXPOSURE_AUTO) return item_of(exposure_auto_items, index);
  if (id == V4L2_CID_POWER_LINE_FREQUENCY) return item_of(power_line_items, index);
  return "";
}

// Valid for every enumerator because the table has one entry for each.
const ControlInfo& info_of(Control id) { return control_info[static_cast<int>(id)]; }

// Whether the companion's setting keeps the ruled control from being set by hand.
bool rules(uint32_t ruled_id, int32_t companion_value) {
  // One exposure menu rules two controls differently. At 3 (aperture priority) the exposure time
  // is ruled and the iris is free, at 2 (shutter priority) it is the reverse, at 0 both are ruled
  // and at 1 neither is.
  if (ruled_id == V4L2_CID_EXPOSURE_ABSOLUTE)
    return companion_value == V4L2_EXPOSURE_AUTO ||
           companion_value == V4L2_EXPOSURE_APERTURE_PRIORITY;
  if (ruled_id == V4L2_CID_IRIS_ABSOLUTE)
    return companion_value == V4L2_EXPOSURE_AUTO ||
           companion_value == V4L2_EXPOSURE_SHUTTER_PRIORITY;
  // The other companions are booleans, where any nonzero value means automatic.
  return companion_value != 0;
}

// mmap hands out the address of memory's bytes, so memory must not be resized while a caller may
// still use the mapping. It is replaced when buffers are requested anew and freed when the last
// descriptor closes.
struct Buffer {
  std::vector<unsigned char> memory;
  uint32_t bytes_used = 0;
  timeval timestamp{};
  uint32_t sequence = 0;
  bool monotonic = false;
};

// Guards the devices, the descriptor map and the active pointer. It is not recursive, so helpers
// called with it held must not take it.
std::mutex lock;
// Must be notified after a change that can end a poll's wait or bring its wake-up forward, or the
// poll sleeps on until the time it worked out before.
std::condition_variable changed;
// Set for the lifetime of the one SimulatedV4l2; Calls reaches the devices through it.
SimulatedV4l2* active = nullptr;

}  // namespace

// Everything one node remembers. The controls are a copy of those in the setup, and it is this
// copy that the control calls read and change.
struct Device {
  DeviceSetup setup;
  std::vector<ControlSetup> controls;
  // Only open_descriptors ever goes down. produced is not reset when a stream restarts, so frame
  // numbers and the setup's frame limits run on across streams.
  int opens = 0, open_descriptors = 0, stream_starts = 0, produced = 0, dequeued = 0;
  double last_timestamp = 0.0;
  bool unplugged = false, streaming = false;
  v4l2_fract time_per_frame{1, 30};
  uint32_t width = 0, height = 0;
  FormatAsked asked;
  std::vector<Buffer> buffers;
  // Buffer indices in the order they were queued; the front one receives the next frame.
  std::deque<uint32_t> queued;
  // When the next frame falls due; meaningful once the stream has started.
  Clock::time_point next_frame{};

  uint32_t pixel_format() const {
    return setup.format == PixelFormat::bgr24 ? V4L2_PIX_FMT_BGR24 : V4L2_PIX_FMT_YUYV;
  }
  // Padding applies to BGR24 alone: 320 pixels with a padding of 16 give 976 bytes, while YUYV
  // gives 640.
  uint32_t bytes_per_line() const {
    return setup.format == PixelFormat::bgr24 ? width * 3 + setup.row_padding : width * 2;
  }
  // The default 1/30 gives about 33.3 ms. The denominator cannot be zero here because
  // VIDIOC_S_PARM refuses such a fraction.
  Clock::duration interval() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(time_per_frame.numerator) / time_per_frame.denominator));
  }
  // A negative setting never fails; 0 fails before the first frame.
  bool failed() const { return setup.frames_before_failure >= 0 && produced >= setup.frames_before_failure; }
  // Leaves out whether the frame is due yet, so that poll can tell "wait until next_frame" from
  // "nothing will come unless something changes".
  bool can_deliver() const {
    return streaming && setup.delivers && !queued.empty() &&
           (setup.frame_limit < 0 || produced < setup.frame_limit);
  }
  ControlSetup* find_control(uint32_t id) {
    for (ControlSetup& control : controls)
      if (info_of(control.id).id == id) return &control;
    return nullptr;
  }
};

// The sum wraps at 256: pattern 1, frame 2, row 10, column 200 add up to 297 and give 41.
uint8_t pattern_value(int pattern, int frame, int row, int column) {
  return static_cast<uint8_t>(pattern * 53 + frame * 7 + row * 3 + column);
}

namespace {

// Draws the next frame and counts it. The number before counting goes into both the pattern and
// the sequence, so the first frame is 0.
void fill_frame(Device& device, Buffer& buffer) {
  const int frame = device.produced;
  const uint32_t stride = device.bytes_per_line();
  unsigned char* memory = buffer.memory.data();
  for (uint32_t row = 0; row < device.height; ++row) {
    unsigned char* line = memory + row * stride;
    if (device.setup.format == PixelFormat::bgr24) {
      for (uint32_t column = 0; column < device.width * 3; ++column)
        line[column] = pattern_value(device.setup.pattern, frame, row, column);
      // A reader that ignores the line length and runs rows together takes in these bytes as
      // pixels.
      std::fill(line + device.width * 3, line + stride, 0xEE);
    } else {
      for (uint32_t x = 0; x < device.width; ++x) {
        line[x * 2] = pattern_value(device.setup.pattern, frame, row, x);
        // The odd bytes of YUYV hold the chroma, for which 128 is neutral.
        line[x * 2 + 1] = 128;
      }
    }
  }
  buffer.bytes_used = stride * device.height;
  buffer.sequence = frame;
  buffer.monotonic = device.setup.monotonic_timestamps;
  buffer.timestamp = {};
  if (buffer.monotonic) {
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
        Clock::now().time_since_epoch());
    // Splits microseconds into the two fields: 12345678 becomes 12 s and 345678 µs.
    buffer.timestamp.tv_sec = since.count() / 1'000'000;
    buffer.timestamp.tv_usec = since.count() % 1'000'000;
  }
  ++device.produced;
  // With a setting of 3 the device goes away while the third frame is being handed out. That
  // dequeue still succeeds, because the unplugged check ran at its start; the next ioctl gets
  // ENODEV.
  if (device.setup.frames_before_unplug >= 0 &&
      device.produced >= device.setup.frames_before_unplug)
    device.unplugged = true;
}

// Uses the same line length as the buffer allocation and fill_frame, so the reported image size
// matches the memory: 320 x 240 BGR24 without padding is 230400 bytes.
void describe_format(const Device& device, v4l2_pix_format& pix) {
  pix.width = device.width;
  pix.height = device.height;
  pix.pixelformat = device.pixel_format();
  pix.field = V4L2_FIELD_NONE;
  pix.bytesperline = device.bytes_per_line();
  pix.sizeimage = device.bytes_per_line() * device.height;
  pix.colorspace = V4L2_COLORSPACE_SRGB;
}

// Lets a call set errno and return -1 in one statement, as system calls report failure.
int fail(int error) {
  errno = error;
  return -1;
}

int query_control(Device& device, v4l2_queryctrl& query) {
  const ControlSetup* found = nullptr;
  // With this flag the caller asks for the control after the given id. The smallest larger id is
  // chosen, so the walk is in id order whatever the order of the setup, and EINVAL after the last
  // one ends it.
  if (query.id & V4L2_CTRL_FLAG_NEXT_CTRL) {
    const uint32_t after = query.id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
    for (const ControlSetup& control : device.controls) {
      const uint32_t id = info_of(control.id).id;
      if (id > after && (!found || id < info_of(found->id).id)) found = &control;
    }
  } else {
    found = device.find_control(query.id);
  }
  if (!found) return fail(EINVAL);
  const ControlInfo& info = info_of(found->id);
  // Cleared only now, since the lookup above needed the id the caller passed in.
  query = {};
  query.id = info.id;
  query.type = info.type;
  std::strncpy(reinterpret_cast<char*>(query.name), info.name, sizeof query.name - 1);
  query.minimum = found->min;
  query.maximum = found->max;
  query.step = 1;
  query.default_value = found->min;
  // A disabled control is still listed, with this flag, although reading or setting it fails.
  if (found->disabled) query.flags |= V4L2_CTRL_FLAG_DISABLED;
  if (info.auto_id) {
    const ControlSetup* companion = device.find_control(info.auto_id);
    // A device that lacks the companion leaves the control free.
    if (companion && rules(info.id, companion->value)) query.flags |= V4L2_CTRL_FLAG_INACTIVE;
  }
  return 0;
}

// The order of the checks decides which error a caller sees: a value out of range gives ERANGE
// even while the companion rules the control, and only an otherwise acceptable value gets EACCES.
int set_control(Device& device, v4l2_control& request) {
  ControlSetup* control = device.find_control(request.id);
  if (!control || control->disabled) return fail(EINVAL);
  if (control->refuses_values) return fail(EIO);
  if (request.value < control->min || request.value > control->max) return fail(ERANGE);
  // Menus may have gaps: with items 1 and 3, the value 2 lies within the range but is refused.
  if (!control->menu.empty() &&
      std::find(control->menu.begin(), control->menu.end(), request.value) == control->menu.end())
    return fail(EINVAL);
  const ControlInfo& info = info_of(control->id);
  if (info.auto_id) {
    const ControlSetup* companion = device.find_control(info.auto_id);
    if (companion && rules(info.id, companion->value)) return fail(EACCES);
  }
  control->value = request.value;
  return 0;
}

// Runs with the lock held. Answers are written into the caller's structure, and failures go
// through fail.
int device_ioctl(Device& device, unsigned long request, void* arg) {
  // Tested ahead of the switch so that an unplugged device gives ENODEV for every request,
  // stopping the stream included.
  if (device.unplugged) return fail(ENODEV);
  switch (request) {
    case VIDIOC_QUERYCAP: {
      if (!device.setup.answers_capabilities) return fail(EIO);
      auto& capability = *static_cast<v4l2_capability*>(arg);
      capability = {};
      std::strncpy(reinterpret_cast<char*>(capability.driver), "simulated",
                   sizeof capability.driver - 1);
      std::strncpy(reinterpret_cast<char*>(capability.card), device.setup.card.c_str(),
                   sizeof capability.card - 1);
      std::snprintf(reinterpret_cast<char*>(capability.bus_info), sizeof capability.bus_info,
                    "simulated:%d", device.setup.node);
      capability.version = 0x060100;
      // What this node itself can do. The V4L2_CAP_DEVICE_CAPS bit below tells callers to read
      // this field, which is where a metadata node differs from a capture node.
      capability.device_caps = (device.setup.capture ? V4L2_CAP_VIDEO_CAPTURE
                                                    : V4L2_CAP_META_CAPTURE) |
                               V4L2_CAP_STREAMING;
      // The whole device can do both, as with cameras that have a metadata node.
      capability.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE |
                                V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto& description = *static_cast<v4l2_fmtdesc*>(arg);
      // There is a single format, so index 1 fails, which is how a caller enumerating formats
      // finds the end.
      if (!device.setup.capture || description.type != V4L2_BUF_TYPE_VIDEO_CAPTURE ||
          description.index != 0)
        return fail(EINVAL);
      // Saved because clearing the structure would wipe the two fields the caller filled in.
      const uint32_t index = description.index, type = description.type;
      description = {};
      description.index = index;
      description.type = type;
      description.pixelformat = device.pixel_format();
      std::strncpy(reinterpret_cast<char*>(description.description),
                   device.setup.format == PixelFormat::bgr24 ? "BGR24" : "YUYV 4:2:2",
                   sizeof description.description - 1);
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto& size = *static_cast<v4l2_frmsizeenum*>(arg);
      // A size is offered only for the device's own pixel format, and only at index 0.
      if (!device.setup.capture || size.index != 0 || size.pixel_format != device.pixel_format())
        return fail(EINVAL);
      size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
      size.discrete = {static_cast<uint32_t>(device.setup.width),
                       static_cast<uint32_t>(device.setup.height)};
      return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
      auto& format = *static_cast<v4l2_format*>(arg);
      if (!device.setup.capture || format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      if (request == VIDIOC_S_FMT) {
        // Existing buffers were sized for the current format, so it cannot be set until they are
        // released. A refused request is not recorded in asked, and neither is a mere
        // VIDIOC_TRY_FMT.
        if (!device.buffers.empty()) return fail(EBUSY);
        device.asked = {static_cast<int>(format.fmt.pix.width),
                        static_cast<int>(format.fmt.pix.height)};
      }
      // One size and one format: whatever is asked, the device gives what it has.
      describe_format(device, format.fmt.pix);
      return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto& parameters = *static_cast<v4l2_streamparm*>(arg);
      if (parameters.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      if (request == VIDIOC_S_PARM) {
        const v4l2_fract asked = parameters.parm.capture.timeperframe;
        // interval() divides by the denominator, and a zero numerator would make frames due
        // without any pause.
        if (asked.numerator == 0 || asked.denominator == 0) return fail(EINVAL);
        // Allowed during a stream: the frame already scheduled keeps its time, and the new
        // interval counts from the one after it.
        device.time_per_frame = asked;
      }
      parameters.parm.capture = {};
      parameters.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      parameters.parm.capture.timeperframe = device.time_per_frame;
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto& buffers = *static_cast<v4l2_requestbuffers*>(arg);
      if (buffers.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffers.memory != V4L2_MEMORY_MMAP)
        return fail(EINVAL);
      // Replacing the buffers would free memory that the running stream still fills.
      if (device.streaming) return fail(EBUSY);
      // A count of 0 passes through and releases the buffers, after which the format can be set
      // again.
      buffers.count = std::min(buffers.count, max_buffers);
      // Old indices must go together with the old buffers, or a later dequeue could index past the
      // new ones.
      device.queued.clear();
      device.buffers.assign(buffers.count, Buffer{});
      for (Buffer& buffer : device.buffers)
        buffer.memory.assign(device.bytes_per_line() * device.height, 0);
      return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
      auto& buffer = *static_cast<v4l2_buffer*>(arg);
      if (buffer.index >= device.buffers.size() || buffer.memory != V4L2_MEMORY_MMAP)
        return fail(EINVAL);
      if (request == VIDIOC_QBUF) {
        device.queued.push_back(buffer.index);
        // A poll that found the queue empty is waiting for its full timeout; this makes it look
        // again and wait for next_frame instead.
        changed.notify_all();
        return 0;
      }
      // The length and offset given here are what the caller passes on to mmap.
      buffer.length = static_cast<uint32_t>(device.buffers[buffer.index].memory.size());
      buffer.m.offset = buffer.index << buffer_offset_shift;
      return 0;
    }
    case VIDIOC_DQBUF: {
      auto& taken = *static_cast<v4l2_buffer*>(arg);
      // Checked first so that a failed device reports EIO rather than EAGAIN, which would invite
      // another try.
      if (device.failed()) return fail(EIO);
      // This call never blocks; waiting is left to poll.
      if (!device.can_deliver() || Clock::now() < device.next_frame) return fail(EAGAIN);
      const uint32_t index = device.queued.front();
      device.queued.pop_front();
      Buffer& buffer = device.buffers[index];
      // The frame is drawn when it is taken, not when it fell due, so its timestamp is the time of
      // this call.
      fill_frame(device, buffer);
      // Counts from the due time, not from now, so a late reader does not slow the rate: a frame
      // due at 100 ms and taken at 150 ms puts the next at about 133 ms, ready at once.
      device.next_frame += device.interval();
      taken.index = index;
      taken.bytesused = buffer.bytes_used;
      taken.sequence = buffer.sequence;
      taken.timestamp = buffer.timestamp;
      taken.flags = buffer.monotonic ? V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC
                                     : V4L2_BUF_FLAG_TIMESTAMP_UNKNOWN;
      taken.field = V4L2_FIELD_NONE;
      ++device.dequeued;
      device.last_timestamp =
          static_cast<double>(buffer.timestamp.tv_sec) + buffer.timestamp.tv_usec / 1e6;
      return 0;
    }
    case VIDIOC_STREAMON:
      if (!device.setup.streams) return fail(EIO);
      if (device.buffers.empty()) return fail(EINVAL);
      device.streaming = true;
      ++device.stream_starts;
      // The first frame comes one full interval after the start, as if it had to be exposed first.
      device.next_frame = Clock::now() + device.interval();
      changed.notify_all();
      return 0;
    case VIDIOC_STREAMOFF:
      device.streaming = false;
      // Queued buffers are given back to the caller, who must queue them again before a restarted
      // stream can deliver. The buffers themselves stay allocated.
      device.queued.clear();
      return 0;
    case VIDIOC_QUERYCTRL:
      return query_control(device, *static_cast<v4l2_queryctrl*>(arg));
    case VIDIOC_G_CTRL: {
      auto& control = *static_cast<v4l2_control*>(arg);
      const ControlSetup* found = device.find_control(control.id);
      if (!found || found->disabled) return fail(EINVAL);
      control.value = found->value;
      return 0;
    }
    case VIDIOC_S_CTRL:
      return set_control(device, *static_cast<v4l2_control*>(arg));
    case VIDIOC_QUERYMENU: {
      auto& item = *static_cast<v4l2_querymenu*>(arg);
      const ControlSetup* found = device.find_control(item.id);
      const int32_t index = static_cast<int32_t>(item.index);
      // Items the device does not offer fail, so a caller trying each index in turn learns which
      // ones exist.
      if (!found || std::find(found->menu.begin(), found->menu.end(), index) == found->menu.end())
        return fail(EINVAL);
      std::memset(item.name, 0, sizeof item.name);
      std::strncpy(reinterpret_cast<char*>(item.name), menu_item_name(item.id, index),
                   sizeof item.name - 1);
      return 0;
    }
    default:
      // The errno for a request that a device does not know.
      return fail(ENOTTY);
  }
}

// Points to devices owned by the active SimulatedV4l2, whose destructor empties the map before
// they are destroyed.
std::map<int, Device*> descriptors;
// Only counts up, so a closed number is not given out again and its late use yields EBADF instead
// of reaching another device.
int next_descriptor = first_descriptor;

Device* device_of_descriptor(int fd) {
  const auto found = descriptors.find(fd);
  return found == descriptors.end() ? nullptr : found->second;
}

}  // namespace

// The table's entries; each finds the active simulation under the one lock.
struct Calls {
  // Passes over unplugged devices, so their path opens with ENOENT. The caller must hold the lock.
  static Device* by_node(int node) {
    for (auto& device : active->devices_)
      if (device->setup.node == node && !device->unplugged) return device.get();
    return nullptr;
  }

  static std::vector<int> video_node_numbers() {
    std::lock_guard hold(lock);
    std::vector<int> numbers;
    for (auto& device : active->devices_)
      if (!device->unplugged) numbers.push_back(device->setup.node);
    // Devices keep the order of the setups, so the numbers are sorted here.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }

  static int open(const char* path) {
    std::lock_guard hold(lock);
    int node = -1;
    if (std::sscanf(path, "/dev/video%d", &node) != 1) return fail(ENOENT);
    Device* device = by_node(node);
    if (!device) return fail(ENOENT);
    if (!device->setup.openable) return fail(EACCES);
    ++device->opens;
    ++device->open_descriptors;
    descriptors[next_descriptor] = device;
    return next_descriptor++;
  }

  static int close(int fd) {
    std::lock_guard hold(lock);
    Device* device = device_of_descriptor(fd);
    if (!device) return fail(EBADF);
    descriptors.erase(fd);
    // Only the last close ends the stream and frees the buffers. Controls, frame interval and
    // counters survive for the next open.
    if (--device->open_descriptors == 0) {
      device->streaming = false;
      device->queued.clear();
      device->buffers.clear();
    }
    return 0;
  }

  static int ioctl(int fd, unsigned long request, void* arg) {
    std::lock_guard hold(lock);
    Device* device = device_of_descriptor(fd);
    if (!device) return fail(EBADF);
    return device_ioctl(*device, request, arg);
  }

  // Returns the buffer's own memory, so what fill_frame writes is visible to the caller without a
  // copy. Failure is a null pointer with errno set.
  static void* mmap(size_t length, int fd, int64_t offset) {
    std::lock_guard hold(lock);
    Device* device = device_of_descriptor(fd);
    const size_t index = static_cast<size_t>(offset >> buffer_offset_shift);
    if (!device || device->unplugged || index >= device->buffers.size() ||
        length > device->buffers[index].memory.size()) {
      errno = device && device->unplugged ? ENODEV : EINVAL;
      return nullptr;
    }
    return device->buffers[index].memory.data();
  }

  // The memory stays with the buffer, which the device frees when its last descriptor closes.
  static int munmap(void*, size_t) { return 0; }

  static int poll(pollfd* fds, nfds_t count, int timeout_ms) {
    if (count != 1) return fail(EINVAL);
    std::unique_lock hold(lock);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Each round looks the descriptor up anew, because the wait releases the lock and another
    // thread may close or unplug the device meanwhile.
    for (;;) {
      Device* device = device_of_descriptor(fds[0].fd);
      if (!device) {
        fds[0].revents = POLLNVAL;
        return 1;
      }
      if (device->unplugged) {
        fds[0].revents = POLLERR | POLLHUP;
        return 1;
      }
      // Reported as ready, so the caller goes on to dequeue and gets EIO there.
      if (device->failed() && device->streaming) {
        fds[0].revents = POLLERR;
        return 1;
      }
      const auto now = Clock::now();
      // Tested before the deadline, so a timeout of 0 still reports a frame that is already due.
      if (device->can_deliver() && now >= device->next_frame) {
        fds[0].revents = POLLIN | POLLRDNORM;
        return 1;
      }
      if (now >= deadline) {
        fds[0].revents = 0;
        return 0;
      }
      // Sleeps until the frame is due only if one can come; otherwise just the deadline or a
      // notification ends the wait. A spurious wake-up does no harm, as the loop tests everything
      // again.
      changed.wait_until(hold, device->can_deliver() ? std::min(deadline, device->next_frame)
                                                      : deadline);
    }
  }

  // The entries are matched to the fields of V4l2Calls by position.
  static constexpr V4l2Calls table = {video_node_numbers, open, close, ioctl, mmap, munmap, poll};
};

SimulatedV4l2::SimulatedV4l2(std::vector<DeviceSetup> devices) {
  std::lock_guard hold(lock);
  // Thrown before anything is installed, so the simulation already running is not disturbed.
  if (active) throw std::logic_error("one simulated V4L2 kernel at a time");
  for (DeviceSetup& setup : devices) {
    auto device = std::make_unique<Device>();
    // Copied before setup is moved from below; after the move its vector could no longer be relied
    // on.
    device->controls = setup.controls;
    device->width = static_cast<uint32_t>(setup.width);
    device->height = static_cast<uint32_t>(setup.height);
    device->setup = std::move(setup);
    devices_.push_back(std::move(device));
  }
  // Set before the table is installed, since the table's calls use this pointer without a null
  // check.
  active = this;
  use_v4l2_calls(&Calls::table);
}

SimulatedV4l2::~SimulatedV4l2() {
  // The table goes first, so that no new call is sent to devices about to be destroyed.
  use_v4l2_calls(nullptr);
  std::lock_guard hold(lock);
  descriptors.clear();
  active = nullptr;
}

// Finds unplugged devices too, so their counters can still be read. Takes no lock, as its callers
// already hold it.
Device& SimulatedV4l2::device(int node) const {
  for (auto& device : devices_)
    if (device->setup.node == node) return *device;
  throw std::out_of_range("no simulated device with that node");
}

int SimulatedV4l2::opens(int node) const {
  std::lock_guard hold(lock);
  return device(node).opens;
}
int SimulatedV4l2::open_descriptors(int node) const {
  std::lock_guard hold(lock);
  return device(node).open_descriptors;
}
int SimulatedV4l2::stream_starts(int node) const {
  std::lock_guard hold(lock);
  return device(node).stream_starts;
}
int SimulatedV4l2::frames_dequeued(int node) const {
  std::lock_guard hold(lock);
  return device(node).dequeued;
}
// Stays 0 until a frame is taken, and also for devices without monotonic timestamps.
double SimulatedV4l2::last_timestamp(int node) const {
  std::lock_guard hold(lock);
  return device(node).last_timestamp;
}
Fraction SimulatedV4l2::time_per_frame(int node) const {
  std::lock_guard hold(lock);
  return {device(node).time_per_frame.numerator, device(node).time_per_frame.denominator};
}
// 0 x 0 until a format has been set; it may differ from the size the device really delivers.
FormatAsked SimulatedV4l2::format_asked(int node) const {
  std::lock_guard hold(lock);
  return device(node).asked;
}
int32_t SimulatedV4l2::control(int node, Control id) const {
  std::lock_guard hold(lock);
  const ControlSetup* found = device(node).find_control(info_of(id).id);
  if (!found) throw std::out_of_range("the simulated device has no such control");
  return found->value;
}
// Writes the value directly, past the range, menu and companion checks that VIDIOC_S_CTRL makes,
// so a ruled control can change while its automatic mode is on.
void SimulatedV4l2::set_control(int node, Control id, int32_t value) {
  std::lock_guard hold(lock);
  ControlSetup* found = device(node).find_control(info_of(id).id);
  if (!found) throw std::out_of_range("the simulated device has no such control");
  found->value = value;
}
// The limit counts all frames since the device was created: after 5 frames, a limit of 8 allows 3
// more. The notification wakes a poll that was held back by the old limit.
void SimulatedV4l2::allow_frames(int node, int frame_limit) {
  std::lock_guard hold(lock);
  device(node).setup.frame_limit = frame_limit;
  changed.notify_all();
}
// Descriptors stay open and must still be closed; a waiting poll wakes and reports POLLERR and
// POLLHUP.
void SimulatedV4l2::unplug(int node) {
  std::lock_guard hold(lock);
  device(node).unplugged = true;
  changed.notify_all();
}

}  // namespace kvr_camera::simulated
