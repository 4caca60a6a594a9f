// The find-text helper on a real server: text drawn into a surface, put into a plain X
// window with XPutImage, read back and searched.
#include <gtest/gtest.h>

#include <memory>

#include "find_text.h"
#include "platform/blit.h"
#include "platform/font.h"
#include "x_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int width = 320, height = 120;
constexpr uint32_t paper = 0xD4D0C8, ink = 0x000080;

struct SurfaceDeleter {
  void operator()(platform::Surface* s) const { platform::destroy_surface(s); }
};

// A mapped window of its own showing a 32-bit surface, read back through the driver.
kvt::Picture show_and_grab(const platform::Surface& surface) {
  kvt::XDriver driver;
  Display* d = driver.display();
  ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 30, width, height, 0, 0, 0);
  XSelectInput(d, w, ExposureMask);
  XMapWindow(d, w);
  XEvent e;
  XWindowEvent(d, w, ExposureMask, &e);
  XImage* image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(surface.pixels), width, height, 32, surface.stride);
  XPutImage(d, w, DefaultGC(d, DefaultScreen(d)), image, 0, 0, 0, 0, width, height);
  image->data = nullptr;  // the surface keeps its pixels
  XDestroyImage(image);
  kvt::Picture picture = driver.grab(w);
  XDestroyWindow(d, w);
  driver.sync();
  return picture;
}

TEST(FindText, FindsDrawnTextWhereItWasDrawn) {
  std::unique_ptr<platform::Surface, SurfaceDeleter> s(platform::create_surface(width, height, 32));
  platform::fill_rect(*s, {0, 0, width, height}, paper);
  const platform::Font& console = platform::console_font();
  platform::draw_text(*s, console, 17, 9, "Cmd>start", {.colour = ink});
  platform::draw_text(*s, console, 5, 40, "初期化中...", {.colour = 0xFFFFFF, .opaque = true, .background = 0});
  platform::draw_ui_text(*s, 150, 80, "Start(S)", 0x000000, {0, 0, width, height});
  kvt::Picture picture = show_and_grab(*s);
  ASSERT_EQ(picture.width, width);

  EXPECT_EQ(kvt::find_text(picture, "Cmd>start", console, ink, paper), (kvt::TextSpot{17, 9}));
  EXPECT_EQ(kvt::find_text(picture, "初期化中", console, 0xFFFFFF, 0), (kvt::TextSpot{5, 40}));
  EXPECT_EQ(kvt::find_ui_text(picture, "Start(S)", 0x000000, paper), (kvt::TextSpot{150, 80}));

  EXPECT_FALSE(kvt::find_text(picture, "Cmd>stop", console, ink, paper));
  EXPECT_FALSE(kvt::find_text(picture, "Cmd>start", console, 0xFF0000, paper));  // other colour
  EXPECT_FALSE(kvt::find_ui_text(picture, "Start(S)", 0x808080, paper));
  EXPECT_FALSE(kvt::find_text(picture, "   ", console, ink, paper));  // no ink to look for
}

}  // namespace
