// KVR_SetStatusText on the main window's status control (main_window.h).
#include "framework/runtime/status_text.h"

#include "framework/runtime/main_window.h"
#include "platform/window.h"

void KVR_SetStatusText(const char* text) {
  if (kvr_status_line != nullptr) platform::set_title(kvr_status_line, StatusLine(text));
}
