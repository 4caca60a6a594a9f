// Windows and messages on a real X server without a window manager: X errors that only
// warn, creation and destruction order, geometry messages, threads and their queues,
// painting, keyboard and mouse input through XTest, focus, and nested loops.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/keys.h"
#include "platform/menu.h"
#include "platform/metrics.h"
#include "platform/x11/x11_native.h"
#include "window_test_support.h"
#include "x_driver.h"

using namespace platform;
using kvt::message_log;
using kvt::pump_until;

namespace {

using kvt::make_window;
// Tests that fill CreateParams by hand use this class name. It has to be registered first, because
// create_window returns null for an unknown class.
constexpr const char* recording = kvt::recording_class;

// Makes a child window whose rectangle is relative to the parent's client area. It registers no
// class itself, so the recording class must already be registered when it is called; the tests
// here make the parent first.
WindowId make_child(WindowId parent, int id, Rect r) {
  CreateParams p;
  p.class_name = recording;
  p.x = r.left;
  p.y = r.top;
  p.client_width = r.width();
  p.client_height = r.height();
  p.style.child = true;
  p.parent = parent;
  p.control_id = id;
  return create_window(p);
}

// Everything the server has generated so far is read and dispatched.
void sync_and_pump() {
  // The round trip makes the server handle every request sent on this connection and puts the
  // resulting events in the local queue. Without it the peek loop could find nothing and stop
  // before they arrive. False keeps those events instead of discarding them.
  XSync(native::thread_display(), False);
  Message m;
  while (peek_message(m)) dispatch_message(m);
}

// XOpenDisplay puts Xlib's own error handler, which ends the process, in place when it
// finds none: a connection opened before the program's first window (a test driver's,
// another thread's) must still find the platform's handler there.
TEST(XErrorsDeathTest, AnErrorOnAConnectionOpenedBeforeAnyWindowIsOnlyReported) {
  // The statement runs in a child process, which must exit with 0 and print the message on stderr.
  // The freed id names no pixmap, so the server answers with an error. Errors arrive
  // asynchronously, so XSync has to bring this one in before _Exit ends the process.
  EXPECT_EXIT(
      {
        Display* d = XOpenDisplay(nullptr);
        XFreePixmap(d, XAllocID(d));  // never created
        XSync(d, False);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "platform: X error");
}

// The message log and the hook are shared by all tests in the process, so each test starts with
// both empty. The driver works over its own connection: it sees what the server holds, not what
// the platform remembers, and the two connections need an explicit sync wherever the order of
// their requests matters.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { message_log().clear(); kvt::message_hook() = nullptr; }
  // A hook may capture locals of the test body by reference. Those are gone once the body returns,
  // so the hook must not outlive it.
  void TearDown() override { kvt::message_hook() = nullptr; }
  kvt::XDriver driver;
};

TEST_F(WindowTest, CreateIsDispatchedInsideCreateWindowWithUserDataReadable) {
  kvt::register_recording_class(recording);
  // Static, so that the hook's lambda can write to them without capturing anything.
  static void* seen_data = nullptr;
  static int creates_before_return = 0;
  kvt::message_hook() = [](WindowId w, Message& m) {
    if (m.type == MessageType::create) {
      seen_data = user_data(w);
      ++creates_before_return;
    }
  };
  // Only the address matters: the create handler must read back this same pointer.
  int marker = 0;
  CreateParams p;
  p.class_name = recording;
  p.title = "create-test";
  p.client_width = 120;
  p.client_height = 80;
  p.user_data = &marker;
  WindowId w = create_window(p);
  ASSERT_NE(w, nullptr);
  // No message has been pumped since create_window was called, so a count of 1 can only come from
  // a dispatch made inside the call.
  EXPECT_EQ(creates_before_return, 1);
  EXPECT_EQ(seen_data, &marker);
  EXPECT_TRUE(driver.is_mapped(native::top_xid(w)));
  destroy_window(w);
  EXPECT_FALSE(is_window(w));
}

TEST_F(WindowTest, UnknownClassOrChildWithoutParentCreatesNothing) {
  CreateParams p;
  p.class_name = "no.such.class";
  EXPECT_EQ(create_window(p), nullptr);
  // With the class now known, the missing parent is the one reason left for the second null.
  kvt::register_recording_class(recording);
  p.class_name = recording;
  p.style.child = true;
  EXPECT_EQ(create_window(p), nullptr);
}

TEST_F(WindowTest, DestroyGoesToOwnedWindowsAndChildrenFirst) {
  WindowId owner = make_window("owner", 10, 10, 200, 100);
  WindowId owned = make_window("owned", 300, 10, 100, 100, {}, owner);
  WindowId child = make_child(owner, 7, {0, 0, 50, 20});
  EXPECT_EQ(owner_of(owned), owner);
  EXPECT_EQ(parent_of(child), owner);
  EXPECT_EQ(child_by_id(owner, 7), child);
  // This one call ends all three windows. The log keeps their handles, so the order can still be
  // read after the windows are gone.
  destroy_window(owner);
  std::vector<WindowId> order;
  for (const kvt::Seen& s : message_log().all())
    if (s.type == MessageType::destroy) order.push_back(s.window);
  // The owned top-level window goes first, then the child, and the owner last, so its procedure
  // can still rely on itself while the others are being ended.
  EXPECT_EQ(order, (std::vector<WindowId>{owned, child, owner}));
  EXPECT_FALSE(is_window(owned));
  EXPECT_FALSE(is_window(child));
}

TEST_F(WindowTest, GeometryOfTopLevelAndChildWithoutWindowManager) {
  WindowId w = make_window("geometry", 100, 120, 300, 200);
  // Nothing draws a frame here, so the outer and client rectangles are the same: right is 100 +
  // 300 = 400 and bottom is 120 + 200 = 320.
  EXPECT_EQ(outer_rect(w), (Rect{100, 120, 400, 320}));
  EXPECT_EQ(client_rect_on_screen(w), (Rect{100, 120, 400, 320}));
  kvt::Rect seen = driver.client_rect(native::top_xid(w));
  EXPECT_EQ(seen.x, 100);
  EXPECT_EQ(seen.width, 300);
  WindowId child = make_child(w, 1, {10, 20, 60, 50});
  // The child's rectangle is shifted by the parent's client origin: 100 + 10, 120 + 20, 100 + 60
  // and 120 + 50.
  EXPECT_EQ(client_rect_on_screen(child), (Rect{110, 140, 160, 170}));
  EXPECT_EQ(outer_size_for_client(300, 200, {}), (Size{300, 200}));
  destroy_window(w);
}

TEST_F(WindowTest, SizeOnlyWhenTheClientSizeChangesAndNeverForTheInitialSize) {
  WindowId w = make_window("sizes", 50, 50, 200, 150);
  // Brings in whatever the server reported about the creation, so that the zero count below covers
  // it and not just an empty queue.
  sync_and_pump();
  EXPECT_EQ(message_log().count(w, MessageType::size), 0);
  resize_client(w, 220, 150);
  resize_client(w, 220, 150);  // same size again: nothing
  sync_and_pump();
  auto sizes = message_log().of(w, MessageType::size);
  ASSERT_EQ(sizes.size(), 1u);
  // For a size message, x and y hold the new client width and height.
  EXPECT_EQ(sizes[0].x, 220);
  EXPECT_EQ(sizes[0].y, 150);
  EXPECT_EQ(client_size(w), (Size{220, 150}));
  destroy_window(w);
}

TEST_F(WindowTest, MoveOnlyWhenThePositionChangesAndNeverMovingForOwnMoves) {
  WindowId w = make_window("moves", 50, 50, 200, 150);
  sync_and_pump();
  EXPECT_EQ(message_log().count(w, MessageType::move), 0);
  // The second call asks for the position the window already has and must add no message, so
  // exactly one move is logged, with the new left and top.
  move_window(w, 80, 90);
  move_window(w, 80, 90);
  sync_and_pump();
  auto moves = message_log().of(w, MessageType::move);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].x, 80);
  EXPECT_EQ(moves[0].y, 90);
  EXPECT_EQ(outer_rect(w).left, 80);
  // The moving and sizing messages must stay absent when the program itself changes the geometry.
  EXPECT_EQ(message_log().count(w, MessageType::moving), 0);
  EXPECT_EQ(message_log().count(w, MessageType::sizing), 0);
  destroy_window(w);
}

TEST_F(WindowTest, EventsOfAWindowReachOnlyItsOwnThreadsPump) {
  WindowId mine = make_window("thread-a", 0, 0, 100, 100);
  // Shared between the two threads without a lock, hence the atomics. The handle doubles as the
  // signal that B's window exists.
  std::atomic<WindowId> theirs{nullptr};
  std::atomic<bool> clicked{false}, stop{false};
  std::atomic<int> foreign_on_b{0};
  std::thread b([&] {
    WindowId w = make_window("thread-b", 400, 400, 100, 100);
    theirs = w;
    Message m;
    while (!stop) {
      while (peek_message(m)) {
        if (m.window != w) ++foreign_on_b;
        if (m.window == w && m.type == MessageType::button_down) clicked = true;
        dispatch_message(m);
      }
      // Nothing is posted to B when stop is set, so the wait has to be a short one for the outer
      // loop to look at the flag again.
      wait_message(10);
    }
    // Destroyed on the thread that made it, before that thread ends.
    destroy_window(w);
  });
  ASSERT_TRUE(kvt::wait_until([&] { return theirs.load() != nullptr; }));
  EXPECT_FALSE(owned_by_current_thread(theirs));
  // The point lies inside B's window, which covers 400 to 500 on both axes, and well outside this
  // thread's window at 0 to 100.
  driver.click(450, 450);
  ASSERT_TRUE(kvt::wait_until([&] { return clicked.load(); }));
  // This thread's pump sees nothing of B's window.
  Message m;
  sync_and_pump();
  while (peek_message(m)) EXPECT_NE(m.window, theirs.load());
  // Both threads write to the same log, so a count of 1 shows the click was dispatched once in the
  // whole process.
  EXPECT_EQ(message_log().count(theirs, MessageType::button_down), 1);
  stop = true;
  b.join();
  // Read after the join, when B can no longer change it.
  EXPECT_EQ(foreign_on_b, 0);
  destroy_window(mine);
}

TEST_F(WindowTest, AThreadsWindowsEndWithItAndPostsToThemFail) {
  WindowId left_behind = nullptr;
  // The thread returns without calling destroy_window, so ending the window is left to the
  // platform's cleanup at thread exit.
  std::thread worker([&] { left_behind = make_window("ends-with-thread", 10, 10, 50, 50); });
  worker.join();
  EXPECT_FALSE(is_window(left_behind));
  Message m;
  m.type = MessageType::user;
  EXPECT_FALSE(post_message(left_behind, m));
  // Polled, because the driver learns over a separate connection that the window has disappeared
  // from the server.
  EXPECT_TRUE(kvt::wait_until([&] { return driver.find_window("ends-with-thread") == 0; }));
}

// What their procedures hold is freed on the destroy message, as for destroyed windows.
TEST_F(WindowTest, WindowsLeftAtAThreadsEndGetTheirDestroyMessagesChildrenFirst) {
  WindowId top = nullptr, owned = nullptr, child = nullptr;
  std::thread worker([&] {
    top = make_window("left-at-end", 10, 10, 100, 80);
    owned = make_window("left-at-end-owned", 150, 10, 60, 60, {}, top);
    child = make_child(top, 3, {0, 0, 40, 20});
  });
  worker.join();
  std::vector<WindowId> order;
  for (const kvt::Seen& s : message_log().all())
    if (s.type == MessageType::destroy) order.push_back(s.window);
  // The same order as for an explicit destroy_window on the top window, although nothing here asks
  // for destruction. The join comes first, so the log is complete when it is read.
  EXPECT_EQ(order, (std::vector<WindowId>{owned, child, top}));
}

TEST_F(WindowTest, OtherThreadsReadGeometryAndRaiseWithoutDisturbingTheOwner) {
  WindowId w = make_window("shared", 200, 210, 120, 90);
  sync_and_pump();
  Rect seen;
  // The reader owns no window. What it writes to seen is read only after the join, so no lock is
  // needed.
  std::thread reader([&] {
    seen = outer_rect(w);
    bring_to_foreground(w);
  });
  reader.join();
  EXPECT_EQ(seen, (Rect{200, 210, 320, 300}));
  // The owner's blocking pump wakes for what the other thread's calls brought in.
  ASSERT_TRUE(pump_until([&] { return focused_window() == w; }));
  destroy_window(w);
}

TEST_F(WindowTest, ADisplayNameIsHeldByOneConnectionAtATime) {
  Display* other = driver.display();
  Atom taken = XInternAtom(other, "test-claim-taken", False);
  ::Window holder = XCreateSimpleWindow(other, driver.root(), 0, 0, 1, 1, 0, 0, 0);
  // An X selection has a single owner across the whole server, which is what makes it usable as a
  // claim on a name. The driver's connection takes it first.
  XSetSelectionOwner(other, taken, holder, CurrentTime);
  // The ownership request must reach the server before the claim, which travels over a different
  // connection; otherwise the claim could get there first and succeed.
  driver.sync();
  EXPECT_FALSE(claim_display_name("test-claim-taken"));
  // Setting the owner to 0 gives the selection up, so the next claim finds it free.
  XSetSelectionOwner(other, taken, 0, CurrentTime);
  driver.sync();
  EXPECT_TRUE(claim_display_name("test-claim-taken"));
  EXPECT_TRUE(claim_display_name("test-claim-taken"));  // still ours
  // Now the other connection finds it owned, by a window that is not its own.
  ::Window owner = XGetSelectionOwner(other, taken);
  EXPECT_NE(owner, 0u);
  EXPECT_NE(owner, holder);
  release_display_name("test-claim-taken");
  // No sync comes between the release and this query from the other connection, so the release
  // must have taken effect on the server by the time it returns.
  EXPECT_EQ(XGetSelectionOwner(other, taken), 0u);
  XDestroyWindow(other, holder);
}

TEST_F(WindowTest, APostFromAnotherThreadWakesABlockingGet) {
  WindowId w = make_window("posted", 0, 0, 50, 50);
  sync_and_pump();
  // The post may land before or after this thread blocks in get_message; the loop below ends
  // correctly in both cases.
  std::thread poster([w] {
    Message m;
    m.type = MessageType::command;
    m.command = 4711;
    EXPECT_TRUE(post_message(w, m));
  });
  Message got;
  for (;;) {
    // False would mean a quit message, which nobody posts in this test. Other messages are
    // dispatched as usual until the command turns up, and the command itself is examined without
    // being dispatched.
    ASSERT_TRUE(get_message(got));
    if (got.type == MessageType::command) break;
    dispatch_message(got);
  }
  EXPECT_EQ(got.window, w);
  EXPECT_EQ(got.command, 4711);
  poster.join();
  destroy_window(w);
  Message late;
  EXPECT_FALSE(post_message(w, late));  // no queue takes posts for a destroyed window
}

TEST_F(WindowTest, ManyInvalidationsFromAnotherThreadGiveOnePaint) {
  WindowId w = make_window("paint", 0, 0, 60, 60);
  sync_and_pump();
  // Drops the paint that belongs to the window's first appearance, so that the counts below start
  // from zero.
  message_log().clear();
  std::thread other([w] {
    for (int i = 0; i < 100; ++i) invalidate(w);
  });
  // All 100 invalidations are made before the owner pumps again, so they have to merge into a
  // single pending paint.
  other.join();
  // The owner blocks in get until the paint arrives.
  Message m;
  do {
    ASSERT_TRUE(get_message(m));
    dispatch_message(m);
  } while (m.type != MessageType::paint);
  // A second paint, had one been left over, would be dispatched here and show up in the count.
  sync_and_pump();
  EXPECT_EQ(message_log().count(w, MessageType::paint), 1);
  invalidate(w);
  // The total becomes 2: one paint from the merged invalidations and one from this call. If the
  // invalidation stayed pending, the following pump would make it 3.
  update_now(w);  // paints at once and leaves nothing queued
  sync_and_pump();
  EXPECT_EQ(message_log().count(w, MessageType::paint), 2);
  destroy_window(w);
}

TEST_F(WindowTest, NestedLoopsStopAtQuitAndPostItAgain) {
  WindowId w = make_window("nested", 0, 0, 40, 40);
  sync_and_pump();
  int depth_reached = 0;
  // Runs inside the dispatch of the user message, so the loop started here is nested in the
  // get_message loop at the end of the test.
  kvt::message_hook() = [&](WindowId, Message& m) {
    if (m.type != MessageType::user) return;
    depth_reached = 1;
    // A modal loop inside a procedure: the quit posted here ends it and the outer one.
    post_quit(7);
    // The condition never becomes true, so only the quit can end this loop, and false reports that
    // it ended without completing.
    bool completed = run_nested_loop([] { return false; });
    EXPECT_FALSE(completed);
    depth_reached = 2;
  };
  Message user;
  user.type = MessageType::user;
  post_message(w, user);
  Message m;
  int quits = 0;
  while (get_message(m)) dispatch_message(m);
  ++quits;
  // The outer loop ended on a quit that still carries the code 7, although the nested loop had
  // already taken that message once. It must therefore have posted it again with its code.
  EXPECT_EQ(m.param, 7);
  EXPECT_EQ(depth_reached, 2);
  EXPECT_EQ(quits, 1);
  destroy_window(w);
}

TEST_F(WindowTest, NestedLoopsApplyTheThreadsFilterAfterTheirOwn) {
  WindowId w = make_window("filtered", 0, 0, 40, 40);
  sync_and_pump();
  // The filter would take commands 5 and 6; the loop's own handling takes 6 first.
  static int filtered = 0;
  filtered = 0;
  // Returning true takes the message, so it never reaches the window procedure and is not logged.
  set_thread_message_filter([](Message& m) {
    const bool taken = m.type == MessageType::command && (m.command == 5 || m.command == 6);
    filtered += taken;
    return taken;
  });
  int own = 0;
  for (int command : {5, 6, 7}) {
    Message m;
    m.type = MessageType::command;
    m.command = command;
    post_message(w, m);
  }
  // Command 5 is declined by the loop's handler and taken by the filter. Command 6 is taken by the
  // handler, so the filter is not asked. Command 7 passes both, gets logged and makes the end
  // condition true. The handler's ++own > 0 counts the message and returns true in one expression.
  run_nested_loop([&] { return message_log().count(w, MessageType::command) == 1; },
                  [&](Message& m) { return m.type == MessageType::command && m.command == 6 && ++own > 0; });
  // The filter belongs to the thread, not to the window or the loop, so it would go on taking
  // commands in later tests.
  set_thread_message_filter(nullptr);
  EXPECT_EQ(own, 1);
  EXPECT_EQ(filtered, 1);
  ASSERT_EQ(message_log().of(w, MessageType::command).size(), 1u);
  EXPECT_EQ(message_log().of(w, MessageType::command).front().command, 7);
  destroy_window(w);
}

TEST_F(WindowTest, TypedAsciiAndNonAsciiArriveAsCharacters) {
  WindowId w = make_window("typing", 100, 100, 200, 100);
  bring_to_foreground(w);
  // Key events go to the window with the input focus, so typing has to wait until the focus has
  // really arrived.
  ASSERT_TRUE(pump_until([&] { return focused_window() == w; }));
  // One character at a time: the driver maps a spare key for each character it has no
  // key for, and the key is looked up when it is read.
  int expected = 0;
  for (const char* text : {"a", "\xC3\xA9", "\xE3\x81\x82"}) {  // a, e acute, hiragana a
    driver.type_text(text);
    ++expected;
    // Waiting for each character before typing the next keeps a spare key from being mapped anew
    // while its previous press is still unread.
    ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::character) == expected; }));
  }
  driver.key_stroke(XK_c, {XK_Control_L});
  driver.key_stroke(XK_a, {XK_Shift_L});
  ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::character) >= 5; }));
  std::vector<int> units;
  for (const kvt::Seen& s : message_log().of(w, MessageType::character)) units.push_back(s.key);
  // The typed text arrives as code units, not UTF-8 bytes: the two bytes C3 A9 become the single
  // unit 0xE9. Ctrl+C arrives as the control character 3, which is 'C' (0x43) with only its low
  // five bits kept, and Shift+A as 'A'.
  EXPECT_EQ(units, (std::vector<int>{'a', 0xE9, 0x3042, 3, 'A'}));
  // Key codes are the upper-case letter whatever Shift says, with the modifiers.
  auto downs = message_log().of(w, MessageType::key_down);
  bool ctrl_c = false, shift_a = false;
  for (const kvt::Seen& s : downs) {
    // The modifier is part of the test because the plain "a" typed at the start has the key code
    // 'A' too, but without Shift.
    if (s.key == 'C' && (s.modifiers & mod_ctrl)) ctrl_c = true;
    if (s.key == 'A' && (s.modifiers & mod_shift)) shift_a = true;
  }
  EXPECT_TRUE(ctrl_c);
  EXPECT_TRUE(shift_a);
  destroy_window(w);
}

TEST_F(WindowTest, KeypadDigitsNeedNumLock) {
  WindowId w = make_window("keypad", 100, 100, 100, 100);
  bring_to_foreground(w);
  ASSERT_TRUE(pump_until([&] { return focused_window() == w; }));
  driver.key_stroke(XK_KP_End);  // keypad 1 without Num Lock
  driver.key_stroke(XK_Num_Lock);
  driver.key_stroke(XK_KP_End);
  // Num Lock is a state of the server's keyboard and would outlast this test, so it is switched
  // back off.
  driver.key_stroke(XK_Num_Lock);
  // Num Lock itself has no key code.
  ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::key_down) == 2; }));
  std::vector<int> keys;
  for (const kvt::Seen& s : message_log().of(w, MessageType::key_down)) keys.push_back(s.key);
  // The same physical key is pressed twice: it gives End while Num Lock is off and keypad digit 1
  // while it is on.
  EXPECT_EQ(keys, (std::vector<int>{key_end, key_keypad_0 + 1}));
  auto units = message_log().of(w, MessageType::character);
  // Only the second press produces a character; End is a key without one.
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].key, '1');
  destroy_window(w);
}

TEST_F(WindowTest, MouseButtonsWheelAndDoubleClicksForClassesThatAsk) {
  // The second argument makes the class ask for double-click messages; the class of the plain
  // window does not.
  kvt::register_recording_class("test.doubles", true);
  WindowId plain = make_window("plain", 0, 0, 200, 200);
  WindowId doubles = make_window("doubles", 300, 0, 200, 200, {}, nullptr, "test.doubles");
  sync_and_pump();
  driver.double_click(50, 60);
  driver.double_click(350, 60);
  driver.click(360, 70, 3);
  driver.wheel(360, 70, 2);
  // The wheel is the driver's last input, so once both notches are here, every earlier click has
  // arrived as well.
  ASSERT_TRUE(pump_until([&] { return message_log().count(doubles, MessageType::wheel) == 2; }));
  // For a class that does not ask, the second press of a double click is just another button_down,
  // hence 2 downs and no double.
  EXPECT_EQ(message_log().count(plain, MessageType::button_down), 2);
  EXPECT_EQ(message_log().count(plain, MessageType::button_double), 0);
  EXPECT_EQ(message_log().count(doubles, MessageType::button_double), 1);
  auto downs = message_log().of(doubles, MessageType::button_down);
  // The double click gives one down and one double, and the click of button 3 gives the other
  // down.
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].button, 1);
  // Positions are relative to the client area: screen x 350 minus the window's left edge of 300.
  EXPECT_EQ(downs[0].x, 50);
  EXPECT_EQ(downs[0].y, 60);
  // The modifiers of a press already include the button being pressed.
  EXPECT_TRUE(downs[0].modifiers & mod_left_button);
  EXPECT_EQ(downs[1].button, 3);
  EXPECT_EQ(message_log().of(doubles, MessageType::wheel)[0].param, 120);
  destroy_window(plain);
  destroy_window(doubles);
}

TEST_F(WindowTest, FocusMovesBetweenChildrenAndComesBackOnReactivation) {
  WindowId a = make_window("focus-a", 0, 0, 200, 100);
  WindowId first = make_child(a, 1, {0, 0, 50, 20});
  WindowId second = make_child(a, 2, {60, 0, 110, 20});
  WindowId b = make_window("focus-b", 400, 0, 200, 100);
  bring_to_foreground(a);
  ASSERT_TRUE(pump_until([&] { return focused_window() == a; }));
  EXPECT_EQ(message_log().count(a, MessageType::activate), 1);
  set_focus(first);
  // No pump runs in between: within an active window, set_focus takes effect, and sends its
  // messages, before it returns.
  EXPECT_EQ(focused_window(), first);
  set_focus(second);
  EXPECT_EQ(message_log().count(first, MessageType::kill_focus), 1);
  EXPECT_EQ(message_log().count(second, MessageType::set_focus), 1);

  bring_to_foreground(b);
  ASSERT_TRUE(pump_until([&] { return focused_window() == b; }));
  EXPECT_EQ(message_log().count(second, MessageType::kill_focus), 1);
  auto activations = message_log().of(a, MessageType::activate);
  ASSERT_EQ(activations.size(), 2u);
  // An activate message with param 0 reports that the window is no longer active.
  EXPECT_EQ(activations[1].param, 0);

  bring_to_foreground(a);
  // Activating the window again gives the focus to the child that had it last, not to the
  // top-level window as on the first activation.
  ASSERT_TRUE(pump_until([&] { return focused_window() == second; }));
  // One from the explicit set_focus and one from the reactivation.
  EXPECT_EQ(message_log().count(second, MessageType::set_focus), 2);
  // Keys go to the focused child.
  driver.key_stroke(XK_x);
  ASSERT_TRUE(pump_until([&] { return message_log().count(second, MessageType::character) == 1; }));
  destroy_window(a);
  destroy_window(b);
}

TEST_F(WindowTest, TitlesAreUtf8AndReadBackFromTheServer) {
  WindowId w = make_window("\xE5\x88\x9D\xE6\x9C\x9F", 0, 0, 50, 50);
  EXPECT_EQ(driver.window_title(native::top_xid(w)), "\xE5\x88\x9D\xE6\x9C\x9F");
  set_title(w, "depth(100%)");
  // The new title goes out on the platform's connection, so it has to reach the server before the
  // driver reads it over its own.
  XSync(native::thread_display(), False);
  EXPECT_EQ(driver.window_title(native::top_xid(w)), "depth(100%)");
  EXPECT_EQ(title(w), "depth(100%)");
  EXPECT_EQ(title_utf16(w), u"depth(100%)");
  destroy_window(w);
}

// _MOTIF_WM_HINTS: flags (functions and decorations given), functions, decorations.
TEST_F(WindowTest, FrameHintsOfferOnlyWhatTheStyleAsksFor) {
  // These are bits of the functions field. Bit 1 of that field would mean "all functions except
  // those listed", so no expected value contains it.
  constexpr long move = 4, resize = 2, minimize = 8, maximize = 16, close = 32;
  // The decorations field numbers its bits differently: 8 is the title here but minimise among the
  // functions, so the two sets must not be mixed.
  constexpr long border = 2, resize_handle = 4, title = 8, menu = 16, minimize_button = 32,
                 maximize_button = 64;
  struct Case {
    const char* what;
    WindowStyle style;
    long functions, decorations;
  };
  // Maximise is offered only for resizable windows: the default style leaves it out, although its
  // maximize_box setting is enough once resizable is set. The default case works out as 4 | 8 | 32
  // = 44 for functions and 2 | 8 | 16 | 32 = 58 for decorations. Without a caption only the border
  // is drawn, yet move, minimise and close stay available.
  const Case cases[] = {
      {"default", {}, move | minimize | close, border | title | menu | minimize_button},
      {"resizable", {.resizable = true},
       move | resize | minimize | maximize | close,
       border | resize_handle | title | menu | minimize_button | maximize_button},
      {"resizable, nothing to minimise or maximise",
       {.resizable = true, .minimize_box = false, .maximize_box = false},
       move | resize | close, border | resize_handle | title | menu},
      {"no close box, no window menu, nothing to minimise",
       {.close_box = false, .minimize_box = false, .maximize_box = false, .window_menu = false}, move,
       border | title},
      {"no caption", {.caption = false}, move | minimize | close, border},
  };
  for (const Case& c : cases) {
    WindowId w = make_window(c.what, 10, 10, 80, 40, c.style);
    // The first item says which fields are valid: 1 for functions, 2 for decorations. The last two
    // items are unused and must be 0.
    EXPECT_EQ(driver.property_items(native::top_xid(w), "_MOTIF_WM_HINTS"),
              (std::vector<long>{1 | 2, c.functions, c.decorations, 0, 0}))
        << c.what;
    destroy_window(w);
  }
}

TEST_F(WindowTest, CloseRequestsReachOnlyWindowsWithACloseBox) {
  WindowStyle no_close;
  no_close.close_box = false;
  WindowId closable = make_window("closable", 0, 0, 50, 50);
  WindowId fixed = make_window("no-close", 100, 0, 50, 50, no_close);
  for (WindowId w : {closable, fixed}) driver.request_close(native::top_xid(w));
  ASSERT_TRUE(pump_until([&] { return !is_window(closable); }));  // default handling destroys
  // Gives the request to the other window time to arrive and be handled, so that its survival
  // means the request was ignored and not merely still on its way.
  sync_and_pump();
  EXPECT_TRUE(is_window(fixed));
  EXPECT_EQ(message_log().count(fixed, MessageType::close), 0);
  destroy_window(fixed);
}

TEST_F(WindowTest, MenuBarBandHoldsTheClientAreaBelowIt) {
  kvt::register_recording_class(recording);
  MenuId bar = create_menu();
  insert_menu_item(bar, 0, menu_enabled, 1001, "Start(&S)");
  CreateParams p;
  p.class_name = recording;
  p.title = "menu-band";
  p.x = 10;
  p.y = 10;
  p.client_width = 240;
  p.client_height = 32;
  p.menu_bar = bar;
  WindowId w = create_window(p);
  int band = metrics().menu_bar_height;
  EXPECT_GT(band, 0);
  // The menu band is added on top of the requested client size and takes nothing from it.
  EXPECT_EQ(client_size(w), (Size{240, 32}));
  // The client area starts below the band, at 10 + band, and ends 32 lower, at 42 + band; the
  // outer rectangle still starts at 10.
  EXPECT_EQ(client_rect_on_screen(w), (Rect{10, 10 + band, 250, 42 + band}));
  EXPECT_EQ(outer_rect(w), (Rect{10, 10, 250, 42 + band}));
  driver.click(20, 10 + band + 5);
  ASSERT_TRUE(pump_until([&] { return message_log().count(w, MessageType::button_down) == 1; }));
  // The click was 5 pixels below the band, so client coordinates must not count the band.
  EXPECT_EQ(message_log().of(w, MessageType::button_down)[0].y, 5);
  resize_client(w, 300, 40);
  // The resize applies to the client area alone: 10 + 300 = 310, and 10 + band + 40 = 50 + band.
  EXPECT_EQ(client_rect_on_screen(w), (Rect{10, 10 + band, 310, 50 + band}));
  destroy_window(w);
  destroy_menu(bar);
}

TEST_F(WindowTest, MetricsWithoutAWindowManager) {
  const Metrics& m = metrics();
  // The X server for these tests must run with a 1280 x 1024 screen.
  EXPECT_EQ(m.screen_width, 1280);
  EXPECT_EQ(m.screen_height, 1024);
  EXPECT_EQ(m.caption_height, 0);
  EXPECT_EQ(m.frame_width, 0);
  EXPECT_EQ(m.frame_height, 0);
  // With no frame and no caption, a full-screen client area is the whole screen.
  EXPECT_EQ(m.full_screen_client_width, 1280);
  EXPECT_EQ(m.full_screen_client_height, 1024);
  EXPECT_EQ(m.min_window_width, 104);
  EXPECT_EQ(m.min_window_height, 1);
  EXPECT_EQ(m.screen_bits_per_pixel, 32);
}

TEST_F(WindowTest, FileDropAcceptanceSetsTheXdndProperty) {
  WindowId w = make_window("drops", 0, 0, 50, 50);
  // Atoms are numbered per server, not per connection, so the value interned by the driver can be
  // compared with what the platform sets.
  Atom aware = XInternAtom(driver.display(), "XdndAware", False);
  auto has_property = [&] {
    XSync(native::thread_display(), False);  // our request first, then the other connection's
    int count = 0;
    Atom* list = XListProperties(driver.display(), native::top_xid(w), &count);
    // A window without properties gives a null list and a count of 0. The search then covers an
    // empty range and returns its end, so the result is false.
    bool found = std::find(list, list + count, aware) != list + count;
    if (list) XFree(list);
    return found;
  };
  EXPECT_FALSE(accepts_drops(w));
  set_accepts_drops(w, true);
  EXPECT_TRUE(accepts_drops(w));
  EXPECT_TRUE(has_property());
  set_accepts_drops(w, false);
  EXPECT_FALSE(has_property());
  destroy_window(w);
}

}  // namespace
