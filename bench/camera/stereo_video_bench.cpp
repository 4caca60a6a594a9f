// Cost of a side-by-side video as the cameras: a 1920 x 1080 H.264 video made here, played
// by the stereo-file cameras into the module's buffers at its 30 frames per second, with
// the process's CPU time over a few seconds of play as per cent of one core.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "camera/oxc.h"
#include "machine_report.h"
#include "video_writer.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFps = 30, kFrames = 90;
constexpr double kPlaySeconds = 5.0;
constexpr int kRuns = 3;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Fine grain that pans, as the detail of a filmed scene.
const std::vector<unsigned char>& grain() {
  static const std::vector<unsigned char> texture = [] {
    std::vector<unsigned char> t(static_cast<size_t>(2 * kWidth) * kHeight);
    unsigned seed = 7;
    for (unsigned char& v : t) v = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 27);
    return t;
  }();
  return texture;
}

// Each eye: soft moving bands over panning grain and a moving square, the right eye's
// square shifted by a disparity, so the encoder has motion and detail to code as in a film.
void paint(int k, std::vector<unsigned char>& bgr) {
  const int eye_width = kWidth / 2;
  const std::vector<unsigned char>& texture = grain();
  std::vector<double> across(eye_width), down(kHeight);
  for (int x = 0; x < eye_width; ++x) across[x] = std::sin(x / 37.0 + k / 9.0);
  for (int y = 0; y < kHeight; ++y) down[y] = std::cos(y / 23.0 - k / 7.0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int ex = x % eye_width;
      const int shift = x < eye_width ? 0 : 24;
      const bool square = ex - shift > 300 + 4 * k % 400 && ex - shift < 600 + 4 * k % 400 && y > 300 && y < 700;
      unsigned char* p = &bgr[(static_cast<size_t>(y) * kWidth + x) * 3];
      const double wave = 112 + 56 * across[ex] + 56 * down[y] + texture[static_cast<size_t>(y) * 2 * kWidth + x + 3 * k];
      p[0] = static_cast<unsigned char>(square ? 40 : wave);
      p[1] = static_cast<unsigned char>(square ? 200 : 255 - wave);
      p[2] = static_cast<unsigned char>(std::clamp(wave + ((x * 7 + y * 13) & 15), 0.0, 255.0));
    }
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  char pattern[] = "/tmp/kvr_stereo_video_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string path = std::string(pattern) + "/sbs.mkv";
  std::printf("Making a %d x %d side-by-side H.264 video, %d frames at %d fps...\n", kWidth, kHeight, kFrames,
              kFps);
  const std::string failed = camera_test::write_video(
      {.path = path, .encoder = "libx264", .width = kWidth, .height = kHeight, .fps = kFps, .frames = kFrames},
      paint);
  if (!failed.empty()) {
    std::fprintf(stderr, "cannot make the video: %s\n", failed.c_str());
    return 1;
  }
  std::printf("%s: %.1f MB\n\n", path.c_str(), std::filesystem::file_size(path) / 1e6);
  setenv("KOVRAL_CAMERAS", ("sbs:" + path).c_str(), 1);

  std::printf("%-4s %12s %12s %14s %14s\n", "run", "frame pairs", "CPU (s)", "ms per pair", "% of a core");
  double lowest = 1e9, highest = 0;
  for (int run = 1; run <= kRuns; ++run) {
    if (oxc_Open(15.0) != 0) return 1;
    // From one second in: the decoder's start-up is not what a film costs.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double first = oxc_cameras[0].sample_time.load(), cpu_before = cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kPlaySeconds));
    const double cpu = cpu_seconds() - cpu_before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const double pairs = std::round((oxc_cameras[0].sample_time.load() - first) * kFps);
    oxc_Close();
    const double percent = 100.0 * cpu / wall;
    lowest = std::min(lowest, percent);
    highest = std::max(highest, percent);
    std::printf("%-4d %12.0f %12.3f %14.2f %14.1f\n", run, pairs, cpu, 1000.0 * cpu / pairs, percent);
  }
  std::printf("\n%% of a core at %d fps: %.1f to %.1f (goal: under 25)\n", kFps, lowest, highest);
  std::filesystem::remove_all(pattern);
  return 0;
}
