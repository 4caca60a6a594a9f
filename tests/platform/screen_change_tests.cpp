// Screen metrics and the snap table's screen blocks after the screen changes under a
// running program (openbox on Xvfb): a smaller root window through RandR, and a work area
// set on the root by hand. A program of its own, as it changes the screen of its server.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <vector>

#include "framework/runtime/snapping.h"
#include "platform/metrics.h"
#include "window_test_support.h"
#include "x_driver.h"

using namespace platform;
using kvt::pump_until;

namespace {

// Turns every CRTC off (Xvfb answers BadMatch to a smaller screen while one shows more),
// sets the screen size, and turns them back on as they were for a size that holds them.
class ScreenSize {
 public:
  explicit ScreenSize(Display* d) : d_(d), root_(DefaultRootWindow(d)) {
    XRRScreenResources* resources = XRRGetScreenResources(d_, root_);
    for (int i = 0; resources && i < resources->ncrtc; ++i) {
      XRRCrtcInfo* info = XRRGetCrtcInfo(d_, resources, resources->crtcs[i]);
      if (info && info->mode != 0)
        crtcs_.push_back({resources->crtcs[i], info->mode, info->rotation,
                          std::vector<RROutput>(info->outputs, info->outputs + info->noutput)});
      if (info) XRRFreeCrtcInfo(info);
    }
    if (resources) XRRFreeScreenResources(resources);
    width_ = DisplayWidth(d_, DefaultScreen(d_));
    height_ = DisplayHeight(d_, DefaultScreen(d_));
  }
  ~ScreenSize() {
    if (changed_) set(width_, height_, true);
  }

  void set(int width, int height, bool crtcs_on) {
    XRRScreenResources* resources = XRRGetScreenResources(d_, root_);
    for (const Crtc& c : crtcs_)
      XRRSetCrtcConfig(d_, resources, c.id, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    const int mm_width = DisplayWidthMM(d_, DefaultScreen(d_)), mm_height = DisplayHeightMM(d_, DefaultScreen(d_));
    XRRSetScreenSize(d_, root_, width, height, mm_width * width / width_, mm_height * height / height_);
    if (crtcs_on)
      for (Crtc& c : crtcs_)
        XRRSetCrtcConfig(d_, resources, c.id, CurrentTime, 0, 0, c.mode, c.rotation, c.outputs.data(),
                         static_cast<int>(c.outputs.size()));
    XRRFreeScreenResources(resources);
    XSync(d_, False);
    changed_ = true;
  }

 private:
  struct Crtc {
    RRCrtc id;
    RRMode mode;
    Rotation rotation;
    std::vector<RROutput> outputs;
  };
  Display* d_;
  ::Window root_;
  std::vector<Crtc> crtcs_;
  int width_ = 0, height_ = 0;
  bool changed_ = false;
};

void set_work_area(Display* d, long left, long top, long width, long height) {
  long area[4] = {left, top, width, height};
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
  XSync(d, False);
}

TEST(ScreenChange, MetricsFollowASmallerScreenAndANewWorkArea) {
  kvt::XDriver driver;
  // This thread owns a window, so its connection watches the screen.
  const WindowId w = kvt::make_window("watching", 10, 10, 100, 50);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(metrics().screen_width, 1280);
  EXPECT_EQ(metrics().screen_height, 1024);
  KVR_UpdateSnapTable();

  ScreenSize screen(driver.display());
  screen.set(1024, 768, false);
  EXPECT_TRUE(pump_until([] { return metrics().screen_width == 1024; })) << metrics().screen_width;
  EXPECT_EQ(metrics().screen_height, 768);
  // The window manager writes the work area of the new screen (one per desktop): a work
  // area set before it has would be written over.
  ASSERT_TRUE(kvt::wait_until([&] {
    const std::vector<long> area = driver.property_items(driver.root(), "_NET_WORKAREA");
    return area.size() >= 4 && std::vector<long>(area.begin(), area.begin() + 4) == std::vector<long>{0, 0, 1024, 768};
  }));

  const unsigned before = metrics_generation();
  set_work_area(driver.display(), 0, 0, 1000, 700);
  EXPECT_TRUE(pump_until([] { return metrics().full_screen_client_width == 1000; }))
      << metrics().full_screen_client_width;
  EXPECT_EQ(metrics().full_screen_client_height, 700 - metrics().caption_height);
  EXPECT_GT(metrics_generation(), before);
  // The snap table's block right of the screen starts at the new work area's edge, though
  // no window moved since it was made.
  const SnapTable table = CurrentSnapTable();
  ASSERT_GE(table.count, 4);
  EXPECT_EQ(table.left[2], 1000);
  EXPECT_EQ(table.top[3], 700);
  destroy_window(w);
}

}  // namespace
