// How stereo pictures and videos hold their two eyes: which part of a decoded picture is
// which eye, the shape each eye is shown with, and where that shape sits in the module's
// 320 x 240 frame (centred, the rest black). Pure arithmetic, no decoding.
#pragma once

#include <cstdint>
#include <string>

namespace kvr_camera {

enum class StereoForm {
  pair,               // two pictures, one eye each
  side_by_side,       // left half = left eye
  over_under,         // top half = left eye
  half_side_by_side,  // as side_by_side, each eye squeezed to half the width
  half_over_under,    // as over_under, each eye squeezed to half the height
  multi_picture,      // the first picture of a multi-picture JPEG = left eye, the second right
};

enum class EyeSide { left, right };

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// One eye of a decoded picture: its pixels, and the shape it is shown with (the ratio
// shape_width : shape_height, any scale).
struct EyePlace {
  PixelRect pixels;
  int64_t shape_width = 1, shape_height = 1;
};

// The eye `side` of a width x height picture whose pixels have the aspect
// pixel_aspect_num : pixel_aspect_den (1 : 1 when either is 0 or below). Pictures of the
// forms pair and multi_picture are one eye whole. False, with the reason, when the picture
// cannot be split into two eyes of whole pixels.
bool place_eye(StereoForm form, EyeSide side, int width, int height, int pixel_aspect_num,
               int pixel_aspect_den, EyePlace& eye, std::string& reason);

// The part of the 320 x 240 frame that a picture of that shape fills when scaled to fit,
// centred; at least one pixel each way.
PixelRect fitted_rect(int64_t shape_width, int64_t shape_height);

}  // namespace kvr_camera
