// Times cvFindStereoCorrespondence on the Middlebury pairs at 320 x 240, maxDisparity 100,
// against OpenCV's StereoBM and StereoSGBM on the same frames (padded on the left by the
// disparity range), on 1 and 2 threads: median ms per frame and bad>1 per scene.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "scenes.h"
#include "stereo/stereo_correspondence.h"

namespace {

constexpr int kMaxDisparity = 100;
constexpr int kOpenCvDisparities = 112;  // a multiple of 16 covering 0..100
constexpr int kFrames = 101;

double median_ms(const std::function<void()>& frame) {
  for (int i = 0; i < 5; ++i) frame();  // warm caches and wake the helpers
  std::vector<double> times;
  for (int i = 0; i < kFrames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + kFrames / 2, times.end());
  return times[kFrames / 2];
}

struct Result {
  double ms, bad;
};

Result ours(const scenes::Scene& scene, int threads) {
  stereo_SetThreadCount(threads);
  cv::Mat left = scene.left.clone(), right = scene.right.clone();
  cv::Mat depth(left.size(), CV_8U);
  // The stage's call on C headers of the same pixels.
  IplImage left_image = cvIplImage(left), right_image = cvIplImage(right);
  IplImage depth_image = cvIplImage(depth);
  const double ms = median_ms([&] {
    cvFindStereoCorrespondence(&left_image, &right_image, CV_DISPARITY_BIRCHFIELD, &depth_image,
                               kMaxDisparity, 15.0, 3.0, 6.0, 8.0, 15.0);
  });
  return {ms, scenes::bad_over_1(scene.truth_x4,
                                 scenes::disparity_from_scaled(depth, kMaxDisparity))};
}

// OpenCV's matchers leave the left columns without partner undecided; padding both views
// on the left by the disparity range lets them decide every pixel of the original.
Result opencv(const scenes::Scene& scene, int threads, const cv::Ptr<cv::StereoMatcher>& matcher) {
  cv::setNumThreads(threads);
  cv::Mat left, right, fixed;
  cv::copyMakeBorder(scene.left, left, 0, 0, kOpenCvDisparities, 0, cv::BORDER_REPLICATE);
  cv::copyMakeBorder(scene.right, right, 0, 0, kOpenCvDisparities, 0, cv::BORDER_REPLICATE);
  const double ms = median_ms([&] { matcher->compute(left, right, fixed); });
  const cv::Mat cropped = fixed(cv::Rect(kOpenCvDisparities, 0, scene.left.cols, scene.left.rows));
  cv::Mat disparity(cropped.size(), CV_32F);
  for (int y = 0; y < cropped.rows; ++y)
    for (int x = 0; x < cropped.cols; ++x) {
      const int16_t v = cropped.at<int16_t>(y, x);  // 1/16 pixel, negative = none
      disparity.at<float>(y, x) = v < 0 ? std::numeric_limits<float>::quiet_NaN() : v / 16.0f;
    }
  return {ms, scenes::bad_over_1(scene.truth_x4, disparity)};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data_dir = argc > 1 ? argv[1] : STEREO_DATA_DIR;
  std::vector<scenes::Scene> all;
  for (const char* name : {"tsukuba", "venus"}) {
    all.push_back(scenes::load(data_dir, name));
    if (all.back().left.empty()) {
      std::fprintf(stderr, "stereo_bench: no pair %s in %s\n", name, data_dir.c_str());
      return 1;
    }
  }
  // The settings of the data README's reference figures: StereoBM without the uniqueness
  // test; StereoSGBM with the usual pre-filter cap 63 and uniqueness 10.
  const cv::Ptr<cv::StereoBM> block = cv::StereoBM::create(kOpenCvDisparities, 11);
  block->setUniquenessRatio(0);
  const cv::Ptr<cv::StereoMatcher> semi_global = cv::StereoSGBM::create(
      0, kOpenCvDisparities, 1, 8, 32, 0, 63, 10, 0, 0, cv::StereoSGBM::MODE_SGBM_3WAY);

  std::printf("320 x 240, maxDisparity 100 (OpenCV: 112, images padded on the left by 112),\n"
              "median of %d frames; bad>1 over all pixels with ground truth; xBM: speed against\n"
              "StereoBM on 1 thread\n",
              kFrames);
  std::printf("%-26s %7s |", "method", "threads");
  for (const scenes::Scene& scene : all) std::printf(" %8s ms  bad>1 %%  xBM |", scene.name.c_str());
  std::printf("\n");
  struct Method {
    const char* name;
    std::function<Result(const scenes::Scene&, int)> run;
  };
  const Method methods[] = {
      {"Birchfield (ours)", ours},
      {"StereoBM block 11",
       [&](const scenes::Scene& s, int threads) { return opencv(s, threads, block); }},
      {"StereoSGBM 3-way block 1",
       [&](const scenes::Scene& s, int threads) { return opencv(s, threads, semi_global); }},
  };
  std::vector<double> block_ms;
  for (const scenes::Scene& scene : all) block_ms.push_back(opencv(scene, 1, block).ms);
  for (const Method& method : methods)
    for (int threads : {1, 2}) {
      std::printf("%-26s %7d |", method.name, threads);
      for (size_t i = 0; i < all.size(); ++i) {
        const Result r = method.run(all[i], threads);
        std::printf(" %11.2f %8.1f %5.2f |", r.ms, r.bad, block_ms[i] / r.ms);
      }
      std::printf("\n");
    }
  return 0;
}
