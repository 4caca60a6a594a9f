// The start-up sequence (instance claim, clock, tables, directories, text defaults,
// window classes, main window, status line, message loop) and shut-down.
#include "framework/runtime/startup.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/runtime/dialog_directories.h"
#include "framework/runtime/framework_parts.h"
#include "framework/runtime/mailbox.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/startup_state.h"
#include "framework/runtime/status_text.h"
#include "framework/runtime/text_defaults.h"
#include "framework/runtime/timing.h"
#include "framework/runtime/worker.h"
#include "platform/clipboard.h"
#include "platform/image_codec.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/utf8.h"

namespace {

// getcwd also fails when the path and its zero need more than kvr_dir_size bytes; "." then stands
// in, a relative name for the same directory.
std::string current_directory() {
  std::vector<char> buffer(kvr_dir_size);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

void copy_directory(char (&to)[kvr_dir_size], const std::string& directory) {
  platform::copy_utf8_cut(directory, to, kvr_dir_size);
}

// The framework tables, cleared before any window exists.
void clear_tables() {
  // Relaxed order is enough because this runs ahead of SetTextDefaults, which itself comes before
  // the worker starts. Code 0 is what the worker's loop reads as no request.
  RequestMailbox.code.store(0, std::memory_order_relaxed);
  ClearFrameworkPartTables();
}

// Only kvr_start_dir gets the separator, so a file name can be put straight after it.
void take_directories() {
  const std::string here = current_directory();
  copy_directory(kvr_open_dir, here);
  copy_directory(kvr_save_dir, here);
  copy_directory(kvr_start_dir, WithTrailingSeparator(here));
}

bool register_window_classes(const std::string& main_class) {
  return RegisterMainWindowClass(main_class.c_str()) && RegisterFrameworkPartClasses();
}

void run_message_loop() {
  platform::Message message;
  while (platform::get_message(message)) platform::dispatch_message(message);
}

}  // namespace

std::string MainWindowClassName(int instance) {
  char name[16];
  std::snprintf(name, sizeof name, "kovral_mw%d", instance);
  return name;
}

// The name claimed here is the one RunFramework later registers as the main window's class. With
// kovral_mw0 and kovral_mw1 already held, the third claim succeeds and the result is 2.
int ClaimInstanceNumber() {
  for (int n = 0; n < kvr_instance_limit; ++n) {
    if (platform::claim_display_name(MainWindowClassName(n))) return n;
  }
  return -1;
}

std::string WithTrailingSeparator(std::string directory) {
  // An empty string becomes "/", while the root stays "/" and does not turn into "//".
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

int RunFramework(int, char**) {
  if (const std::string problem = platform::attach_thread(); !problem.empty()) {
    std::fprintf(stderr, "KOVRAL: %s\n", problem.c_str());
    return 1;
  }
  kvr_instance = ClaimInstanceNumber();
  if (kvr_instance < 0) {
    platform::message_box(nullptr, "Over instance limit!", "KOVRAL");
    return 1;
  }
  InitClock();
  platform::start_image_codecs();
  clear_tables();
  take_directories();
  SetTextDefaults();
  const std::string main_class = MainWindowClassName(kvr_instance);
  if (!register_window_classes(main_class)) return 1;
  if (CreateMainWindow(main_class.c_str(), kvr_main_caption) == nullptr) return 1;

  ShowColourDepth();
  platform::set_accepts_drops(kvr_main_window, true);
  platform::update_now(kvr_main_window);

  run_message_loop();

  ReleaseTextFont();
  platform::destroy_menu(kvr_menu_bar);
  kvr_menu_bar = nullptr;
  platform::clipboard_shutdown();
  platform::stop_image_codecs();
  return EndStatus();
}
