// Times the flood fill of a 1920 x 1080 image (empty, and with scattered walls) and
// 10,000 random lines with ends in -2000..4000, each against its literal per-pixel form
// (through the pixel calls). The slot is plain memory: drawing reads only the slot
// tables. Prints the median of repeated runs and the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "framework/image/drawing_state.h"
#include "framework/image/image_store.h"
#include "framework/image/shapes.h"
#include "literal_drawing.h"
#include "machine_report.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
std::vector<uint32_t> memory(static_cast<size_t>(kWidth) * kHeight);

// Points slot 1 at memory, as words and as bytes, and makes it the current image. Anything that
// reallocates memory afterwards would leave these pointers dangling.
void use_memory_as_slot() {
  ImageSlot& slot = kvr_images[1];
  slot.bits = 32;
  slot.width = kWidth;
  slot.height = kHeight;
  pixels[1].words = memory.data();
  pixels[1].bytes = reinterpret_cast<uint8_t*>(memory.data());
  slot.used = 1;
  kvr_current_image = 1;
}

// Median milliseconds of `runs` runs of `work`, each after `prepare`.
double median_ms(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  // prepare runs outside the timed span. runs must be at least 1; with 9 the result is ms[4], the
  // true median.
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void report(const char* name, double fast, double literal) {
  std::printf("%-36s fast %9.3f ms   literal %9.3f ms   literal / fast %6.2f\n", name, fast, literal, literal / fast);
}

void fill_case(const char* name, double wall_share) {
  std::vector<uint32_t> start(memory.size(), 0);
  std::mt19937 random(7);
  std::bernoulli_distribution wall(wall_share);
  for (uint32_t& p : start) p = wall(random) ? 0x808080 : 0;
  // The fill starts at (0, 0), so that pixel must not be a wall.
  start[0] = 0;
  auto prepare = [&] {
    // Each run needs the unfilled picture again, since a second fill would meet its own colour.
    // The sizes are equal, so the copy reuses memory's storage and the slot's pointers still hold.
    memory = start;
    kvr_color = 0x00FF00;
  };
  const double fast = median_ms(9, prepare, [] { KVR_Fill(0, 0); });
  // Keeps the picture of the last fast run, to be compared with that of the last literal run.
  const std::vector<uint32_t> fast_result = memory;
  const double literal = median_ms(9, prepare, [] { LiteralFill(0, 0); });
  report(name, fast, literal);
  if (memory != fast_result) std::printf("  (the two fills differ!)\n");
}

void line_case() {
  struct Line {
    int x1, y1, x2, y2, colour;
  };
  std::vector<Line> lines;
  std::mt19937 random(10000);
  std::uniform_int_distribution<int> end(-2000, 4000);
  // A braced list evaluates its items left to right, so the draws from random have a fixed order;
  // as arguments of a plain function call they would not.
  for (int i = 0; i < 10000; ++i) lines.push_back({end(random), end(random), end(random), end(random), static_cast<int>(random() & 0xFFFFFF)});
  // Without clearing, lines left by KVR_Line would hide any that LiteralLine did not draw.
  auto prepare = [] { std::fill(memory.begin(), memory.end(), 0); };
  const double fast = median_ms(9, prepare, [&] {
    for (const Line& l : lines) KVR_Line(l.colour, l.x1, l.y1, l.x2, l.y2);
  });
  const std::vector<uint32_t> fast_result = memory;
  const double literal = median_ms(9, prepare, [&] {
    for (const Line& l : lines) LiteralLine(l.colour, l.x1, l.y1, l.x2, l.y2);
  });
  report("10,000 lines, ends in -2000..4000", fast, literal);
  if (memory != fast_result) std::printf("  (the two line sets differ!)\n");
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  use_memory_as_slot();
  std::printf("Drawing on a %d x %d 32-bit image, median of 9 runs\n", kWidth, kHeight);
  fill_case("flood fill, empty image", 0.0);
  fill_case("flood fill, 20% scattered walls", 0.2);
  line_case();
  // Takes the slot out of use, as its pixels belong to the vector here and not to the slot.
  kvr_images[1].used = 0;
}
