// What recording "lenti-display" costs the live loop at 800 x 480 with 9 views: passes as
// the loop runs them (its 100 ms wait, then the stereo stage, views, the stretch left
// pending, the interlace, and the recording's hand-over), in blocks with the recording
// off and on taken in turn; the pass time without the wait, the process's processor time
// above the blocks without recording (in cores: the encoder's threads included), and the
// file's rate. Frames: the tsukuba pair, still, and with camera-like noise of +-2 levels
// new in every pass (so no two displays are alike, as with real cameras).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <thread>
#include <vector>

#include "app/display_recording.h"
#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/stereo_stage.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/image_window_class.h"
#include "machine_report.h"
#include "platform/message.h"
#include "x_server.h"

namespace {

constexpr int kLiveLoopWaitMs = 100;
// Forty passes with a 100 ms wait make a block at least 4 s long, so the two reports of three
// pairs take 48 s or more.
constexpr int kPassesPerBlock = 40, kBlockPairs = 3;

void Pump() {
  platform::Message m;
  while (platform::peek_message(m)) platform::dispatch_message(m);
}

std::vector<uint8_t> LoadFrame(const char* name) {
  cv::Mat picture = cv::imread(std::string(KVR_BENCH_DATA) + "/tsukuba/" + name, cv::IMREAD_COLOR);
  if (picture.empty()) return {};
  cv::resize(picture, picture, cv::Size(kFrameWidth, kFrameHeight), 0, 0, cv::INTER_AREA);
  // One copy of the whole picture works because a Mat allocated by OpenCV holds its rows without
  // gaps. An unreadable file has already returned an empty vector, which main checks.
  return std::vector<uint8_t>(picture.data, picture.data + static_cast<size_t>(kFrameWidth) * kFrameHeight * 3);
}

bool CreateRunWindows() {
  // Sets the global geometry that the slot sizes below must agree with: the strip is 9 views of
  // 320 columns, and the work image 9 views of 3 * 800, one column per display sub-pixel.
  disp_width = 800;
  disp_height = 480;
  view_num = 9;
  shift_max = 80;
  pitch = 17.357;
  const bool made = CreateImageSlot(kSlotBasePicture, "basepic", 0, 0, 320, 240, 100, 32, 1) == 0 &&
                    CreateImageSlot(kSlotDepth, "depth", 320, 0, 320, 240, 100, 32, 1) == 0 &&
                    CreateImageSlot(kSlotStrip, "display", 640, 0, 2880, 240, 0, 32, 1) == 0 &&
                    CreateImageSlot(kSlotWork, "lenti-work", 640, 100, 3 * 800 * 9, 480, 0, 32, 1) == 0 &&
                    CreateImageSlot(kSlotDisplay, "lenti-display", 0, 300, 800, 480, 100, 32, 1) == 0;
  view_width = kvr_images[kSlotStrip].width / view_num;
  strip_height = kvr_images[kSlotStrip].height;
  // The cast keeps the division out of whole numbers: 320 / 2400 gives 0.133 and 240 / 480 below
  // gives 0.5, where int would give 0 for both.
  scale_x = static_cast<double>(view_width) / (3 * disp_width);
  scale_y = static_cast<double>(strip_height) / disp_height;
  Pump();
  return made;
}

double ProcessSeconds() {
  timespec t{};
  // This clock sums the time of all threads of the process, so work done off the main thread shows
  // up here even when the pass times do not contain it.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Block {
  double median_pass_ms = 0, cpu_seconds = 0, wall_seconds = 0;
  long long bytes = 0;
};

// left and right must be equally long, as one index runs over both. The file is touched only when
// record is set.
Block RunBlock(bool record, bool noisy, const std::vector<uint8_t>& left, const std::vector<uint8_t>& right,
               const std::string& file) {
  // The fixed seed gives each noisy block the same frames, so blocks with and without recording
  // work on equal input.
  std::mt19937 random(3);
  std::vector<uint8_t> noisy_left(left.size()), noisy_right(right.size());
  if (record) StartRecording(file);
  std::vector<double> passes;
  const double cpu0 = ProcessSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  for (int k = 0; k < kPassesPerBlock; ++k) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLiveLoopWaitMs);
    while (std::chrono::steady_clock::now() < until) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The frames arrive meanwhile, from the cameras' threads.
    const uint8_t* l = left.data();
    const uint8_t* r = right.data();
    if (noisy) {
      for (size_t i = 0; i < left.size(); ++i) {
        const uint32_t bits = random();
        // bits % 5 - 2 gives -2 to 2, and the clamp keeps 255 + 2 at 255 where the cast alone
        // would wrap it to 1. The right eye uses other bits of the same draw.
        noisy_left[i] = static_cast<uint8_t>(std::clamp(left[i] + static_cast<int>(bits % 5) - 2, 0, 255));
        noisy_right[i] = static_cast<uint8_t>(std::clamp(right[i] + static_cast<int>((bits >> 8) % 5) - 2, 0, 255));
      }
      l = noisy_left.data();
      r = noisy_right.data();
    }
    // The clock starts after the wait and the noise, so neither counts in the pass time. Both do
    // count in cpu_seconds, but in either kind of block, so Report's difference largely cancels
    // them.
    const auto t0 = std::chrono::steady_clock::now();
    RunStereoStage(l, r);
    DropWorkFillTheNextStretchReplaces();
    SynthesiseViews();
    ResampleStripWhenSeen();
    InterlaceIntoDisplay();
    KVR_Update(kSlotDisplay);
    RecordDisplay();
    passes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  Block block;
  // Stopping comes before the clocks are read, so its cost is counted in the block, and before the
  // file size is taken.
  if (record) StopRecording("Stop");
  block.cpu_seconds = ProcessSeconds() - cpu0;
  block.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  if (record) block.bytes = static_cast<long long>(std::filesystem::file_size(file));
  std::sort(passes.begin(), passes.end());
  // With 40 passes this is the 21st smallest, the upper of the two middle values.
  block.median_pass_ms = passes[passes.size() / 2];
  return block;
}

void Report(bool noisy, const std::vector<uint8_t>& left, const std::vector<uint8_t>& right, const std::string& file) {
  std::printf("\n%s frames, %d passes a block, the live loop's %d ms wait:\n", noisy ? "noisy" : "still",
              kPassesPerBlock, kLiveLoopWaitMs);
  for (int pair = 0; pair < kBlockPairs; ++pair) {
    const Block off = RunBlock(false, noisy, left, right, file);
    const Block on = RunBlock(true, noisy, left, right, file);
    // What recording adds is spread over passes and over wall time: 0.2 s more in a block of 40
    // passes is 5 ms a frame, and over 4.4 s about 0.045 cores.
    const double extra_cpu = on.cpu_seconds - off.cpu_seconds;
    std::printf("  pass median %5.2f ms off, %5.2f ms on (%+5.1f %%); %4.2f passes/s off, %4.2f on; recording %5.1f ms"
                " processor a frame = %4.2f cores; file %5.2f MB/s, %6.1f kB a frame\n",
                off.median_pass_ms, on.median_pass_ms, 100.0 * (on.median_pass_ms / off.median_pass_ms - 1.0),
                kPassesPerBlock / off.wall_seconds, kPassesPerBlock / on.wall_seconds,
                1000.0 * extra_cpu / kPassesPerBlock, extra_cpu / on.wall_seconds,
                static_cast<double>(on.bytes) / on.wall_seconds / (1 << 20),
                static_cast<double>(on.bytes) / kPassesPerBlock / 1024.0);
  }
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  kvt::PrivateXServer server({.window_manager = false, .width = 2600, .height = 1400});
  RegisterImageWindowClass();
  const std::vector<uint8_t> left = LoadFrame("left.png"), right = LoadFrame("right.png");
  // The frames are tested first, so no window is made when one of them is missing.
  if (left.empty() || right.empty() || !CreateRunWindows()) {
    std::fprintf(stderr, "cannot read the tsukuba pair from %s or make the windows\n", KVR_BENCH_DATA);
    return 1;
  }
  const std::string file = (std::filesystem::temp_directory_path() / "kvr_recording_bench.mkv").string();
  CreateStereoImages();
  Report(false, left, right, file);
  Report(true, left, right, file);
  ReleaseStereoImages();
  std::filesystem::remove(file);
  // The images go while server still exists, as it is destroyed only when main returns.
  for (int slot : {kSlotBasePicture, kSlotDepth, kSlotStrip, kSlotWork, kSlotDisplay}) KVR_DestroyImage(slot);
  return 0;
}
