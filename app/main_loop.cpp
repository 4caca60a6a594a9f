// The main loop: start of a run, the passes (wait, frame wait, stereo, views, stretch,
// interlace, buttons, input box) and the end of a run after Stop.
#include <cmath>
#include <cstring>

#include "app/lenti_run.h"
#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/stereo_stage.h"
#include "camera/oxc.h"
#include "framework/kovral.h"

namespace {

constexpr int kButtons = 55;
constexpr int kInputWidth = 0, kInputHeight = 1, kInputPitch = 4;
constexpr int kMaxWidth = 1920, kMaxHeight = 1240;
constexpr int kFrameWaitMs = 1000;
constexpr int kHaltedPumpMs = 10;

// Percent of a camera property as the run keeps it: truncated to a multiple of 5.
double RoundedPercent(double percent) {
  const int t = static_cast<int>(percent);
  return 5 * (t / 5);
}

// The typed pitch, made safe for the interlacer: negatives (and a value that is no
// number) would give blend fractions outside 0 to 1, so they count as 0.
double UsablePitch(double typed) { return typed >= 0.0 && std::isfinite(typed) ? typed : 0.0; }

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
  run.left_buf = swap_lr == 1 ? frame_buf1 : frame_buf0;
  run.right_buf = swap_lr == 1 ? frame_buf0 : frame_buf1;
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
  shift_max = 80;
  view_num = 9;
  KVR_CreateImage(kSlotStrip, "display", 0, 440, 2880, 240, 100);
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
}

// Re-creates "lenti-work" and "lenti-display" at a display size typed into an item. When
// either cannot be made, both stay as they were and the console says why.
bool ResizeDisplayImages(const char* item, int typed, int width, int height) {
  if (!WorkImageFits(width, height, view_num)) {
    KVR_Printf("%s %d refused: no room for the work image at %d views\n", item, typed, view_num);
    return false;
  }
  const int work_width = kvr_images[kSlotWork].width, work_height = kvr_images[kSlotWork].height;
  const int columns = WorkImageColumns(width, view_num);
  const int work = KVR_ResizeImage(kSlotWork, columns, height);
  if (RefusedForImage(work, item, typed, "lenti-work")) return false;
  if (RefusedForImage(KVR_ResizeImage(kSlotDisplay, width, height), item, typed, "lenti-display")) {
    if (work == 0) KVR_ResizeImage(kSlotWork, work_width, work_height);
    return false;
  }
  return true;
}

// A new display size, or the typed value written back when it is refused: silently above
// the limits, with a console line when its images cannot be made.
void TakeDisplaySize() {
  const int w = KVR_GetInputBoxInt(kInputWidth);
  if (w != disp_width) {
    if (w > kMaxWidth || !ResizeDisplayImages("Width", w, w, disp_height)) {
      KVR_SetInputBoxInt(kInputWidth, disp_width);
    } else {
      disp_width = w;
      resize_pending = 1;
    }
  }
  const int h = KVR_GetInputBoxInt(kInputHeight);
  if (h != disp_height) {
    if (h > kMaxHeight || !ResizeDisplayImages("Height", h, disp_width, h)) {
      KVR_SetInputBoxInt(kInputHeight, disp_height);
    } else {
      disp_height = h;
      resize_pending = 1;
    }
  }
  // The images are re-created by then; the stretch follows the new size.
  if (resize_pending == 1) {
    SetStretchFactors();
    resize_pending = 0;
  }
}

void RunPass(LentiRun& run) {
  KVR_Wait(run.wait_ms);
  TellLostCameras(run);
  if (run.wait_sync == 1) WaitForFrames(run);
  ForgetDepthOfRestartedSources(run);
  RunStereoStage(run.left_buf, run.right_buf);
  DropWorkFillTheNextStretchReplaces();
  SynthesiseViews();
  if (run.show_work == 1 && kvr_images[kSlotStrip].used.load() == 1) KVR_Update(kSlotStrip);
  // Hidden, the work image is stretched only when something looks at it.
  if (run.show_work == 1) {
    ResampleStrip();
    KVR_Update(kSlotWork);
  } else {
    ResampleStripWhenSeen();
  }
  Interlace();
  for (int k = 0; k < kButtons; ++k)
    if (KVR_GetButtonBoxCount(k) != 0) RunButtonCommand(k, run);
  pitch = UsablePitch(KVR_GetInputBoxDouble(kInputPitch));
  TakeDisplaySize();
}

void EndRun() {
  KVR_Printf("Stop\n");
  ReleaseStereoImages();
  for (int slot : {kSlotBasePicture, kSlotDepth, kSlotStrip, kSlotWork, kSlotDisplay}) KVR_DestroyImage(slot);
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
