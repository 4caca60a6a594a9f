// The image requests of the mailbox in a real framework process: creation results,
// update and paste read back from the server, windows owned by the main window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_harness.h"
#include "x_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

TEST(ImageRequests, CreateUpdateAndPasteThroughTheMailbox) {
  kvt::ScriptProcess program(KVR_SCRIPT_REQUESTS);
  kvt::XDriver x;
  ASSERT_TRUE(program.wait_for("shown"));
  const kvt::XWindowId requested = x.wait_for_window("requested(100%)[8bit]");
  ASSERT_NE(requested, 0u);
  const kvt::Picture ramp = x.grab(requested);
  ASSERT_EQ(ramp.width, 200);
  ASSERT_EQ(ramp.height, 60);
  for (int y = 0; y < 60; y += 7)
    for (int x_ = 0; x_ < 200; ++x_) ASSERT_EQ(ramp.at(x_, y), 0x010101u * x_) << x_ << "," << y;

  program.tell("paste");
  ASSERT_TRUE(program.wait_for_prefix("pasted").has_value());
  EXPECT_EQ(program.lines(), (std::vector<std::string>{
                                 "create 8-bit 0",
                                 "create in use 1",
                                 "create 16-bit 3",
                                 "create slot 256 4",
                                 "filled slot 4",
                                 "shown",
                                 "create 32-bit 0",
                                 "pasted current=5 owned=1",
                             }));
  const kvt::XWindowId pasted = x.wait_for_window("pasted(100%)");
  ASSERT_NE(pasted, 0u);
  const kvt::Picture picture = x.grab(pasted);
  for (int y = 0; y < 40; ++y)
    for (int x_ = 0; x_ < 150; ++x_)
      ASSERT_EQ(picture.at(x_, y), static_cast<uint32_t>(x_ * 0x010203 + y * 0x030100) & 0xFFFFFF) << x_ << "," << y;

  // The window manager is told that image windows belong to the main window.
  ::Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(x.display(), pasted, &owner));
  EXPECT_EQ(x.window_title(owner).rfind("KOVRAL 7.3", 0), 0u);
  EXPECT_EQ(x.find_window("again(100%)[8bit]"), 0u);
  EXPECT_EQ(x.find_window("sixteen(100%)"), 0u);
}

}  // namespace
