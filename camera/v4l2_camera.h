// One V4L2 capture device as a camera of the module: our own mmap streaming on a capture
// thread, libv4lconvert turning the device's format into BGR24, and the property map onto
// V4L2 controls. Every kernel call goes through the table of v4l2_calls.h.
#pragma once

#include <linux/videodev2.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "camera/capture_backend.h"

struct v4lconvert_data;

namespace kvr_camera {

class V4l2Camera final : public CaptureCamera {
 public:
  V4l2Camera(int fd, std::string name);  // takes over fd
  ~V4l2Camera() override;
  V4l2Camera(const V4l2Camera&) = delete;
  V4l2Camera& operator=(const V4l2Camera&) = delete;

  const std::string& name() const override { return name_; }
  StepResult configure(double fps) override;
  StepResult start(FrameCallback& callback) override;
  void stop() override;

  uint32_t control_for(int property) const override;
  std::vector<ControlListing> list_controls() override;
  int query_range(uint32_t control, PropertyRange& range) override;
  int read(uint32_t control, int32_t& value, bool& automatic) override;
  int write_manual(uint32_t control, int32_t value) override;
  int write_auto(uint32_t control, bool automatic) override;

 private:
  struct MappedBuffer {
    void* start = nullptr;
    size_t length = 0;
  };

  int ioctl(unsigned long request, void* arg);  // 0 or errno
  StepResult set_frame_rate(double fps);
  StepResult set_up_buffers();
  void capture_loop(FrameCallback& callback);
  void deliver(const v4l2_buffer& buffer, FrameCallback& callback);

  int get_control(uint32_t id, int32_t& value);
  int set_control(uint32_t id, int32_t value);
  bool menu_offers(uint32_t id, int32_t value);
  std::vector<MenuEntry> menu_entries(const v4l2_queryctrl& menu);
  int set_automatic(uint32_t control, bool automatic);

  const int fd_;
  const std::string name_;
  v4lconvert_data* converter_ = nullptr;
  v4l2_format source_format_{};  // what the device delivers
  v4l2_format frame_format_{};   // 320 x 240 BGR24
  bool needs_conversion_ = false;
  std::vector<MappedBuffer> buffers_;
  std::vector<unsigned char> frame_;  // one converted or repacked frame
  bool streaming_ = false;
  std::atomic<bool> stopping_{false};
  std::thread capture_thread_;
};

}  // namespace kvr_camera
