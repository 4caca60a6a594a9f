// kvr_list_cameras: prints the cameras the program would open (by KOVRAL_CAMERAS, or the
// V4L2 capture devices) one name a line; exits 0 when there is at least one. ./run asks
// it before choosing the synthetic rig.
#include <cstdio>

#include "camera/capture_backend.h"

int main() {
  const kvr_camera::CameraList list = kvr_camera::find_cameras();
  for (const auto& camera : list.cameras) std::printf("%s\n", camera->name().c_str());
  return list.cameras.empty() ? 1 : 0;
}
