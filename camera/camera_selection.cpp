// Chooses the capture backend by the environment variable KOVRAL_CAMERAS, read at each
// open so a changed setting takes effect on the next oxc_Open.
#include <cstdlib>
#include <string_view>

#include "camera/capture_backend.h"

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

}  // namespace

CameraList find_cameras() {
  const char* setting = std::getenv("KOVRAL_CAMERAS");
  const std::string_view choice = setting ? setting : "";
  if (choice == "synthetic") return find_synthetic_cameras(false);
  if (choice == "synthetic:still") return find_synthetic_cameras(true);
  return find_v4l2_cameras(split_paths(choice));
}

}  // namespace kvr_camera
