// Measures cvFindStereoCorrespondence on the pairs of bench/data/stereo at 320 x 240 against
// OpenCV's StereoBM and StereoSGBM in the same run:
// - quality per scene at the scene's own range: bad>1 and bad>2 over all pixels with truth
//   and over the non-occluded ones (where the scene has a mask), OpenCV as it comes and with
//   its holes filled from the farther neighbour;
// - the brightness sweep: the right picture changed to g I + o, mean bad>1 over the real
//   scenes at each scene's own range and at 100 (the application's call);
// - flicker: a still scene with fresh sensor noise in every frame, the mean absolute change
//   of disparity between consecutive frames;
// - times of one frame at range 100 on 1 and 2 threads, on each vector path the CPU runs
//   (which must all give the same output).
// Usage: stereo_bench [--no-times] [data folder]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "machine_report.h"
#include "scenes.h"
#include "stereo/stereo_correspondence.h"
#include "stereo/vector_isa.h"

namespace {

constexpr int kLiveRange = 100;  // the application's call
constexpr int kFrames = 31;      // timed frames per figure (median)
constexpr int kFlickerFrames = 12;
constexpr double kSensorNoise = 2.0;  // grey levels, per frame and view

const float kNone = std::numeric_limits<float>::quiet_NaN();

// OpenCV searches numDisparities values, a multiple of 16: the range it gets for ours.
int opencv_disparities(int range) { return (range + 16) / 16 * 16; }

// A scene's own range: its largest true disparity, as OpenCV would be given it.
int own_range(const scenes::Scene& scene) {
  return opencv_disparities(scene.largest_disparity()) - 1;
}

double median_ms(const std::function<void()>& frame) {
  for (int i = 0; i < 3; ++i) frame();  // warm caches and wake the helpers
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

// The stage's call on C headers of the pictures; disparities in pixels.
struct Ours {
  cv::Mat depth;
  void run(const cv::Mat& left, const cv::Mat& right, int range) {
    depth.create(left.size(), CV_8U);
    IplImage left_image = cvIplImage(left), right_image = cvIplImage(right);
    IplImage depth_image = cvIplImage(depth);
    cvFindStereoCorrespondence(&left_image, &right_image, CV_DISPARITY_BIRCHFIELD, &depth_image,
                               range, 15.0, 3.0, 6.0, 8.0, 15.0);
  }
  cv::Mat disparity(int range) const { return scenes::disparity_from_scaled(depth, range); }
};

cv::Mat ours(const cv::Mat& left, const cv::Mat& right, int range) {
  Ours o;
  o.run(left, right, range);
  return o.disparity(range);
}

enum class Peer { block, semi_global };

// The settings of the data README's reference figures: StereoBM block 11 without the
// uniqueness test; StereoSGBM 3-way, block 1, P1 8, P2 32, pre-filter cap 63, uniqueness 10.
cv::Ptr<cv::StereoMatcher> make_peer(Peer peer, int disparities) {
  if (peer == Peer::block) {
    cv::Ptr<cv::StereoBM> block = cv::StereoBM::create(disparities, 11);
    block->setUniquenessRatio(0);
    return block;
  }
  return cv::StereoSGBM::create(0, disparities, 1, 8, 32, 0, 63, 10, 0, 0,
                                cv::StereoSGBM::MODE_SGBM_3WAY);
}

// OpenCV's matchers leave the left columns without partner undecided; padding both views
// on the left by the search range lets them decide every pixel of the original.
struct Padded {
  cv::Mat left, right, fixed;
  int pad = 0;
  Padded(const cv::Mat& l, const cv::Mat& r, int padding) : pad(padding) {
    cv::copyMakeBorder(l, left, 0, 0, pad, 0, cv::BORDER_REPLICATE);
    cv::copyMakeBorder(r, right, 0, 0, pad, 0, cv::BORDER_REPLICATE);
  }
  cv::Mat disparity(int width) const {
    const cv::Mat cropped = fixed(cv::Rect(pad, 0, width, fixed.rows));
    cv::Mat d(cropped.size(), CV_32F);
    for (int y = 0; y < cropped.rows; ++y)
      for (int x = 0; x < cropped.cols; ++x) {
        const int16_t v = cropped.at<int16_t>(y, x);  // 1/16 pixel, negative = none
        d.at<float>(y, x) = v < 0 ? kNone : v / 16.0f;
      }
    return d;
  }
};

cv::Mat peer_disparity(Peer peer, const cv::Mat& left, const cv::Mat& right, int range) {
  const int disparities = opencv_disparities(range);
  Padded padded(left, right, disparities);
  make_peer(peer, disparities)->compute(padded.left, padded.right, padded.fixed);
  return padded.disparity(left.cols);
}

// Holes take the farther (smaller) of the nearest decided disparities on their row.
cv::Mat filled_from_farther(const cv::Mat& disparity) {
  cv::Mat out = disparity.clone();
  for (int y = 0; y < out.rows; ++y) {
    float* row = out.ptr<float>(y);
    std::vector<float> from_left(out.cols, kNone);
    float last = kNone;
    for (int x = 0; x < out.cols; ++x) from_left[x] = last = std::isnan(row[x]) ? last : row[x];
    last = kNone;
    for (int x = out.cols - 1; x >= 0; --x) {
      if (!std::isnan(row[x])) {
        last = row[x];
        continue;
      }
      const float a = from_left[x], b = last;
      row[x] = std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
    }
  }
  return out;
}

struct Score {
  double all1 = 0, all2 = 0, visible1 = 0, visible2 = 0;
};

Score score(const scenes::Scene& scene, const cv::Mat& d) {
  Score s{scenes::bad_over(scene.truth_x4, d, 1), scenes::bad_over(scene.truth_x4, d, 2), kNone, kNone};
  if (!scene.visible.empty()) {
    s.visible1 = scenes::bad_over(scene.truth_x4, d, 1, scene.visible);
    s.visible2 = scenes::bad_over(scene.truth_x4, d, 2, scene.visible);
  }
  return s;
}

// Means over a group of scenes, the non-occluded ones over the scenes with a mask.
struct Mean {
  Score sum;
  int count = 0, masked = 0;
  void add(const Score& s) {
    sum.all1 += s.all1;
    sum.all2 += s.all2;
    ++count;
    if (!std::isnan(s.visible1)) {
      sum.visible1 += s.visible1;
      sum.visible2 += s.visible2;
      ++masked;
    }
  }
  Score mean() const {
    return {sum.all1 / count, sum.all2 / count, masked ? sum.visible1 / masked : kNone,
            masked ? sum.visible2 / masked : kNone};
  }
};

void print_score(const Score& s) {
  auto one = [](double v) {
    if (std::isnan(v))
      std::printf("     -");
    else
      std::printf(" %5.1f", v);
  };
  one(s.all1);
  one(s.all2);
  one(s.visible1);
  one(s.visible2);
  std::printf(" |");
}

constexpr const char* kMethods[] = {"ours", "StereoBM", "BM filled", "SGBM", "SGBM filled"};
constexpr int kMethodCount = 5;

std::vector<cv::Mat> all_methods(const cv::Mat& left, const cv::Mat& right, int range) {
  const cv::Mat block = peer_disparity(Peer::block, left, right, range);
  const cv::Mat semi = peer_disparity(Peer::semi_global, left, right, range);
  return {ours(left, right, range), block, filled_from_farther(block), semi, filled_from_farther(semi)};
}

struct Group {
  const char* name;
  std::vector<const scenes::Scene*> scenes;
};

void quality(const std::vector<scenes::Scene>& all, const std::vector<Group>& groups) {
  std::printf("\nQuality at each scene's own range (OpenCV numDisparities = range + 1): bad>1, bad>2 over\n"
              "all pixels with truth, then over the non-occluded ones (- : no mask), in %%\n");
  std::printf("%-8s %5s |", "scene", "range");
  for (const char* m : kMethods) std::printf(" %-23s |", m);
  std::printf("\n%-8s %5s |", "", "");
  for (int i = 0; i < kMethodCount; ++i) std::printf("  all1  all2  vis1  vis2 |");
  std::printf("\n");
  std::vector<std::vector<Score>> scores;
  for (const scenes::Scene& scene : all) {
    const int range = own_range(scene);
    std::printf("%-8s %5d |", scene.name.c_str(), range);
    std::vector<Score> row;
    for (const cv::Mat& d : all_methods(scene.left, scene.right, range)) {
      row.push_back(score(scene, d));
      print_score(row.back());
    }
    scores.push_back(row);
    std::printf("\n");
  }
  for (const Group& group : groups) {
    std::printf("%-15s|", group.name);
    for (int m = 0; m < kMethodCount; ++m) {
      Mean mean;
      for (const scenes::Scene* s : group.scenes) mean.add(scores[s - all.data()][m]);
      print_score(mean.mean());
    }
    std::printf("\n");
  }
}

struct Tone {
  const char* name;
  double gain, offset, noise = 0;  // noise: grey levels on both views
};

// The picture with Gaussian noise of `sigma` grey levels.
cv::Mat noisy(const cv::Mat& picture, double sigma, cv::RNG& random) {
  cv::Mat noise(picture.size(), CV_32F), out;
  random.fill(noise, cv::RNG::NORMAL, 0, sigma);
  picture.convertTo(out, CV_32F);
  out += noise;
  out.convertTo(out, CV_8U);
  return out;
}

void brightness_sweep(const Group& real) {
  const Tone tones[] = {{"I", 1, 0},         {"I + 4", 1, 4},       {"I - 4", 1, -4},
                        {"I + 8", 1, 8},     {"I - 8", 1, -8},      {"0.9 I", 0.9, 0},
                        {"0.95 I", 0.95, 0}, {"1.05 I", 1.05, 0},   {"1.1 I", 1.1, 0},
                        {"0.97 I + 3", 0.97, 3}, {"I, noise 2", 1, 0, 2}};
  std::printf("\nBrightness sweep: right picture g I + o; mean bad>1 (all) over the %zu %s, at each\n"
              "scene's own range and at %d (OpenCV: %d), with the change from I in points; last, both\n"
              "views with Gaussian noise of 2 grey levels\n",
              real.scenes.size(), real.name, kLiveRange, opencv_disparities(kLiveRange));
  std::printf("%-10s | %-21s | %-21s | %-21s | %-21s\n", "right", "ours own", "ours 100", "SGBM filled own",
              "SGBM filled 100");
  double base[4] = {};
  for (const Tone& tone : tones) {
    double mean[4] = {};
    for (const scenes::Scene* scene : real.scenes) {
      cv::Mat left = scene->left, right;
      scene->right.convertTo(right, CV_8U, tone.gain, tone.offset);
      if (tone.noise > 0) {
        cv::RNG random(5);
        left = noisy(left, tone.noise, random);
        right = noisy(right, tone.noise, random);
      }
      int column = 0;
      for (int range : {own_range(*scene), kLiveRange}) {
        mean[column] += scenes::bad_over(scene->truth_x4, ours(left, right, range), 1);
        mean[column + 2] += scenes::bad_over(
            scene->truth_x4,
            filled_from_farther(peer_disparity(Peer::semi_global, left, right, range)), 1);
        ++column;
      }
    }
    std::printf("%-10s |", tone.name);
    for (int i : {0, 1, 2, 3}) {
      mean[i] /= real.scenes.size();
      if (tone.gain == 1 && tone.offset == 0 && tone.noise == 0) base[i] = mean[i];
      std::printf("   %5.1f  (%+5.1f)     |", mean[i], mean[i] - base[i]);
    }
    std::printf("\n");
  }
}

// Mean absolute change of disparity between consecutive frames of a still scene, each
// frame with fresh noise on both views, over the pixels with truth.
template <typename Match>
double flicker(const scenes::Scene& scene, Match match) {
  cv::RNG random(1234);
  cv::Mat previous;
  double sum = 0;
  int pairs = 0;
  for (int frame = 0; frame < kFlickerFrames; ++frame) {
    const cv::Mat left = noisy(scene.left, kSensorNoise, random);
    const cv::Mat d = match(left, noisy(scene.right, kSensorNoise, random));
    if (!previous.empty()) {
      double change = 0;
      int known = 0;
      for (int y = 0; y < d.rows; ++y)
        for (int x = 0; x < d.cols; ++x) {
          if (scene.truth_x4.at<uint8_t>(y, x) == 0) continue;
          const float a = d.at<float>(y, x), b = previous.at<float>(y, x);
          if (std::isnan(a) || std::isnan(b)) continue;
          change += std::abs(a - b);
          ++known;
        }
      sum += known ? change / known : 0;
      ++pairs;
    }
    previous = d;
  }
  return sum / pairs;
}

// Mean bad>1 over the frames of a pan: both views and the truth move `step` pixels to the
// left per frame (the columns that come in repeat the edge), noise on both views; with
// steady depth any delay behind the motion shows as a higher figure than without.
double pan_bad(const scenes::Scene& scene, int step, bool steady) {
  stereo_SetSteadyDepth(steady ? 1 : 0);
  cv::RNG random(99);
  double sum = 0;
  const int frames = 8;
  for (int frame = 0; frame < frames; ++frame) {
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, -step * frame, 0, 1, 0);
    cv::Mat views[3];
    const cv::Mat* sources[3] = {&scene.left, &scene.right, &scene.truth_x4};
    for (int i = 0; i < 3; ++i) {
      cv::warpAffine(*sources[i], views[i], shift, scene.left.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
      if (i < 2) views[i] = noisy(views[i], kSensorNoise, random);
    }
    sum += scenes::bad_over(views[2], ours(views[0], views[1], kLiveRange), 1);
  }
  stereo_SetSteadyDepth(0);
  return sum / frames;
}

void flicker_table(const std::vector<scenes::Scene>& all) {
  std::printf("\nFlicker: still scene, %d frames, fresh noise of %.0f grey levels on both views per frame;\n"
              "mean |disparity change| between consecutive frames on the pixels with truth, range %d\n",
              kFlickerFrames, kSensorNoise, kLiveRange);
  std::printf("%-8s | %7s | %7s | %11s\n", "scene", "ours", "steady", "SGBM filled");
  double ours_sum = 0, steady_sum = 0, semi_sum = 0;
  auto match = [](const cv::Mat& l, const cv::Mat& r) { return ours(l, r, kLiveRange); };
  for (const scenes::Scene& scene : all) {
    const double o = flicker(scene, match);
    stereo_SetSteadyDepth(1);
    const double steady = flicker(scene, match);
    stereo_SetSteadyDepth(0);
    const double s = flicker(scene, [](const cv::Mat& l, const cv::Mat& r) {
      return filled_from_farther(peer_disparity(Peer::semi_global, l, r, kLiveRange));
    });
    ours_sum += o;
    steady_sum += steady;
    semi_sum += s;
    std::printf("%-8s | %7.3f | %7.3f | %11.3f\n", scene.name.c_str(), o, steady, s);
  }
  std::printf("%-8s | %7.3f | %7.3f | %11.3f\n", "mean", ours_sum / all.size(), steady_sum / all.size(),
              semi_sum / all.size());
  std::printf("\nPan: both views move 1 and 3 pixels per frame, 8 frames, the same noise; mean bad>1 of\n"
              "ours without and with steady depth (equal: no delay behind the motion)\n");
  std::printf("%-8s | %7s %7s | %7s %7s\n", "scene", "1 px", "steady", "3 px", "steady");
  double pan_sum[4] = {};
  for (const scenes::Scene& scene : all) {
    const double p[4] = {pan_bad(scene, 1, false), pan_bad(scene, 1, true), pan_bad(scene, 3, false),
                         pan_bad(scene, 3, true)};
    std::printf("%-8s | %7.1f %7.1f | %7.1f %7.1f\n", scene.name.c_str(), p[0], p[1], p[2], p[3]);
    for (int i = 0; i < 4; ++i) pan_sum[i] += p[i];
  }
  std::printf("%-8s | %7.1f %7.1f | %7.1f %7.1f\n", "mean", pan_sum[0] / all.size(), pan_sum[1] / all.size(),
              pan_sum[2] / all.size(), pan_sum[3] / all.size());
}

bool same(const cv::Mat& a, const cv::Mat& b) {
  return cv::countNonZero(a != b) == 0;
}

void times(const std::vector<scenes::Scene>& all) {
  std::vector<stereo::VectorIsa> paths;
  for (stereo::VectorIsa isa : {stereo::VectorIsa::avx2, stereo::VectorIsa::sse2})
    if (stereo::cpu_runs(isa)) paths.push_back(isa);
  const int disparities = opencv_disparities(kLiveRange);
  std::printf("\nTimes: one 320 x 240 frame at range %d (OpenCV: %d), median ms of %d frames on 1 and 2\n"
              "threads; OpenCV unpadded (the same frames as ours) and padded by %d columns\n",
              kLiveRange, disparities, kFrames, disparities);
  std::printf("%-8s |", "scene");
  for (stereo::VectorIsa isa : paths) std::printf(" ours %-4s 1t    2t  x  |", stereo::vector_isa_name(isa));
  std::printf(" BM 1t    2t  pad 1t |  SGBM 1t    2t  pad 1t\n");
  std::vector<double> sums(paths.size() * 2 + 6, 0.0);
  bool identical = true;
  for (const scenes::Scene& scene : all) {
    std::printf("%-8s |", scene.name.c_str());
    std::vector<double> row;
    cv::Mat first;
    for (stereo::VectorIsa isa : paths) {
      setenv("KOVRAL_STEREO_VECTORS", stereo::vector_isa_name(isa), 1);
      for (int threads : {1, 2}) {
        stereo_SetThreadCount(threads);
        Ours o;
        row.push_back(median_ms([&] { o.run(scene.left, scene.right, kLiveRange); }));
        if (first.empty()) first = o.depth.clone();
        identical = identical && same(first, o.depth);
      }
      std::printf(" %12.2f %5.2f %4.2f |", row[row.size() - 2], row.back(), row[row.size() - 2] / row.back());
    }
    unsetenv("KOVRAL_STEREO_VECTORS");
    for (Peer peer : {Peer::block, Peer::semi_global}) {
      const cv::Ptr<cv::StereoMatcher> matcher = make_peer(peer, disparities);
      cv::Mat out;
      for (int threads : {1, 2}) {
        cv::setNumThreads(threads);
        row.push_back(median_ms([&] { matcher->compute(scene.left, scene.right, out); }));
      }
      Padded padded(scene.left, scene.right, disparities);
      cv::setNumThreads(1);
      row.push_back(median_ms([&] { matcher->compute(padded.left, padded.right, padded.fixed); }));
      std::printf(" %5.2f %5.2f %6.2f |", row[row.size() - 3], row[row.size() - 2], row.back());
    }
    for (size_t i = 0; i < row.size(); ++i) sums[i] += row[i];
    std::printf("\n");
  }
  const double n = static_cast<double>(all.size());
  std::printf("%-8s |", "mean");
  for (size_t p = 0; p < paths.size(); ++p)
    std::printf(" %12.2f %5.2f %4.2f |", sums[2 * p] / n, sums[2 * p + 1] / n, sums[2 * p] / sums[2 * p + 1]);
  const size_t peers = paths.size() * 2;
  std::printf(" %5.2f %5.2f %6.2f | %7.2f %5.2f %6.2f\n", sums[peers] / n, sums[peers + 1] / n,
              sums[peers + 2] / n, sums[peers + 3] / n, sums[peers + 4] / n, sums[peers + 5] / n);
  std::printf("ours (%s, 1 thread) / StereoBM unpadded (1 thread): %.2f; 1 thread / 2 threads: %.2f%s\n",
              stereo::vector_isa_name(paths.front()), sums[0] / sums[peers], sums[0] / sums[1],
              identical ? "" : "\nOUTPUT DIFFERS BETWEEN PATHS OR THREADS");
  stereo_SetThreadCount(1);
  cv::setNumThreads(1);
}

}  // namespace

int main(int argc, char** argv) {
  bool timed = true;
  std::string data_dir = STEREO_DATA_DIR;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--no-times") == 0)
      timed = false;
    else
      data_dir = argv[i];

  const kvb::MachineLines machine;

  std::vector<scenes::Scene> all;
  for (const auto* names : {&scenes::kMiddlebury, &scenes::kMiddlebury2005, &scenes::kGenerated})
    for (const std::string& name : *names) {
      all.push_back(scenes::load(data_dir, name));
      if (all.back().left.empty()) {
        std::fprintf(stderr, "stereo_bench: no pair %s in %s\n", name.c_str(), data_dir.c_str());
        return 1;
      }
    }
  // Quality and flicker on one thread each: the output does not depend on it.
  stereo_SetThreadCount(1);
  cv::setNumThreads(1);
  const size_t two = scenes::kMiddlebury.size(), six = scenes::kMiddlebury2005.size();
  Group real{"real scenes", {}}, newer{"Middlebury 2005", {}}, generated{"generated", {}}, every{"all", {}};
  for (size_t i = 0; i < all.size(); ++i) {
    (i < two + six ? real : generated).scenes.push_back(&all[i]);
    if (i >= two && i < two + six) newer.scenes.push_back(&all[i]);
    every.scenes.push_back(&all[i]);
  }
  quality(all, {real, newer, generated, every});
  brightness_sweep(real);
  flicker_table(all);
  if (timed) times(all);
  return 0;
}
