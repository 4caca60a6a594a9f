// The eyes of the stereo forms and their place in the frame.
#include "camera/stereo_layout.h"

#include <algorithm>
#include <cmath>

#include "camera/oxc.h"

namespace kvr_camera {

bool place_eye(StereoForm form, EyeSide side, int width, int height, int pixel_aspect_num,
               int pixel_aspect_den, EyePlace& eye, std::string& reason) {
  if (width < 1 || height < 1) {
    reason = "picture without pixels";
    return false;
  }
  const bool across = form == StereoForm::side_by_side || form == StereoForm::half_side_by_side;
  const bool down = form == StereoForm::over_under || form == StereoForm::half_over_under;
  if (across && width % 2 != 0) {
    reason = "odd width " + std::to_string(width) + " for side by side";
    return false;
  }
  if (down && height % 2 != 0) {
    reason = "odd height " + std::to_string(height) + " for over-under";
    return false;
  }
  const bool second = side == EyeSide::right;
  eye.pixels = {0, 0, width, height};
  if (across) eye.pixels = {second ? width / 2 : 0, 0, width / 2, height};
  if (down) eye.pixels = {0, second ? height / 2 : 0, width, height / 2};

  const bool square = pixel_aspect_num <= 0 || pixel_aspect_den <= 0;
  eye.shape_width = int64_t{eye.pixels.width} * (square ? 1 : pixel_aspect_num);
  eye.shape_height = int64_t{eye.pixels.height} * (square ? 1 : pixel_aspect_den);
  // A squeezed eye is stretched back to the whole picture's shape.
  if (form == StereoForm::half_side_by_side) eye.shape_width *= 2;
  if (form == StereoForm::half_over_under) eye.shape_height *= 2;
  return true;
}

PixelRect fitted_rect(int64_t shape_width, int64_t shape_height) {
  // In double precision: shapes from a file's pixel aspect can be far beyond 32 bits.
  const double shape = static_cast<double>(shape_width) / static_cast<double>(shape_height);
  double width = oxc_frame_width, height = oxc_frame_height;
  // Wider than the frame: full width; else full height. Rounded to the nearest pixel.
  if (shape >= static_cast<double>(oxc_frame_width) / oxc_frame_height)
    height = std::round(oxc_frame_width / shape);
  else
    width = std::round(oxc_frame_height * shape);
  width = std::clamp(width, 1.0, static_cast<double>(oxc_frame_width));
  height = std::clamp(height, 1.0, static_cast<double>(oxc_frame_height));
  return {static_cast<int>((oxc_frame_width - width) / 2),
          static_cast<int>((oxc_frame_height - height) / 2), static_cast<int>(width),
          static_cast<int>(height)};
}

}  // namespace kvr_camera
