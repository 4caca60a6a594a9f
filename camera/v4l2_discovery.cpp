// Finds the V4L2 cameras: the first 8 device nodes in numeric order (or the paths given),
// keeping those that capture video and stream; metadata nodes and the like are skipped.
#include <cerrno>
#include <cstring>

#include "camera/oxc.h"
#include "camera/v4l2_calls.h"
#include "camera/v4l2_camera.h"

namespace kvr_camera {

// On an open or query error the list returns at once, with that error and the cameras found before
// it; a node that merely cannot capture or stream is passed over.
CameraList find_v4l2_cameras(const std::vector<std::string>& paths) {
  const V4l2Calls& calls = v4l2_calls();
  std::vector<std::string> nodes = paths;
  if (nodes.empty())
    for (const int number : calls.video_node_numbers())
      nodes.push_back("/dev/video" + std::to_string(number));

  CameraList list;
  if (nodes.empty()) {
    list.result = {oxc_open_no_video_devices, ENOENT};
    return list;
  }
  // Counts nodes, not cameras: skipped nodes use up places too.
  if (nodes.size() > oxc_max_cameras) nodes.resize(oxc_max_cameras);

  for (const std::string& node : nodes) {
    const int fd = calls.open(node.c_str());
    if (fd < 0) {
      list.result = {oxc_open_device_unopenable, errno};
      return list;
    }
    v4l2_capability capability{};
    if (calls.ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) {
      // Saved before the close, which may change errno.
      list.result = {oxc_open_device_unreadable, errno};
      calls.close(fd);
      return list;
    }
    // capabilities covers the whole physical device, device_caps just the opened node. Without the
    // distinction, a camera's metadata node would pass as a capture node.
    const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                              ? capability.device_caps
                              : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
      calls.close(fd);
      continue;
    }
    const auto* card = reinterpret_cast<const char*>(capability.card);
    // The camera takes over fd and closes it when destroyed. The name's length is bounded by the
    // fixed-size card field.
    list.cameras.push_back(
        std::make_unique<V4l2Camera>(fd, std::string(card, strnlen(card, sizeof capability.card))));
  }
  if (list.cameras.empty()) list.result = {oxc_open_no_capture_device, ENODEV};
  return list;
}

}  // namespace kvr_camera
