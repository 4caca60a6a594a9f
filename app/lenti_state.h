// The application's shared state: display size, lens pitch, view count and shift, the
// camera assignment flags, the resampling factors and the two camera frame buffers.
#pragma once
#include <cstdint>

#include "camera/oxc.h"

// Slots of one run.
constexpr int kSlotBasePicture = 2;  // "basepic"
constexpr int kSlotDepth = 3;        // "depth"
constexpr int kSlotStrip = 5;        // "display": the views side by side
constexpr int kSlotWork = 6;         // "lenti-work": every view stretched to sub-pixel columns
constexpr int kSlotDisplay = 7;      // "lenti-display": the interlaced picture
constexpr int kSlotEyes = 8;         // "lenti-eyes": the display as the two eyes see it through the sheet

// Camera pictures and the views built from them: the camera module's frame size.
constexpr int kFrameWidth = oxc_frame_width;
constexpr int kFrameHeight = oxc_frame_height;
constexpr int kFrameBufferBytes = oxc_buffer_bytes;

// The display size a set-up gives.
constexpr int kStartDisplayWidth = 800, kStartDisplayHeight = 480;

extern int disp_width;
extern int disp_height;
extern double pitch;
extern int view_num;
extern int pic_num;
extern int shift_max;
extern int swap_lr;
extern int aiaaiouea_mode;
extern int resize_pending;

// Fixed when a run starts.
extern int view_width;
extern int strip_height;
extern double scale_x;
extern double scale_y;

extern uint8_t frame_buf0[kFrameBufferBytes];
extern uint8_t frame_buf1[kFrameBufferBytes];
