// The 55 buttons of the button box: focus, exposure, gain and white balance of both
// cameras, property pages, the loop's wait, the camera assignment, the frame wait, the
// view count and shift, and showing the intermediate images.
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <utility>

#include "app/lenti_run.h"
#include "app/lenti_state.h"
#include "app/stereo_stage.h"
#include "camera/oxc.h"
#include "framework/kovral.h"
#include "platform/surface.h"

// Turns a button number into camera calls and changes to the run's LentiRun and the shared display
// state. RunButtonCommand settles focus, waits and preset shifts by arithmetic on the number and
// the rest in a switch. A new view count goes through ChangeViewCount, which checks the size and
// re-creates the work image before view_num changes, so a refusal leaves the old count in force. A
// label's position in this table is its button number, so entries must not move.
const char* const kButtonLabels[kLabelledButtons] = {
    "(1)2cm",   "(2)90%",    "(3)80%",    "(4)70%",     "(5)5cm",      "(6)50%",
    "(7)40%",   "(8)30cm",   "(9)20%",    "(0)10%",     "(-)0%",       "",
    "ConfigLR", "ConfigL",   "Sleep 10",  "Sleep 33",   "Sleep 66",    "Sleep 100",
    "Sleep 333", "Sleep 666", "Sleep 1000", "",          "(Z)Auto_F",   "(X)Fix_F",
    "",         "",          "",          "",           "",            "",
    "",         "",          "swapLR",    "",           "",            "",
    "(S)Exp-",  "(W)Exp+",   "(Q)Gain-",  "(A)Gain+",   "(E)WB parallel", "(D)WB sync",
    "wait sync", "",         "shift-",    "shift+",     "view_num-",   "view_num+",
    "show",     "shift 1/2", "shift 1/4", "shift 1/8",  "shift 1/16",
};

// Counts the work image at 4 bytes a pixel: 800 x 480 with 2 views gives 4800 columns and
// 9,216,000 bytes, well inside the 512 MiB budget.
bool WorkImageFits(long long width, long long height, long long views) {
  width = std::max(1LL, width);
  height = std::max(1LL, height);
  views = std::max(1LL, views);
  // In this order no product can overflow, whatever ints are passed.
  if (kFrameWidth * views > platform::max_surface_side) return false;
  const long long work_width = 3 * width * views;
  // The byte product is formed only once the width is known to be within the surface limit.
  return work_width <= platform::max_surface_side && work_width * height * 4 <= kWorkImageBudgetBytes;
}

int WorkImageColumns(int width, int views) {
  // Exact in double wherever the result fits an int.
  const double columns = 3.0 * width * views;
  // Clamped before the cast, because converting a double outside int's range is undefined.
  if (columns > INT_MAX) return INT_MAX;
  if (columns < INT_MIN) return INT_MIN;
  return static_cast<int>(columns);
}

// Both formats take the same three arguments in the same order, so a changed format must keep that
// order.
bool RefusedForImage(int code, const char* item, long long typed, const char* title) {
  if (code != 2 && code != 3) return false;
  KVR_Printf(code == 2 ? "%s %lld refused: no window can show %s\n" : "%s %lld refused: no memory for %s\n", item,
             typed, title);
  return true;
}

namespace {

// Indexed by k - 14, so the order must match the "Sleep" labels: button 17 gives entry 3, 100 ms.
constexpr int kSleepMs[] = {10, 33, 66, 100, 333, 666, 1000};

void SetBoth(int property, double percent) {
  oxc_SetValue(property, 0, percent);
  oxc_SetValue(property, 1, percent);
}

void PrintExposureAndGain(const LentiRun& run) {
  KVR_Printf("Exposure: %4.1f%%, Gain: %4.1f%%\n", run.exposure, run.gain);
}

// Changes the caller's field in place and stops at 0: 3 becomes -2, then 0. At 0 already, nothing
// is sent to the cameras.
void StepDown(double& x, int property) {
  if (x > 0) {
    x -= 5;
    if (x < 0) x = 0;
    SetBoth(property, x);
  }
}

// The counterpart with a ceiling of 100: 98 becomes 103, then 100.
void StepUp(double& x, int property) {
  if (x < 100) {
    x += 5;
    if (x > 100) x = 100;
    SetBoth(property, x);
  }
}

// Walks over every property of camera 0. One that reads -1.0 is skipped, and one that runs
// automatically is set to automatic on camera 1 instead of being frozen at its present value.
void CopySettingsToCamera1() {
  for (int p = 0; p < oxc_property_count; ++p) {
    int automatic = 0;
    const double v = oxc_GetValue(p, 0, &automatic);
    if (v == -1.0) continue;
    if (automatic) oxc_SetAuto(p, 1);
    else oxc_SetValue(p, 1, v);
  }
}

// Lets the cameras find their own balance; the worker stands still meanwhile.
void WaitForCameras() { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); }

}  // namespace

// Formed in 64 bits, so that no count of views can overflow on the way.
void ChangeViewCount(long long views) {
  if (!WorkImageFits(disp_width, disp_height, views)) {
    KVR_Printf("view_num: %d (no room for %lld views)\n", view_num, views);
    return;
  }
  // The cast loses nothing for a large count, since the check above has bounded it by the surface
  // limit.
  const int columns = WorkImageColumns(disp_width, static_cast<int>(views));
  if (RefusedForImage(KVR_ResizeImage(kSlotWork, columns, disp_height), "view_num", views, "lenti-work")) return;
  // Also reached when the work slot is free (code 1), so the count can change without a work
  // image.
  view_num = static_cast<int>(views);
  KVR_Printf("view_num: %d\n", view_num);
  KVR_ResizeImage(kSlotStrip, kvr_images[kSlotBasePicture].width * view_num,
                  kvr_images[kSlotBasePicture].height);
}

void RunButtonCommand(int k, LentiRun& run) {
  if (k >= 0 && k <= 10) {
    // Button 0 gives 100, button 1 gives 90 and button 10 gives 0.
    const int focus = (10 - k) * 10;
    SetBoth(oxc_Focus, focus);
    KVR_Printf("Focus: %d%%\n", focus);
    return;
  }
  if (k >= 14 && k <= 20) {
    run.wait_ms = kSleepMs[k - 14];
    return;
  }
  if (k >= 49 && k <= 52) {
    // Halves per button: 160, 80, 40, 20, which are 1/2 to 1/16 of kMaxShift.
    shift_max = 160 >> (k - 49);
    return;
  }
  switch (k) {
    case 11:
    case 35:
      run.halted = 1;
      break;
    case 12:
      oxc_PropertyPage(0);
      CopySettingsToCamera1();
      break;
    case 13:
      oxc_PropertyPage(1);
      break;
    case 22:
      oxc_SetAuto(oxc_Focus, 0);
      oxc_SetAuto(oxc_Focus, 1);
      KVR_Printf("Focus: auto\n");
      break;
    case 23: {
      // Camera 0's present focus is written to both cameras, so they hold one common value.
      const double focus = oxc_GetValue(oxc_Focus, 0, nullptr);
      SetBoth(oxc_Focus, focus);
      KVR_Printf("Focus: %4.1f%%\n", focus);
      break;
    }
    case 32:
      // When depth is given, right_buf holds the depth frame, so the buffers must keep their roles
      // and only the flag changes.
      if (run.depth_given == 0) std::swap(run.left_buf, run.right_buf);
      swap_lr = swap_lr == 0 ? 1 : 0;
      ForgetStereoHistory();
      break;
    case 33:
      if (aiaaiouea_mode == 0) {
        aiaaiouea_mode = 1;
        KVR_Printf("aiaaiouea mode in\n");
      }
      break;
    case 34:
      if (aiaaiouea_mode != 0) {
        aiaaiouea_mode = 0;
        KVR_Printf("aiaaiouea mode out\n");
      }
      break;
    case 36:
      StepDown(run.exposure, oxc_Exposure);
      PrintExposureAndGain(run);
      break;
    case 37:
      StepUp(run.exposure, oxc_Exposure);
      PrintExposureAndGain(run);
      break;
    case 38:
      StepDown(run.gain, oxc_Gain);
      PrintExposureAndGain(run);
      break;
    case 39:
      StepUp(run.gain, oxc_Gain);
      PrintExposureAndGain(run);
      break;
    case 40: {
      KVR_Printf("Set Whitebalance [parallel]\n");
      // Each camera measures for itself; after the wait its own result is read and written back as
      // a set value. Reading before the wait would take a balance not yet settled.
      oxc_SetAuto(oxc_WhiteBalance, 0);
      oxc_SetAuto(oxc_WhiteBalance, 1);
      WaitForCameras();
      const double w0 = oxc_GetValue(oxc_WhiteBalance, 0, nullptr);
      oxc_SetValue(oxc_WhiteBalance, 0, w0);
      KVR_Printf("Whitebalance0: %4.1f%%\n", w0);
      const double w1 = oxc_GetValue(oxc_WhiteBalance, 1, nullptr);
      oxc_SetValue(oxc_WhiteBalance, 1, w1);
      KVR_Printf("Whitebalance1: %4.1f%%\n", w1);
      break;
    }
    case 41: {
      KVR_Printf("Set Whitebalance [sync]\n");
      // Only camera 0 measures here, and its result goes to both, so the two pictures share one
      // balance.
      oxc_SetAuto(oxc_WhiteBalance, 0);
      WaitForCameras();
      const double w = oxc_GetValue(oxc_WhiteBalance, 0, nullptr);
      SetBoth(oxc_WhiteBalance, w);
      KVR_Printf("Whitebalance: %4.1f%%\n", w);
      break;
    }
    case 42:
      run.wait_sync = run.wait_sync == 1 ? 0 : 1;
      KVR_Printf(run.wait_sync ? "wait sync on\n" : "wait sync off\n");
      break;
    case 44:
      shift_max = shift_max - 1 < 0 ? 0 : shift_max - 1;
      KVR_Printf("shift_max: %d\n", shift_max);
      break;
    case 45:
      if (shift_max < kMaxShift) ++shift_max;
      KVR_Printf("shift_max: %d\n", shift_max);
      break;
    case 46:
      // Steps by two with a floor of 3: 7 gives 5, and 4 gives 3. The 2LL makes the sum 64-bit
      // before ChangeViewCount checks it.
      ChangeViewCount(std::max(3LL, view_num - 2LL));
      break;
    case 47:
      ChangeViewCount(view_num + 2LL);
      break;
    case 48:
      run.show_work = run.show_work == 0 ? 1 : 0;
      // The strip and the work image follow the flag together, at zoom 100 or 0.
      KVR_Zoom(kSlotStrip, run.show_work ? 100 : 0);
      KVR_Zoom(kSlotWork, run.show_work ? 100 : 0);
      break;
    default:
      break;  // 21, 24 to 31, 43, 53, 54: no command
  }
}
