// The pairs of bench/data/stereo at 320 x 240 with their ground truth, and the bad>n
// score their README defines. Relies on OpenCV's image codecs.
#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace scenes {

// The two Middlebury 2001 pairs, the six Middlebury 2005 ones (large plain and slanted
// surfaces), then the generated ones (bench/stereo/make_scenes.cpp).
inline const std::vector<std::string> kMiddlebury{"tsukuba", "venus"};
inline const std::vector<std::string> kMiddlebury2005{"Art", "Books", "Dolls", "Laundry", "Moebius", "Reindeer"};
inline const std::vector<std::string> kGenerated{"slanted", "curved", "pole", "wall", "wide"};

struct Scene {
  std::string name;
  cv::Mat left, right;  // 8-bit grey
  cv::Mat truth_x4;     // round(4 d), 0 where unknown
  cv::Mat visible;      // 255 where seen by both views; empty when the scene has no mask

  // The largest disparity of the truth, rounded up to whole pixels.
  int largest_disparity() const;
};

// Reads <data_dir>/<name>/left_320x240.png, right_320x240.png, gt_320x240_x4.png and, if
// there, nonocc_320x240.png; the images are empty when a file is missing.
Scene load(const std::string& data_dir, const std::string& name);

// Disparities in pixels (32-bit float) from an 8-bit image written as d * 255 / max_disparity.
cv::Mat disparity_from_scaled(const cv::Mat& scaled, int max_disparity);

// Percentage of pixels with known truth (and, when `only` is given, 255 there) whose
// disparity (pixels, 32-bit float; NaN for none) is more than `pixels` off.
double bad_over(const cv::Mat& truth_x4, const cv::Mat& disparity, float pixels,
                const cv::Mat& only = cv::Mat());

}  // namespace scenes
