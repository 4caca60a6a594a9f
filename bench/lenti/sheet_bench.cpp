// The sheet's rules side by side: crosstalk at every view's centre through the simulated
// sheet (several strip widths), and the interlacing time of the coverage rule against
// the standard rule on the same work image and strip, in the same run (its vectors and
// its one-by-one form).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "lenti/coverage.h"
#include "lenti/interlace.h"
#include "lenti/sheet_interlace.h"
#include "lenti/stage_threads.h"
#include "machine_report.h"

using namespace lenti;

namespace {

struct NamedSheet {
  const char* name;
  Sheet sheet;
};

// Each variant starts as a copy of an earlier sheet and changes only the fields named here. The
// first two differ in the rule alone, so a gap between their crosstalk figures comes from the rule
// and not from the geometry.
std::vector<NamedSheet> Sheets() {
  Sheet standard_part = StandardSheet();
  Sheet standard_coverage = standard_part;
  standard_coverage.rule = InterlaceRule::coverage;
  Sheet slanted = standard_coverage;
  slanted.slant = 0.35;
  slanted.phase = 3.1;
  Sheet mirrored = standard_coverage;
  mirrored.slant = -0.2;
  mirrored.order = SubpixelOrder::bgr;
  mirrored.cover = true;
  return {{"standard geometry, rule part", standard_part},
          {"standard geometry, rule coverage", standard_coverage},
          {"slant 0.35 phase 3.1, coverage", slanted},
          {"slant -0.2 bgr cover on, coverage", mirrored}};
}

void PrintCrosstalk() {
  std::printf("Crosstalk: other views' light over all light seen at each view's centre (%%)\n");
  for (const NamedSheet& named : Sheets()) {
    for (double strip : {0.5, 1.0, 2.0}) {
      std::printf("  %-34s strip %.1f:", named.name, strip);
      // The figures are shares of the light between 0 and 1, so starting at the opposite ends lets
      // the first view set both bounds.
      double lowest = 1, highest = 0;
      for (int k = 0; k < named.sheet.views; ++k) {
        // View k is measured at position k, a whole number for its centre; the share becomes a
        // percentage only when printed.
        const double x = MeasureCrosstalk(named.sheet, {static_cast<double>(k), strip}).over_all;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        std::printf(" %4.1f", 100 * x);
      }
      std::printf("   (%.1f to %.1f)\n", 100 * lowest, 100 * highest);
    }
  }
}

// Runs the work 15 times and takes element 7 of the sorted times, the exact middle, so a slow
// first run or a single interruption hardly moves the result.
template <typename Run>
double MedianMs(Run run) {
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void PrintSpeeds() {
  const Sheet standard = StandardSheet();
  Sheet slanted = standard;
  slanted.rule = InterlaceRule::coverage;
  slanted.slant = 0.35;
  slanted.phase = 3.1;
  // A strip of noise-like views at the camera's size, and the work image stretched from it.
  Picture strip(320 * standard.views, 240);
  // The unsigned product wraps harmlessly and the mask keeps 24 bits, so neighbouring pixels get
  // unrelated colours: i = 1 gives 0x3779B1.
  for (size_t i = 0; i < strip.words.size(); ++i) strip.words[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  const Picture work = StretchForSheet(standard, strip.view());
  StretchColumns columns;
  // The step is in camera columns per display sub-pixel, three to a pixel: at 800 pixels across,
  // 320 / 2400 = 0.133. The last field of the strip below is the same ratio for rows, 240 / 480 =
  // 0.5.
  columns.Plan(320 / (3.0 * standard.width), work.width);
  // Takes a raw pointer into columns.source, so columns must stay alive and must not be planned
  // again while this is in use.
  const StretchedStrip through{strip.view(), columns.source.data(), work.width, work.height, 240.0 / standard.height};
  Picture display(standard.width, standard.height);
  // Read before the loop sets the count to 1. As the default comes last in the list, it is also
  // the setting left behind; if it is 1, both passes measure the same thing.
  const int default_threads = StageThreads();
  for (int threads : {1, default_threads}) {
    SetStageThreads(threads);
    std::printf("Interlacing 800 x 480, 9 views, %d thread(s), median of 15 (ms):\n", threads);
    // The slanted sheet can share this work image and display because it is a copy of the standard
    // one with the same size and views. Every measurement overwrites the same display.
    const double part_work = MedianMs([&] { InterlaceForSheet(standard, work.view(), display.writable()); });
    const double coverage_work = MedianMs([&] { InterlaceForSheet(slanted, work.view(), display.writable()); });
    const double part_strip = MedianMs([&] { InterlaceForSheet(standard, through, display.writable()); });
    const double coverage_strip = MedianMs([&] { InterlaceForSheet(slanted, through, display.writable()); });
    // The coverage rule one sub-pixel after another, the form its vectors match.
    const double one_by_one_work = MedianMs(
        [&] { InterlaceByCoverage(slanted, work.view(), display.writable(), CoverageMixing::one_by_one); });
    const double one_by_one_strip =
        MedianMs([&] { InterlaceByCoverage(slanted, through, display.writable(), CoverageMixing::one_by_one); });
    // Each factor in brackets divides by the part rule's time on the same input and thread count:
    // 3.00 ms against 2.00 ms prints as x 1.50, and above 1 means slower.
    std::printf("  from the work image: part %.2f, coverage at slant 0.35 %.2f (x %.2f), one by one %.2f (x %.2f)\n",
                part_work, coverage_work, coverage_work / part_work, one_by_one_work, one_by_one_work / part_work);
    std::printf("  from the strip:      part %.2f, coverage at slant 0.35 %.2f (x %.2f), one by one %.2f (x %.2f)\n",
                part_strip, coverage_strip, coverage_strip / part_strip, one_by_one_strip,
                one_by_one_strip / part_strip);
  }
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  PrintCrosstalk();
  PrintSpeeds();
  return 0;
}
