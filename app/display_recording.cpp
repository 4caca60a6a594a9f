// The recorder (media/display_recorder.h) fed from the display slot's words, or from the
// quilt of the strip's views; times from the steady clock since the start. The exit hook
// may run on another thread while the worker still records: a recorder is only ever
// replaced under a lock, and finishing it is safe from any thread.
#include "app/display_recording.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "app/lenti_state.h"
#include "app/quilt.h"
#include "app/slot_picture.h"
#include "base/end_hooks.h"
#include "framework/image/image_window.h"
#include "framework/kovral.h"
#include "media/display_recorder.h"
#include "platform/keys.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecordKey = platform::key_f1 + 8;  // F9
// The caption's size figure changes at most this often.
constexpr auto kCaptionPeriod = std::chrono::milliseconds(500);

// What one recording takes its pictures from.
struct Source {
  const char* name;  // for the console
  int caption_slot;  // the window whose caption shows the state
  // The picture of this pass; false when there is none (its window closed).
  bool (*take)(const uint32_t*& words, int& width, int& height);
};

bool TakeDisplay(const uint32_t*& words, int& width, int& height) {
  SlotPicture display;
  if (!TakeSlotPicture(kSlotDisplay, display)) return false;
  words = display.words;
  width = display.width;
  height = display.height;
  return true;
}

std::vector<uint32_t> quilt_words;
bool TakeQuilt(const uint32_t*& words, int& width, int& height) {
  QuiltLayout layout;
  if (!CurrentQuilt(quilt_words, width, height, layout)) return false;
  words = quilt_words.data();
  return true;
}

constexpr Source kDisplaySource{"lenti-display", kSlotDisplay, TakeDisplay};
constexpr Source kQuiltSource{"the views' quilt", kSlotStrip, TakeQuilt};

struct Recording {
  const Source* source = nullptr;
  std::unique_ptr<kvr_media::DisplayRecorder> recorder;
  std::string path;
  int width = 0, height = 0;
  long long pictures = 0;
  Clock::time_point started, caption_shown;
};

std::mutex recording_lock;  // replacing a recorder; the worker's use of one
Recording recordings[2];          // the display's, the quilt's
std::atomic<bool> toggle_requested{false};

Recording& RecordingOf(const Source& source) { return recordings[&source == &kDisplaySource ? 0 : 1]; }

double megabytes(long long bytes) { return static_cast<double>(bytes) / (1 << 20); }

void ShowState(Recording& r, const Source& source) {
  char tail[64] = "";
  if (r.recorder) std::snprintf(tail, sizeof tail, " REC %.1f MB", megabytes(r.recorder->bytes_written()));
  SetImageCaptionTail(source.caption_slot, tail);
  r.caption_shown = Clock::now();
}

// A name of its own in the working folder, from the local time.
std::string TimedName(const char* stem, const char* extension) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[96];
  std::strftime(name, sizeof name, "%Y%m%d-%H%M%S", &local);
  return std::string(stem) + "-" + name + extension;
}

void Start(const Source& source, const std::string& path) {
  Recording& r = RecordingOf(source);
  if (r.recorder) {
    KVR_Printf("Recording of %s already goes to %s\n", source.name, r.path.c_str());
    return;
  }
  const uint32_t* words = nullptr;
  int width = 0, height = 0;
  if (!source.take(words, width, height)) {
    KVR_Printf("Recording not started: no %s\n", source.name);
    return;
  }
  std::string reason;
  auto recorder = kvr_media::DisplayRecorder::start(path, width, height, reason);
  if (!recorder) {
    KVR_Printf("Recording not started: %s: %s\n", path.c_str(), reason.c_str());
    return;
  }
  KVR_Printf("Recording %s to %s (%d x %d, %s)\n", source.name, path.c_str(), width, height,
             recorder->encoder_name().c_str());
  {
    std::lock_guard hold(recording_lock);
    r = {&source, std::move(recorder), path, width, height, 0, Clock::now(), {}};
  }
  ShowState(r, source);
}

void Stop(const Source& source, const char* why) {
  Recording& r = RecordingOf(source);
  if (!r.recorder) return;
  const std::string failure = r.recorder->finish();
  const char* reason = failure.empty() ? why : failure.c_str();
  // A file without a picture is of no use to anyone.
  if (r.pictures == 0 && std::remove(r.path.c_str()) == 0)
    KVR_Printf("Recording stopped (%s): no frame recorded, %s removed\n", reason, r.path.c_str());
  else
    KVR_Printf("Recording stopped (%s): %s, %lld frames, %.1f MB\n", reason, r.path.c_str(), r.pictures,
               megabytes(r.recorder->bytes_written()));
  {
    std::lock_guard hold(recording_lock);
    r = {};
  }
  ShowState(r, source);
}

void Record(const Source& source) {
  Recording& r = RecordingOf(source);
  if (!r.recorder) return;
  const uint32_t* words = nullptr;
  int width = 0, height = 0;
  if (!source.take(words, width, height)) {
    Stop(source, source.caption_slot == kSlotDisplay ? "lenti-display closed" : "display closed");
    return;
  }
  if (width != r.width || height != r.height) {
    Stop(source, source.caption_slot == kSlotDisplay ? "the display size changed" : "the view count changed");
    return;
  }
  const auto now = Clock::now();
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - r.started).count();
  bool added = false;
  {
    std::lock_guard hold(recording_lock);
    added = r.recorder->add(words, ms);
  }
  if (!added) {
    Stop(source, "the recording failed");
    return;
  }
  ++r.pictures;
  if (now - r.caption_shown >= kCaptionPeriod) ShowState(r, source);
}

void Toggle() {
  if (RecordingOf(kDisplaySource).recorder) Stop(kDisplaySource, "F9");
  else Start(kDisplaySource, TimedName("lenti-display", ".mkv"));
}

// On the interface thread: handed to the loop.
void ToggleFromMenu() { toggle_requested.store(true, std::memory_order_release); }

// Any thread, when the process ends: what is recorded stays a whole file. A worker that
// keeps the lock longer waits in a recorder, which therefore still stands, and finishing
// lets that wait end.
void FinishAtEnd(EndKind kind) {
  std::unique_lock hold(recording_lock, std::defer_lock);
  if (kind == EndKind::orderly) hold.lock();
  else LockWithinAbandonedWait(hold);
  for (Recording& r : recordings)
    if (r.recorder) r.recorder->finish();
}

}  // namespace

void AddRecordingControls() {
  KVR_AppendMainMenuItem("Record lenti-display (F9)", ToggleFromMenu);
  AddEndHook(FinishAtEnd);
}

bool TakeRecordingKey(int slot, int key) {
  if (slot != kSlotDisplay || key != kRecordKey) return false;
  Toggle();
  return true;
}

void ForgetRecordingRequests() { toggle_requested.store(false, std::memory_order_release); }

void StartRecording(const std::string& path) { Start(kDisplaySource, path); }
void StartQuiltRecording(const std::string& path) { Start(kQuiltSource, path); }

void StopRecording(const char* why) {
  if (std::string_view(why) == "record stop" && !RecordingOf(kDisplaySource).recorder)
    KVR_Printf("Not recording lenti-display\n");
  Stop(kDisplaySource, why);
}

void StopQuiltRecording(const char* why) {
  if (std::string_view(why) == "record-quilt stop" && !RecordingOf(kQuiltSource).recorder)
    KVR_Printf("Not recording the views' quilt\n");
  Stop(kQuiltSource, why);
}

void StopRecordings(const char* why) {
  Stop(kDisplaySource, why);
  Stop(kQuiltSource, why);
}

void RecordDisplay() {
  if (toggle_requested.exchange(false, std::memory_order_acq_rel)) Toggle();
  Record(kDisplaySource);
  Record(kQuiltSource);
}
