// The recorder (media/display_recorder.h) fed from the display slot's words; times from
// the steady clock since the start. The exit hook may run on another thread while the
// worker still records: the recorder is only ever replaced under a lock, and finishing it
// is safe from any thread.
#include "app/display_recording.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/lenti_state.h"
#include "app/slot_picture.h"
#include "base/program_close_hook.h"
#include "framework/image/image_extensions.h"
#include "framework/kovral.h"
#include "media/display_recorder.h"
#include "platform/keys.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecordKey = platform::key_f1 + 8;  // F9
// The caption's size figure changes at most this often.
constexpr auto kCaptionPeriod = std::chrono::milliseconds(500);

struct Recording {
  std::unique_ptr<kvr_media::DisplayRecorder> recorder;
  std::string path;
  int width = 0, height = 0;
  long long pictures = 0;
  Clock::time_point started, caption_shown;
};

std::timed_mutex recording_lock;  // replacing `current`; the worker's use of it
Recording current;
std::atomic<bool> toggle_requested{false};

double megabytes(long long bytes) { return static_cast<double>(bytes) / (1 << 20); }

void ShowState() {
  char tail[64] = "";
  if (current.recorder)
    std::snprintf(tail, sizeof tail, " REC %.1f MB", megabytes(current.recorder->bytes_written()));
  SetImageCaptionTail(kSlotDisplay, tail);
  current.caption_shown = Clock::now();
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

void Toggle() {
  if (current.recorder) StopRecording("F9");
  else StartRecording(TimedName("lenti-display", ".mkv"));
}

void ToggleByKey(unsigned) { Toggle(); }
// On the interface thread: handed to the loop.
void ToggleFromMenu() { toggle_requested.store(true, std::memory_order_release); }

// Any thread, when the process ends: what is recorded stays a whole file. A worker that
// keeps the lock that long waits in the recorder, which therefore still stands, and
// finishing lets that wait end.
void FinishAtExit() {
  std::unique_lock hold(recording_lock, std::chrono::seconds(1));
  if (current.recorder) current.recorder->finish();
}

}  // namespace

void AddRecordingControls() {
  SetImageKeyAction(kSlotDisplay, kRecordKey, ToggleByKey);
  KVR_AppendMainMenuItem("Record lenti-display (F9)", ToggleFromMenu);
  kvr_program_close_hook.store(FinishAtExit);
}

void ForgetRecordingRequests() { toggle_requested.store(false, std::memory_order_release); }

void StartRecording(const std::string& path) {
  if (current.recorder) {
    KVR_Printf("Recording already goes to %s\n", current.path.c_str());
    return;
  }
  SlotPicture display;
  if (!TakeSlotPicture(kSlotDisplay, display)) {
    KVR_Printf("Recording not started: no \"lenti-display\"\n");
    return;
  }
  std::string reason;
  auto recorder = kvr_media::DisplayRecorder::start(path, display.width, display.height, reason);
  if (!recorder) {
    KVR_Printf("Recording not started: %s: %s\n", path.c_str(), reason.c_str());
    return;
  }
  KVR_Printf("Recording lenti-display to %s (%d x %d, %s)\n", path.c_str(), display.width, display.height,
             recorder->encoder_name().c_str());
  {
    std::lock_guard hold(recording_lock);
    current = {std::move(recorder), path, display.width, display.height, 0, Clock::now(), {}};
  }
  ShowState();
}

void StopRecording(const char* why) {
  if (!current.recorder) {
    if (std::string_view(why) == "record stop") KVR_Printf("Not recording\n");
    return;
  }
  const std::string failure = current.recorder->finish();
  KVR_Printf("Recording stopped (%s): %s, %lld frames, %.1f MB\n", failure.empty() ? why : failure.c_str(),
             current.path.c_str(), current.pictures, megabytes(current.recorder->bytes_written()));
  {
    std::lock_guard hold(recording_lock);
    current = {};
  }
  ShowState();
}

void RecordDisplay() {
  if (toggle_requested.exchange(false, std::memory_order_acq_rel)) Toggle();
  if (!current.recorder) return;
  SlotPicture display;
  if (!TakeSlotPicture(kSlotDisplay, display)) {
    StopRecording("lenti-display closed");
    return;
  }
  if (display.width != current.width || display.height != current.height) {
    StopRecording("the display size changed");
    return;
  }
  const auto now = Clock::now();
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - current.started).count();
  bool added = false;
  {
    std::lock_guard hold(recording_lock);
    added = current.recorder->add(display.words, ms);
  }
  if (!added) {
    StopRecording("the recording failed");
    return;
  }
  ++current.pictures;
  if (now - current.caption_shown >= kCaptionPeriod) ShowState();
}
