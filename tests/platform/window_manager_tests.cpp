// Windows under a real window manager (openbox on Xvfb): frames and metrics, outer
// placement, fixed sizes against the user's drags, user drags giving moving / sizing,
// the close box, owners and the foreground.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>

#include <thread>

#include "platform/keys.h"
#include "platform/menu.h"
#include "platform/metrics.h"
#include "platform/x11/x11_native.h"
#include "window_test_support.h"
#include "x_driver.h"
#include "x_server.h"

using namespace platform;
using kvt::message_log;
using kvt::pump_until;

namespace {

using kvt::make_window;
// The menu bar test builds its window with create_window directly, so it has to register this
// class itself; the other windows get that from make_window. Registration returns early for a
// known name, so whichever call comes first in the program fixes the class background.
constexpr const char* recording = kvt::recording_class;

WindowStyle sizable() {
  WindowStyle s;
  s.resizable = true;
  return s;
}

// Compares an origin-and-size rect from the X side with a platform rect of edges, where right and
// bottom lie just past the last pixel: 120, 140, 300, 200 matches left 120, top 140, right 420,
// bottom 340.
bool same(const kvt::Rect& a, const Rect& b) {
  return a.x == b.left && a.y == b.top && a.width == b.width() && a.height == b.height();
}

// Gives each test an empty message log and no hook. Both are function-local statics shared by the
// whole program, so whatever a test leaves in them would be seen by the next one.
class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    message_log().clear();
    kvt::message_hook() = nullptr;
  }
  // Several hooks count or rewrite messages; dropping them here keeps them from running for
  // windows of later tests, including tests outside this fixture.
  void TearDown() override { kvt::message_hook() = nullptr; }

  // A user's drag with the left button: press, move in steps, release, while this
  // thread keeps pumping its messages.
  void drag(int from_x, int from_y, int dx, int dy) {
    driver.move_pointer(from_x, from_y);
    driver.press_button(1);
    constexpr int steps = 6;
    for (int i = 1; i <= steps; ++i) {
      // Multiplying before dividing makes the last step land exactly on the target: dx = 100 gives
      // 16, 33, 50, 66, 83, 100.
      driver.move_pointer(from_x + dx * i / steps, from_y + dy * i / steps);
      // The predicate never holds, so this dispatches messages for the full 20 ms and then returns
      // false, which is expected and ignored.
      kvt::pump_until([] { return false; }, std::chrono::milliseconds(20));
    }
    driver.release_button(1);
  }

  // Asks the window manager to run a resize of the window from its bottom-right corner
  // the way a client-side grip would, with the button held, then drags.
  void resize_by_request(WindowId w, int dx, int dy) {
    Rect outer = outer_rect(w);
    // Right and bottom are exclusive, so subtracting 2 puts the press just inside the corner of
    // the frame.
    int x = outer.right - 2, y = outer.bottom - 2;
    driver.move_pointer(x, y);
    driver.press_button(1);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = native::top_xid(w);
    e.xclient.message_type = XInternAtom(driver.display(), "_NET_WM_MOVERESIZE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = x;
    e.xclient.data.l[1] = y;
    e.xclient.data.l[2] = 4;  // size from the bottom-right corner
    // The button the window manager should take as held; it has to match the one pressed above,
    // whose release ends the resize.
    e.xclient.data.l[3] = 1;
    e.xclient.data.l[4] = 1;
    // Window manager requests go to the root window with the substructure masks, which is how the
    // client that manages the root receives them; the window meant is named inside the event.
    XSendEvent(driver.display(), driver.root(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    driver.sync();
    // Leaves the window manager time to take over the pointer before it moves, so that the steps
    // below count as part of the resize.
    kvt::pump_until([] { return false; }, std::chrono::milliseconds(50));
    for (int i = 1; i <= 4; ++i) {
      driver.move_pointer(x + dx * i / 4, y + dy * i / 4);
      kvt::pump_until([] { return false; }, std::chrono::milliseconds(20));
    }
    driver.release_button(1);
  }

  // Lets the window manager and this thread's queue settle.
  void settle() { kvt::pump_until([] { return false; }, std::chrono::milliseconds(300)); }

  kvt::XDriver driver;
};

TEST_F(WindowManagerTest, MetricsComeFromTheFrameTheWindowManagerDraws) {
  const Metrics& m = metrics();
  EXPECT_GT(m.caption_height, 0);
  EXPECT_GE(m.frame_width, 0);
  EXPECT_EQ(m.min_window_width, 2 * m.frame_width + 104);
  // The minimum follows from the measured frame: with a caption of 20 and a frame width of 1 it is
  // 23 high, and 106 wide by the line above.
  EXPECT_EQ(m.min_window_height, m.caption_height + 2 * m.frame_width + 1);
  EXPECT_EQ(m.screen_bits_per_pixel, 32);
  EXPECT_LE(m.full_screen_client_width, m.screen_width);
  EXPECT_EQ(m.full_screen_client_height + m.caption_height, 1024);  // openbox: no panels

  for (bool resizable : {false, true}) {
    WindowStyle style;
    style.resizable = resizable;
    WindowId w = make_window("frame", 100, 100, 200, 150, style);
    // The size computed from the style alone must equal the size the server reports for the framed
    // window, for both styles, as their frames may differ.
    Size expected = outer_size_for_client(200, 150, style);
    kvt::Rect seen = driver.outer_rect(native::top_xid(w));
    EXPECT_EQ(seen.width, expected.width) << "resizable " << resizable;
    EXPECT_EQ(seen.height, expected.height) << "resizable " << resizable;
    destroy_window(w);
  }
}

TEST_F(WindowManagerTest, PositionsAreTheOuterTopLeftAndRectsMatchTheServer) {
  WindowId w = make_window("placed", 120, 140, 300, 200);
  kvt::XWindowId xid = native::top_xid(w);
  kvt::Rect outer = driver.outer_rect(xid);
  EXPECT_EQ(outer.x, 120);
  EXPECT_EQ(outer.y, 140);
  EXPECT_TRUE(same(outer, outer_rect(w)));
  EXPECT_TRUE(same(driver.client_rect(xid), client_rect_on_screen(w)));
  move_window(w, 200, 220);
  // Nothing is pumped between the move and this check, so move_window is expected to have taken
  // effect by the time it returns.
  EXPECT_EQ(driver.outer_rect(xid).x, 200);
  EXPECT_EQ(driver.outer_rect(xid).y, 220);
  EXPECT_EQ(outer_rect(w).left, 200);
  settle();
  // Messages are logged when they are dispatched, hence the settling first. The log has been
  // filling since before the window was created, so a count of one also shows that the initial
  // placement sent no move.
  EXPECT_EQ(message_log().count(w, MessageType::move), 1);
  EXPECT_EQ(message_log().count(w, MessageType::moving), 0);
  EXPECT_EQ(message_log().count(w, MessageType::size), 0);  // mapping and framing are no resize
  destroy_window(w);
}

TEST_F(WindowManagerTest, FixedSizeWindowsStayFixedUnderTheUsersDragsButFollowTheProgram) {
  WindowId w = make_window("fixed", 100, 100, 200, 150);
  settle();
  resize_by_request(w, 80, 60);
  // Read again after the first attempt, so that the second drag starts on the corner wherever the
  // window is now.
  Rect outer = outer_rect(w);
  drag(outer.right - 1, outer.bottom - 1, 70, 50);  // the frame's corner
  settle();
  EXPECT_EQ(client_size(w), (Size{200, 150}));
  EXPECT_EQ(driver.client_rect(native::top_xid(w)).width, 200);
  EXPECT_EQ(message_log().count(w, MessageType::size), 0);
  EXPECT_EQ(message_log().count(w, MessageType::sizing), 0);

  resize_client(w, 260, 170);  // the hints follow the program's own change
  EXPECT_EQ(driver.client_rect(native::top_xid(w)).width, 260);
  EXPECT_EQ(driver.client_rect(native::top_xid(w)).height, 170);
  // The test does not settle first, so the size message has to be handled within resize_client.
  // The log still covers both refused drags, and the single entry belongs to the program's change.
  auto sizes = message_log().of(w, MessageType::size);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].x, 260);
  destroy_window(w);
}

TEST_F(WindowManagerTest, AFixedWindowWithAMenuBarKeepsItsBandAndClientArea) {
  kvt::register_recording_class(recording);
  MenuId bar = create_menu();
  CreateParams p;
  p.class_name = recording;
  p.title = "fixed-with-menu";
  p.x = 100;
  p.y = 100;
  p.client_width = 240;
  p.client_height = 32;
  p.style.close_box = false;
  p.menu_bar = bar;
  WindowId w = create_window(p);
  settle();
  int band = metrics().menu_bar_height;
  EXPECT_EQ(client_size(w), (Size{240, 32}));
  // To the server the menu band is part of the client window, while client_size leaves it out:
  // with a band of 20, a client height of 32 is a window 52 high.
  EXPECT_EQ(driver.client_rect(native::top_xid(w)).height, 32 + band);
  EXPECT_EQ(outer_rect(w).height(), outer_size_for_client(240, 32, p.style, true).height);
  resize_client(w, 250, 40);
  EXPECT_EQ(driver.client_rect(native::top_xid(w)).height, 40 + band);
  EXPECT_EQ(client_size(w), (Size{250, 40}));
  destroy_window(w);
  destroy_menu(bar);
}

// A window manager that answers late. Openbox is stopped while the probe of a sizable
// window's frame asks and gives up; its late answer (written here where openbox writes
// it, on that probe's window) comes while the probe of a fixed window's frame waits for
// openbox to go on. The fixed frame is still the one openbox draws.
TEST_F(WindowManagerTest, ALateFrameAnswerToAProbeThatGaveUpIsNotTakenByTheNextProbe) {
  Display* d = driver.display();
  XSelectInput(d, driver.root(), SubstructureNotifyMask);
  // The event selection must have reached the server before a probe thread starts, or the creation
  // of its window could go unreported.
  XSync(d, False);
  // Probes are the 100 x 100 windows at the screen's top-left.
  auto next_probe = [&] {
    ::Window probe = 0;
    // Stops reading at the first match and leaves later events queued, so successive calls return
    // successive probes. The fields of c are meaningful only for CreateNotify, which is why the
    // type is tested first.
    EXPECT_TRUE(kvt::wait_until([&] {
      while (!probe && XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        const XCreateWindowEvent& c = e.xcreatewindow;
        if (e.type == CreateNotify && c.x == 0 && c.y == 0 && c.width == 100 && c.height == 100) probe = c.window;
      }
      return probe != 0;
    }));
    return probe;
  };
  // Keeps the window manager stopped for the life of this object. The destructor resumes it even
  // when an assertion leaves the test early; after an explicit go_on, the second SIGCONT does
  // nothing to a running process.
  struct StoppedWindowManager {
    pid_t pid = kvt::test_program_server().window_manager_pid();
    StoppedWindowManager() { kill(pid, SIGSTOP); }
    ~StoppedWindowManager() { go_on(); }
    void go_on() { kill(pid, SIGCONT); }
  } window_manager;
  ASSERT_GT(window_manager.pid, 0);

  // Runs on its own thread because the call waits for an answer that the stopped window manager
  // cannot give, while this thread watches for the probe's window.
  std::thread sizable_probe([] { outer_size_for_client(200, 100, sizable(), false); });
  const ::Window given_up = next_probe();
  sizable_probe.join();
  const WindowStyle fixed;
  std::thread fixed_probe([&] { outer_size_for_client(200, 100, fixed, false); });
  // Only the waiting matters here: once the second probe's window exists, the answer written below
  // arrives during that probe and not before it.
  next_probe();
  // In the order left, right, top, bottom. Were these extents taken for the fixed frame, a 200 x
  // 100 client would come out as 214 x 137, which the comparisons at the end would show unless
  // openbox drew that very frame. Xlib takes 32-bit property items as longs, whatever the size of
  // a long.
  const long late[4] = {7, 7, 30, 7};
  XChangeProperty(d, given_up, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(late), 4);
  // Puts the late answer on the server before the window manager resumes and can answer the second
  // probe.
  XSync(d, False);
  window_manager.go_on();
  fixed_probe.join();

  const WindowId w = make_window("fixed after a late answer", 100, 100, 200, 100, fixed);
  std::vector<long> drawn;
  // The extents appear only once the window manager has framed the window, so the test pumps until
  // all four are there before indexing them.
  ASSERT_TRUE(pump_until([&] { return (drawn = driver.property_items(native::top_xid(w), "_NET_FRAME_EXTENTS")).size() == 4; }));
  const Size outer{static_cast<int>(200 + drawn[0] + drawn[1]), static_cast<int>(100 + drawn[2] + drawn[3])};
  EXPECT_EQ(outer_size_for_client(200, 100, fixed, false), outer);
  EXPECT_EQ(outer_rect(w).width(), outer.width);
  EXPECT_EQ(outer_rect(w).height(), outer.height);
  destroy_window(w);
}

TEST_F(WindowManagerTest, AUserResizeGivesSizingWithTheEdgeThenSizeAndAnAdjustmentIsApplied) {
  // The procedure keeps the height, as the input box does.
  static Rect current_at_sizing;
  // Runs in recording_proc before the message is logged, so the logged rect already has the height
  // put back. It captures nothing, which is why the rect it fills is static.
  kvt::message_hook() = [](WindowId window, Message& m) {
    if (m.type != MessageType::sizing) return;
    current_at_sizing = outer_rect(window);
    m.proposed->top = current_at_sizing.top;
    m.proposed->bottom = current_at_sizing.bottom;
  };
  struct Case {
    const char* where;
    bool left_border;  // else the bottom-right corner grip
    int dx, dy;
    int edge;
  };
  for (const Case& c : {Case{"corner", false, 60, 40, edge_right | edge_bottom},
                        Case{"left border", true, -50, 0, edge_left}}) {
    message_log().clear();
    WindowId w = make_window("sizable", 300, 200, 200, 150, sizable());
    settle();
    Rect before = outer_rect(w);
    if (c.left_border)
      drag(before.left, (before.top + before.bottom) / 2, c.dx, c.dy);
    else
      drag(before.right - 1, before.bottom - 1, c.dx, c.dy);
    ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::size) == 1; })) << c.where;
    auto sizing = message_log().of(w, MessageType::sizing);
    ASSERT_EQ(sizing.size(), 1u) << c.where;
    EXPECT_EQ(sizing[0].edge, c.edge) << c.where;
    EXPECT_EQ(current_at_sizing, before) << c.where;  // the rect before the drag, as the desktop's
    // Pulling the left border by -50 widens the window by 50, just as pulling the corner by 60
    // widens it by 60, hence the absolute value.
    EXPECT_EQ(sizing[0].proposed.width(), before.width() + std::abs(c.dx)) << c.where;
    settle();
    // The corner case ends at 260 x 150: the 40 pixels pulled downwards were undone by the hook.
    EXPECT_EQ(client_size(w), (Size{200 + std::abs(c.dx), 150})) << c.where;
    // Only the left border moves the origin: min(-50, 0) shifts left from 300 to 250, while
    // min(60, 0) leaves it alone.
    EXPECT_EQ(outer_rect(w).left, before.left + std::min(c.dx, 0)) << c.where;
    auto sizes = message_log().of(w, MessageType::size);
    // One message for the whole drag, although the pointer moved in six steps and the height was
    // adjusted; settling first lets any extra one show up.
    ASSERT_EQ(sizes.size(), 1u) << c.where;
    EXPECT_EQ(sizes[0].x, 200 + std::abs(c.dx)) << c.where;
    EXPECT_EQ(sizes[0].y, 150) << c.where;
    destroy_window(w);
  }
}

TEST_F(WindowManagerTest, ATitleBarDragGivesOneMovingWhenItEndsAndAnAdjustedRectIsApplied) {
  WindowId w = make_window("dragged", 300, 300, 200, 100);
  settle();
  Rect before = outer_rect(w);
  Rect client = client_rect_on_screen(w);
  // Halfway between the top of the frame and the top of the client area, which lies in the title
  // bar whatever its height.
  int title_y = (before.top + client.top) / 2;

  drag(before.left + 60, title_y, 100, 40);
  ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::moving) == 1; }));
  auto moving = message_log().of(w, MessageType::moving);
  EXPECT_EQ(moving[0].proposed.left, before.left + 100);
  EXPECT_EQ(moving[0].proposed.top, before.top + 40);
  EXPECT_EQ(moving[0].proposed.width(), before.width());
  ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::move) >= 1; }));
  EXPECT_EQ(outer_rect(w).left, before.left + 100);

  // A procedure that snaps the window to the left screen border.
  kvt::message_hook() = [](WindowId, Message& m) {
    if (m.type != MessageType::moving) return;
    // The width has to be read before left changes, since it depends on left; setting right as
    // well keeps this a move and not a resize.
    int width = m.proposed->width();
    m.proposed->left = 0;
    m.proposed->right = width;
  };
  Rect now = outer_rect(w);
  // The first drag moved the title bar down by 40. Without the hook this one would end at left 320
  // (300 + 100 - 80), so reaching 0 shows that the adjusted rect was applied.
  drag(now.left + 60, title_y + 40, -80, 0);
  ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::moving) == 2; }));
  ASSERT_TRUE(kvt::wait_until([&] { return driver.outer_rect(native::top_xid(w)).x == 0; }));
  EXPECT_EQ(outer_rect(w).left, 0);
  settle();
  EXPECT_EQ(message_log().count(w, MessageType::moving), 2);  // applying it is no drag
  EXPECT_EQ(message_log().count(w, MessageType::sizing), 0);
  destroy_window(w);
}

TEST_F(WindowManagerTest, WhileMovingIsHandledTheKeysAreThoseHeldWhenTheDragEnded) {
  WindowId w = make_window("ctrl-drag", 300, 300, 200, 100);
  settle();
  Rect outer = outer_rect(w);
  int title_y = (outer.top + client_rect_on_screen(w).top) / 2;
  static unsigned during_moving = 0;
  kvt::message_hook() = [](WindowId, Message& m) {
    if (m.type == MessageType::moving) during_moving = current_modifiers();
  };
  driver.move_pointer(outer.left + 60, title_y);
  // The drag is spelled out instead of using the helper because Ctrl must go down after the last
  // step and before the release.
  driver.press_button(1);
  for (int i = 1; i <= 4; ++i) {
    driver.move_pointer(outer.left + 60 + 15 * i, title_y + 5 * i);
    kvt::pump_until([] { return false; }, std::chrono::milliseconds(20));
  }
  driver.key_down(XK_Control_L);
  driver.release_button(1);
  // The end of the drag is noticed while Ctrl is still down; it is let go before the
  // moving message is handled.
  Message m;
  const kvt::Deadline deadline;
  for (;;) {
    ASSERT_FALSE(deadline.passed());
    // Passing false leaves the message in the queue. A moving message therefore ends the loop
    // still undispatched, while the others are taken out and dispatched below.
    if (!peek_message(m, false)) {
      wait_message(10);
    } else if (m.type == MessageType::moving) {
      break;
    } else {
      peek_message(m);
      dispatch_message(m);
    }
  }
  driver.key_up(XK_Control_L);
  // Outside the handling of the message the keys are the current ones, so Ctrl already reads as
  // up; the moving message, dispatched by the pumping below, must still report it as held.
  EXPECT_FALSE(current_modifiers() & mod_ctrl);
  ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::moving) == 1; }));
  EXPECT_TRUE(during_moving & mod_ctrl);
  destroy_window(w);
}

TEST_F(WindowManagerTest, NoCloseBoxOwnersAreTransientAndTheForegroundFollows) {
  WindowStyle no_close;
  no_close.close_box = false;
  WindowId main = make_window("main", 50, 50, 240, 60, no_close);
  WindowId image = make_window("image", 400, 50, 100, 100, {}, main);
  Display* d = driver.display();
  ::Window transient_for = 0;
  XGetTransientForHint(d, native::top_xid(image), &transient_for);
  EXPECT_EQ(transient_for, native::top_xid(main));

  // The window manager keeps a close button on every window; a window without a close
  // box ignores the request, the others get it.
  static int closes = 0;
  kvt::message_hook() = [](WindowId, Message& m) {
    if (m.type == MessageType::close) ++closes;
  };
  for (WindowId w : {main, image}) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = native::top_xid(w);
    e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    // Marks the request as a direct user action, as a pager or taskbar would send it.
    e.xclient.data.l[1] = 2;
    XSendEvent(d, driver.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  driver.sync();
  // The hook only counts, so the window goes away through the default procedure that
  // recording_proc ends in.
  ASSERT_TRUE(pump_until([&] { return !is_window(image); }));
  settle();
  EXPECT_TRUE(is_window(main));
  // One close for two requests: main did not merely survive, its procedure was never given the
  // message.
  EXPECT_EQ(closes, 1);
  image = make_window("image", 400, 50, 100, 100, {}, main);

  bring_to_foreground(main);
  ASSERT_TRUE(pump_until([&] { return focused_window() == main; }));
  bring_to_foreground(image);
  ASSERT_TRUE(pump_until([&] { return focused_window() == image; }));
  // Main was active and then lost that to image, so its latest activate message carries 0.
  EXPECT_EQ(message_log().of(main, MessageType::activate).back().param, 0);
  destroy_window(main);  // takes the owned window with it
  EXPECT_FALSE(is_window(image));
}

TEST_F(WindowManagerTest, AWindowKeptAboveStaysOverTheWindowBroughtToTheForeground) {
  WindowStyle above;
  above.keep_above = true;
  WindowId main = make_window("main", 50, 50, 300, 200);
  WindowId page = make_window("page", 100, 100, 200, 100, above);
  WindowId image = make_window("image", 80, 80, 250, 150, {}, main);
  settle();
  // The window manager's frames in stacking order, bottom first.
  auto stacking_position = [&](WindowId w) {
    Display* d = driver.display();
    ::Window frame = native::top_xid(w), parent = 0, root = 0, *children = nullptr;
    unsigned count = 0;
    for (;;) {
      if (!XQueryTree(d, frame, &root, &parent, &children, &count)) return -1;
      if (children) XFree(children);
      if (parent == root) break;
      frame = parent;
    }
    // The server lists children from bottom to top, so a higher index is nearer the front. The
    // result stays -1 if the frame is not among them.
    XQueryTree(d, root, &root, &parent, &children, &count);
    int position = -1;
    for (unsigned i = 0; i < count; ++i)
      if (children[i] == frame) position = static_cast<int>(i);
    if (children) XFree(children);
    return position;
  };
  for (WindowId front : {main, image}) {
    bring_to_foreground(front);
    ASSERT_TRUE(pump_until([&] { return focused_window() == front; }));
    settle();
    EXPECT_GT(stacking_position(page), stacking_position(front)) << title(front);
  }
  // A click on the main window, as the operator does it.
  const Rect main_outer = outer_rect(main);
  // The point has to be on a part of main that the others leave free: x is 50 + 20 = 70, left of
  // image at 80 and page at 100.
  driver.click(main_outer.left + 20, main_outer.bottom - 20);
  ASSERT_TRUE(pump_until([&] { return focused_window() == main; }));
  settle();
  EXPECT_GT(stacking_position(page), stacking_position(main));
  // Page has no owner and needs its own call, whereas image goes with main.
  destroy_window(page);
  destroy_window(main);
}

}  // namespace
