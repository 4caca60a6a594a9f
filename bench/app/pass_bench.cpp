// Times one pass of the application on a private Xvfb with the five image windows: the
// stereo stage (grey conversions, correspondence, "basepic" and "depth" filled and shown),
// the views, the stretch (at once, and left pending while "show" is off, when the views
// and the interlacing share one dispatch) and the interlacing with "lenti-display" shown;
// on 1, 2 and 4 threads, against the literal single-pixel form of the picture stages on
// the same thread count, at 800 x 480 and 1920 x 1080 with 9 views; the whole pass back
// to back and after the live loop's wait.
// Against a straightforward peer of the views and the interlacer (peer_pictures.h) on
// the same frame, thread counts and run, its output checked equal to the program's; and
// the interlacer against writing the display picture once. Frames: the tsukuba pair.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/stereo_stage.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/image_window_class.h"
#include "lenti/stage_threads.h"
#include "literal_stages.h"
#include "machine_report.h"
#include "peer_pictures.h"
#include "platform/message.h"
#include "stereo/stereo_correspondence.h"
#include "x_server.h"

namespace {

constexpr int kFastRuns = 31, kLiteralRuns = 5, kWaitedRuns = 15;
constexpr int kLiveLoopWaitMs = 100;  // the loop's wait at start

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

// The live loop's wait between passes: the windows answered, the helpers asleep, the
// caches taken by others meanwhile.
void LiveLoopWait() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLiveLoopWaitMs);
  while (std::chrono::steady_clock::now() < until) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void SetThreads(int threads) {
  SetStageThreads(threads);
  stereo_SetThreadCount(threads);
  cv::setNumThreads(threads);
}

// A slot's pixels as a matrix of words, sharing its memory.
cv::Mat SlotMat(int slot) {
  return cv::Mat(kvr_images[slot].height, kvr_images[slot].width, CV_32S, pixels[slot].words);
}

// The peer's pictures, its strip and display starting from copies of the program's.
struct Peer {
  cv::Mat base, depth, strip, work, display;
  peer::ColumnTable table;
  peer::Sheet sheet;

  void Take() {
    base = SlotMat(kSlotBasePicture).clone();
    // The stereo stage's disparity bytes, which the depth picture shows as grey.
    SlotMat(kSlotDepth).convertTo(depth, CV_8U, 1.0 / 0x010101);
    strip = SlotMat(kSlotStrip).clone();
    work = SlotMat(kSlotWork).clone();
    display = SlotMat(kSlotDisplay).clone();
    table = peer::MakeColumnTable(scale_x, scale_y, work.cols, work.rows);
    sheet = {pitch, view_num, disp_width, disp_height};
  }
  void Views() { peer::Views(base, depth, strip, view_num, shift_max); }
  void InterlaceHidden() { peer::Interlace(strip, table, display, sheet); }
  void PicturesHidden() {
    Views();
    InterlaceHidden();
  }
  void PicturesShown() {
    Views();
    peer::Stretch(strip, work);
    peer::Interlace(work, display, sheet);
  }
};

bool Same(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::countNonZero(a != b) == 0; }

// The peer's pictures after each form of the pass, against the program's.
void CheckPeer(Peer& peer, const std::function<void()>& pictures_hidden, const std::function<void()>& pictures_shown) {
  pictures_hidden();
  peer.PicturesHidden();
  KVR_Select(kSlotWork);  // the pending stretch runs: the work image the peer did not write
  const bool hidden = Same(peer.strip, SlotMat(kSlotStrip)) && Same(peer.display, SlotMat(kSlotDisplay));
  pictures_shown();
  peer.PicturesShown();
  const bool shown = Same(peer.strip, SlotMat(kSlotStrip)) && Same(peer.work, SlotMat(kSlotWork)) &&
                     Same(peer.display, SlotMat(kSlotDisplay));
  std::printf("peer's strip, work image and display against the program's: show off %s, show on %s\n",
              hidden ? "equal" : "DIFFERENT", shown ? "equal" : "DIFFERENT");
}

// Every display pixel written once, on the stages' threads: the interlacer's floor.
void WriteDisplayOnce() {
  cv::Mat display = SlotMat(kSlotDisplay);
  static uint32_t value = 0;
  ++value;
  lenti::ForRowRanges(display.rows, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) std::fill_n(display.ptr<uint32_t>(y), display.cols, value);
  });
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
  // A pass as the live loop runs it with "show" off: the stretch left pending, the views
  // and the interlacing in one dispatch.
  auto pictures_hidden = [&] {
    DropWorkFillTheNextStretchReplaces();
    SynthesiseViewsAndInterlace();
    KVR_Update(kSlotDisplay);
  };
  auto pass_hidden = [&] {
    stereo();
    pictures_hidden();
  };
  auto pictures_shown = [&] {
    DropWorkFillTheNextStretchReplaces();
    SynthesiseViews();
    KVR_Update(kSlotStrip);
    ResampleStrip();
    KVR_Update(kSlotWork);
    interlace();
  };
  auto pass_shown = [&] {
    stereo();
    pictures_shown();
  };
  // Views and interlacing with the stretch pending, the display not shown: what the peer
  // and the literal form are held against.
  auto pictures_without_show = [] {
    DropWorkFillTheNextStretchReplaces();
    SynthesiseViewsAndInterlace();
  };
  auto drop_pending = [] { DropWorkFillTheNextStretchReplaces(); };
  // The interlacer samples what the stretch just wrote, so each of its runs follows one.
  struct Stage {
    const char* name;
    std::function<void()> fast, literal, prepare, literal_prepare;
    bool in_literal_pass;  // part of the literal picture stages the pass is held against
    bool fast_without_stretch;  // run by the pass with "show" off too
  } stages[] = {
      {"stereo", stereo, stereo, {}, {}, false, false},  // the library's call either way
      {"views", SynthesiseViews, LiteralSynthesiseViews, {}, {}, true, true},
      {"stretch", ResampleStrip, LiteralResampleStrip, drop_pending, drop_pending, true, false},
      {"stretch hidden", ResampleStripWhenSeen, LiteralResampleStrip, drop_pending, drop_pending, false, false},
      // The literal interlacer reads the work image itself: it gets it stretched.
      {"interlace", interlace, literal_interlace, ResampleStripWhenSeen, ResampleStrip, true, true},
  };
  constexpr int kThreads[] = {1, 2, 4};
  std::printf("\n%d x %d, 9 views, pitch 17.357: medians of %d runs (literal: single-pixel calls, %d runs,\n"
              "on the same thread count; ratio = literal / fast on that thread count)\n",
              width, height, kFastRuns, kLiteralRuns);
  std::printf("%-15s", "stage");
  for (int t : kThreads) std::printf(" | %2d thr: fast    literal  ratio", t);
  std::printf("\n");
  double literal_pictures[3] = {};  // views, stretch and interlace, stereo left out
  double literal_views_interlace[3] = {};
  for (auto& s : stages) {
    std::printf("%-15s", s.name);
    for (int i = 0; i < 3; ++i) {
      SetThreads(kThreads[i]);
      const double fast = MedianMs(s.fast, kFastRuns, s.prepare);
      const double literal = MedianMs(s.literal, kLiteralRuns, s.literal_prepare);
      if (s.in_literal_pass) literal_pictures[i] += literal;
      if (s.in_literal_pass && s.fast_without_stretch) literal_views_interlace[i] += literal;
      std::printf(" | %8.3f %8.1f ms %6.1fx", fast, literal, literal / fast);
    }
    std::printf("\n");
  }
  Peer peer;
  stereo();
  pictures_hidden();
  peer.Take();
  CheckPeer(peer, pictures_hidden, pictures_shown);
  std::printf("against the peer (show off: views, stretch left pending, interlace; the peer's interlacer\n"
              "reads the strip through its column table); ratio = ours / peer; floor = every display\n"
              "pixel written once\n");
  for (int i = 0; i < 3; ++i) {
    SetThreads(kThreads[i]);
    // Both after the stereo stage, as in the pass (ours then takes its disparity bytes).
    const double views = MedianMs(SynthesiseViews, kFastRuns, stereo);
    const double peer_views = MedianMs([&] { peer.Views(); }, kFastRuns, stereo);
    const double interlace_only = MedianMs(InterlaceIntoDisplay, kFastRuns, ResampleStripWhenSeen);
    const double peer_interlace = MedianMs([&] { peer.InterlaceHidden(); }, kFastRuns);
    const double both = MedianMs(pictures_without_show, kFastRuns, stereo);
    const double peer_both = MedianMs([&] { peer.PicturesHidden(); }, kFastRuns, stereo);
    const double floor = MedianMs(WriteDisplayOnce, kFastRuns);
    std::printf("  %d thr: views %7.3f (peer %7.3f) ms, interlace %7.3f (peer %7.3f) ms, views + interlace"
                " %7.3f (peer %7.3f) ms, ratio %5.2f; floor %6.3f ms, interlace / floor %5.2f\n",
                kThreads[i], views, peer_views, interlace_only, peer_interlace, both, peer_both, both / peer_both,
                floor, interlace_only / floor);
  }

  std::printf("whole pass, stages back to back (pictures: the pass without stereo; literal: the same\n"
              "picture stages in single-pixel form; rest: pass - stereo - pictures):\n");
  for (int i = 0; i < 3; ++i) {
    SetThreads(kThreads[i]);
    const double stereo_alone = MedianMs(stereo, kFastRuns);
    const double hidden = MedianMs(pass_hidden, kFastRuns);
    const double shown = MedianMs(pass_shown, kFastRuns);
    const double pictures = MedianMs(pictures_hidden, kFastRuns);
    const double pictures_on = MedianMs(pictures_shown, kFastRuns);
    const double waited = MedianMs(pass_hidden, kWaitedRuns, LiveLoopWait);
    std::printf("  %d thr: show off %7.3f ms = stereo %6.3f + pictures %6.3f + rest %6.3f;"
                " literal views + interlace %7.1f ms, ratio %6.1fx\n",
                kThreads[i], hidden, stereo_alone, pictures, hidden - stereo_alone - pictures,
                literal_views_interlace[i], literal_views_interlace[i] / MedianMs(pictures_without_show, kFastRuns, stereo));
    std::printf("         show on %7.3f ms, pictures %7.3f ms, literal views + stretch + interlace %7.1f ms,"
                " ratio %6.1fx; show off after the live loop's %d ms wait %7.3f ms\n",
                shown, pictures_on, literal_pictures[i], literal_pictures[i] / pictures_on, kLiveLoopWaitMs, waited);
  }
  DestroyRunWindows();
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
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
