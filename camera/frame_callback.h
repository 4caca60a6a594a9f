// The interface through which a capture backend hands each frame to the camera module.
// Called on the backend's capture thread; frames are 24-bit BGR with top-down rows.
#pragma once

namespace kvr_camera {

class FrameCallback {
 public:
  // sample_time: the frame's time in seconds, always above 0.0 and growing from frame to
  // frame; bytes/length: the frame's pixels. Returns 0.
  virtual int BufferCB(double sample_time, const unsigned char* bytes, int length) = 0;
  // The camera's stream ended mid-run (unplugged, or the device failed): no frame follows.
  // error: the errno that ended it. Called once, on the capture thread, as it ends.
  virtual void StreamLost(int error) = 0;
  // The frames start again from the source's beginning (a video that loops); called on the
  // capture thread just before the first frame of the new pass.
  virtual void SourceRestarted() = 0;

 protected:
  ~FrameCallback() = default;
};

}  // namespace kvr_camera
