// The process entry of framework programs; the user program supplies KVR_Ready and
// KVR_Main. It joins the image and text windows to the runtime, which knows neither,
// and is kept in a library of its own so that libraries using the framework have no main.
#include "framework/image/image_requests.h"
#include "framework/runtime/startup.h"
#include "framework/text/text_requests.h"

int main(int argc, char** argv) {
  RegisterImageWindows();
  RegisterTextWindows();
  return RunFramework(argc, argv);
}
