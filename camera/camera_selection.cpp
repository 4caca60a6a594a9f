// Chooses the capture backend by the environment variable KOVRAL_CAMERAS, read at each
// open so a changed setting takes effect on the next oxc_Open. When the cameras it names
// cannot be opened, one line on stderr for each wrong entry says why.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "camera/capture_backend.h"
#include "camera/oxc.h"

namespace kvr_camera {

namespace {

std::vector<std::string> split_paths(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) paths.emplace_back(item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return paths;
}

// Why an entry gives no camera; empty when it gives one.
std::string entry_fault(const std::string& entry) {
  if (entry.front() != '/') return "unknown backend name";
  struct stat node {};
  if (stat(entry.c_str(), &node) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
  if (!S_ISCHR(node.st_mode)) return "not a device";
  const CameraList alone = find_v4l2_cameras({entry});
  if (alone.result.code == oxc_open_device_unopenable) return std::strerror(alone.result.error);
  if (alone.result.code != 0) return "not a capture device";
  return {};
}

void tell_faulty_entries(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    const std::string fault = entry_fault(entry);
    if (!fault.empty()) std::fprintf(stderr, "KOVRAL_CAMERAS entry \"%s\": %s\n", entry.c_str(), fault.c_str());
  }
}

}  // namespace

CameraList find_cameras() {
  const char* setting = std::getenv("KOVRAL_CAMERAS");
  const std::string_view choice = setting ? setting : "";
  if (is_synthetic_setting(choice)) {
    if (const std::optional<SyntheticRigOptions> options = synthetic_rig_options(choice))
      return find_synthetic_cameras(*options);
    CameraList none;
    none.result = {oxc_open_device_unopenable, EINVAL};
    return none;
  }
  if (is_stereo_file_setting(choice)) return find_stereo_file_cameras(choice);
  const std::vector<std::string> entries = split_paths(choice);
  // Only an empty value stands for all V4L2 devices; commas and spaces alone name nothing.
  if (entries.empty() && !choice.empty()) {
    std::fprintf(stderr, "KOVRAL_CAMERAS entry \"%.*s\": names no camera\n", static_cast<int>(choice.size()),
                 choice.data());
    CameraList none;
    none.result = {oxc_open_device_unopenable, EINVAL};
    return none;
  }
  CameraList found = find_v4l2_cameras(entries);
  if (found.result.code != 0) tell_faulty_entries(entries);
  return found;
}

}  // namespace kvr_camera
