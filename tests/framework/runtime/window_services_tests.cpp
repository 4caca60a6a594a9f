// Window texts in narrow form on real windows: reads cut to the buffer on character
// boundaries, writes cut to 255 UTF-16 units, and the modal pause box.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "framework/runtime/window_services.h"
#include "x_driver.h"

namespace {

platform::WindowId make_window(const char* title) {
  // The static initializer registers the class on the first call only; later calls just create
  // another window of it.
  static const bool registered =
      platform::register_class({.name = "runtime_text_test", .procedure = platform::default_window_proc});
  (void)registered;
  return platform::create_window({.class_name = "runtime_text_test", .title = title, .client_width = 60,
                                  .client_height = 20, .style = {.visible = false}});
}

struct ReadCase {
  const char* title;
  // The size passed to the call, terminator included. It must stay below the 32 bytes of the
  // test's buffer, because the byte at this index is checked too.
  int size;
  const char* stored;
};

class GetWindowTextAnsiCut : public ::testing::TestWithParam<ReadCase> {};

TEST_P(GetWindowTextAnsiCut, StaysWithinTheBufferAndZeroTerminates) {
  const ReadCase& c = GetParam();
  platform::WindowId w = make_window(c.title);
  char buffer[32];
  // The filler makes a write past the given size visible: the byte at c.size must still be '#'.
  std::memset(buffer, '#', sizeof buffer);
  const int n = GetWindowTextAnsi(w, buffer, c.size);
  EXPECT_STREQ(buffer, c.stored);
  EXPECT_EQ(n, static_cast<int>(std::strlen(c.stored)));
  EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
  platform::destroy_window(w);
}

// One byte of each size goes to the terminator. Size 6 leaves 5 bytes for two three-byte
// characters, so only the first is stored and 3 is returned; size 7 holds both.
INSTANTIATE_TEST_SUITE_P(
    Titles, GetWindowTextAnsiCut,
    ::testing::Values(ReadCase{"abc", 1, ""}, ReadCase{"abc", 3, "ab"}, ReadCase{"abc", 4, "abc"},
                      ReadCase{"abc", 20, "abc"},
                      ReadCase{"a\xC3\xA9", 3, "a"},                       // é needs 2 bytes
                      ReadCase{"a\xC3\xA9", 4, "a\xC3\xA9"},
                      ReadCase{"\xE6\x97\xA5\xE6\x9C\xAC", 4, "\xE6\x97\xA5"},  // 日本
                      ReadCase{"\xE6\x97\xA5\xE6\x9C\xAC", 6, "\xE6\x97\xA5"},
                      ReadCase{"\xE6\x97\xA5\xE6\x9C\xAC", 7, "\xE6\x97\xA5\xE6\x9C\xAC"}));

TEST(GetWindowTextAnsi, ASizeOfZeroStoresNothing) {
  platform::WindowId w = make_window("abc");
  char buffer[4] = {'#', '#', '#', '#'};
  // With no room even for a terminator, the buffer must stay untouched.
  EXPECT_EQ(GetWindowTextAnsi(w, buffer, 0), 0);
  EXPECT_EQ(buffer[0], '#');
  platform::destroy_window(w);
}

TEST(SetWindowTextAnsi, CutsTo255UnitsNeverInsideASurrogatePair) {
  platform::WindowId w = make_window("");
  SetWindowTextAnsi(w, std::string(300, 'x').c_str());
  EXPECT_EQ(platform::title(w), std::string(255, 'x'));
  // 254 units and a character outside the BMP (two units, four bytes): it does not fit.
  SetWindowTextAnsi(w, (std::string(254, 'y') + "\xF0\x9F\x98\x80").c_str());
  EXPECT_EQ(platform::title(w), std::string(254, 'y'));
  // 253 units plus a surrogate pair make exactly 255, so the character stays. The title is then
  // 257 bytes long, which shows that the limit counts UTF-16 units and not bytes.
  SetWindowTextAnsi(w, (std::string(253, 'z') + "\xF0\x9F\x98\x80").c_str());
  EXPECT_EQ(platform::title(w), std::string(253, 'z') + "\xF0\x9F\x98\x80");
  platform::destroy_window(w);
}

TEST(Pause, ShowsAModalBoxCaptionedPauseAndReturnsOnOk) {
  std::atomic<bool> pressed{false};
  // KVR_Pause blocks the calling thread until the box is closed, so a second thread, with its own
  // XDriver, has to be running beforehand to press the key.
  std::thread operator_hand([&] {
    kvt::XDriver x;
    const kvt::XWindowId box = x.wait_for_focused_window("Pause");
    // Without a box no key is sent and `pressed` stays false.
    if (box == 0) return;
    const kvt::Rect r = x.client_rect(box);
    x.move_pointer(r.x + r.width / 2, r.y + r.height / 2);
    pressed = true;
    x.key_stroke(XK_Return);
  });
  KVR_Pause("Paused for the test");
  // Joined before `pressed` is read and before the thread object goes out of scope, since
  // destroying a joinable std::thread terminates the process.
  operator_hand.join();
  EXPECT_TRUE(pressed);
}

}  // namespace
