// One eye of a decoded picture into the module's 320 x 240 BGR24 frame (top row first):
// scaled with libswscale to the shape of the eye, centred, the rest black.
#pragma once

extern "C" {
struct AVFrame;
struct SwsContext;
}

#include "camera/stereo_layout.h"

namespace kvr_camera {

class EyeScaler {
 public:
  EyeScaler() = default;
  EyeScaler(const EyeScaler&) = delete;
  EyeScaler& operator=(const EyeScaler&) = delete;
  ~EyeScaler();

  // Writes oxc_frame_bytes into frame; false when the picture's pixel format cannot be
  // converted.
  bool scale(const AVFrame& picture, const EyePlace& eye, unsigned char* frame);

 private:
  SwsContext* context_ = nullptr;
};

}  // namespace kvr_camera
