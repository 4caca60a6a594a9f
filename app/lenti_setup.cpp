// Set-up of the application: console, cameras into the application's frame buffers,
// start values, the input box, and the request to start the main loop at once.
#include "app/display_recording.h"
#include "app/lenti_state.h"
#include "app/live_sheet.h"
#include "app/program_commands.h"
#include "app/quilt.h"
#include "camera/oxc.h"
#include "framework/command_interpreter.h"
#include "framework/image/image_extensions.h"
#include "framework/image/image_window_input.h"
#include "framework/kovral.h"

namespace {

// Keys the image windows leave unused: the recording's, else the calibration's.
void TakeProgramKey(int slot, int key, unsigned modifiers) {
  if (!TakeRecordingKey(slot, key)) TakeCalibrationKey(slot, key, modifiers);
}

}  // namespace

void KVR_Ready() {
  KVR_OpenTextWindow(0, 648, 0, 439, 135);
  KVR_Printf("初期化中...\n");
  const int result = oxc_Open(15.0);
  if (result != 0) {
    KVR_Printf("Error %d\n", result);
    return;
  }
  if (oxc_opened.load()) {
    if (oxc_count.load() >= 1) oxc_cameras[0].destination.store(frame_buf0);
    if (oxc_count.load() >= 2) oxc_cameras[1].destination.store(frame_buf1);
  }
  SetProgramCommands(RunProgramCommand, kProgramCommandsHelp);
  pitch = 17.357;
  kvr_start.store(1);
  disp_width = kStartDisplayWidth;
  disp_height = kStartDisplayHeight;
  view_num = 2;
  pic_num = 2;
  KVR_OpenInputBox(648, 169, 5);
  KVR_SetInputBoxTitle(0, "Width");
  KVR_SetInputBoxInt(0, kStartDisplayWidth);
  KVR_SetInputBoxTitle(1, "Height");
  KVR_SetInputBoxInt(1, kStartDisplayHeight);
  KVR_SetInputBoxTitle(2, "Pic_num");
  KVR_SetInputBoxInt(2, 2);
  KVR_SetInputBoxTitle(3, "View_num");
  KVR_SetInputBoxInt(3, 2);
  KVR_SetInputBoxTitle(4, "Pitch");
  KVR_SetInputBoxDouble(4, 17.357);
  SetUpLiveSheet();
  // The main window's menu: the sheet's items, then the recording's.
  AddRecordingControls();
  AddImageMenuItem(kSlotStrip, "Save views as quilt", SaveQuiltOfSlot);
  KVR_SetImageKeyHandler(TakeProgramKey);
}
