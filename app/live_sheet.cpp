// The live sheet: its start, the calibration keys, the sheet window (text window 1) and
// the Save, Save as default and Load commands. Menu items run on the interface thread and
// keys inside the worker's pumps, so both only ask; the loop serves the requests between
// passes.
#include "app/live_sheet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "app/lenti_run.h"
#include "app/lenti_state.h"
#include "app/slot_picture.h"
#include "framework/kovral.h"
#include "lenti/sheet_file.h"
#include "lenti/simulated_eye.h"
#include "platform/file_dialog.h"
#include "platform/keys.h"

// Holds the sheet's geometry while the loop runs and lets keys, menu items and files change it.
// Pitch, display size, view count and shift live in the shared state, the other fields in
// live_sheet; CurrentSheet joins them, so anything that saves, prints or simulates must start
// there. Geometry keys act at once, while windows, patterns and files are requested as bits in one
// atomic word that ServeSheetCommands empties. A separate copy, kept_sheet, remembers the last
// loaded or saved sheet for the next run's start.
lenti::Sheet live_sheet;
StripContent strip_content = StripContent::live_views;

namespace {

constexpr int kSheetWindow = 1;
constexpr int kConsoleWindow = 0;

// The sheet as loaded or last saved, and where from ("" for the standard sheet).
lenti::Sheet kept_sheet;
std::string sheet_path;

// One bit each, so different requests can wait together in one word, and the same request made
// twice before it is served counts once.
enum SheetCommand : unsigned {
  kShowWindow = 1u << 0,
  kSave = 1u << 1,
  kSaveAsDefault = 1u << 2,
  kLoad = 1u << 3,
  kNextPattern = 1u << 4,
  kRefresh = 1u << 5,
  kEyeWindow = 1u << 6,
};

// Holds the last choice unchecked; read it through LitView, which allows for a changed view count.
int lit_view = -1;  // -1: the middle view
std::atomic<unsigned> asked{0};

// An atomic OR, so requests from two threads at the same moment are both kept.
void Ask(unsigned command) { asked.fetch_or(command); }

bool SheetWindowOpen() { return kvr_text_windows[kSheetWindow].open.load() == 1; }

const char* ContentName() {
  switch (strip_content) {
    case StripContent::one_view: return "one view lit (F4/F5 choose it)";
    case StripContent::numbered: return "numbered views";
    default: return "live views";
  }
}

// The sheet window: one block per change, so the latest values are the lines in view.
void PrintSheetWindow() {
  // Text goes to the selected window, so the sheet window is selected for the block and the
  // console again at the end. Without that last step, later console lines would land in the sheet
  // window.
  if (!SheetWindowOpen()) return;
  KVR_SelectTextWindow(kSheetWindow);
  KVR_Printf("\n-- %s --\n%s", sheet_path.empty() ? "standard sheet" : sheet_path.c_str(),
             lenti::SheetText(CurrentSheet()).c_str());
  KVR_Printf("pattern: %s\n", ContentName());
  KVR_Printf("keys in lenti-display:\n");
  KVR_Printf(" Left/Right pitch, Up/Down slant, PgUp/PgDn phase\n");
  KVR_Printf(" steps 0.01, with Shift 0.1, with Alt 0.001\n");
  KVR_Printf(" F2 sheet F3 pattern F6 save F7 default F8 load\n");
  // No newline at the end, because the next block begins with one.
  KVR_Printf(" F4/F5 lit view %d, F10 what the eyes see", LitView());
  KVR_SelectTextWindow(kConsoleWindow);
}

// As tall as one block of the window's lines (18 lines of 16 pixels, and its scroll bar).
void OpenSheetWindow() {
  KVR_OpenTextWindow(kSheetWindow, 810, 440, 420, 19 * 16);
  KVR_SelectTextWindow(kConsoleWindow);
}

// The sheet's rule cannot draw the new geometry: the coverage rule takes over.
void LeaveStandardRule(const char* why) {
  // Only the part rule is replaced, so a held key prints this line once, not at every step.
  if (live_sheet.rule != lenti::InterlaceRule::part) return;
  live_sheet.rule = lenti::InterlaceRule::coverage;
  KVR_Printf("sheet: rule = coverage (%s)\n", why);
}

// A new pitch keeps the stripe at the display's centre where it is: the phase follows.
void StepPitch(double step) {
  const double next = pitch + step;
  // Written as a negated range so that a NaN is refused as well as zero, negative and too large
  // pitches.
  if (!(next > 0.0 && next <= lenti::kMaxSheetPitch)) return;
  // x counts sub-pixels, three to a pixel, hence 1.5 times the width: 800 x 480 has its centre at
  // 1200, 240.
  const double centre_x = 1.5 * disp_width, centre_y = disp_height / 2.0;
  // The centre's distance from the phase, in lenses, taken with the old pitch; the next line
  // solves for the phase that keeps it. With slant 0, phase 0 and pitch 20 it is 60, and a step of
  // 0.1 gives 1200 - 60 x 20.1 = -6. So pitch may be assigned only afterwards.
  const double lens_phase = (centre_x - live_sheet.phase - live_sheet.slant * centre_y) / pitch;
  const double phase = centre_x - live_sheet.slant * centre_y - lens_phase * next;
  if (phase != live_sheet.phase) LeaveStandardRule("the pitch step moved the phase");
  live_sheet.phase = phase;
  pitch = next;
  KVR_SetInputBoxDouble(kInputPitch, next);
}


// Pitch, width and height as if typed into the input box (the loop's refusal rules
// apply); shift and view count as the buttons set them.
void ApplySheet(const lenti::Sheet& sheet, bool running) {
  live_sheet = sheet;
  kept_sheet = sheet;
  pitch = sheet.pitch;
  KVR_SetInputBoxInt(kInputWidth, sheet.width);
  KVR_SetInputBoxInt(kInputHeight, sheet.height);
  KVR_SetInputBoxDouble(kInputPitch, sheet.pitch);
  // At set-up, shift and view count wait in kept_sheet until TakeSheetAtRunStart takes them.
  if (running) {
    shift_max = sheet.shift;
    // An equal count is skipped, which spares re-creating the images. ChangeViewCount may refuse
    // the new one, and view_num then keeps its old value.
    if (sheet.views != view_num) ChangeViewCount(sheet.views);
  }
}

std::optional<std::string> AskSheetFile(platform::FileDialogKind kind) {
  platform::FileDialogRequest request;
  request.kind = kind;
  request.title = kind == platform::FileDialogKind::open ? "Load sheet" : "Save sheet";
  request.filters = {{"Sheets (*.sheet)", "*.sheet"}};
  request.folder = lenti::SheetFolder();
  request.name = kind == platform::FileDialogKind::save ? "new.sheet" : "";
  // Adds the extension only where it is missing: "a" becomes "a.sheet" and "a.sheet" stays, so
  // applying it again to the result changes nothing.
  request.written_name = [](const std::string& path, int) { return path.ends_with(".sheet") ? path : path + ".sheet"; };
  const auto result = platform::run_file_dialog(kvr_images[kSlotDisplay].hwnd, request);
  if (!result) return std::nullopt;
  return request.written_name(result->path, 1);
}

// The sheet is checked before the file is written, and kept_sheet and sheet_path change only after
// the write succeeds. A failed save therefore leaves both as they were.
void Save(const std::string& path) {
  const lenti::Sheet sheet = CurrentSheet();
  if (const std::string fault = lenti::SheetFault(sheet); !fault.empty()) {
    KVR_Printf("sheet not saved: %s\n", fault.c_str());
    return;
  }
  if (const std::string fault = lenti::WriteSheetFile(path, sheet); !fault.empty()) {
    KVR_Printf("sheet not saved: %s\n", fault.c_str());
    return;
  }
  kept_sheet = sheet;
  sheet_path = path;
  KVR_Printf("sheet saved: %s\n", path.c_str());
}

// A cancelled dialog or an unreadable file returns before anything changes, so the present sheet
// stays in force.
void Load() {
  const std::optional<std::string> path = AskSheetFile(platform::FileDialogKind::open);
  if (!path) return;
  const lenti::SheetReading reading = lenti::ReadSheetFile(*path);
  if (!reading.ok) {
    KVR_Printf("sheet not loaded: %s\n", lenti::SheetFaultLine(*path, reading).c_str());
    return;
  }
  sheet_path = *path;
  ApplySheet(reading.sheet, true);
  KVR_Printf("sheet loaded: %s\n", path->c_str());
}

}  // namespace

void TakeCalibrationKey(int slot, int key, unsigned modifiers) {
  if (slot != kSlotDisplay && slot != kSlotEyes) return;
  // Alt wins when Shift is held too.
  const double step = (modifiers & platform::mod_alt) ? 0.001 : (modifiers & platform::mod_shift) ? 0.1 : 0.01;
  switch (key) {
    case platform::key_left: StepPitch(-step); break;
    case platform::key_right: StepPitch(step); break;
    case platform::key_up:
    case platform::key_down:
      LeaveStandardRule("the slant changed");
      live_sheet.slant += key == platform::key_up ? step : -step;
      break;
    case platform::key_page_up:
    case platform::key_page_down:
      LeaveStandardRule("the phase changed");
      live_sheet.phase += key == platform::key_page_up ? step : -step;
      break;
    case platform::key_f1 + 1: Ask(kShowWindow); return;
    case platform::key_f1 + 2: Ask(kNextPattern); return;
    case platform::key_f1 + 3:
    case platform::key_f1 + 4:
      // Starts from LitView, so the first press moves from the middle: with 5 views, F5 goes from
      // view 2 to 3. The clamp stops at the first and last view.
      lit_view = std::clamp(LitView() + (key == platform::key_f1 + 3 ? -1 : 1), 0, view_num - 1);
      break;
    case platform::key_f1 + 9: Ask(kEyeWindow); return;
    case platform::key_f1 + 5: Ask(kSave); return;
    case platform::key_f1 + 6: Ask(kSaveAsDefault); return;
    case platform::key_f1 + 7: Ask(kLoad); return;
    default: return;
  }
  // Reached by the keys that changed a value. kRefresh has no branch of its own; it only makes the
  // word non-zero, so that the sheet window is printed again.
  Ask(kRefresh);
}

// A choice beyond the present count falls back to the middle: view 6 of 5 gives 2. The choice
// itself is kept and applies again if the count grows.
int LitView() { return lit_view >= 0 && lit_view < view_num ? lit_view : view_num / 2; }

void ShowWhatTheEyesSee() {
  SlotPicture display, eyes;
  if (!TakeSlotPicture(kSlotEyes, eyes) || !TakeSlotPicture(kSlotDisplay, display)) return;
  const lenti::Sheet sheet = CurrentSheet();
  const lenti::ConstPixelView shown{display.words, display.width, display.height, display.width};
  // The eyes stand one view to either side of the middle: with 5 views the middle is 2, and they
  // are at 1 and 3.
  const double middle = (view_num - 1) / 2.0;
  for (int eye = 0; eye < 2; ++eye) {
    const lenti::Picture seen = lenti::SeeThroughSheet(sheet, shown, {middle + (eye == 0 ? -1.0 : 1.0), 1.0});
    const int half = eyes.width / 2, left = eye * half;
    // Takes every second row and column, so each half of the window shows one eye's picture at
    // half size. The bounds test both pictures, as their sizes may differ.
    for (int y = 0; y < eyes.height && 2 * y < seen.height; ++y)
      for (int x = 0; x < half && 2 * x < seen.width; ++x) eyes.row(y)[left + x] = seen.row(2 * y)[2 * x];
  }
  KVR_Update(kSlotEyes);
}

lenti::Sheet CurrentSheet() {
  lenti::Sheet sheet = live_sheet;
  sheet.pitch = pitch;
  sheet.width = disp_width;
  sheet.height = disp_height;
  sheet.views = view_num;
  sheet.shift = shift_max;
  return sheet;
}

void SetUpLiveSheet() {
  const lenti::ChosenSheet chosen = lenti::ChooseSheet();
  if (!chosen.fault.empty()) KVR_Printf("sheet %s; the standard sheet is used\n", chosen.fault.c_str());
  sheet_path = chosen.path;
  ApplySheet(chosen.sheet, false);
  if (!chosen.path.empty()) KVR_Printf("sheet: %s\n", chosen.path.c_str());
  KVR_AppendMainMenuItem("Sheet Window", [] { Ask(kShowWindow); });
  KVR_AppendMainMenuItem("Save Sheet", [] { Ask(kSave); });
  KVR_AppendMainMenuItem("Save Sheet as Default", [] { Ask(kSaveAsDefault); });
  KVR_AppendMainMenuItem("Load Sheet...", [] { Ask(kLoad); });
  KVR_AppendMainMenuItem("Next Pattern", [] { Ask(kNextPattern); });
  KVR_AppendMainMenuItem("Eye Window", [] { Ask(kEyeWindow); });
}

// Reads kept_sheet, not the live values, so shift and view count set by buttons but not saved do
// not carry over into a new run.
void TakeSheetAtRunStart() {
  shift_max = kept_sheet.shift;
  view_num = kept_sheet.views;
}

void ServeSheetCommands() {
  // Takes and clears all the bits in one step; a request arriving after this waits for the next
  // call.
  const unsigned commands = asked.exchange(0);
  if (commands == 0) return;
  if (commands & kShowWindow) OpenSheetWindow();
  if (commands & kEyeWindow) {
    // The same command closes an open eye window.
    if (kvr_images[kSlotEyes].used.load() == 1) KVR_DestroyImage(kSlotEyes);
    else KVR_CreateImage(kSlotEyes, "lenti-eyes", 0, 0, disp_width, (disp_height + 1) / 2, 100);
  }
  if (commands & kNextPattern) {
    strip_content = strip_content == StripContent::live_views ? StripContent::one_view
                    : strip_content == StripContent::one_view ? StripContent::numbered
                                                              : StripContent::live_views;
    KVR_Printf("pattern: %s\n", ContentName());
  }
  if (commands & kSave) {
    // The default sheet is not overwritten by a plain Save, which asks for a name instead;
    // kSaveAsDefault is the way to replace it.
    if (sheet_path.empty() || sheet_path == lenti::SheetPath(lenti::kDefaultSheetName)) {
      if (const std::optional<std::string> path = AskSheetFile(platform::FileDialogKind::save)) Save(*path);
    } else {
      Save(sheet_path);
    }
  }
  if (commands & kSaveAsDefault) Save(lenti::SheetPath(lenti::kDefaultSheetName));
  // Comes after the saves, so when both are waiting, the present sheet is written before another
  // replaces it.
  if (commands & kLoad) Load();
  // Printed last, so the block shows the values after all the commands above.
  PrintSheetWindow();
}
