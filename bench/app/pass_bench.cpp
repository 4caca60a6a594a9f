// Times the picture stages of one pass at 800 x 480 and 1920 x 1080 with 9 views: the
// fast stages on 1 and 2 threads and the literal single-pixel form, median of repeats.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "framework/image/image_store.h"
#include "literal_stages.h"

namespace {

std::vector<uint32_t> memory[8];

void MakeSlot(int slot, int width, int height) {
  memory[slot].assign(static_cast<size_t>(width) * height, 0);
  kvr_images[slot].bits = 32;
  kvr_images[slot].width = width;
  kvr_images[slot].height = height;
  pixels[slot].words = memory[slot].data();
  pixels[slot].bytes = reinterpret_cast<uint8_t*>(memory[slot].data());
  kvr_images[slot].used = 1;
}

void SetUp(int width, int height) {
  std::mt19937 random(5);
  MakeSlot(kSlotBasePicture, 320, 240);
  MakeSlot(kSlotDepth, 320, 240);
  for (auto& w : memory[kSlotBasePicture]) w = random() & 0xFFFFFF;
  // Depth as a synthetic scene: background far, a near block in the middle.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      memory[kSlotDepth][y * 320 + x] = (x > 100 && x < 220 && y > 60 && y < 180 ? 200 : 40 + x / 8) * 0x010101u;
  disp_width = width;
  disp_height = height;
  view_num = 9;
  shift_max = 80;
  pitch = 17.357;
  view_width = 320;
  strip_height = 240;
  scale_x = 320.0 / (3 * width);
  scale_y = 240.0 / height;
  MakeSlot(kSlotStrip, 320 * 9, 240);
  MakeSlot(kSlotWork, 3 * width * 9, height);
  MakeSlot(kSlotDisplay, width, height);
}

double MedianMs(const std::function<void()>& run, int repeats) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Report(int width, int height) {
  SetUp(width, height);
  struct Stage {
    const char* name;
    std::function<void()> fast, literal;
  } stages[] = {
      {"views", SynthesiseViews, LiteralSynthesiseViews},
      {"stretch", ResampleStrip, LiteralResampleStrip},
      {"interlace", InterlaceIntoDisplay, LiteralInterlace},
  };
  std::printf("\n%d x %d, 9 views, pitch 17.357\n", width, height);
  std::printf("%-10s %10s %10s %12s %8s\n", "stage", "1 thread", "2 threads", "literal", "ratio");
  double sum1 = 0, sum2 = 0, sum_literal = 0;
  for (auto& s : stages) {
    SetStageThreads(1);
    double t1 = MedianMs(s.fast, 21);
    SetStageThreads(2);
    double t2 = MedianMs(s.fast, 21);
    double tl = MedianMs(s.literal, 3);
    sum1 += t1;
    sum2 += t2;
    sum_literal += tl;
    std::printf("%-10s %8.3f ms %8.3f ms %9.1f ms %7.1fx\n", s.name, t1, t2, tl, tl / t2);
  }
  std::printf("%-10s %8.3f ms %8.3f ms %9.1f ms %7.1fx\n", "sum", sum1, sum2, sum_literal, sum_literal / sum2);
}

}  // namespace

int main() {
  Report(800, 480);
  Report(1920, 1080);
  return 0;
}
