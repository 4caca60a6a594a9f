// A test process that starts its private X server (with openbox when KVT_HOLD_WITH_WM
// is set), writes
// the pids of the server and the window manager to the file "pids" in its current
// directory and waits to be killed: the harness test kills it and looks for leftovers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "x_server.h"

int main() {
  kvt::XServerOptions options;
  options.window_manager = std::getenv("KVT_HOLD_WITH_WM") != nullptr;
  kvt::PrivateXServer server(options);
  if (FILE* f = std::fopen("pids.tmp", "w")) {
    std::fprintf(f, "%d %d\n", static_cast<int>(server.server_pid()),
                 static_cast<int>(server.window_manager_pid()));
    std::fclose(f);
    std::rename("pids.tmp", "pids");
  }
  for (;;) pause();
}
