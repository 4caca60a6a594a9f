// The search for a photo's depth map on arbitrary bytes: what a file named as a phone
// photo may hold.
#include <cstddef>
#include <cstdint>

#include "camera/photo_depth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvr_camera::PhotoDepth depth;
  std::string reason;
  const bool found = kvr_camera::find_photo_depth({data, size}, depth, reason);
  // What the camera then relies on: the primary picture lies in the file, and a reason
  // comes with every refusal.
  if (found && (depth.primary_size > size || depth.image.empty())) __builtin_trap();
  if (!found && reason.empty()) __builtin_trap();
  return 0;
}
