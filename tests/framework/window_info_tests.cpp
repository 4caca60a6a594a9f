// The window-information report on real windows without a window manager (outer corners
// are the client corners there): what it prints, in which colours and rows, what it puts
// on the clipboard (read back with xclip), the button texts' line feeds, the image and
// input-box lines, the colours it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "clipboard_text.h"
#include "find_text.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/image_window_class.h"
#include "framework/window_info.h"
#include "platform/font.h"
#include "text_test_support.h"

namespace {


// Builds a set of windows, runs the report in one of them and checks its two results: the rows on
// the screen and the source text on the clipboard. Each test goes through report, which pumps
// until the drawing has reached the server and then grabs the picture, except where no report is
// expected. The expected source repeats the calls that built the windows, so a change to a set-up
// call needs the same change in the expected text. Kinds of window that are not open have no
// section.
class WindowInfo : public kvt::TextTest {
 protected:
  void SetUp() override {
    kvt::TextTest::SetUp();
    ASSERT_TRUE(RegisterImageWindowClass() || platform::is_class_registered("kvr_iw"));
  }
  // The base fixture closes text windows and the two boxes but no images, so these are destroyed
  // here, in all slots.
  void TearDown() override {
    for (unsigned s = 0; s < KVR_IMAGE_SLOTS; ++s) KVR_DestroyImage(s);
    kvt::TextTest::TearDown();
  }
  // The report in window n, then its picture once the server has drawn it.
  kvt::Picture report(unsigned n) {
    EXPECT_EQ(KVR_WindowInfo(n), 0);
    pump_pending();
    return x.grab(x.wait_for_window(text_window_title(static_cast<int>(n))));
  }
  static std::optional<kvt::TextSpot> spot(const kvt::Picture& picture, const char* text, uint32_t colour,
                                           uint32_t background = 0x000000) {
    // Matches one run of one colour. A row printed in several colours has to be searched for piece
    // by piece.
    return kvt::find_text(picture, text, platform::console_font(), colour, background);
  }
};

// The report starts at the top of an empty window, so its rows are 16 pixels apart from 0 on. The
// last one checked also has its own background.
TEST_F(WindowInfo, OneTextWindowGivesFourSourceLinesAndTheRowsInTheirColours) {
  ASSERT_EQ(KVR_OpenTextWindow(0, 648, 0, 439, 135), 0);
  const kvt::Picture picture = report(0);
  struct Row {
    const char* text;
    uint32_t colour, background;
    int y;
  };
  const Row rows[] = {
      {"******* Window information *******", 0xFFFF00, 0x000000, 0},
      {"[Text Window]", 0x00FF00, 0x000000, 16},
      {" 0 X:648 Y:0 W:439 H:135", 0xFFFFFF, 0x000000, 32},
      {"**********************************", 0xFFFF00, 0x000000, 48},
      {"クリップボードに", 0xFFFF00, 0x000080, 64},
  };
  for (const Row& row : rows) {
    const auto found = spot(picture, row.text, row.colour, row.background);
    ASSERT_TRUE(found) << row.text;
    EXPECT_EQ(found->x, 0) << row.text;
    EXPECT_EQ(found->y, row.y) << row.text;
  }
  // Two comment lines, one line for the window and the closing foreground line. The clipboard
  // holds source only, without the rows of stars.
  EXPECT_EQ(kvt::clipboard_text(),
            "\t// KOVRAL --- Automatic Source Generator\n"
            "\t// [Text Window]\n"
            "\tKVR_OpenTextWindow(0,648,0,439,135);\n"
            "\tKVR_SetForeground(KVRMAINWINDOW);\n");
  EXPECT_EQ(slot(0).text_colour, 0xFFFFFFu) << "the colours from before the report";
  EXPECT_EQ(slot(0).background_colour, 0x000000u);
}

TEST_F(WindowInfo, ImagesBoxesAndButtonTextsWithLineFeeds) {
  // Window 1 is opened before window 0, but the source lists them by number.
  ASSERT_EQ(KVR_OpenTextWindow(1, 600, 300, 500, 400), 0);
  ASSERT_EQ(KVR_OpenTextWindow(0, 600, 0, 300, 200), 0);
  ASSERT_EQ(KVR_CreateImage(2, "basepic", 0, 0, 320, 240, 100), 0);
  ASSERT_EQ(KVR_CreateImage8FL(7, "depth map", 40, 300, 160, 80, 200), 0);
  KVR_OpenInputBox(10, 500, 2);
  KVR_SetInputBoxTitle(0, "Width");
  KVR_SetInputBoxTitle(1, "Pitch \"x\"");
  KVR_OpenButtonBox(300, 600, 2, 1);
  KVR_SetButtonBoxTitle(0, "A\nB");
  KVR_SetButtonBoxTitle(1, "plain");
  ASSERT_EQ(KVR_SelectTextWindow(1), 0);
  // Colours other than the default, so that a report which merely went back to white on black
  // would fail at the end of the test.
  KVR_PushTextColor(0x102030, 0x405060);
  const kvt::Picture picture = report(1);
  // The size in the source is the client size of the whole box, not that of one button. It is read
  // from the real window instead of being written down here.
  const platform::Size box = platform::client_size(kvr_button_box.window);
  char box_size[64];
  std::snprintf(box_size, sizeof box_size, "\tKVR_ResizeButtonBox(%d,%d);\n", box.width, box.height);
  // The sections come in a fixed order: images, text windows, input box, button box. The 80 and 70
  // of the input box are the widths the fixture sets before each test. The line feed and the
  // quotes in the titles appear as escapes, so each call stays on one line.
  EXPECT_EQ(kvt::clipboard_text(), std::string("\t// KOVRAL --- Automatic Source Generator\n"
                                          "\t// [Image Window]\n"
                                          "\tKVR_CreateImage(2,\"basepic\",0,0,320,240,100);\n"
                                          "\tKVR_CreateImage8FL(7,\"depth map\",40,300,160,80,200);\n"
                                          "\t// [Text Window]\n"
                                          "\tKVR_OpenTextWindow(0,600,0,300,200);\n"
                                          "\tKVR_OpenTextWindow(1,600,300,500,400);\n"
                                          "\t// [Input Box]\n"
                                          "\tKVR_OpenInputBox(10,500,2);\n"
                                          "\tKVR_ResizeInputBox(80,70);\n"
                                          "\tKVR_SetInputBoxTitle(0,\"Width\");\n"
                                          "\tKVR_SetInputBoxTitle(1,\"Pitch \\\"x\\\"\");\n"
                                          "\t// [Button Box]\n"
                                          "\tKVR_OpenButtonBox(300,600,2,1);\n") +
                                  box_size +
                                  "\tKVR_SetButtonBoxTitle(0,\"A\\nB\");\n"
                                  "\tKVR_SetButtonBoxTitle(1,\"plain\");\n"
                                  "\tKVR_SetForeground(KVRMAINWINDOW);\n");
  EXPECT_EQ(kvr_current_text_window.load(), 1) << "the report's window is made current";
  // The row of image 7 changes colour several times: the number is white, the bits and the screen
  // limit have colours of their own, and the rest is white again. Hence the separate searches.
  const auto image_row = spot(picture, " 7 ", 0xFFFFFF);
  ASSERT_TRUE(image_row);
  EXPECT_TRUE(spot(picture, "8 ", 0x0080FF)) << "bits";
  EXPECT_TRUE(spot(picture, "0 ", 0xFF00FF)) << "screen limit";
  EXPECT_TRUE(spot(picture, " 'depth map' X:40 Y:300 W:160 H:80 ZM:200%", 0xFFFFFF));
  EXPECT_TRUE(spot(picture, " X:10 Y:500 ITEM:2 ISIZE:80 ESIZE:70", 0xFFFFFF));
  EXPECT_TRUE(spot(picture, " X:300 Y:600 NX:2 NY:1 SIZE:", 0xFFFFFF));
  EXPECT_EQ(slot(1).text_colour, 0x405060u) << "the colours from before the report";
  EXPECT_EQ(slot(1).background_colour, 0x102030u);
}

// 256 buttons with long texts give more source than 30000 bytes: the clipboard gets the
// whole lines that fit, and the report's last line says how many were left out.
TEST_F(WindowInfo, ASourceTooLongIsCutAtAWholeLineAndTheReportSaysSo) {
  ASSERT_EQ(KVR_OpenTextWindow(0, 600, 0, 600, 400), 0);
  KVR_OpenButtonBox(0, 500, 16, 16);  // below the text window, not over it
  // A button line has 230 to 232 bytes: 200 for the text and the rest for the call around it. All
  // 256 come to more than 58000 bytes, nearly twice the limit.
  const std::string text(200, 'b');
  for (int k = 0; k < 256; ++k) KVR_SetButtonBoxTitle(k, text.c_str());
  const kvt::Picture picture = report(0);
  const std::string source = kvt::clipboard_text();
  ASSERT_FALSE(source.empty());
  EXPECT_LT(source.size(), 30000u);
  EXPECT_EQ(source.back(), '\n');
  const std::string button_line = "\tKVR_SetButtonBoxTitle(";
  // The search starts in front of the final line feed, so it finds the one that ends the line
  // before. In "a\nb\n", of size 4, it starts at 2, finds 1 and gives 2, the start of "b".
  const size_t last_line = source.rfind("\n", source.size() - 2) + 1;
  EXPECT_EQ(source.compare(last_line, button_line.size(), button_line), 0) << "ends with a whole button line";
  // Counts the button lines that reached the clipboard, since how many fit depends on the lines in
  // front of them.
  const int kept = [&] {
    int n = 0;
    for (size_t at = source.find(button_line); at != std::string::npos; at = source.find(button_line, at + 1)) ++n;
    return n;
  }();
  EXPECT_LT(kept, 256);
  // The buttons left out and the foreground line.
  const std::string said = "The source was cut: " + std::to_string(256 - kept + 1) + " lines did not fit.";
  // The foreground line comes after the buttons, so it is lost with them. With 100 buttons kept,
  // the report would have to say 256 - 100 + 1 = 157.
  const auto where = spot(picture, said.c_str(), 0xFFFFFF);
  ASSERT_TRUE(where) << said;
  // The report ends with a line feed, so its last line is one line height above the cursor.
  EXPECT_EQ(where->y, slot(0).cursor_y - slot(0).line_height) << "the last line";
}

// Every string of the generated source is a literal that compiles and gives the text
// back: quotes, backslashes and control bytes escaped, other bytes (UTF-8) as they are.
TEST_F(WindowInfo, TitlesAndLabelsAreEscapedInTheSource) {
  // The tab has a short escape; the bell and the delete byte are written as three octal digits. An
  // octal escape takes no more than three, so \007 followed by 7 reads back as a bell and the
  // digit 7. A shorter \7 would have swallowed that digit.
  struct Text {
    const char* shown;
    const char* in_source;
  } texts[] = {
      {"100% \"q\".png", "100% \\\"q\\\".png"},
      {"C:\\new\\1.bmp", "C:\\\\new\\\\1.bmp"},
      {"tab\there", "tab\\there"},
      {"bell\a7", "bell\\0077"},  // a digit after an escape stays a digit
      {"del\x7f end", "del\\177 end"},
      {"深度 \"x\"", "深度 \\\"x\\\""},
  };
  ASSERT_EQ(KVR_OpenTextWindow(0, 600, 0, 300, 200), 0);
  KVR_OpenInputBox(10, 500, 1);
  KVR_OpenButtonBox(300, 600, 1, 1);
  // The same text goes through an image title, an input label and a button text, so all three
  // places must escape alike.
  for (const Text& t : texts) {
    SCOPED_TRACE(t.shown);
    ASSERT_EQ(KVR_CreateImage(2, t.shown, 0, 0, 320, 240, 100), 0);
    KVR_SetInputBoxTitle(0, t.shown);
    KVR_SetButtonBoxTitle(0, t.shown);
    report(0);
    const std::string source = kvt::clipboard_text();
    const std::string literal = std::string("\"") + t.in_source + "\"";
    // The whole line is searched for, up to its line feed, so an unescaped quote or anything left
    // behind the literal fails.
    EXPECT_NE(source.find("\tKVR_CreateImage(2," + literal + ",0,0,320,240,100);\n"), std::string::npos) << source;
    EXPECT_NE(source.find("\tKVR_SetInputBoxTitle(0," + literal + ");\n"), std::string::npos) << source;
    EXPECT_NE(source.find("\tKVR_SetButtonBoxTitle(0," + literal + ");\n"), std::string::npos) << source;
    // Empties slot 2 before the next text is used for a new image there.
    KVR_DestroyImage(2);
  }
}

// A closed window and a number past the last slot give the same result, 1.
TEST_F(WindowInfo, AClosedWindowGetsNoReport) {
  EXPECT_EQ(KVR_WindowInfo(0), 1);
  EXPECT_EQ(KVR_WindowInfo(256), 1);
}

}  // namespace
