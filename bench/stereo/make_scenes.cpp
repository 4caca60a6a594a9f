// Writes the generated stereo pairs of bench/data/stereo: surfaces whose disparity is a
// known function of the left pixel (slanted planes, curved caps, a thin pole, a faint
// wall), textured with grey pictures of the synthetic rig, rendered for both views with
// 4 x 4 samples per pixel, then camera noise and a small brightness difference on the
// right view. Deterministic: the same build writes the same files.
// Usage: stereo_scene_maker [data_dir]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <string>
#include <vector>

#include "camera/synthetic_scene.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr int kSamples = 4;           // per pixel and direction
constexpr double kNoiseSigma = 1.5;   // grey levels, both views
constexpr double kRightGain = 0.97;   // the right camera a little darker...
constexpr double kRightOffset = 3.0;  // ...and lifted

namespace rig = kvr_camera::synthetic;

// A grey picture of the rig at one scene time, sampled bilinearly and mirrored at its edges.
struct Texture {
  cv::Mat grey;  // 64-bit float

  explicit Texture(double scene_seconds) {
    cv::Mat bgr(kHeight, kWidth, CV_8UC3);
    rig::render_view(scene_seconds, rig::Eye::left, rig::PictureSettings{}, bgr.data);
    grey.create(kHeight, kWidth, CV_64F);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
        grey.at<double>(y, x) = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
      }
  }

  double at(double u, double v) const {
    auto mirror = [](int i, int n) {
      i %= 2 * n;
      if (i < 0) i += 2 * n;
      return i < n ? i : 2 * n - 1 - i;
    };
    const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
    const double fu = u - u0, fv = v - v0;
    auto g = [&](int du, int dv) {
      return grey.at<double>(mirror(v0 + dv, kHeight), mirror(u0 + du, kWidth));
    };
    return (1 - fv) * ((1 - fu) * g(0, 0) + fu * g(1, 0)) + fv * ((1 - fu) * g(0, 1) + fu * g(1, 1));
  }
};

// A surface as the left view sees it: where it is, its disparity there, and its shade.
// Disparity along a row must change by less than a pixel per pixel (no surface seen
// edge-on), so that each right-view ray meets it at most once.
struct Surface {
  std::function<bool(double x, double y)> covers;
  std::function<double(double x, double y)> disparity;
  const Texture* texture;
  double scale = 1, u0 = 0, v0 = 0;  // texture coordinates = (u0 + x / scale, v0 + y / scale)
  double contrast = 1;               // around mid grey; small for a faint wall

  double shade(double x, double y) const {
    return 128 + contrast * (texture->at(u0 + x / scale, v0 + y / scale) - 128);
  }
};

struct SceneSpec {
  const char* name;
  std::vector<Surface> surfaces;
};

// The nearest surface at left-view point (x, y), or nullptr; of equally near ones the
// last listed (a poster on its wall).
const Surface* seen_from_left(const SceneSpec& scene, double x, double y) {
  const Surface* nearest = nullptr;
  for (const Surface& s : scene.surfaces)
    if (s.covers(x, y) && (!nearest || s.disparity(x, y) >= nearest->disparity(x, y))) nearest = &s;
  return nearest;
}

// The left-view x of the point of `s` that right-view point (r, y) sees: x - d(x, y) = r,
// found by bisection since x - d rises with x.
double left_x_of(const Surface& s, double r, double y) {
  double low = r - 1, high = r + 200;
  for (int i = 0; i < 50; ++i) {
    const double mid = 0.5 * (low + high);
    (mid - s.disparity(mid, y) < r ? low : high) = mid;
  }
  return 0.5 * (low + high);
}

// The shade at right-view point (r, y): the nearest surface whose point there it covers,
// ties as in seen_from_left.
double seen_from_right(const SceneSpec& scene, double r, double y) {
  const Surface* nearest = nullptr;
  double nearest_x = 0, nearest_d = 0;
  for (const Surface& s : scene.surfaces) {
    const double x = left_x_of(s, r, y);
    if (!s.covers(x, y)) continue;
    const double d = s.disparity(x, y);
    if (!nearest || d >= nearest_d) nearest = &s, nearest_x = x, nearest_d = d;
  }
  return nearest ? nearest->shade(nearest_x, y) : 128;
}

// Box-filtered samples of a view, noise, and the camera's tone; 8-bit grey.
cv::Mat render(const std::function<double(double, double)>& view, double gain, double offset,
               std::mt19937& random) {
  cv::Mat picture(kHeight, kWidth, CV_8U);
  auto uniform = [&] { return (random() + 0.5) / 4294967296.0; };
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      double sum = 0;
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i)
          sum += view(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
      // Box-Muller from the generator's own words, so the noise is the same everywhere.
      const double noise = kNoiseSigma * std::sqrt(-2 * std::log(uniform())) *
                           std::cos(2 * std::numbers::pi * uniform());
      const double value = gain * sum / (kSamples * kSamples) + offset + noise;
      picture.at<uint8_t>(y, x) = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  return picture;
}

// round(4 d) at each pixel centre; 0 (unknown) where the partner lies outside the right view.
cv::Mat ground_truth(const SceneSpec& scene) {
  cv::Mat truth(kHeight, kWidth, CV_8U, cv::Scalar(0));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Surface* s = seen_from_left(scene, x + 0.5, y + 0.5);
      if (!s) continue;
      const double d = s->disparity(x + 0.5, y + 0.5);
      if (x + 0.5 - d >= 0) truth.at<uint8_t>(y, x) = static_cast<uint8_t>(std::lround(4 * d));
    }
  return truth;
}

auto box(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}
auto everywhere() {
  return [](double, double) { return true; };
}
// d = a + bx x + by y
auto plane(double a, double bx, double by) {
  return [=](double x, double y) { return a + bx * x + by * y; };
}

std::vector<SceneSpec> scene_specs(const std::vector<Texture>& t) {
  std::vector<SceneSpec> specs;
  // Planes slanted both ways: a wall receding to the left, a floor meeting it without a
  // step, and a board turned the other way in front.
  specs.push_back({"slanted",
                   {{everywhere(), plane(6, 0.05, 0), &t[0], 1.0},
                    {box(0, 150, kWidth, kHeight),
                     [](double x, double y) { return 6 + 0.05 * x + 0.14 * (y - 150); }, &t[1],
                     0.8, 40, 10},
                    {box(110, 40, 230, 130), plane(28 + 0.08 * 110, -0.08, 0), &t[2], 1.2, 30, 50}}});
  // Curved surfaces: an upright cylinder and a cap curved both ways, over a flat wall.
  specs.push_back(
      {"curved",
       {{everywhere(), plane(8, 0, 0), &t[1], 1.0, 100, 0},
        {box(40, 30, 160, 210),
         [](double x, double) {
           const double u = (x - 100) / 60;
           return 14 + 12 * (1 - u * u);
         },
         &t[0], 1.0, 0, 0},
        {[](double x, double y) {
           const double u = (x - 240) / 50, v = (y - 120) / 60;
           return u * u + v * v < 1;
         },
         [](double x, double y) {
           const double u = (x - 240) / 50, v = (y - 120) / 60;
           return 16 + 10 * (1 - u * u - v * v);
         },
         &t[3], 0.9, 20, 30}}});
  // Thin structures: an upright pole 4 pixels wide, a thinner one, a bar 3 rows high.
  specs.push_back({"pole",
                   {{everywhere(), plane(10, 0.02, 0), &t[2], 1.0},
                    {box(150, 0, 154, kHeight), plane(30, 0, 0), &t[3], 0.5, 10, 0},
                    {box(240, 20, 242, 200), plane(24, 0, 0), &t[0], 0.5, 60, 0},
                    {box(20, 80, 130, 83), plane(20, 0, 0), &t[1], 0.7, 5, 90}}});
  // A faint wall (a sixth of the texture's contrast, coarser) with a textured poster on
  // it, a textured box in front and a floor.
  specs.push_back({"wall",
                   {{everywhere(), plane(12, 0, 0), &t[1], 2.0, 0, 0, 0.15},
                    {box(190, 40, 280, 120), plane(12, 0, 0), &t[2], 1.0, 10, 10},
                    {box(60, 100, 140, 200), plane(24, 0, 0), &t[0], 1.0, 50, 20},
                    {box(0, 205, kWidth, kHeight),
                     [](double, double y) { return 12 + 0.2 * (y - 205); }, &t[3], 1.0}}});
  // Wide range: objects at 16, 28 and 40 over a far wall at 4, the nearest overlapping the
  // middle one and reaching the right border.
  specs.push_back({"wide",
                   {{everywhere(), plane(4, 0, 0), &t[3], 1.0, 30, 0},
                    {box(20, 30, 110, 150), plane(16, 0, 0), &t[0], 1.0, 0, 40},
                    {[](double x, double y) {
                       const double u = (x - 195) / 45, v = (y - 115) / 55;
                       return u * u + v * v < 1;
                     },
                     plane(28, 0, 0), &t[2], 1.0, 80, 20},
                    {box(230, 120, kWidth, 230), plane(40, 0, 0), &t[1], 1.0, 20, 60}}});
  return specs;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string data_dir = argc > 1 ? argv[1] : STEREO_DATA_DIR;
  std::vector<Texture> textures;
  for (double seconds : {0.0, 5.0, 11.0, 17.0}) textures.emplace_back(seconds);
  uint32_t seed = 1;
  for (const SceneSpec& scene : scene_specs(textures)) {
    std::mt19937 random(seed++);
    const cv::Mat left = render(
        [&](double x, double y) {
          const Surface* s = seen_from_left(scene, x, y);
          return s ? s->shade(x, y) : 128;
        },
        1.0, 0.0, random);
    const cv::Mat right = render(
        [&](double r, double y) { return seen_from_right(scene, r, y); }, kRightGain,
        kRightOffset, random);
    const std::string folder = data_dir + "/" + scene.name + "/";
    std::filesystem::create_directories(folder);
    const std::vector<int> compact{cv::IMWRITE_PNG_COMPRESSION, 9};
    if (!cv::imwrite(folder + "left_320x240.png", left, compact) ||
        !cv::imwrite(folder + "right_320x240.png", right, compact) ||
        !cv::imwrite(folder + "gt_320x240_x4.png", ground_truth(scene), compact)) {
      std::fprintf(stderr, "stereo_scene_maker: cannot write %s\n", folder.c_str());
      return 1;
    }
    std::printf("%s\n", folder.c_str());
  }
  return 0;
}
