// The live program's sheet: chosen at start, stepped by the calibration keys in
// "lenti-display", saved and loaded from the sheet window's commands, and the
// calibration patterns shown instead of the camera's views.
#pragma once
#include <string>

#include "lenti/sheet.h"
#include "lenti/sheet_patterns.h"

// The geometry and rule the display is interlaced with. Pitch, size, view count and
// shift live in the loop's own state (pitch, disp_width, disp_height, view_num,
// shift_max); CurrentSheet joins the two.
extern lenti::Sheet live_sheet;
lenti::Sheet CurrentSheet();

// What the strip shows: the camera's views or a calibration pattern (one view lit, the
// middle one unless the keys chose another).
enum class StripContent { live_views, one_view, numbered };
extern StripContent strip_content;
int LitView();

// KVR_Ready, after the input box is open: the sheet named by KOVRAL_SHEET, else the one
// saved as default, else the standard one (a bad file: one console line, and the standard
// sheet); its pitch, width and height go into the input box items. Adds the sheet's items
// to the main window's menu.
void SetUpLiveSheet();
// A key in "lenti-display" or "lenti-eyes": pitch, slant and phase steps (0.01, 0.1 with
// Shift, 0.001 with Alt), the sheet window, patterns, the lit view, saving, loading and
// the eye window.
void TakeCalibrationKey(int slot, int key, unsigned modifiers);
// A run's start: shift and view count from the sheet as loaded or last saved.
void TakeSheetAtRunStart();
// End of a pass: the sheet commands asked for by keys and menu items since the last one.
void ServeSheetCommands();
// After the interlacer, while the eye window is open: "lenti-eyes" shows, at half size,
// what the left eye (left half) and the right eye see through the simulated sheet, at
// the views next to the middle one on either side.
void ShowWhatTheEyesSee();
