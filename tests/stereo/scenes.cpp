// Scene files and the bad>1 score, shared by the quality test and the stereo benchmark.
#include "scenes.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace scenes {

// Loads a scene's pictures, undoes the 8-bit depth scaling and scores the result against the
// truth. disparity_from_scaled yields whole-pixel floats, which bad_over compares with truth
// stored in quarter pixels. An absent mask stays an empty Mat, which bad_over takes as no
// restriction.
Scene load(const std::string& data_dir, const std::string& name) {
  const std::string folder = data_dir + "/" + name + "/";
  return {name, cv::imread(folder + "left_320x240.png", cv::IMREAD_GRAYSCALE),
          cv::imread(folder + "right_320x240.png", cv::IMREAD_GRAYSCALE),
          cv::imread(folder + "gt_320x240_x4.png", cv::IMREAD_GRAYSCALE),
          std::filesystem::exists(folder + "nonocc_320x240.png")
              ? cv::imread(folder + "nonocc_320x240.png", cv::IMREAD_GRAYSCALE)
              : cv::Mat()};
}

int Scene::largest_disparity() const {
  double most = 0;
  cv::minMaxLoc(truth_x4, nullptr, &most);
  // A largest stored value of 41 means 10.25 pixels and gives 11.
  return static_cast<int>(std::ceil(most / 4.0));
}

cv::Mat disparity_from_scaled(const cv::Mat& scaled, int max_disparity) {
  std::vector<float> from(256, std::numeric_limits<float>::quiet_NaN());
  // With max_disparity 100, 10 scales to 25, so from[25] is 10; greys that no disparity produces
  // stay NaN. Counting down lets the smallest disparity win where several share a grey, as happens
  // above 255.
  for (int d = max_disparity; d >= 0; --d) from[d * 255 / max_disparity] = static_cast<float>(d);
  cv::Mat disparity(scaled.size(), CV_32F);
  for (int y = 0; y < scaled.rows; ++y)
    for (int x = 0; x < scaled.cols; ++x)
      disparity.at<float>(y, x) = from[scaled.at<uint8_t>(y, x)];
  return disparity;
}

double bad_over(const cv::Mat& truth_x4, const cv::Mat& disparity, float pixels,
                const cv::Mat& only) {
  int known = 0, bad = 0;
  for (int y = 0; y < truth_x4.rows; ++y)
    for (int x = 0; x < truth_x4.cols; ++x) {
      const int truth = truth_x4.at<uint8_t>(y, x);
      if (truth == 0 || (!only.empty() && only.at<uint8_t>(y, x) != 255)) continue;
      ++known;
      const float d = disparity.at<float>(y, x);
      if (!(std::abs(d - truth / 4.0f) <= pixels)) ++bad;  // NaN counts as bad
    }
  // With no pixel scored the result is 0, avoiding a division by zero.
  return known ? 100.0 * bad / known : 0.0;
}

}  // namespace scenes
