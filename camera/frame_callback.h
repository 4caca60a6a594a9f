// The interface through which a capture backend hands each frame to the camera module.
// Called on the backend's capture thread; frames are 24-bit BGR with top-down rows.
#pragma once

namespace kvr_camera {

class FrameCallback {
 public:
  // sample_time: the frame's time in seconds, always above 0.0 and growing from frame to
  // frame; bytes/length: the frame's pixels. Returns 0.
  virtual int BufferCB(double sample_time, const unsigned char* bytes, int length) = 0;

 protected:
  ~FrameCallback() = default;
};

}  // namespace kvr_camera
