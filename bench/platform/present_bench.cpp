// Times presenting a surface in a window per call, including the wait until the server
// holds the picture, on a private Xvfb: 1:1 at 800 x 480 and 2880 x 240 (32-bit and
// 8-bit), and 800 x 480 stretched to 1600 x 960 in both stretch modes. Prints the median
// and the 90th percentile. KOVRAL_NO_SHM=1 / KOVRAL_NO_RENDER=1 measure the fallbacks.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "machine_report.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/x11/x11_native.h"
#include "x_server.h"

namespace {

// bits selects how the surface is filled, through row32 or row8. mode matters only when the
// destination size differs from the surface.
struct Case {
  const char* name;
  int width, height, bits;
  int dest_width, dest_height;  // equal to the surface: 1:1
  platform::StretchMode mode;
};

// Returns only after the window's first Expose event, so drawing does not start before the window
// is on the screen.
Window open_window(Display* d, int w, int h) {
  XSetWindowAttributes a{};
  // Lets the window be mapped at its exact place and size without a window manager taking part.
  a.override_redirect = True;
  // Selected at creation, before the map request: an Expose sent before the selection would be
  // lost, and the wait below would block for good.
  a.event_mask = ExposureMask;
  Window window = XCreateWindow(d, DefaultRootWindow(d), 0, 0, w, h, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
  XMapWindow(d, window);
  XEvent event;
  XWindowEvent(d, window, ExposureMask, &event);
  return window;
}

void run(Display* d, const Case& c) {
  platform::Surface* s = platform::create_surface(c.width, c.height, c.bits);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      // The 8-bit surface keeps only the lowest byte, which is (7 * x + y) mod 256: pixel (10, 3)
      // gets 73.
      uint32_t v = (x * 0x10307u + y * 0x30501u) & 0xFFFFFF;
      if (c.bits == 32)
        s->row32(y)[x] = v;
      else
        s->row8(y)[x] = static_cast<uint8_t>(v);
    }
  Window window = open_window(d, c.dest_width, c.dest_height);
  auto presenter = std::make_unique<platform::Presenter>(platform::Presenter::for_x_window(d, window));
  const platform::Rect source{0, 0, c.width, c.height}, dest{0, 0, c.dest_width, c.dest_height};
  // Equal sizes take the 1:1 path, others the scaled one. The timed call includes this comparison,
  // which costs next to nothing beside a present.
  auto present = [&] {
    return source.width() == dest.width() && source.height() == dest.height()
               ? presenter->present(*s)
               : presenter->present_scaled(*s, source, dest, c.mode);
  };
  // Untimed rounds, so that one-time costs of the first presents stay out of the samples.
  for (int i = 0; i < 30; ++i) present();
  std::vector<double> ms;
  for (int i = 0; i < 400; ++i) {
    // Changes one element per round, up to index 399, so no two successive presents send the same
    // picture.
    s->pixels[i] ^= 0xFF;  // a new frame each time
    const auto t0 = std::chrono::steady_clock::now();
    present();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s median %7.3f ms  p90 %7.3f ms\n", c.name, ms[ms.size() / 2], ms[ms.size() * 9 / 10]);
  // The presenter was made for this window and goes first, while the window and the connection
  // still exist; the surface goes last.
  presenter.reset();
  XDestroyWindow(d, window);
  platform::destroy_surface(s);
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  kvt::PrivateXServer server({.window_manager = false, .width = 1920, .height = 1200});
  Display* d = platform::native::open_connection();
  if (!d) {
    std::printf("cannot open the private X server\n");
    return 1;
  }
  using platform::StretchMode;
  // The 2880-pixel window is wider than the 1920-pixel screen, so the server clips its right part.
  // In the last case each destination pixel stands for 4 x 4 = 16 source pixels, in the one before
  // for 2 x 2 = 4.
  const Case cases[] = {
      {"1:1 800x480 32-bit", 800, 480, 32, 800, 480, StretchMode::color_on_color},
      {"1:1 2880x240 32-bit", 2880, 240, 32, 2880, 240, StretchMode::color_on_color},
      {"1:1 800x480 8-bit", 800, 480, 8, 800, 480, StretchMode::color_on_color},
      {"800x480 -> 1600x960 COLORONCOLOR", 800, 480, 32, 1600, 960, StretchMode::color_on_color},
      {"800x480 -> 1600x960 HALFTONE", 800, 480, 32, 1600, 960, StretchMode::halftone},
      {"2880x240 -> 1440x120 HALFTONE", 2880, 240, 32, 1440, 120, StretchMode::halftone},
      {"2880x240 -> 720x60 HALFTONE (averaged)", 2880, 240, 32, 720, 60, StretchMode::halftone},
  };
  {
    // A throwaway window, only to learn which paths a presenter picks on this server for the
    // heading. The inner block ends the presenter before its window is destroyed.
    Window probe = open_window(d, 8, 8);
    {
      platform::Presenter presenter = platform::Presenter::for_x_window(d, probe);
      std::printf("Presenting per call on Xvfb 1920x1200x24: %s, %s (goal: 1:1 800x480 under 0.3 ms)\n",
                  presenter.uses_shared_memory() ? "MIT-SHM" : "XPutImage",
                  presenter.uses_render() ? "XRender scaling" : "software scaling");
    }
    XDestroyWindow(d, probe);
  }
  for (const Case& c : cases) run(d, c);
  // Closed by hand before main returns, as the private server stops only when its object goes out
  // of scope.
  platform::native::close_connection(d);
  return 0;
}
