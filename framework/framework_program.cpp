// Joins the image and text windows to the runtime, which knows neither; the report and
// the command interpreter, which read both, to the text windows' menu; the main window's
// commands and drops to the main window; then starts the runtime.
#include "framework/framework_program.h"

#include "framework/command_interpreter.h"
#include "framework/image/image_requests.h"
#include "framework/main_window_commands.h"
#include "framework/main_window_drops.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/startup.h"
#include "framework/text/text_requests.h"
#include "framework/text/text_window_menu.h"
#include "framework/window_info.h"

int RunFrameworkProgram(int argc, char** argv) {
  RegisterImageWindows();
  RegisterTextWindows();
  SetWindowInfoReport(KVR_WindowInfo);
  SetCommandInterpreter(KVR_Command);
  SetMainWindowJobs({.command = RunMainWindowCommand, .drop = OpenDroppedFiles});
  return RunFramework(argc, argv);
}
