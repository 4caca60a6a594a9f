// The mailbox inside a real framework process: requests made while KVR_Main runs are
// served only after it returns, in the order they found the slot empty, each with its
// own result, and the main window keeps painting while its requester waits.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "framework/runtime/startup.h"
#include "script_harness.h"
#include "x_driver.h"

namespace {

TEST(Mailbox, RequestsWaitForMainToReturnAndCompleteInOrderWhileTheMainWindowPaints) {
  kvt::ScriptProcess program(KVR_SCRIPT_MAILBOX);
  kvt::XDriver x;
  const kvt::XWindowId window = x.wait_for_window(kvr_main_caption);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(program.wait_for("requests waiting"));
  const kvt::Picture before = x.grab(window);
  program.tell("set status");
  ASSERT_TRUE(program.wait_for("status set"));
  // Only the interface thread paints the status line, and it is inside a requester's wait.
  EXPECT_TRUE(kvt::wait_until([&] { return x.grab(window).pixels != before.pixels; }));
  EXPECT_EQ(program.line_with_prefix("served"), std::nullopt);

  const kvt::Rect r = x.client_rect(window);
  x.move_pointer(r.x + r.width / 2, r.y + r.height / 2);
  ASSERT_TRUE(kvt::wait_until([&] { return x.takes_keys(window); }));
  x.key_stroke(XK_c);
  ASSERT_TRUE(program.wait_for("request 1 done 101"));
  EXPECT_EQ(program.lines(), (std::vector<std::string>{
                                 "main begins drops=0",
                                 "request 1 made",
                                 "request 2 made",
                                 "requests waiting",
                                 "status set",
                                 "main returns",
                                 "served 1 running=0 drops=1",
                                 "served 2 running=0 drops=1",
                                 "request 2 done 102",
                                 "request 1 done 101",
                             }));
  x.key_stroke(XK_x);
  EXPECT_EQ(program.wait_exit(), 0);
}

}  // namespace
