// The depth map a phone stores inside its photo, found in the photo's XMP (the APP1
// packets, the extended packet joined from its parts): either a depth image written into
// a property of the depth-map namespace as base64, or a depth item of the container
// directory, one of the files appended after the primary picture. Pure parsing of the
// file's bytes; nothing is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvr_camera {

struct PhotoDepth {
  size_t primary_size = 0;      // the primary picture: the file's first bytes
  std::vector<uint8_t> image;   // the depth image's bytes, as coded
  bool png = false;             // coded as PNG; otherwise JPEG
};

// false, with the reason, when the file is not a JPEG, holds no depth map, or lists one
// it does not hold.
bool find_photo_depth(std::span<const uint8_t> file, PhotoDepth& depth, std::string& reason);

}  // namespace kvr_camera
