// The camera module: up to eight cameras delivering 320 x 240 BGR frames (top row first)
// into destination buffers with their sample times, and the cameras' properties as
// percentages of their ranges, and a property page for each camera. Cameras come from the
// backends chosen by KOVRAL_CAMERAS.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "camera/frame_callback.h"

namespace kvr_camera {
class CaptureCamera;
}

inline constexpr int oxc_max_cameras = 8;
inline constexpr int oxc_property_count = 17;
inline constexpr int oxc_frame_width = 320;
inline constexpr int oxc_frame_height = 240;
inline constexpr int oxc_frame_bytes = oxc_frame_width * oxc_frame_height * 3;  // 230,400
// Own buffers and the application's frame buffers hold this much; no frame is copied past it.
inline constexpr int oxc_buffer_bytes = oxc_frame_width * oxc_frame_height * 4;  // 307,200

// Results of oxc_Open. Codes without a step on this platform (3, 4, 12 to 14, 16 to 18)
// are never returned.
enum oxc_OpenResult : int {
  oxc_open_done = 0,
  oxc_open_already_open = 1,
  oxc_open_no_video_devices = 5,     // no video device node at all
  oxc_open_device_unreadable = 6,    // a device does not report its capabilities
  oxc_open_device_unopenable = 7,    // a device node cannot be opened
  oxc_open_no_capture_device = 8,    // none of the first 8 devices can capture and stream
  oxc_open_no_converter = 9,         // the format converter cannot be set up for a camera
  oxc_open_no_capture_format = 10,   // no format of a camera converts to 320 x 240 BGR
  oxc_open_format_refused = 11,      // 320 x 240 at the frame rate cannot be set
  oxc_open_buffers_refused = 15,     // a camera's capture buffers cannot be set up
  oxc_open_stream_refused = 19,      // streaming does not start (tried three times)
  oxc_open_thread_refused = 20,      // a capture thread cannot be started
  oxc_open_no_first_frame = 21,      // camera 0 gave no frame in 3000 ms (tried three times)
};

// Results of oxc_SetValue and oxc_SetAuto.
enum oxc_PropertyResult : int {
  oxc_property_done = 0,
  oxc_property_no_camera = 1,       // cameras not open, or camera number out of range
  oxc_property_bad_index = 2,       // property index not within 0 to 16
  oxc_property_not_available = 3,   // the camera does not offer the property
  oxc_property_no_range = 4,        // the camera does not report the property's range
  oxc_property_refused = 5,         // the camera refuses the value or the mode
};

// Results of oxc_PropertyPage.
enum oxc_PropertyPageResult : int {
  oxc_page_done = 0,       // shown and closed
  oxc_page_no_camera = 1,  // cameras not open, or camera number out of range
  oxc_page_not_shown = 2,  // the page's window cannot be made (no X display)
};

// Property indices: 0 to 9 picture processing, 10 to 16 camera control.
enum oxc_PropertyIndex : int {
  oxc_Brightness = 0,
  oxc_Contrast = 1,
  oxc_Hue = 2,
  oxc_Saturation = 3,
  oxc_Sharpness = 4,
  oxc_Gamma = 5,
  oxc_ColorEnable = 6,
  oxc_WhiteBalance = 7,
  oxc_BacklightCompensation = 8,
  oxc_Gain = 9,
  oxc_Pan = 10,
  oxc_Tilt = 11,
  oxc_Roll = 12,
  oxc_Zoom = 13,
  oxc_Exposure = 14,
  oxc_Iris = 15,
  oxc_Focus = 16,
};

// The callback of one camera. Its BufferCB copies every frame into the camera's
// destination: frame_length first, then the rows in order (destination re-read for each
// row), sample_time last.
class oxc_SampleGrabberCB final : public kvr_camera::FrameCallback {
 public:
  int camera = 0;
  // The sample time of the frame the application took last; only the application writes it.
  std::atomic<double> consumed_time{0.0};

  int BufferCB(double sample_time, const unsigned char* bytes, int length) override;
  void StreamLost(int error) override;
  void SourceRestarted() override;
};

struct oxc_Camera {
  ~oxc_Camera();

  std::unique_ptr<kvr_camera::CaptureCamera> device;  // the open camera, while open
  int available[oxc_property_count] = {};             // 1 where the camera offers the property
  int width = 0;                                      // 320 once opened
  int height = 0;                                     // 240 once opened
  std::unique_ptr<unsigned char[]> own_buffer;        // oxc_buffer_bytes, while open
  // Where frames go: the own buffer after oxc_Open; the application may point it at a
  // buffer of its own of at least oxc_buffer_bytes.
  std::atomic<unsigned char*> destination{nullptr};
  std::atomic<int> frame_length{0};      // bytes of the newest frame; 0 before the first
  std::atomic<double> sample_time{0.0};  // seconds; 0.0 before the first frame
  // The errno that ended the camera's stream mid-run; 0 while it delivers. A lost camera
  // stays lost until the cameras are opened again; its properties are not there.
  std::atomic<int> lost_error{0};
  // 1 while the camera delivers a depth map as grey (brighter nearer) instead of a picture.
  std::atomic<int> depth{0};
  // Times the source started again from its beginning since the cameras were opened (a
  // video looping); counted before that pass's first frame arrives.
  std::atomic<int> restarts{0};
  oxc_SampleGrabberCB callback;
};

extern std::atomic<int> oxc_opened;         // 1 from a successful oxc_Open until oxc_Close
extern std::atomic<int> oxc_count;          // cameras found by the last open attempt, 0 to 8
extern std::atomic<int32_t> oxc_last_result;  // errno of the module's last device call, 0 = success
extern oxc_Camera oxc_cameras[oxc_max_cameras];

// Opens every camera at fps frames per second and waits for camera 0's first frame.
// Also hands oxc_Close to the runtime's camera-close hook.
int oxc_Open(double fps);
// 0 closed, 1 nothing was open. Safe from any thread; an oxc_Open waiting meanwhile for
// a first frame gives up (oxc_open_no_first_frame).
int oxc_Close();

// Percent of the property's range, or -1.0 when it cannot be read; *automatic (if given)
// gets 1 while the camera controls the property itself.
double oxc_GetValue(int property, int camera, int* automatic);
// Sets the property, in manual mode, to percent of its range (limited to the range).
int oxc_SetValue(int property, int camera, double percent);
// Puts the property into automatic mode.
int oxc_SetAuto(int property, int camera);
// Shows the camera's property page, a window captioned with the camera's name with a row
// for every control it offers, changes applied at once; returns when it is closed. Runs a
// loop that dispatches all messages of the calling thread meanwhile.
int oxc_PropertyPage(int camera);
