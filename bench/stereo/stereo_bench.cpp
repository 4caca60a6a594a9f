// Times cvFindStereoCorrespondence on every pair of bench/data/stereo at 320 x 240,
// maxDisparity 100, on each vector path the CPU runs, against OpenCV's StereoBM and
// StereoSGBM on the same frames, padded on the left by the disparity range (so that they
// decide every pixel: their quality figures) and unpadded (the same 320 x 240 frames as
// ours: the time to compare with), on 1 and 2 threads: median ms per frame, bad>1 and
// bad>2 per scene, and our speed against each.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "scenes.h"
#include "stereo/stereo_correspondence.h"
#include "stereo/vector_isa.h"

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
  double ms;
  cv::Mat disparity;  // pixels, NaN for none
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
  return {ms, scenes::disparity_from_scaled(depth, kMaxDisparity)};
}

// OpenCV's matchers leave the left columns without partner undecided; padding both views
// on the left by the disparity range lets them decide every pixel of the original.
// Unpadded, they match the frames as they are, as ours does.
Result opencv(const scenes::Scene& scene, int threads, const cv::Ptr<cv::StereoMatcher>& matcher,
              bool padded = true) {
  cv::setNumThreads(threads);
  const int pad = padded ? kOpenCvDisparities : 0;
  cv::Mat left, right, fixed;
  cv::copyMakeBorder(scene.left, left, 0, 0, pad, 0, cv::BORDER_REPLICATE);
  cv::copyMakeBorder(scene.right, right, 0, 0, pad, 0, cv::BORDER_REPLICATE);
  const double ms = median_ms([&] { matcher->compute(left, right, fixed); });
  const cv::Mat cropped = fixed(cv::Rect(pad, 0, scene.left.cols, scene.left.rows));
  cv::Mat disparity(cropped.size(), CV_32F);
  for (int y = 0; y < cropped.rows; ++y)
    for (int x = 0; x < cropped.cols; ++x) {
      const int16_t v = cropped.at<int16_t>(y, x);  // 1/16 pixel, negative = none
      disparity.at<float>(y, x) = v < 0 ? std::numeric_limits<float>::quiet_NaN() : v / 16.0f;
    }
  return {ms, disparity};
}

bool same(const cv::Mat& a, const cv::Mat& b) {
  for (int y = 0; y < a.rows; ++y)
    for (int x = 0; x < a.cols; ++x) {
      const float p = a.at<float>(y, x), q = b.at<float>(y, x);
      if (p != q && !(std::isnan(p) && std::isnan(q))) return false;
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data_dir = argc > 1 ? argv[1] : STEREO_DATA_DIR;
  std::vector<scenes::Scene> all;
  for (const auto* names : {&scenes::kMiddlebury, &scenes::kGenerated})
    for (const std::string& name : *names) {
      all.push_back(scenes::load(data_dir, name));
      if (all.back().left.empty()) {
        std::fprintf(stderr, "stereo_bench: no pair %s in %s\n", name.c_str(), data_dir.c_str());
        return 1;
      }
    }
  // The settings of the data README's reference figures: StereoBM without the uniqueness
  // test; StereoSGBM with the usual pre-filter cap 63 and uniqueness 10.
  const cv::Ptr<cv::StereoBM> block = cv::StereoBM::create(kOpenCvDisparities, 11);
  block->setUniquenessRatio(0);
  const cv::Ptr<cv::StereoMatcher> semi_global = cv::StereoSGBM::create(
      0, kOpenCvDisparities, 1, 8, 32, 0, 63, 10, 0, 0, cv::StereoSGBM::MODE_SGBM_3WAY);

  std::vector<stereo::VectorIsa> paths;
  for (stereo::VectorIsa isa : {stereo::VectorIsa::avx2, stereo::VectorIsa::sse2})
    if (stereo::cpu_runs(isa)) paths.push_back(isa);
  std::printf("320 x 240, maxDisparity 100 (OpenCV: 112), median ms of %d frames on 1 and 2 threads;\n"
              "bad>1 and bad>2 in %% of the pixels with ground truth; ours per vector path (the same\n"
              "output on every path). OpenCV \"pad\": views padded on the left by 112 columns so that\n"
              "it decides every pixel (its bad>1 and bad>2 are of this run); \"unpad\": the same\n"
              "320 x 240 frames as ours, timed only\n",
              kFrames);
  std::printf("%-8s |%-5s %5s %5s |", "scene", "ours", "bad>1", "bad>2");
  for (stereo::VectorIsa isa : paths) std::printf(" %4s 1t    2t |", stereo::vector_isa_name(isa));
  std::printf(" StereoBM 11  bad>1 bad>2 pad 1t   2t unpad 1t   2t | SGBM 3-way  bad>1 bad>2 pad 1t    2t unpad 1t    2t\n");
  struct Sums {
    double bad1 = 0, bad2 = 0;
  } ours_sum, block_sum, semi_sum;
  std::vector<double> ours_ms(paths.size() * 2, 0.0);
  double block_padded_ms = 0, block_unpadded_ms = 0, semi_padded_ms = 0, semi_unpadded_ms = 0;  // 1 thread
  for (const scenes::Scene& scene : all) {
    auto score = [&](const cv::Mat& d, Sums& sum) {
      const double bad1 = scenes::bad_over(scene.truth_x4, d, 1), bad2 = scenes::bad_over(scene.truth_x4, d, 2);
      sum.bad1 += bad1;
      sum.bad2 += bad2;
      std::printf(" %5.1f %5.1f", bad1, bad2);
    };
    std::printf("%-8s |     ", scene.name.c_str());
    cv::Mat first;
    std::vector<double> ms;
    bool identical = true;
    for (stereo::VectorIsa isa : paths) {
      setenv("KOVRAL_STEREO_VECTORS", stereo::vector_isa_name(isa), 1);
      for (int threads : {1, 2}) {
        const Result r = ours(scene, threads);
        if (first.empty()) first = r.disparity;
        identical = identical && same(first, r.disparity);
        ms.push_back(r.ms);
      }
    }
    unsetenv("KOVRAL_STEREO_VECTORS");
    score(first, ours_sum);
    std::printf(" |");
    for (size_t i = 0; i < ms.size(); i += 2) {
      std::printf(" %7.2f %5.2f |", ms[i], ms[i + 1]);
      ours_ms[i] += ms[i];
      ours_ms[i + 1] += ms[i + 1];
    }
    std::printf("            ");
    const Result block_1 = opencv(scene, 1, block), block_1u = opencv(scene, 1, block, false);
    score(block_1.disparity, block_sum);
    std::printf(" %6.1f %4.1f %8.1f %4.1f |           ", block_1.ms, opencv(scene, 2, block).ms, block_1u.ms,
                opencv(scene, 2, block, false).ms);
    const Result semi_1 = opencv(scene, 1, semi_global), semi_1u = opencv(scene, 1, semi_global, false);
    score(semi_1.disparity, semi_sum);
    std::printf(" %6.1f %5.1f %8.1f %5.1f%s\n", semi_1.ms, opencv(scene, 2, semi_global).ms, semi_1u.ms,
                opencv(scene, 2, semi_global, false).ms,
                identical ? "" : "  OUTPUT DIFFERS BETWEEN PATHS OR THREADS");
    block_padded_ms += block_1.ms;
    block_unpadded_ms += block_1u.ms;
    semi_padded_ms += semi_1.ms;
    semi_unpadded_ms += semi_1u.ms;
  }
  const double n = static_cast<double>(all.size());
  std::printf("%-8s |      %5.1f %5.1f |", "mean", ours_sum.bad1 / n, ours_sum.bad2 / n);
  for (size_t i = 0; i < ours_ms.size(); i += 2)
    std::printf(" %7.2f %5.2f |", ours_ms[i] / n, ours_ms[i + 1] / n);
  std::printf("             %5.1f %5.1f                          |            %5.1f %5.1f\n",
              block_sum.bad1 / n, block_sum.bad2 / n, semi_sum.bad1 / n, semi_sum.bad2 / n);
  // Our first (fastest) path on 1 thread against each OpenCV matcher on 1 thread.
  std::printf("ours (%s, 1 thread) against StereoBM: %.2fx padded, %.2fx unpadded; against SGBM: %.2fx padded,"
              " %.2fx unpadded (above 1: ours is faster)\n",
              stereo::vector_isa_name(paths.front()), block_padded_ms / ours_ms[0], block_unpadded_ms / ours_ms[0],
              semi_padded_ms / ours_ms[0], semi_unpadded_ms / ours_ms[0]);
  return 0;
}
