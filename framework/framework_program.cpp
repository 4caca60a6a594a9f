// Joins the image and text windows to the runtime, which knows neither, and the report,
// which reads both, and the command interpreter to the text windows' menu; then starts
// the runtime.
#include "framework/framework_program.h"

#include "framework/command_interpreter.h"
#include "framework/image/image_requests.h"
#include "framework/runtime/startup.h"
#include "framework/text/text_requests.h"
#include "framework/text/text_window_menu.h"
#include "framework/window_info.h"

int RunFrameworkProgram(int argc, char** argv) {
  RegisterImageWindows();
  RegisterTextWindows();
  SetWindowInfoReport(KVR_WindowInfo);
  SetCommandInterpreter(KVR_Command);
  return RunFramework(argc, argv);
}
