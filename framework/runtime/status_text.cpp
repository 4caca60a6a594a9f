// KVR_SetStatusText and the colour-depth text on the main window's status control
// (main_window_handles.h).
#include "framework/runtime/status_text.h"

#include <cstdio>

#include "framework/runtime/main_window_handles.h"
#include "framework/runtime/window_services.h"

void KVR_SetStatusText(const char* text) {
  SetWindowTextAnsi(kvr_status_line, StatusLine(text).c_str());
}

void ShowColourDepth() {
  char depth[32];
  std::snprintf(depth, sizeof depth, "%d-bit color", kvr_screen_bits);
  KVR_SetStatusText(depth);
}
