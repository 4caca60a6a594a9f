// The depth map a phone stores inside its photo, found in the photo's XMP (the APP1
// packets, the extended packet joined from its parts): either a depth image written into
// a property of the depth-map namespace as base64, or a depth item of the container
// directory, one of the files appended after the primary picture. Pure parsing of the
// file's bytes; nothing is decoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvr_camera {

// How the map's levels count, as the photo states it in the depth-map namespace (Format,
// Near, Far). Both published forms put the near end at level 0, so brighter is farther:
// inverse in steps of 1 / depth (as disparity steps), linear in steps of depth.
struct DepthRange {
  enum class Form { unstated, inverse, linear } form = Form::unstated;
  double near = 0, far = 0;  // in the photo's depth units; 0 when not given
};

struct PhotoDepth {
  size_t primary_size = 0;      // the primary picture: the file's first bytes
  std::vector<uint8_t> image;   // the depth image's bytes, as coded
  bool png = false;             // coded as PNG; otherwise JPEG
  DepthRange range;
};

// false, with the reason, when the file is not a JPEG, holds no depth map, or lists one
// it does not hold.
bool find_photo_depth(std::span<const uint8_t> file, PhotoDepth& depth, std::string& reason);

// The nearness (255 nearest, in steps of disparity) of each of the map's 256 levels: as the
// range states them, and brighter nearer when it states nothing; `reversed` reads them the
// other way round, for photos whose statement is missing or wrong.
std::array<uint8_t, 256> nearness_levels(const DepthRange& range, bool reversed);

}  // namespace kvr_camera
