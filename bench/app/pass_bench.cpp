// Times one pass of the application without its wait, on a private Xvfb with the five
// image windows: the stereo stage (grey conversions, correspondence, "basepic" and "depth"
// filled and shown), the views, the stretch and the interlacing with "lenti-display"
// shown; on 1 and 2 threads, against the literal single-pixel form of the three picture
// stages, at 800 x 480 and 1920 x 1080 with 9 views. Frames: the tsukuba pair.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/stereo_stage.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "literal_stages.h"
#include "platform/message.h"
#include "stereo/stereo_correspondence.h"
#include "x_server.h"

namespace {

void Pump() {
  platform::Message m;
  while (platform::peek_message(m)) platform::dispatch_message(m);
}

bool LoadFrame(const char* name, uint8_t* buffer) {
  cv::Mat picture = cv::imread(std::string(KVR_BENCH_DATA) + "/tsukuba/" + name, cv::IMREAD_COLOR);
  if (picture.empty()) return false;
  cv::resize(picture, picture, cv::Size(kFrameWidth, kFrameHeight), 0, 0, cv::INTER_AREA);
  std::memcpy(buffer, picture.data, static_cast<size_t>(kFrameWidth) * kFrameHeight * 3);
  return true;
}

bool CreateRunWindows(int width, int height) {
  disp_width = width;
  disp_height = height;
  view_num = 9;
  shift_max = 80;
  pitch = 17.357;
  bool made = CreateImageSlot(kSlotBasePicture, "basepic", 0, 0, 320, 240, 100, 32, 1) == 0 &&
              CreateImageSlot(kSlotDepth, "depth", 320, 0, 320, 240, 100, 32, 1) == 0 &&
              CreateImageSlot(kSlotStrip, "display", 640, 0, 2880, 240, 0, 32, 1) == 0 &&
              CreateImageSlot(kSlotWork, "lenti-work", 640, 100, 3 * width * 9, height, 0, 32, 1) == 0 &&
              CreateImageSlot(kSlotDisplay, "lenti-display", 0, 300, width, height, 100, 32, 1) == 0;
  view_width = kvr_images[kSlotStrip].width / view_num;
  strip_height = kvr_images[kSlotStrip].height;
  scale_x = static_cast<double>(view_width) / (3 * disp_width);
  scale_y = static_cast<double>(strip_height) / disp_height;
  Pump();
  return made && kvr_images[kSlotDisplay].zoom == 100;
}

void DestroyRunWindows() {
  for (int slot : {kSlotBasePicture, kSlotDepth, kSlotStrip, kSlotWork, kSlotDisplay}) KVR_DestroyImage(slot);
  Pump();
}

double MedianMs(const std::function<void()>& run, int repeats, const std::function<void()>& prepare = {}) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    Pump();
    if (prepare) prepare();
    auto t0 = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void SetThreads(int threads) {
  SetStageThreads(threads);
  stereo_SetThreadCount(threads);
}

void Report(int width, int height) {
  if (!CreateRunWindows(width, height)) {
    std::printf("\n%d x %d: the windows cannot be created at zoom 100\n", width, height);
    DestroyRunWindows();
    return;
  }
  const uint8_t* left = frame_buf1;  // swap_lr at its start value: camera 1 is the left one
  const uint8_t* right = frame_buf0;
  auto stereo = [&] { RunStereoStage(left, right); };
  auto interlace = [] {
    InterlaceIntoDisplay();
    KVR_Update(kSlotDisplay);
  };
  auto literal_interlace = [] {
    LiteralInterlace();
    KVR_Update(kSlotDisplay);
  };
  // The interlacer samples what the stretch just wrote, so each of its runs follows one.
  struct Stage {
    const char* name;
    std::function<void()> fast, literal, prepare;
  } stages[] = {
      {"stereo", stereo, stereo, {}},  // the library's call either way
      {"views", SynthesiseViews, LiteralSynthesiseViews, {}},
      {"stretch", ResampleStrip, LiteralResampleStrip, {}},
      {"interlace", interlace, literal_interlace, ResampleStrip},
  };
  std::printf("\n%d x %d, 9 views, pitch 17.357 (medians; literal = single-pixel calls)\n", width, height);
  std::printf("%-10s %10s %10s %12s %8s\n", "stage", "1 thread", "2 threads", "literal", "ratio");
  double sum1 = 0, sum2 = 0, sum_literal = 0;
  for (auto& s : stages) {
    SetThreads(1);
    const double t1 = MedianMs(s.fast, 31, s.prepare);
    SetThreads(2);
    const double t2 = MedianMs(s.fast, 31, s.prepare);
    const double tl = MedianMs(s.literal, 3, s.prepare);
    sum1 += t1;
    sum2 += t2;
    sum_literal += tl;
    std::printf("%-10s %8.3f ms %8.3f ms %9.1f ms %7.1fx\n", s.name, t1, t2, tl, tl / t2);
  }
  SetThreads(2);
  const double whole = MedianMs([&] {
    stereo();
    SynthesiseViews();
    ResampleStrip();
    interlace();
  }, 31);
  std::printf("%-10s %8.3f ms %8.3f ms %9.1f ms %7.1fx\n", "sum", sum1, sum2, sum_literal, sum_literal / sum2);
  std::printf("whole pass on 2 threads, stages run back to back: %.3f ms\n", whole);
  DestroyRunWindows();
}

}  // namespace

int main() {
  kvt::PrivateXServer server({.window_manager = false, .width = 2600, .height = 1400});
  RegisterImageWindowClass();
  if (!LoadFrame("left.png", frame_buf1) || !LoadFrame("right.png", frame_buf0)) {
    std::fprintf(stderr, "cannot read the tsukuba pair from %s\n", KVR_BENCH_DATA);
    return 1;
  }
  CreateStereoImages();
  Report(800, 480);
  Report(1920, 1080);
  ReleaseStereoImages();
  return 0;
}
