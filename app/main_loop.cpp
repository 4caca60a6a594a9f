// The main loop: start of a run, the passes (wait, frame wait, stereo, views, stretch,
// interlace, buttons, input box) and the end of a run after Stop.
#include <cmath>
#include <cstring>
#include <string>

#include "app/display_recording.h"
#include "app/lenti_run.h"
#include "app/lenti_state.h"
#include "app/live_sheet.h"
#include "app/pixel_stages.h"
#include "app/stereo_stage.h"
#include "camera/oxc.h"
#include "framework/kovral.h"

namespace {

constexpr int kButtons = 55;
constexpr int kMaxWidth = 1920, kMaxHeight = 1240;
constexpr int kFrameWaitMs = 1000;
constexpr int kHaltedPumpMs = 10;

// Percent of a camera property as the run keeps it: truncated to a multiple of 5.
double RoundedPercent(double percent) {
  const int t = static_cast<int>(percent);
  return 5 * (t / 5);
}

// A typed pitch the loop takes: a finite number of pixels above 0 and up to this bound.
// Below it the blend fractions leave 0 to 1; far above it one lens covers the screen.
constexpr double kMaxPitch = 1000.0;
bool UsablePitch(double typed) { return std::isfinite(typed) && typed > 0.0 && typed <= kMaxPitch; }

// Waits until the camera has delivered a frame newer than the one last taken, pumping
// messages meanwhile. False when the camera sends nothing within the time-out.
bool WaitForNewFrame(int camera) {
  const int t0 = KVR_NowMs();
  for (;;) {
    if (!oxc_opened.load() || oxc_count.load() <= camera) return true;  // nothing to wait for
    oxc_Camera& cam = oxc_cameras[camera];
    const double sample = cam.sample_time.load();
    if (sample != cam.callback.consumed_time.load()) {
      cam.callback.consumed_time.store(sample);
      return true;
    }
    if (kvr_stop.load()) return true;
    if (MsSince(t0, KVR_NowMs()) > kFrameWaitMs) return false;
    KVR_Wait(1);
  }
}

// A camera that stopped mid-run is told once; its picture stays the last frame.
void TellLostCameras(LentiRun& run) {
  if (!oxc_opened.load()) return;
  for (int camera = 0; camera < oxc_count.load(); ++camera) {
    const int error = oxc_cameras[camera].lost_error.load(std::memory_order_acquire);
    const unsigned bit = 1u << camera;
    if (error == 0 || (run.lost_told & bit)) continue;
    run.lost_told |= bit;
    KVR_Printf("camera %d lost: %s\n", camera, std::strerror(error));
    ForgetStereoHistory();
  }
}

// A source that started again from its beginning (a video looping) starts the depth afresh.
void ForgetDepthOfRestartedSources(LentiRun& run) {
  const int restarts = oxc_cameras[0].restarts.load() + oxc_cameras[1].restarts.load();
  if (restarts == run.restarts_seen) return;
  run.restarts_seen = restarts;
  ForgetStereoHistory();
}

void WaitForFrames(LentiRun& run) {
  for (int camera = 0; camera < 2; ++camera) {
    if (!WaitForNewFrame(camera)) {
      run.wait_sync = 0;
      KVR_Printf("wait sync off: camera %d sends no frames\n", camera);
      return;
    }
  }
}

// The resampling factors for the strip and the display size, in double precision so that
// no width can overflow.
void SetStretchFactors() {
  scale_x = view_width / (3.0 * disp_width);
  scale_y = static_cast<double>(strip_height) / disp_height;
}

void StartRun(LentiRun& run) {
  run.halted = 0;
  run.wait_sync = 0;
  run.wait_ms = 100;
  // A colour-plus-depth source has its colour on camera 0 whatever swapLR says.
  run.depth_given = oxc_opened.load() && oxc_count.load() >= 2 && oxc_cameras[1].depth.load() == 1;
  const bool camera1_left = swap_lr == 1 && run.depth_given == 0;
  run.left_buf = camera1_left ? frame_buf1 : frame_buf0;
  run.right_buf = camera1_left ? frame_buf0 : frame_buf1;
  run.restarts_seen = oxc_cameras[0].restarts.load() + oxc_cameras[1].restarts.load();
  KVR_OpenButtonBox(0, 270, 11, 5);
  for (int k = 0; k < kLabelledButtons; ++k) KVR_SetButtonBoxTitle(k, kButtonLabels[k]);
  run.exposure = RoundedPercent(oxc_GetValue(oxc_Exposure, 0, nullptr));
  oxc_SetValue(oxc_Exposure, 1, run.exposure);
  run.gain = RoundedPercent(oxc_GetValue(oxc_Gain, 0, nullptr));
  oxc_SetValue(oxc_Gain, 1, run.gain);
  KVR_Printf("Exposure: %4.1f%%, Gain: %4.1f%%\n", run.exposure, run.gain);
  CreateStereoImages();
  KVR_CreateImage(kSlotBasePicture, "basepic", 0, 0, kFrameWidth, kFrameHeight, 100);
  KVR_CreateImage(kSlotDepth, "depth", 320, 0, kFrameWidth, kFrameHeight, 100);
  TakeSheetAtRunStart();
  KVR_CreateImage(kSlotStrip, "display", 0, 440, kFrameWidth * view_num, kFrameHeight, 100);
  KVR_CreateImage(kSlotWork, "lenti-work", 0, 440, WorkImageColumns(disp_width, view_num), disp_height, 100);
  KVR_CreateImage(kSlotDisplay, "lenti-display", 0, 440, disp_width, disp_height, 100);
  const bool strip_made = kvr_images[kSlotStrip].used.load() == 1;
  view_width = strip_made ? kvr_images[kSlotStrip].width / view_num : kFrameWidth;
  strip_height = strip_made ? kvr_images[kSlotStrip].height : kFrameHeight;
  run.show_work = 0;
  SetStretchFactors();
  KVR_Zoom(kSlotStrip, 0);
  KVR_Zoom(kSlotWork, 0);
  KVR_SetForeground(kSlotDisplay);
  ForgetRecordingRequests();
}

// Why the display images cannot be re-created at a size: the failed creation's code
// (2 no window, 3 no memory) and image, or no room for the work image at all.
struct DisplayRefusal {
  bool no_room = false;
  int code = 0;
  const char* title = nullptr;
  bool refused() const { return no_room || code == 2 || code == 3; }
};

// Re-creates "lenti-work" and "lenti-display" at width x height; when either cannot be
// made, both stay as they were.
DisplayRefusal ResizeDisplayImages(int width, int height) {
  if (!WorkImageFits(width, height, view_num)) return {true};
  const int work_width = kvr_images[kSlotWork].width, work_height = kvr_images[kSlotWork].height;
  const int work = KVR_ResizeImage(kSlotWork, WorkImageColumns(width, view_num), height);
  if (work == 2 || work == 3) return {false, work, "lenti-work"};
  const int display = KVR_ResizeImage(kSlotDisplay, width, height);
  if (display == 2 || display == 3) {
    if (work == 0) KVR_ResizeImage(kSlotWork, work_width, work_height);
    return {false, display, "lenti-display"};
  }
  return {};
}

// One of the two size items, with the size in force and the size of a run's set-up.
struct SizeItem {
  const char* name;
  int item;
  int limit;
  int start;
  int& value;
};

// Takes the value typed into one size item. It is judged with the other dimension as
// typed in its field, then as in force, then as at the start, so that one sane value
// leaves a size whose other side no image can be shown with; the other item then shows
// the side that came with it. Above the limit it is refused silently, otherwise with a
// console line; the field shows the value in force either way.
void TakeSizeItem(const SizeItem& typed_item, const SizeItem& other, bool typed_is_width) {
  const int typed = KVR_GetInputBoxInt(typed_item.item);
  if (typed == typed_item.value) return;
  if (typed > typed_item.limit) {
    KVR_SetInputBoxInt(typed_item.item, typed_item.value);
    return;
  }
  const int other_typed = KVR_GetInputBoxInt(other.item);
  DisplayRefusal refusal;
  for (const int side : {other_typed, other.value, other.start}) {
    if (side > other.limit) continue;
    refusal = typed_is_width ? ResizeDisplayImages(typed, side) : ResizeDisplayImages(side, typed);
    if (refusal.refused()) continue;
    typed_item.value = typed;
    // A text read as a number ("abc" as 0) shows the number in force.
    if (std::to_string(typed) != kvr_input_box.item[typed_item.item].value) KVR_SetInputBoxInt(typed_item.item, typed);
    // Only the start side is new to the other item; a side typed there waits for its own turn.
    if (side != other_typed && side != other.value) KVR_SetInputBoxInt(other.item, side);
    other.value = side;
    resize_pending = 1;
    return;
  }
  if (refusal.no_room)
    KVR_Printf("%s %d refused: no room for the work image at %d views\n", typed_item.name, typed, view_num);
  else
    RefusedForImage(refusal.code, typed_item.name, typed, refusal.title);
  KVR_SetInputBoxInt(typed_item.item, typed_item.value);
}

void TakeDisplaySize() {
  const SizeItem width{"Width", kInputWidth, kMaxWidth, kStartDisplayWidth, disp_width};
  const SizeItem height{"Height", kInputHeight, kMaxHeight, kStartDisplayHeight, disp_height};
  TakeSizeItem(width, height, true);
  TakeSizeItem(height, width, false);
  // The images are re-created by then; the stretch follows the new size.
  if (resize_pending == 1) {
    SetStretchFactors();
    resize_pending = 0;
  }
}

// A pitch typed into its item, or the pitch in force written back with a console line.
// The closed box gives 0, which the interlacer takes as no stripes.
void TakePitch() {
  if (kvr_input_box.window == nullptr || kvr_input_box.items <= kInputPitch) {
    pitch = 0.0;
    return;
  }
  const double typed = KVR_GetInputBoxDouble(kInputPitch);
  if (typed == pitch) return;
  if (UsablePitch(typed)) {
    pitch = typed;
    return;
  }
  KVR_Printf("Pitch %g refused: a pitch is above 0 and at most %g\n", typed, kMaxPitch);
  KVR_SetInputBoxDouble(kInputPitch, pitch);
}

void RunPass(LentiRun& run) {
  KVR_Wait(run.wait_ms);
  TellLostCameras(run);
  if (run.wait_sync == 1) WaitForFrames(run);
  ForgetDepthOfRestartedSources(run);
  if (run.depth_given == 1) RunGivenDepthStage(run.left_buf, run.right_buf);
  else RunStereoStage(run.left_buf, run.right_buf);
  DropWorkFillTheNextStretchReplaces();
  if (run.show_work == 0 && strip_content == StripContent::live_views) {
    // Hidden, the work image is stretched only when something looks at it.
    SynthesiseViewsAndInterlace();
    KVR_Update(kSlotDisplay);
  } else {
    if (strip_content == StripContent::one_view) ShowPatternInStrip(lenti::SheetPattern::one_view);
    else if (strip_content == StripContent::numbered) ShowPatternInStrip(lenti::SheetPattern::numbered);
    else SynthesiseViews();
    if (run.show_work == 1 && kvr_images[kSlotStrip].used.load() == 1) KVR_Update(kSlotStrip);
    if (run.show_work == 1) {
      ResampleStrip();
      KVR_Update(kSlotWork);
    } else {
      ResampleStripWhenSeen();
    }
    Interlace();
  }
  ShowWhatTheEyesSee();
  RecordDisplay();
  for (int k = 0; k < kButtons; ++k)
    if (KVR_GetButtonBoxCount(k) != 0) RunButtonCommand(k, run);
  TakePitch();
  TakeDisplaySize();
  ServeSheetCommands();
}

void EndRun() {
  KVR_Printf("Stop\n");
  StopRecordings("Stop");
  ReleaseStereoImages();
  for (int slot : {kSlotBasePicture, kSlotDepth, kSlotStrip, kSlotWork, kSlotDisplay, kSlotEyes})
    KVR_DestroyImage(slot);
  oxc_Close();
}

}  // namespace

void Interlace() {
  InterlaceIntoDisplay();
  KVR_Update(kSlotDisplay);
}

void KVR_Main() {
  LentiRun run;
  StartRun(run);
  KVR_DoEvents();
  while (kvr_stop.load() == 0) {
    if (run.halted == 0) RunPass(run);
    else KVR_Wait(kHaltedPumpMs);  // a halted loop only answers its windows, without spinning
    KVR_DoEvents();
  }
  EndRun();
}
