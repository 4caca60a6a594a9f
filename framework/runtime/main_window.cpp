// The main window's procedure, creation handling (status line, entry animation, worker
// start), keys and commands, and Exit. Relies on the platform's windows, menus, metrics
// and controls; the cameras are reached only through kvr_camera_close_hook.
#include "framework/runtime/main_window.h"

#include <unistd.h>

#include <array>

#include "base/camera_close_hook.h"
#include "base/program_close_hook.h"
#include "framework/runtime/framework_parts.h"
#include "framework/runtime/main_window_menu.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/snapping.h"
#include "framework/runtime/startup.h"
#include "framework/runtime/timing.h"
#include "framework/runtime/window_services.h"
#include "framework/runtime/worker.h"
#include "framework/runtime/worker_busy.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "platform/metrics.h"

namespace {

// Drops onto the rest place, bounces up 21 and 6 pixels; the offsets add up to 55.
constexpr std::array<int, 28> entry_offsets = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10, -6, -5, -4, -3,
                                               -2, -1, 1,  2,  3,  4,  5,  6, -3, -2, -1, 1,  2,  3};
constexpr int entry_step_ms = 20;
constexpr int entry_rest_ms = 500;
constexpr int exit_wait_ms = 2000;

MainWindowJobs jobs;
bool job_runs = false;

// A drop is taken only while nothing else runs here or in the user program and no
// picker waits for a click.
bool drops_welcome() {
  return !job_runs && kvr_running.load(std::memory_order_acquire) == 0 &&
         kvr_line_input.load(std::memory_order_acquire) == 0 &&
         pick_active.load(std::memory_order_acquire) == 0;
}

void refresh_drop_target() {
  if (kvr_main_window) platform::set_accepts_drops(kvr_main_window, drops_welcome());
}

// One job at a time; the window is no drop target while it runs.
template <typename Job>
void run_job(Job&& job) {
  if (job_runs) return;
  job_runs = true;
  refresh_drop_target();
  job();
  job_runs = false;
  refresh_drop_target();
}

// Waits on the clock without pumping messages, sleeping a millisecond at a time so that
// the second of the entry animation does not keep a processor busy.
void wait_without_pumping(int since, int ms) {
  while (MsSince(since, KVR_NowMs()) < static_cast<uint32_t>(ms)) platform::sleep_ms(1);
}

// A window manager may frame a fixed-size window other than it said beforehand; the
// frame is certain once the window is shown, so the start place is taken again from it.
void show_at_start_place(platform::WindowId window) {
  platform::show_window(window, true);
  const platform::Rect outer = platform::outer_rect(window);
  const platform::Point start = MainWindowStartPlace({outer.width(), outer.height()});
  platform::move_window(window, start.x, start.y);
}

void entry_animation(platform::WindowId window) {
  show_at_start_place(window);
  int t = KVR_NowMs();
  for (int d : entry_offsets) {
    const platform::Rect r = platform::outer_rect(window);
    platform::move_window(window, r.left, r.top + d);
    wait_without_pumping(t, entry_step_ms);
    t = KVR_NowMs();
  }
  wait_without_pumping(t, entry_rest_ms);
}

void on_create(platform::WindowId window) {
  kvr_main_window = window;
  // Clicks on the status line are the window's own (its right-button menu).
  kvr_status_line = platform::create_static_text(window, kvr_status_line_id, {0, 6, 234, 26}, "Ready",
                                                 {.pass_clicks_to_parent = true});
  entry_animation(window);
  kvr_screen_bits = platform::metrics().screen_bits_per_pixel;
  StartWorkerThread();
}

void on_key(const platform::Message& message) {
  const bool ctrl = (message.modifiers & platform::mod_ctrl) != 0;
  auto post_command = [](int command) {
    platform::Message m;
    m.type = platform::MessageType::command;
    m.command = command;
    platform::post_message(kvr_main_window, m);
  };
  switch (message.key) {
    case 'V':
      if (ctrl) post_command(kvr_command_paste);
      break;
    case 'W':
      if (ctrl) post_command(kvr_command_window_info);
      break;
    case 'S':
      if (!ctrl) StartCommand();
      break;
    case 'C':
      if (!ctrl) StopCommand();
      break;
    case 'X':
    case platform::key_escape:
      if (!ctrl) ExitCommand();
      break;
    default:
      break;
  }
}

void on_command(int command) {
  switch (command & 0xFFFF) {
    case kvr_command_start:
      StartCommand();
      break;
    case kvr_command_stop:
      StopCommand();
      break;
    case kvr_command_exit:
      ExitCommand();
      break;
    case kvr_command_paste:
    case kvr_command_image_window:
    case kvr_command_text_window:
    case kvr_command_input_box:
    case kvr_command_button_box:
    case kvr_command_window_info:
      if (jobs.command) run_job([command] { jobs.command(command & 0xFFFF); });
      break;
    default:
      break;
  }
}

void on_drop(const std::vector<std::string>& files) {
  if (jobs.drop && drops_welcome()) run_job([&files] { jobs.drop(files); });
}

intptr_t main_window_proc(platform::WindowId window, platform::Message& message) {
  using platform::MessageType;
  if (HandleSnapMessages(window, message)) return 0;
  switch (message.type) {
    case MessageType::create:
      on_create(window);
      return 0;
    case MessageType::destroy:
      platform::post_quit(0);
      return 0;
    case MessageType::sizing:
      *message.proposed = platform::outer_rect(window);
      return 0;
    case MessageType::key_down:
      on_key(message);
      return 0;
    case MessageType::command:
      on_command(message.command);
      return 0;
    case MessageType::button_down:
      if (message.button == 3) ShowMainWindowMenu(message.x, message.y);
      return 0;
    case MessageType::drop_files:
      on_drop(message.files);
      return 0;
    default:
      return platform::default_window_proc(window, message);
  }
}

}  // namespace

bool RegisterMainWindowClass(const char* class_name) {
  return platform::register_class({.name = class_name,
                                   .procedure = main_window_proc,
                                   .background = platform::colour_button_face});
}

platform::Point MainWindowStartPlace(platform::Size outer) {
  const platform::Metrics& m = platform::metrics();
  return {(m.full_screen_client_width - outer.width) / 2,
          m.full_screen_client_height + m.caption_height - outer.height - kvr_entry_drop};
}

// No close box, no window menu and nothing to minimise or maximise: the main window is
// left only by Exit, and stays where it dropped into place.
constexpr platform::WindowStyle kvr_main_window_style = {
    .close_box = false, .minimize_box = false, .maximize_box = false, .window_menu = false};

platform::WindowId CreateMainWindow(const char* class_name, const char* caption) {
  kvr_menu_bar = platform::create_menu();
  InsertMenuText(kvr_menu_bar, 0, kvr_menu_enabled, kvr_command_start, "Start(&S)");
  InsertMenuText(kvr_menu_bar, 1, kvr_menu_enabled, kvr_command_stop, "Stop(&C)");
  InsertMenuText(kvr_menu_bar, 2, kvr_menu_enabled, kvr_command_exit, "Exit(&X)");
  // The client area below the menu bar is 240 x 32; the outer size is taken as for a
  // window without one, over the whole client height.
  const platform::Size outer = platform::outer_size_for_client(
      kvr_main_client_width, platform::metrics().menu_bar_height + kvr_main_client_height, kvr_main_window_style);
  const platform::Point place = MainWindowStartPlace(outer);
  return platform::create_window({.class_name = class_name,
                                  .title = caption,
                                  .x = place.x,
                                  .y = place.y,
                                  .client_width = kvr_main_client_width,
                                  .client_height = kvr_main_client_height,
                                  .style = kvr_main_window_style,
                                  .menu_bar = kvr_menu_bar});
}

void SetMainWindowJobs(const MainWindowJobs& set) { jobs = set; }

void StartCommand() {
  if (kvr_running.load(std::memory_order_acquire) == 0) kvr_start.store(1, std::memory_order_release);
}

void StopCommand() { kvr_stop.store(1, std::memory_order_release); }

void ExitCommand() {
  // kvr_exit first: whoever sees the stop or the line input end that Exit causes also sees
  // the exit, so neither a user program nor a question takes it for a Stop.
  kvr_exit.store(1, std::memory_order_release);
  kvr_stop.store(1, std::memory_order_release);
  kvr_line_input.store(0, std::memory_order_release);
  // The wait below dispatches nothing: what the worker sends here fails at once, so its
  // clean end (cameras closed, kvr_exit 2) is not held up by an answer that cannot come.
  platform::refuse_sent_calls();
  const int t0 = KVR_NowMs();
  while (!WorkerThreadEnded() && MsSince(t0, KVR_NowMs()) <= static_cast<uint32_t>(exit_wait_ms)) {
    platform::sleep_ms(0);
  }
  if (!WorkerThreadEnded()) {
    // A thread cannot be ended safely on its own here, and exit() would run destructors
    // under it: release the cameras from this thread and end the process at once.
    // _exit flushes no streams: the logs are closed here, under their lock.
    CloseFrameworkPartsAtExit();
    if (auto finish = kvr_program_close_hook.load()) finish();
    if (auto close_cameras = kvr_camera_close_hook.load()) close_cameras();
    kvr_exit.store(2, std::memory_order_release);
    GiveUpWorkerThread();
    _exit(0);
  }
  JoinWorkerThread();
  CloseFrameworkPartsAtExit();  // what the worker's last pump opened
  platform::destroy_window(kvr_main_window);
  kvr_main_window = nullptr;
  kvr_status_line = nullptr;
}

void RunOnInterfaceThread(std::function<void()> work) { platform::post_call(kvr_main_window, std::move(work)); }
