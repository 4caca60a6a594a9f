// Joins the image and text windows to the runtime, which knows neither, and starts it.
#include "framework/framework_program.h"

#include "framework/image/image_requests.h"
#include "framework/runtime/startup.h"
#include "framework/text/text_requests.h"

int RunFrameworkProgram(int argc, char** argv) {
  RegisterImageWindows();
  RegisterTextWindows();
  return RunFramework(argc, argv);
}
