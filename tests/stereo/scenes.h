// The pairs of bench/data/stereo at 320 x 240 with their ground truth, and the bad>n
// score their README defines. Relies on OpenCV's image codecs.
#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace scenes {

// The two Middlebury pairs first, then the generated ones (bench/stereo/make_scenes.cpp).
inline const std::vector<std::string> kMiddlebury{"tsukuba", "venus"};
inline const std::vector<std::string> kGenerated{"slanted", "curved", "pole", "wall", "wide"};

struct Scene {
  std::string name;
  cv::Mat left, right;  // 8-bit grey
  cv::Mat truth_x4;     // round(4 d), 0 where unknown
};

// Reads <data_dir>/<name>/left_320x240.png, right_320x240.png and gt_320x240_x4.png;
// the images are empty when a file is missing.
Scene load(const std::string& data_dir, const std::string& name);

// Disparities in pixels (32-bit float) from an 8-bit image written as d * 255 / max_disparity.
cv::Mat disparity_from_scaled(const cv::Mat& scaled, int max_disparity);

// Percentage of pixels with known truth whose disparity (pixels, 32-bit float; NaN for
// none) is more than `pixels` off.
double bad_over(const cv::Mat& truth_x4, const cv::Mat& disparity, float pixels);

}  // namespace scenes
