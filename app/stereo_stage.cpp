// The stereo stage on OpenCV's C images. The colour images borrow the frame buffers by
// their data pointer only, so releasing them frees their own pixels, never the buffers.
#include "app/stereo_stage.h"

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/slot_picture.h"
#include "framework/kovral.h"
#include "stereo/stereo_correspondence.h"

namespace {

IplImage* img_left = nullptr;
IplImage* img_right = nullptr;
IplImage* grey_left = nullptr;
IplImage* grey_right = nullptr;
IplImage* disparity = nullptr;

// The stage writes 76,800 words straight into the slot; anything else is skipped.
uint32_t* FrameSizedSlot(int slot) {
  SlotPicture picture;
  if (!TakeSlotPicture(slot, picture) || picture.width != kFrameWidth || picture.height != kFrameHeight)
    return nullptr;
  return picture.words;
}

void ShowBaseAndDepth(const uint8_t* left_buf) {
  if (uint32_t* base = FrameSizedSlot(kSlotBasePicture)) BgrToWords(left_buf, base);
  if (uint32_t* depth = FrameSizedSlot(kSlotDepth)) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(disparity->imageData);
    GreyToWords(bytes, depth);
    DepthFilledFrom(bytes);
  }
  KVR_Update(kSlotBasePicture);
  KVR_Update(kSlotDepth);
}

}  // namespace

void CreateStereoImages() {
  img_left = cvCreateImage(cvSize(kFrameWidth, kFrameHeight), IPL_DEPTH_8U, 3);
  img_right = cvCreateImage(cvGetSize(img_left), IPL_DEPTH_8U, 3);
  grey_left = cvCreateImage(cvGetSize(img_left), IPL_DEPTH_8U, 1);
  grey_right = cvCreateImage(cvGetSize(img_right), IPL_DEPTH_8U, 1);
  disparity = cvCreateImage(cvGetSize(img_right), IPL_DEPTH_8U, 1);
  // The depth holds still where the picture does, from this run's first pass on.
  stereo_SetSteadyDepth(1);
}

void ReleaseStereoImages() {
  cvReleaseImage(&img_left);
  cvReleaseImage(&img_right);
  cvReleaseImage(&grey_left);
  cvReleaseImage(&grey_right);
  cvReleaseImage(&disparity);
  stereo_SetSteadyDepth(0);
}

void ForgetStereoHistory() { stereo_ForgetHistory(); }

void RunStereoStage(const uint8_t* left_buf, const uint8_t* right_buf) {
  if (!img_left) return;
  img_left->imageData = reinterpret_cast<char*>(const_cast<uint8_t*>(left_buf));
  img_right->imageData = reinterpret_cast<char*>(const_cast<uint8_t*>(right_buf));
  cvCvtColor(img_left, grey_left, CV_BGR2GRAY);
  cvCvtColor(img_right, grey_right, CV_BGR2GRAY);
  cvFindStereoCorrespondence(grey_left, grey_right, CV_DISPARITY_BIRCHFIELD, disparity, 100, 15.0,
                             3.0, 6.0, 8.0, 15.0);
  ShowBaseAndDepth(left_buf);
}

// The depth frame is grey BGR: any one of its bytes is the depth.
void RunGivenDepthStage(const uint8_t* colour_buf, const uint8_t* depth_buf) {
  if (!disparity) return;
  auto* plane = reinterpret_cast<uint8_t*>(disparity->imageData);
  for (int row = 0; row < kFrameHeight; ++row)
    for (int x = 0; x < kFrameWidth; ++x)
      plane[row * disparity->widthStep + x] = depth_buf[(row * kFrameWidth + x) * 3];
  ShowBaseAndDepth(colour_buf);
}
