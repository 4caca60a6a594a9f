// One eye of a decoded picture into the module's 320 x 240 BGR24 frame (top row first):
// scaled with libswscale to the shape of the eye, centred, the rest black. A depth map is
// scaled the same way and given as grey BGR (a 16-bit map as value / 257).
#pragma once

extern "C" {
struct AVFrame;
struct SwsContext;
}

#include <array>
#include <cstdint>
#include <vector>

#include "camera/stereo_layout.h"

namespace kvr_camera {

// The nearness (255 nearest, 0 farthest) each of a depth map's 256 levels stands for.
using DepthLevels = std::array<uint8_t, 256>;
// A map's levels as they are (brighter nearer) or turned round (far_bright).
DepthLevels depth_levels(bool far_bright);

class EyeScaler {
 public:
  EyeScaler() = default;
  EyeScaler(const EyeScaler&) = delete;
  EyeScaler& operator=(const EyeScaler&) = delete;
  ~EyeScaler();

  // Writes oxc_frame_bytes into frame; false when the picture's pixel format cannot be
  // converted.
  bool scale(const AVFrame& picture, const EyePlace& eye, unsigned char* frame);
  // The same for a depth map, each level given as its nearness; the frame outside the map
  // is 0 (farthest).
  bool scale_depth(const AVFrame& picture, const EyePlace& eye, const DepthLevels& nearness, unsigned char* frame);

 private:
  // The eye scaled into target (rows of row_bytes) at place, in the format target_format.
  bool convert(const AVFrame& picture, const EyePlace& eye, int target_format, uint8_t* target,
               int row_bytes, int pixel_bytes);

  SwsContext* context_ = nullptr;
  std::vector<uint16_t> depth_;  // the depth map's 16-bit frame
};

}  // namespace kvr_camera
