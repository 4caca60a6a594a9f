// Text windows on a private X server: printing geometry with the 8 x 16 console font
// (runs, wrapping, line feeds, the scroll and its black band, two-cell characters), the
// pixels read back, resizing, opening defaults and results, the current window, the
// colour stack, the snap table, and printing while another window's close waits for the
// server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>

#include "find_text.h"
#include "platform/font.h"
#include "platform/metrics.h"
#include "text_test_support.h"
#include "thread_state.h"

namespace {

using kvt::TextTest;

// Checks text windows from two sides: the cursor and colours kept in the slot, and the pixels
// grabbed from the X server. The Printing tests start with window 0 open at 400 x 300, which makes
// 50 columns of 8 pixels and 18 whole lines of 16, and the expected positions follow from that.
// The TextWindows tests start with no window open and make their own. Changes that arrive as
// messages, such as a resize or a move, are pumped through before the test looks at their effect.
constexpr uint32_t white = 0xFFFFFF, black = 0x000000;

class Printing : public kvt::TextWindowTest {
 protected:
  kvt::Picture screen() const { return x.grab(window); }
  // Finds the text only in exactly this pair of colours, so a match proves the colours as well as
  // the place. The result is the top left corner in client pixels, or empty when the text is not
  // there.
  static std::optional<kvt::TextSpot> spot_of(const kvt::Picture& picture, const char* text,
                                              uint32_t colour = white, uint32_t background = black) {
    return kvt::find_text(picture, text, platform::console_font(), colour, background);
  }
};

TEST_F(Printing, TheConsoleFontHasEightBySixteenCells) {
  EXPECT_EQ(slot(0).cell_width, 8);
  EXPECT_EQ(slot(0).line_height, 16);
}

// The cursor is kept in pixels, not in cells: three characters of 8 pixels put it at 24, and one
// line feed moves it down by 16.
TEST_F(Printing, TwoLettersAndALineFeedLeaveTheCursorOnTheNextLine) {
  KVR_Printf("ab\n");
  EXPECT_EQ(slot(0).cursor_x, 0);
  EXPECT_EQ(slot(0).cursor_y, 16);
  EXPECT_EQ(spot_of(screen(), "ab"), (kvt::TextSpot{0, 0}));
  KVR_Printf("%d-%s", 7, "c");
  EXPECT_EQ(slot(0).cursor_x, 24);
  EXPECT_EQ(spot_of(screen(), "7-c"), (kvt::TextSpot{0, 16}));
}

// %c with 0 puts a zero byte into the middle of the formatted text. The first call prints only "a"
// (cursor 8), the second only "cd" (8 + 16 = 24), so the three letters stand together on the first
// line.
TEST_F(Printing, TheFormattedTextEndsAtItsFirstZeroByte) {
  KVR_Printf("a%cb", 0);
  EXPECT_EQ(slot(0).cursor_x, 8);
  KVR_Printf("%s%c%s\n", "cd", 0, "ef");
  EXPECT_EQ(slot(0).cursor_x, 24);
  EXPECT_EQ(slot(0).cursor_y, 0);  // the line feed behind the zero is not reached
  EXPECT_EQ(spot_of(screen(), "acd"), (kvt::TextSpot{0, 0}));
}

TEST_F(Printing, TheEighteenthLineBreakScrollsAndTheNewBandIsBlack) {
  // A coloured background shows that the band is cleared with black, not with it.
  KVR_PushTextColor(0x0000FF, 0xFFFF00);
  // Seventeen line feeds put the cursor at 17 * 16 = 272, and the line there still fits, as it
  // ends at 288. One more would need the rows up to 304 in a window 300 high, so the text moves up
  // by 16 instead and the cursor stays.
  for (int row = 0; row < 17; ++row) KVR_Printf("row%02d\n", row);
  EXPECT_EQ(slot(0).cursor_y, 272);
  EXPECT_EQ(spot_of(screen(), "row00", 0xFFFF00, 0x0000FF), (kvt::TextSpot{0, 0}));
  KVR_Printf("row17\n");
  EXPECT_EQ(slot(0).cursor_y, 272);
  const kvt::Picture after = screen();
  EXPECT_FALSE(spot_of(after, "row00", 0xFFFF00, 0x0000FF));
  EXPECT_EQ(spot_of(after, "row01", 0xFFFF00, 0x0000FF), (kvt::TextSpot{0, 0}));
  // Printed at 272 and then moved up by one line: 272 - 16 = 256.
  EXPECT_EQ(spot_of(after, "row17", 0xFFFF00, 0x0000FF), (kvt::TextSpot{0, 256}));
  EXPECT_EQ(after.at(0, 256), 0x0000FFu);  // a cell's background
  // The band runs to the bottom edge at 300, so it includes the 12 rows below the last whole line.
  for (int y = 272; y < 300; ++y)
    for (int x_ = 0; x_ < 400; ++x_) ASSERT_EQ(after.at(x_, y), black) << x_ << "," << y;
}

// The width is 50 cells of 8 pixels. Behind 49 cells a two-cell character would end at 392 + 16 =
// 408 and wraps; behind 48 it ends at 384 + 16 = 400 and stays. After a full line the cursor rests
// at 400 and the wrap waits for the next character, so a line feed there goes down one line, not
// two.
TEST_F(Printing, ACharacterWrapsOnlyWhenItWouldPassTheClientWidth) {
  struct Case {
    const char* what;
    std::string text;
    int cursor_x, cursor_y;
  };
  const std::string fifty(50, 'a');
  const Case cases[] = {
      {"fifty cells end exactly at the width", fifty, 400, 0},
      {"the fifty-first starts the next line", fifty + "b", 8, 16},
      {"a two-cell character behind 49 cells", std::string(49, 'a') + "あ", 16, 16},
      {"a two-cell character that just fits", std::string(48, 'a') + "あ", 400, 0},
      {"a line feed after a full line", fifty + "\n", 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case, so that the cursor starts at 0, 0 and no earlier text is left.
    KVR_DestroyTextWindow(0);
    ASSERT_EQ(KVR_OpenTextWindow(0, 20, 20, 400, 300), 0);
    KVR_Printf("%s", c.text.c_str());
    EXPECT_EQ(slot(0).cursor_x, c.cursor_x);
    EXPECT_EQ(slot(0).cursor_y, c.cursor_y);
  }
  // The fixture's id belongs to a window destroyed in the loop, so it is looked up again before
  // the grab.
  window = x.wait_for_window(text_window_title(0));
  // The last case on the screen: the full line, nothing on the second.
  const kvt::Picture picture = screen();
  EXPECT_EQ(spot_of(picture, fifty.c_str()), (kvt::TextSpot{0, 0}));
  // Pixel row 20 lies inside the second line, which covers 16 to 31.
  for (int x_ = 0; x_ < 400; ++x_) ASSERT_EQ(picture.at(x_, 20), black) << x_;
}

// Four wide characters and three dots take 11 cells. On the next line the wide character covers 0
// to 15, so the "a" is found at 16 and the cursor ends at 24.
TEST_F(Printing, AJapaneseCharacterTakesTwoCells) {
  KVR_Printf("初期化中...\n");
  EXPECT_EQ(slot(0).cursor_y, 16);
  KVR_Printf("あa");
  EXPECT_EQ(slot(0).cursor_x, 24);
  const kvt::Picture picture = screen();
  EXPECT_EQ(spot_of(picture, "初期化中..."), (kvt::TextSpot{0, 0}));
  EXPECT_EQ(spot_of(picture, "あa"), (kvt::TextSpot{0, 16}));
  EXPECT_EQ(spot_of(picture, "a"), (kvt::TextSpot{16, 16}));
}

TEST_F(Printing, ResizingClearsTheTextAndTheCursor) {
  KVR_Printf("some text\nmore");
  platform::resize_client(slot(0).window, 320, 200);
  // The slot takes its new size, and the text is cleared, while the window's messages are handled.
  pump_pending();
  EXPECT_EQ(slot(0).width, 320);
  EXPECT_EQ(slot(0).height, 200);
  EXPECT_EQ(slot(0).cursor_x, 0);
  EXPECT_EQ(slot(0).cursor_y, 0);
  const kvt::Picture picture = screen();
  ASSERT_EQ(picture.width, 320);
  for (uint32_t p : picture.pixels) ASSERT_EQ(p, black);
  KVR_Printf("new");
  EXPECT_EQ(spot_of(screen(), "new"), (kvt::TextSpot{0, 0}));
}

// The print is dropped and the input returns at once. The buffer keeps its old content, so a
// caller cannot take the return for an entered line.
TEST_F(Printing, NothingHappensWithoutAnOpenCurrentWindow) {
  KVR_DestroyTextWindow(0);
  KVR_Printf("lost\n");
  char line[256] = "untouched";
  KVR_Input(line);
  EXPECT_STREQ(line, "untouched");
  EXPECT_EQ(kvr_line_input.load(), 0);
}

// The background comes first in the push and the text colour second, the other way round than in
// spot_of. The second pop restores the opening colours and the third finds nothing more to take
// off, so D is white on black.
TEST_F(Printing, TheColourStackKeepsTheOpeningColoursAtItsBottom) {
  KVR_PushTextColor(0x505050, 0x50FF50);
  KVR_Printf("A");
  KVR_PushTextColor(0x000080, 0xFFFF00);
  KVR_Printf("B");
  KVR_PopTextColor();
  KVR_Printf("C");
  KVR_PopTextColor();
  KVR_PopTextColor();  // more pops than pushes
  KVR_Printf("D");
  const kvt::Picture picture = screen();
  EXPECT_EQ(spot_of(picture, "A", 0x50FF50, 0x505050), (kvt::TextSpot{0, 0}));
  EXPECT_EQ(spot_of(picture, "B", 0xFFFF00, 0x000080), (kvt::TextSpot{8, 0}));
  EXPECT_EQ(spot_of(picture, "C", 0x50FF50, 0x505050), (kvt::TextSpot{16, 0}));
  EXPECT_EQ(spot_of(picture, "D"), (kvt::TextSpot{24, 0}));
  EXPECT_EQ(slot(0).text_colour, white);
  EXPECT_EQ(slot(0).background_colour, black);
}

class TextWindows : public TextTest {};

// Opening gives 0 for a new window, 1 for one already open and 2 for a number out of range.
// Selecting and destroying give 1 both for a closed window and for a number out of range.
TEST_F(TextWindows, OpenSelectAndDestroyResults) {
  EXPECT_EQ(KVR_OpenTextWindow(5, 10, 10, 200, 100), 0);
  EXPECT_EQ(KVR_OpenTextWindow(2, 40, 40, 200, 100), 0);
  EXPECT_EQ(KVR_OpenTextWindow(7, 70, 70, 200, 100), 0);
  EXPECT_EQ(kvr_current_text_window.load(), 7);
  EXPECT_EQ(KVR_OpenTextWindow(5, 0, 0, 10, 10), 1);  // only brought forward, made current
  EXPECT_EQ(kvr_current_text_window.load(), 5);
  EXPECT_EQ(slot(5).width, 200);
  struct Case {
    const char* what;
    int result;
    int expected;
  };
  // The calls run while the table is filled, from top to bottom, not in the loop below. Selecting
  // 7 comes last, and the check after the loop relies on it.
  const Case cases[] = {
      {"open 256", KVR_OpenTextWindow(256, 0, 0, 10, 10), 2},
      {"open -1", KVR_OpenTextWindow(-1, 0, 0, 10, 10), 2},
      {"select 256", KVR_SelectTextWindow(256), 1},
      {"select closed", KVR_SelectTextWindow(3), 1},
      {"destroy closed", KVR_DestroyTextWindow(3), 1},
      {"destroy 256", KVR_DestroyTextWindow(256), 1},
      {"select open", KVR_SelectTextWindow(7), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(kvr_current_text_window.load(), 7);

  // Destroying the current window makes the lowest open one current.
  EXPECT_EQ(KVR_DestroyTextWindow(7), 0);
  EXPECT_EQ(kvr_current_text_window.load(), 2);
  EXPECT_EQ(KVR_DestroyTextWindow(5), 0);  // not current: no change
  EXPECT_EQ(kvr_current_text_window.load(), 2);
  EXPECT_EQ(KVR_DestroyTextWindow(2), 0);
  EXPECT_EQ(kvr_current_text_window.load(), 2);  // none open: the number stays
  // Lets the destroyed windows leave the server before the title is searched for.
  pump_pending();
  EXPECT_EQ(x.find_window(text_window_title(2)), 0u);
}

// Each -1 asks for a default, and the size comes out as 400 x 300. The place is not checked here.
TEST_F(TextWindows, NegativeArgumentsTakeTheDefaultPlaceAndSize) {
  ASSERT_EQ(KVR_OpenTextWindow(3, -1, -1, -1, -1), 0);
  const kvt::XWindowId w = x.wait_for_window(text_window_title(3));
  ASSERT_NE(w, 0u);
  const kvt::Rect client = x.client_rect(w);
  EXPECT_EQ(client.width, 400);
  EXPECT_EQ(client.height, 300);
  EXPECT_EQ(slot(3).text_colour, white);
  EXPECT_EQ(slot(3).background_colour, black);
  EXPECT_EQ(x.grab(w).at(200, 150), black);
}

TEST_F(TextWindows, ShowTextWindowOpensWindowZeroAtTheCentre) {
  // A number other than 0, so that the change to window 0 can be seen.
  kvr_current_text_window.store(9);
  KVR_ShowTextWindow();
  EXPECT_EQ(kvr_current_text_window.load(), 0);
  const kvt::XWindowId w = x.wait_for_window(text_window_title(0));
  ASSERT_NE(w, 0u);
  const platform::Metrics& m = platform::metrics();
  const kvt::Rect outer = x.outer_rect(w);
  // Half of the default 400 x 300 is taken off the centre. The sum holds for the outer corner.
  EXPECT_EQ(outer.x, m.full_screen_client_width / 2 - 200);
  EXPECT_EQ(outer.y, m.full_screen_client_height / 2 - 150);
  EXPECT_EQ(x.client_rect(w).width, 400);
  EXPECT_EQ(x.client_rect(w).height, 300);
  KVR_ShowTextWindow();  // open now: nothing new
  EXPECT_EQ(KVR_OpenTextWindow(0, 0, 0, 10, 10), 1);
}

TEST_F(TextWindows, TheSnapTableListsTextWindowsThenTheBoxes) {
  // Window 3 is opened before window 1, yet the table is expected in the order of the numbers.
  ASSERT_EQ(KVR_OpenTextWindow(3, 600, 10, 200, 100), 0);
  ASSERT_EQ(KVR_OpenTextWindow(1, 300, 10, 200, 100), 0);
  KVR_OpenInputBox(10, 400, 2);
  KVR_OpenButtonBox(10, 600, 2, 2);
  KVR_UpdateSnapTable();
  SnapTable table = CurrentSnapTable();
  ASSERT_EQ(table.count, 8);  // four screen blocks first, no main window here
  const platform::WindowId expected[] = {slot(1).window, slot(3).window, kvr_input_box.window,
                                         kvr_button_box.window};
  // The entries of the windows start at index 4, behind the screen blocks, so window 3 is at 4 + 1
  // = 5.
  for (int i = 0; i < 4; ++i) {
    const platform::Rect r = platform::outer_rect(expected[i]);
    EXPECT_EQ(table.left[4 + i], r.left) << i;
    EXPECT_EQ(table.top[4 + i], r.top) << i;
    EXPECT_EQ(table.right[4 + i], r.right) << i;
    EXPECT_EQ(table.bottom[4 + i], r.bottom) << i;
  }
  // A move rebuilds it.
  platform::move_window(slot(3).window, 650, 30);
  pump_pending();
  // The table is fetched again after the move, with no call to KVR_UpdateSnapTable in between.
  table = CurrentSnapTable();
  EXPECT_EQ(table.left[5], 650);
  EXPECT_EQ(table.top[5], 30);
}

// A closing window's presenter waits for the server (here grabbed by another client):
// printing into another window from another thread meanwhile does not wait with it.
TEST_F(TextWindows, PrintingGoesOnWhileAClosingWindowWaitsForTheServer) {
  ASSERT_EQ(KVR_OpenTextWindow(0, 20, 20, 200, 100), 0);
  ASSERT_EQ(KVR_OpenTextWindow(1, 300, 20, 200, 100), 0);
  ASSERT_NE(x.wait_for_window(text_window_title(1)), 0u);
  ASSERT_EQ(KVR_SelectTextWindow(1), 0);
  pump_pending();
  // This thread will do the closing, and the watcher needs its id to see that it sleeps.
  const pid_t closer = kvt::this_thread_id();
  std::atomic<bool> attached{false}, go{false}, printed{false};
  std::thread printer([&] {
    platform::attach_thread();  // its connection is open before the server is grabbed
    attached = true;
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    KVR_Printf("while closing");
    printed = true;
  });
  ASSERT_TRUE(kvt::wait_until([&] { return attached.load(); }));
  // From here the server serves only this connection. The sync makes sure that the grab holds
  // before the window is closed.
  XGrabServer(x.display());
  x.sync();
  bool closing_waits = false, printed_while_grabbed = false;
  std::thread watcher([&] {
    // Both conditions count: the slot is already given up and the closing thread sleeps, so the
    // print that follows really falls into the wait.
    closing_waits = kvt::wait_until([&] { return slot(0).open.load() == 0 && kvt::thread_sleeps(closer); });
    // Set even when the wait above failed, so that the printer can end and be joined.
    go = true;
    printed_while_grabbed = kvt::wait_until([&] { return printed.load(); });
    // The grab ends whether or not the print came through, since the closing thread may be waiting
    // for it.
    XUngrabServer(x.display());
    x.sync();
  });
  KVR_DestroyTextWindow(0);
  watcher.join();
  printer.join();
  EXPECT_TRUE(closing_waits);
  EXPECT_TRUE(printed_while_grabbed);
  // "while closing" has 13 characters, which end at 104 in a window 200 wide, so no wrap disturbs
  // the sum.
  EXPECT_EQ(slot(1).cursor_x, 13 * 8);
}

}  // namespace
