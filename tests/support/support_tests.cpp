// The harness itself: the private server is ours, input arrives, pixels read back.
#include <gtest/gtest.h>
// Xlib after GoogleTest: its macros None and Bool break GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "x_driver.h"

namespace {

// Owns the window but borrows the display, which therefore has to stay open until the window is
// destroyed.
struct RawWindow {
  Display* d;
  ::Window w;
  RawWindow(Display* display, int x, int y, int width, int height, unsigned long colour)
      : d(display) {
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, width, height, 0, 0, colour);
    XStoreName(d, w, "harness-window");
    XSelectInput(d, w, ButtonPressMask | KeyPressMask | ExposureMask);
    XMapRaised(d, w);
    // Waits until the server has handled the requests, so the window exists there before another
    // connection looks for it.
    XSync(d, False);
  }
  ~RawWindow() {
    XDestroyWindow(d, w);
    XSync(d, False);
  }
  bool next_event(int type, XEvent& e) {
    // Takes the first event of this type out of the queue and leaves the others, so an Expose in
    // between does no harm and a second call finds the next one.
    return kvt::wait_until([&] { return XCheckTypedWindowEvent(d, w, type, &e); });
  }
};

TEST(Harness, DisplayIsPrivate) {
  const char* display = getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  // A leading colon means a display without a host name, reached on this machine.
  EXPECT_EQ(display[0], ':');
}

TEST(Harness, ClicksKeysAndPixelsReachTheServer) {
  kvt::XDriver x;
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  {
    // The inner scope destroys the window before XCloseDisplay below takes away its connection.
    RawWindow win(d, 100, 120, 64, 48, 0x336699);
    ASSERT_NE(x.wait_for_window("harness-window"), 0u);
    kvt::Rect r = x.client_rect(win.w);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 120);
    EXPECT_EQ(r.width, 64);

    // The click is in root coordinates: 110 - 100 and 130 - 120 give (10, 10) in the window.
    x.click(110, 130);
    XEvent e;
    ASSERT_TRUE(win.next_event(ButtonPress, e));
    EXPECT_EQ(e.xbutton.x, 10);
    EXPECT_EQ(e.xbutton.y, 10);

    // Key events follow the focus, so the window needs it before the stroke is sent.
    XSetInputFocus(d, win.w, RevertToParent, CurrentTime);
    XSync(d, False);
    x.key_stroke(XK_a, {XK_Shift_L});
    ASSERT_TRUE(win.next_event(KeyPress, e));  // Shift itself comes first
    ASSERT_TRUE(win.next_event(KeyPress, e));
    // Index 1 picks the shifted symbol of the key; the state checked next shows that Shift was
    // already down when the key was pressed.
    EXPECT_EQ(XLookupKeysym(&e.xkey, 1), static_cast<KeySym>(XK_A));
    EXPECT_TRUE(e.xkey.state & ShiftMask);

    kvt::Picture p = x.grab(win.w);
    ASSERT_EQ(p.width, 64);
    EXPECT_EQ(p.at(0, 0), 0x336699u);
    // The last pixel of the 64 x 48 window shows that the picture covers it up to its far corner.
    EXPECT_EQ(p.at(63, 47), 0x336699u);
  }
  XCloseDisplay(d);
}

// Ended and reaped, or ended and waiting for whoever adopted it.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // No stat file means that the process has ended and been reaped.
  if (!std::getline(stat, line)) return true;
  const auto after_name = line.rfind(')');
  // The state follows the last parenthesis, as the name may contain some itself: "42 (Xvfb) Z 1"
  // counts as gone, the same line with S does not.
  return after_name != std::string::npos && line.compare(after_name, 3, ") Z") == 0;
}

TEST(Harness, AKilledTestProcessLeavesNoServerBehind) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
  };
  const Case cases[] = {{"server alone", {}}, {"with a window manager", {"KVT_HOLD_WITH_WM=1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvt::ChildProcess test_process("kvt_hold");
    test_process.start(KVT_HOLD_X_SERVER, c.environment);
    const std::string pids_file = test_process.directory() + "/pids";
    // The helper writes pids.tmp and then renames it, so once this name exists both numbers are in
    // it.
    ASSERT_TRUE(kvt::wait_until([&] { return std::ifstream(pids_file).good(); }));
    int server = 0, window_manager = 0;
    std::ifstream(pids_file) >> server >> window_manager;
    ASSERT_GT(server, 0);
    // Shows that the server was alive before the kill; otherwise the wait below could succeed
    // without proving anything.
    ASSERT_FALSE(process_gone(server));
    // SIGKILL gives the helper no chance to run its destructors, so the server has to end without
    // the helper's help.
    test_process.kill_now();
    EXPECT_TRUE(kvt::wait_until([&] { return process_gone(server); }));
    if (window_manager > 0) {
      EXPECT_TRUE(kvt::wait_until([&] { return process_gone(window_manager); }));
    }
    // What a failed check leaves would otherwise outlive the suite.
    if (!process_gone(server)) kill(server, SIGKILL);
    if (window_manager > 0 && !process_gone(window_manager)) kill(window_manager, SIGKILL);
  }
}

}  // namespace
