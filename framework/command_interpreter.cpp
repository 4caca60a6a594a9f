// The interpreter's table: exit and start go to the main window as its keys, ver to the
// current text window as its About command, help and color print; then the program's own.
#include "framework/command_interpreter.h"

#include <cstring>

#include "framework/image/drawing_state.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/text/text_slots.h"
#include "framework/text/text_window.h"
#include "framework/text/text_window_menu.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/message.h"

namespace {

void post_key_to_main_window(int key) {
  platform::Message m;
  m.type = platform::MessageType::key_down;
  m.key = key;
  platform::post_message(kvr_main_window, m);
}

void post_about_to_current_text_window() {
  // The index is loaded once into n, so the range check and the array access below use the same
  // value even if another thread changes the current window in between.
  const int n = kvr_current_text_window.load(std::memory_order_acquire);
  // With an index outside the table nothing is posted, yet KVR_Command still returns 0 for ver.
  if (n < 0 || n >= KVR_TEXT_WINDOWS) return;
  platform::Message m;
  m.type = platform::MessageType::command;
  m.command = kvr_command_about;
  platform::post_message(kvr_text_windows[n].window, m);
}

// The prompt's print pumps the window's messages. What was typed before it (the space
// that opened it) is handled first, as the console's keys; from the print on, the line
// input is marked, so that keys typed as soon as "Cmd>" shows are the line's.
void read_command_line(char* line) {
  const int n = kvr_current_text_window.load(std::memory_order_acquire);
  if (n < 0 || n >= KVR_TEXT_WINDOWS || kvr_text_windows[n].open.load(std::memory_order_acquire) != 1) return;
  KVR_DoEvents();
  kvr_line_input.store(n + 1, std::memory_order_release);
  KVR_Printf("Cmd>");
  KVR_Input(line);
}

bool (*program_commands)(const char* line) = nullptr;
const char* program_help_line = nullptr;

void print_colours() {
  // Each channel is shifted down and masked to its byte: 0xFF8000 prints 255, 128 and 0. A palette
  // index below 256 shows up in the Blue line alone.
  KVR_Printf("Red  :%3d\n", static_cast<int>((kvr_color >> 16) & 0xFF));
  KVR_Printf("Green:%3d\n", static_cast<int>((kvr_color >> 8) & 0xFF));
  KVR_Printf("Blue :%3d\n", static_cast<int>(kvr_color & 0xFF));
  KVR_Printf("kvr_tttc=%06x\n", static_cast<unsigned>(kvr_tttc));
  KVR_Printf("kvr_tc=%06x\n", static_cast<unsigned>(kvr_tc));
}

}  // namespace

void SetProgramCommands(bool (*run)(const char* line), const char* help_line) {
  program_commands = run;
  program_help_line = help_line;
}

int KVR_Command() {
  char line[256] = "";
  read_command_line(line);
  if (std::strcmp(line, "exit") == 0) {
    post_key_to_main_window(platform::key_escape);
    platform::sleep_ms(1);
  } else if (std::strcmp(line, "start") == 0) {
    post_key_to_main_window('S');
  } else if (std::strcmp(line, "help") == 0) {
    KVR_Printf("Command list:exit help start ver color\n");
    if (program_help_line) KVR_Printf("%s\n", program_help_line);
  } else if (std::strcmp(line, "ver") == 0) {
    post_about_to_current_text_window();
  } else if (std::strcmp(line, "color") == 0) {
    print_colours();
  } else if (!program_commands || !program_commands(line)) {
    KVR_Printf("Invalid command\n");
    return 1;
  }
  return 0;
}
