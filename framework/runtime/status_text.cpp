// KVR_SetStatusText on the main window's status control (main_window.h).
#include "framework/runtime/status_text.h"

#include "framework/runtime/main_window.h"
#include "framework/runtime/window_services.h"

void KVR_SetStatusText(const char* text) {
  SetWindowTextAnsi(kvr_status_line, StatusLine(text).c_str());
}
