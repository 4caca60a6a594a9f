// The image window's input side on real windows: the two menus as built and as opened
// by right, Ctrl+right and middle clicks, the keys table, the Ctrl+wheel zoom and its
// steps, keys and menus off while picking or while the worker waits for the operator,
// and commands chosen, typed or keyed.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/image/image_clipboard.h"
#include "framework/image/image_commands.h"
#include "framework/image/image_extensions.h"
#include "framework/image/image_window_input.h"
#include "framework/image/image_menus.h"
#include "framework/image/patterns.h"
#include "framework/image/processing.h"
#include "framework/image/truetype_text.h"
#include "framework/image/zoom_steps.h"
#include "framework/runtime/console_output.h"
#include "operated_image_test.h"
#include "platform/clipboard.h"
#include "platform/keys.h"
#include "platform/menu.h"

namespace {

struct Item {
  const char* text;  // nullptr: a separator
  int command;       // 0 with a text: a sub-menu
};

// Flattens one level of a menu into a line per item, so a whole menu can be compared with a
// literal list. A checked command gets " *" after its number, as in "Zoom:100%", a tab, "Ctrl+0
// 1008 *". Sub-menus show as "text >" and are not descended into; a test passes the sub-menu in
// again to see its items.
std::vector<std::string> describe(platform::MenuId menu) {
  std::vector<std::string> out;
  for (int i = 0; i < platform::menu_item_count(menu); ++i) {
    const platform::MenuItem* item = platform::menu_item(menu, i);
    if (item->kind == platform::MenuItem::Kind::separator) out.push_back("-");
    else if (item->kind == platform::MenuItem::Kind::submenu) out.push_back(item->text + " >");
    else out.push_back(item->text + " " + std::to_string(item->command) + (item->state == platform::menu_checked ? " *" : ""));
  }
  return out;
}

// Handed back for each line the console is asked for, so a command that asks twice gets the same
// answer twice. Unlike printed_text it is not cleared between tests: a test that triggers a line
// input sets it first.
std::string typed_answer;
std::string printed_text;

class ImageWindowInput : public OperatedImageTest {
 protected:
  void SetUp() override {
    OperatedImageTest::SetUp();
    printed_text.clear();
    // With these hooks a command's prompt lands in printed_text and its line input returns at
    // once, so typed commands can run on the test thread without anyone at a console. The input
    // hook writes at most 256 bytes, terminator included, so the caller's buffer must be that
    // large.
    SetConsoleOutput({.show = [] {},
                      .print = [](const char* text) { printed_text += text; },
                      .input = [](char* line) { std::snprintf(line, 256, "%s", typed_answer.c_str()); },
                      .open_first = [] {}});
  }
  void TearDown() override {
    SetConsoleOutput({});
    // A test that sets this flag and ends early would otherwise leave the next one running as if a
    // line input were still waiting.
    kvr_line_input.store(0);
    OperatedImageTest::TearDown();
  }
  // Read from the slot at each call and not kept, because tests destroy and remake the image in
  // the same slot.
  static platform::WindowId window_of(unsigned slot) { return kvr_images[slot].hwnd; }
  // The start-up font, whatever size an earlier test left.
  static void use_default_text_font() {
    // These sizes are globals that outlive a test: the text command test leaves a height of 21 and
    // the font chooser test one of 24.
    kvr_tt_width = 8;
    kvr_tt_height = 16;
    SetTextDefaults();
  }
};

TEST_F(ImageWindowInput, EditMenuWithTheCurrentZoomChecked) {
  // The position counts from 0 in the expected list with separators included, so 50% is at 7. A
  // zoom of 64 matches none of the three fixed entries, and then no item may carry a check.
  const struct {
    int zoom;
    int checked_position;  // -1: none
  } cases[] = {{50, 7}, {100, 8}, {200, 9}, {64, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    ASSERT_EQ(KVR_CreateImage(1, "menu", 0, 0, 300, 200, c.zoom), 0);
    // Stops here if creation settled on another zoom; otherwise that would show up below as a
    // wrong check mark.
    ASSERT_EQ(kvr_images[1].zoom, c.zoom);
    platform::MenuId menu = BuildEditMenu(1);
    std::vector<std::string> expected = {
        "Cut\tCtrl+X 1011", "Copy\tCtrl+C 1012", "Paste\tCtrl+V 1013", "-", "&Load image file 1004",
        "&Save as 1010", "-", "Zoom: 50% 1007", "Zoom:100%\tCtrl+0 1008", "Zoom:200% 1009", "&Zoom... 1046", "-",
        "&Resize... 1047", "&Destroy\tCtrl+Q 1005"};
    if (c.checked_position >= 0) expected[static_cast<size_t>(c.checked_position)] += " *";
    EXPECT_EQ(describe(menu), expected);
    platform::destroy_menu(menu);
    KVR_DestroyImage(1);
  }
}

// The slot and the count are kept apart so that a test can tell a call for the wrong slot from a
// missing or a repeated call.
unsigned added_action_slot = 0;
int added_actions = 0;
void added_action(unsigned slot) {
  added_action_slot = slot;
  ++added_actions;
}
struct ProgramKey {
  int slot, key;
  unsigned modifiers;
};
// Keeps each call in order, so one size check proves both that the unused key arrived and that the
// used one did not.
std::vector<ProgramKey> program_keys;
void take_program_key(int slot, int key, unsigned modifiers) { program_keys.push_back({slot, key, modifiers}); }

// A program's items follow the edit menu's own and its caption tail follows the zoom, for
// that slot only; keys the window leaves unused reach the program's handler with their
// slot and modifiers, keys the window uses stay its own.
TEST_F(ImageWindowInput, TheProgramsAdditionsFollowTheEditMenuTakeUnusedKeysAndEndTheCaption) {
  // Cleared here because these globals keep their values when the test is run again in the same
  // process.
  added_actions = 0;
  // Added before the test makes its image in slot 1 and still expected in the menu built
  // afterwards: an addition goes with the slot number, not with one window.
  ASSERT_TRUE(AddImageMenuItem(1, "Mine", added_action));
  program_keys.clear();
  KVR_SetImageKeyHandler(take_program_key);
  const kvt::XWindowId w = shown_image(1, 120, 80, 100);
  ASSERT_EQ(KVR_CreateImage(2, "other", 300, 0, 50, 50, 100), 0);
  platform::MenuId menu = BuildEditMenu(1);
  const std::vector<std::string> items = describe(menu);
  platform::destroy_menu(menu);
  // The menu's own 14 items, a separator and the added one make 16. It is an ASSERT because the
  // next lines index up to 15.
  ASSERT_EQ(items.size(), 16u);
  EXPECT_EQ(items[13], "&Destroy\tCtrl+Q 1005");
  EXPECT_EQ(items[14], "-");
  EXPECT_EQ(items[15], "Mine " + std::to_string(kvr_command_added_items));
  // Slot 2 was given nothing, so its menu has just the 14 items, without even the extra separator.
  menu = BuildEditMenu(2);
  EXPECT_EQ(describe(menu).size(), 14u);
  platform::destroy_menu(menu);

  // The command is dispatched straight to the window, with no menu opened; the action learns its
  // slot from the window the message names.
  platform::Message chosen;
  chosen.type = platform::MessageType::command;
  chosen.command = kvr_command_added_items;
  chosen.window = window_of(1);
  platform::dispatch_message(chosen);
  EXPECT_EQ(added_actions, 1);
  EXPECT_EQ(added_action_slot, 1u);
  // Tab is a key the window uses itself: it must change the stretch mode of slot 2 and must not
  // reach the handler, which the size check further down proves.
  const int mode = KVR_GetStretchMode(2);
  platform::Message key;
  key.type = platform::MessageType::key_down;
  key.key = platform::key_tab;
  key.window = window_of(2);
  platform::dispatch_message(key);
  EXPECT_NE(KVR_GetStretchMode(2), mode);
  // F9 with Shift is unused by the window, so it goes on to the handler. The window is now that of
  // slot 1, to show that the slot reported follows the message.
  key.key = platform::key_f1 + 8;
  key.modifiers = platform::mod_shift;
  key.window = window_of(1);
  platform::dispatch_message(key);
  // Taken out before the ASSERT below, which would leave the test early on failure with the
  // handler still installed.
  KVR_SetImageKeyHandler(nullptr);
  ASSERT_EQ(program_keys.size(), 1u);
  EXPECT_EQ(program_keys[0].slot, 1);
  EXPECT_EQ(program_keys[0].key, platform::key_f1 + 8);
  EXPECT_EQ(program_keys[0].modifiers, platform::mod_shift);

  // The title is read back from the X server, so it is polled while messages are pumped. An empty
  // tail must bring back the plain caption.
  SetImageCaptionTail(1, " REC 1.0 MB");
  EXPECT_TRUE(pump_until([&] { return driver_.window_title(w) == "pick1(100%) REC 1.0 MB"; })) << driver_.window_title(w);
  SetImageCaptionTail(1, "");
  EXPECT_TRUE(pump_until([&] { return driver_.window_title(w) == "pick1(100%)"; })) << driver_.window_title(w);
  // Without this the added item would still be in the menu of slot 1, which other tests compare
  // item by item.
  ClearImageAdditions();
}

TEST_F(ImageWindowInput, ToolsMenuAndItsSubMenusForBothDepths) {
  // Both depths share the top level and differ in the Information sub-menu alone, where an 8-bit
  // image has a luminance line in place of the colour ones.
  for (int bits : {32, 8}) {
    SCOPED_TRACE(bits);
    make(bits, 20, 20, 1);
    platform::MenuId menu = BuildToolsMenu(1);
    EXPECT_EQ(describe(menu), (std::vector<std::string>{"Process... >", "-", "Information... >", "-",
                                                        "Test Pattern... >", "-", "Clipping\tCtrl+R 1019", "-",
                                                        "Color... >", "Draw Line... >", "Draw Box... >",
                                                        "Draw Circle... >", "TrueType... >", "Draw Text 1042",
                                                        "Paint 1043"}));
    // Positions count separators too: Process is 0, Information 2, Test Pattern 4 and Color 8.
    // Inserting a top-level item shifts all the numbers used after it.
    auto sub = [&](int position) { return describe(platform::menu_item(menu, position)->submenu); };
    EXPECT_EQ(sub(0), (std::vector<std::string>{"Invert 1058", "-", "R. Rotate 1061", "L. Rotate 1062", "-",
                                                "Horz. Flip 1059", "Vert. Flip 1060", "-", "Size 50.0% 1063",
                                                "Size 70.7% 1064", "Size 141.4% 1065", "Size 200.0% 1066"}));
    if (bits == 8) {
      EXPECT_EQ(sub(2), (std::vector<std::string>{"Pixel 1015", "Line(Lumi) 1070"}));
    } else {
      EXPECT_EQ(sub(2), (std::vector<std::string>{"Pixel 1015", "Line(RGB) 1016", "Line(HSV) 1017", "Line(YCrCb) 1018",
                                                  "Line(CrCb) 1021", "-", "Area(CrCb) 1022"}));
    }
    EXPECT_EQ(sub(4), (std::vector<std::string>{"RGB 1053", "HSV 1054", "YCrCb 1055", "Yuv 1067", "YIQ 1068",
                                                "Grey 1071"}));
    EXPECT_EQ(sub(8), (std::vector<std::string>{"Change 1031", "Pick 1052"}));
    EXPECT_EQ(sub(9), (std::vector<std::string>{"Normal 1032", "Horz. 1034", "Vert. 1035"}));
    EXPECT_EQ(sub(10), (std::vector<std::string>{"Normal 1036", "Fill 1037", "Fill XOR 1038"}));
    EXPECT_EQ(sub(11), (std::vector<std::string>{"Normal 1039", "Fill 1040", "Fill XOR 1041"}));
    EXPECT_EQ(sub(12), (std::vector<std::string>{"Draw 1048", "Font Change 1049"}));
    platform::destroy_menu(menu);
  }
}

TEST_F(ImageWindowInput, ClicksOpenTheirMenus) {
  const struct {
    // X button numbers: 2 is the middle button and 3 the right one.
    int button;
    bool ctrl;
    const char* label;  // a label only that menu shows
  } cases[] = {{3, false, "Copy"}, {3, true, "Process..."}, {2, false, "Process..."}};
  const kvt::XWindowId w = shown_image(1, 120, 80, 100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::atomic<bool> seen{false}, done{false};
    // The clicks come from a second thread because the test thread has to keep pumping the
    // window's messages for a menu to open and react. The result travels back in an atomic and is
    // checked on the test thread.
    std::thread person([&] {
      Operator op(w, status_, 100);
      if (c.ctrl) op.driver().key_down(XK_Control_L);
      op.click(30, 30, c.button);
      if (c.ctrl) op.driver().key_up(XK_Control_L);
      seen = op.wait_label(c.label).has_value();
      // Sent whether or not the label was found, so that an open menu is closed and the test can
      // go on to the next case.
      op.key(XK_Escape);
      done = true;
    });
    EXPECT_TRUE(pump_until([&] { return done.load(); }));
    person.join();
    EXPECT_TRUE(seen);
    pump();
  }
}

TEST_F(ImageWindowInput, AChosenItemRunsItsCommand) {
  const kvt::XWindowId w = shown_image(1, 120, 80, 100);
  std::atomic<bool> chosen{false};
  std::thread person([&] {
    Operator op(w, status_, 100);
    op.click(30, 30, 2);
    // The second click waits on the first: "Invert" is only on screen once the "Process..."
    // sub-menu has opened.
    chosen = op.click_label("Process...") && op.click_label("Invert");
  });
  // The image starts as grey 0x808080; inverting each byte gives 0xFF - 0x80 = 0x7F, hence
  // 0x7F7F7F.
  EXPECT_TRUE(pump_until([] { return KVR_Point(5, 5) == 0x7F7F7F; }));
  person.join();
  EXPECT_TRUE(chosen);
}

TEST_F(ImageWindowInput, ZoomKeysTabAndTheWheel) {
  const struct {
    const char* name;
    unsigned long keysym;  // 0: the wheel
    // Turning the wheel towards the user enlarges: one step takes 100 to 111, and one step away
    // takes it to 90, the same steps as the keypad keys.
    int wheel_steps;       // positive: away from the user
    int zoom_before, zoom_after;
  } cases[] = {
      {"Ctrl+keypad +", XK_KP_Add, 0, 100, 111},
      {"Ctrl+keypad -", XK_KP_Subtract, 0, 100, 90},
      {"Ctrl+wheel towards", 0, -1, 100, 111},
      {"Ctrl+wheel away", 0, 1, 100, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kvt::XWindowId w = shown_image(1, 100, 50, c.zoom_before);
    // Key strokes go to the window that has the focus, so it must be set before any key is sent.
    focus(w);
    {
      Operator op(w, status_, c.zoom_before);
      if (c.keysym) {
        op.key(c.keysym, {XK_Control_L});
      } else {
        // The wheel acts where the pointer is, so the client area's place on the screen is looked
        // up and a point 5 pixels inside it is used.
        const kvt::Rect r = op.driver().client_rect(w);
        op.driver().key_down(XK_Control_L);
        op.driver().wheel(r.x + 5, r.y + 5, c.wheel_steps);
        op.driver().key_up(XK_Control_L);
        op.driver().sync();
      }
    }
    EXPECT_TRUE(pump_until([&] { return kvr_images[1].zoom == c.zoom_after; })) << kvr_images[1].zoom;
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(ImageWindowInput, TabSwitchesTheStretchMode) {
  const kvt::XWindowId w = shown_image(1, 60, 40, 100);
  focus(w);
  Operator op(w, status_, 100);
  op.key(XK_Tab);
  EXPECT_TRUE(pump_until([] { return KVR_GetStretchMode(1) == HALFTONE; }));
  // Ctrl makes no difference to Tab: the second press toggles back to COLORONCOLOR. It is sent
  // only after the first change was seen, so the two cannot be confused.
  op.key(XK_Tab, {XK_Control_L});
  EXPECT_TRUE(pump_until([] { return KVR_GetStretchMode(1) == COLORONCOLOR; }));
}

TEST_F(ImageWindowInput, ZoomStepsNeverStick) {
  EXPECT_EQ(ZoomStepUp(100), 111);
  EXPECT_EQ(ZoomStepDown(100), 90);
  // At small zooms a step of about a tenth is less than one whole percent: a tenth of 5 is 0.5,
  // and plain integer rounding could return 5 again. Each step must therefore move by at least 1,
  // even down from 1.
  for (int zoom = 1; zoom <= 30; ++zoom) {
    EXPECT_GT(ZoomStepUp(zoom), zoom) << zoom;
    EXPECT_LT(ZoomStepDown(zoom), zoom) << zoom;
  }
}

TEST_F(ImageWindowInput, KeysDoNothingWhilePicking) {
  const kvt::XWindowId w = shown_image(1, 60, 40, 100);
  focus(w);
  int x, y;
  const int result = operate(w, 100, [&] { return PickPoint(1, &x, &y); }, [](Operator& op) {
    // The keys must be sent after the picker has started and before the click that ends it;
    // outside that span they would work as usual.
    ASSERT_TRUE(op.wait_status("Click a point"));
    // Each key would leave its own trace if it got through: a bitmap on the clipboard, a destroyed
    // slot, another zoom, another stretch mode. The checks after the pick look for these one by
    // one.
    op.key(XK_c, {XK_Control_L});
    op.key(XK_q, {XK_Control_L});
    op.key(XK_KP_Add, {XK_Control_L});
    op.key(XK_Tab);
    op.click(5, 6);
  });
  EXPECT_EQ(result, 0);
  pump();
  // An ASSERT, since the checks that follow read the slot's window state.
  ASSERT_TRUE(SlotInUse(1));
  EXPECT_EQ(kvr_images[1].zoom, 100);
  EXPECT_EQ(KVR_GetStretchMode(1), COLORONCOLOR);
  uint32_t palette[256];
  int count = 0;
  platform::Surface* copied = GetClipboardBitmap(palette, &count);
  EXPECT_EQ(copied, nullptr);  // nothing was copied
  platform::destroy_surface(copied);
}

// While a line input waits, or a modal dialog is up, a right click opens no menu and
// Ctrl+R starts no picker; the zoom key afterwards shows that the window was not held
// by a menu.
TEST_F(ImageWindowInput, NoMenuAndNoPickerKeyWhileTheWorkerIsBusy) {
  for (bool dialog : {false, true}) {
    SCOPED_TRACE(dialog);
    const kvt::XWindowId w = shown_image(1, 100, 50, 100);
    focus(w);
    // The busy state lasts as long as this object lives. The optional lets it exist in one pass
    // only and end at a chosen point, before the image is destroyed.
    std::optional<platform::ModalDialogScope> modal;
    if (dialog) modal.emplace();
    else kvr_line_input.store(1);
    std::thread person([&] {
      Operator op(w, status_, 100);
      op.click(20, 20, 3);
      op.key(XK_r, {XK_Control_L});
      // Zooming stays allowed while the worker is busy. As this key is sent last, its effect also
      // shows that the two inputs before it have been dealt with.
      op.key(XK_KP_Add, {XK_Control_L});
      // The window's width on the server tells the zoom: 100 pixels at 111 %.
      if (!kvt::wait_until([&] { return op.driver().client_rect(w).width == 111; })) {
        op.key(XK_Escape);  // a menu that should not be there
        kvr_stop.store(1);
      }
    });
    EXPECT_TRUE(pump_until([] { return kvr_images[1].zoom == 111; }));
    person.join();
    // Pickers put their prompts in the status window's title, so an unchanged title means that
    // none was started.
    EXPECT_EQ(driver_.window_title(status_), "status");  // no picker spoke
    modal.reset();
    kvr_line_input.store(0);
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(ImageWindowInput, TypedZoomThatIsNoNumberGivesTheSmallestWindow) {
  shown_image(1, 60, 40, 200);
  typed_answer = "abc";
  EXPECT_TRUE(RunImageCommand(window_of(1), kvr_command_zoom_typed));
  EXPECT_EQ(printed_text, "[1] Zoom(%)=");
  // Compared with what an explicit zoom of 0 gives, so the test does not depend on the exact lower
  // limit.
  const int smallest = kvr_images[1].zoom;
  KVR_Zoom(1, 0);
  EXPECT_EQ(kvr_images[1].zoom, smallest);
  // Guards against both calls doing nothing: the zoom would then have stayed at 200 and the
  // comparison above would still hold.
  EXPECT_LT(smallest, 100);
}

// A size too large to make leaves the image and says why in one line.
TEST_F(ImageWindowInput, TypedSize) {
  struct Case {
    const char* answer;
    int width, height;
    // What follows the two prompts: nothing when the size was taken, otherwise the reason for the
    // refusal.
    const char* line;
  } cases[] = {
      {"33", 33, 33, ""},
      {"70000", 33, 33, "[1] Size 70000 x 70000 refused: the image cannot be made\n"},
      {"2147483647", 33, 33, "[1] Size 2147483647 x 2147483647 refused: no window can show it\n"},
  };
  shown_image(1, 60, 40, 100);
  // The order of the cases matters: the first makes the image 33 x 33, and the refused sizes after
  // it must leave exactly that.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    typed_answer = c.answer;
    printed_text.clear();
    EXPECT_TRUE(RunImageCommand(window_of(1), kvr_command_resize_typed));
    EXPECT_EQ(printed_text, std::string("[1] New x-size(pixel)=[1] New y-size(pixel)=") + c.line);
    EXPECT_EQ(kvr_images[1].width, c.width);
    EXPECT_EQ(kvr_images[1].height, c.height);
  }
}

TEST_F(ImageWindowInput, PickedColourOfAnEightBitImageIsItsIndexAndPaletteColour) {
  ASSERT_EQ(KVR_CreateImage8FL(1, "pick1", 0, 0, 40, 30, 100), 0);
  uint32_t palette[256];
  // Entry i holds i in its green byte and 0x11 in blue, so an index can't be mistaken for its
  // colour: index 9 is 0x000911.
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(i) << 8 | 0x11;
  KVR_SetPalette(palette, 256);
  KVR_PSet(6, 7, 9);
  KVR_Update(1);
  const kvt::XWindowId w = driver_.wait_for_window("pick1(100%)[8bit]");
  pump();
  // A marker value: picking sets kvr_color and kvr_tttc but must leave this one as it was.
  kvr_tc = 0x123456;
  operate(w, 100, [&] { return RunImageCommand(window_of(1), kvr_command_colour_pick) ? 0 : 1; }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    op.click(6, 7);
  });
  EXPECT_EQ(kvr_color, 9u);
  EXPECT_EQ(kvr_tttc, 0x000911u);
  EXPECT_EQ(kvr_tc, 0x123456u);
}

TEST_F(ImageWindowInput, CtrlRClipsThePickedBox) {
  const kvt::XWindowId w = shown_image(3, 60, 40, 100);
  fill_with_noise(2);
  // Read before the clip is made, while the source is still the current image, to compare with the
  // clip's top left pixel.
  const uint32_t corner = pixel(5, 8);
  focus(w);
  // Nothing is called directly here: the key message itself starts the picker while messages are
  // pumped. The wait ends when the clip appears in slot 0, so that slot must be free beforehand.
  operate(w, 100, [] { return pump_until([] { return SlotInUse(0); }) ? 0 : 1; }, [](Operator& op) {
    op.key(XK_r, {XK_Control_L});
    ASSERT_TRUE(op.wait_status("Click the first point"));
    op.click(10, 20);
    ASSERT_TRUE(op.wait_status("Click the second point"));
    // The second click lies above and left of the first, so the corners have to be sorted. Both
    // ends count: the width is 10 - 5 + 1 = 6 and the height 20 - 8 + 1 = 13.
    op.click(5, 8);
  });
  ASSERT_TRUE(SlotInUse(0));
  EXPECT_STREQ(kvr_images[0].title, "(5,8)-(10,20)");
  EXPECT_EQ(kvr_images[0].width, 6);
  EXPECT_EQ(kvr_images[0].height, 13);
  KVR_Select(0);
  EXPECT_EQ(pixel(0, 0), corner);
}

TEST_F(ImageWindowInput, PixelCommandPrintsTheClickedPixel) {
  const kvt::XWindowId w = shown_image(1, 60, 40, 100);
  KVR_PSet(3, 4, 0xFF0000);
  operate(w, 100, [&] { return RunImageCommand(window_of(1), kvr_command_pixel) ? 0 : 1; }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    op.click(3, 4);
  });
  // The two lines are 12 and 18 characters long with their line ends, 30 together; whatever is
  // printed after them is not checked.
  EXPECT_EQ(printed_text.substr(0, 30), "(X,Y)=(3,4)\n(R,G,B)=(255,0,0)\n");
}

TEST_F(ImageWindowInput, DrawLineCommandDrawsInTheDrawingColour) {
  const kvt::XWindowId w = shown_image(1, 60, 40, 100);
  kvr_color = 0x00FF00;
  operate(w, 100, [&] { return RunImageCommand(window_of(1), kvr_command_draw_line) ? 0 : 1; }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click the first point"));
    op.click(2, 3);
    ASSERT_TRUE(op.wait_status("Click the second point"));
    op.click(12, 3);
  });
  // Both clicked ends belong to the line, so x runs from 2 to 12 inclusive and 13 is still grey.
  for (int x = 2; x <= 12; ++x) EXPECT_EQ(KVR_Point(x, 3), 0x00FF00) << x;
  EXPECT_EQ(KVR_Point(13, 3), 0x808080);
}

// One click for a one-click picker, two for a two-click one, each when asked for.
void answer_picker(Operator& op, const std::vector<Point>& clicks) {
  // The number of clicks decides which prompt is expected, so the list must hold one or two
  // points.
  const bool two = clicks.size() == 2;
  ASSERT_TRUE(op.wait_status(two ? "Click the first point" : "Click a point"));
  op.click(clicks[0].first, clicks[0].second);
  if (!two) return;
  ASSERT_TRUE(op.wait_status("Click the second point"));
  op.click(clicks[1].first, clicks[1].second);
}

// The drawing commands after their pickers: where they draw in the drawing colour (or by
// inverting, or in the TrueType text's colour).
TEST_F(ImageWindowInput, DrawingCommandsDrawWhereTheOperatorClicked) {
  // The outlined box is clicked from its lower right corner to show that the order is free. For
  // circles the first click is the centre and the second sets the radius: from (20,15) to (25,15)
  // it is 5, so (15,15) is on the ring and (27,15) outside. The XOR fills turn grey 0x808080 into
  // 0x7F7F7F. Paint starts in an image of one colour and so reaches the far corner.
  const struct {
    int command;
    std::vector<Point> clicks;
    std::vector<Point> drawn;     // pixels that hold `colour` afterwards
    uint32_t colour;
    std::vector<Point> untouched;  // pixels still grey
  } cases[] = {
      {kvr_command_draw_row, {{5, 7}}, {{0, 7}, {39, 7}}, 0x00FF00, {{0, 6}}},
      {kvr_command_draw_column, {{5, 7}}, {{5, 0}, {5, 29}}, 0x00FF00, {{6, 0}}},
      {kvr_command_box, {{10, 8}, {2, 3}}, {{2, 5}, {10, 8}}, 0x00FF00, {{5, 5}}},
      {kvr_command_box_fill, {{2, 3}, {10, 8}}, {{5, 5}, {10, 8}}, 0x00FF00, {{11, 8}}},
      {kvr_command_box_fill_xor, {{2, 3}, {10, 8}}, {{5, 5}}, 0x7F7F7F, {{11, 8}}},
      {kvr_command_circle, {{20, 15}, {25, 15}}, {{25, 15}, {15, 15}}, 0x00FF00, {{20, 15}}},
      {kvr_command_circle_fill, {{20, 15}, {25, 15}}, {{20, 15}, {24, 15}}, 0x00FF00, {{27, 15}}},
      {kvr_command_circle_fill_xor, {{20, 15}, {25, 15}}, {{20, 15}}, 0x7F7F7F, {{27, 15}}},
      {kvr_command_paint, {{1, 1}}, {{0, 0}, {39, 29}}, 0x00FF00, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const kvt::XWindowId w = shown_image(1, 40, 30, 100);
    kvr_color = 0x00FF00;
    operate(w, 100, [&] { return RunImageCommand(window_of(1), c.command) ? 0 : 1; }, [&](Operator& op) { answer_picker(op, c.clicks); });
    // The pixel reads below work on the current image, so the slot is selected first.
    KVR_Select(1);
    for (Point p : c.drawn) EXPECT_EQ(pixel(p.first, p.second), c.colour) << p.first << "," << p.second;
    for (Point p : c.untouched) EXPECT_EQ(pixel(p.first, p.second), 0x808080u) << p.first << "," << p.second;
    KVR_DestroyImage(1);
    pump();
  }
}

// The text commands: a click (or a box), then the line typed at "Text>".
TEST_F(ImageWindowInput, TextCommandsDrawTheTypedLine) {
  use_default_text_font();
  const struct {
    int command;
    std::vector<Point> clicks;
    uint32_t ink;     // the colour of the glyphs' solid parts
    // Draw Text puts its line above the clicked row: a click at y = 20 gives rows 6 to 19. The
    // TrueType text lies within the picked box, rows 4 to 24.
    int top, bottom;  // the rows the text lies in
  } cases[] = {
      {kvr_command_draw_text, {{5, 20}}, 0x00FF00, 6, 19},
      {kvr_command_truetype_draw, {{2, 4}, {30, 24}}, 0xFF00FF, 4, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const kvt::XWindowId w = shown_image(1, 60, 40, 100);
    // The two colours differ so that each command shows which of them it draws with.
    kvr_color = 0x00FF00;
    kvr_tttc = 0xFF00FF;
    typed_answer = "W";
    printed_text.clear();
    operate(w, 100, [&] { return RunImageCommand(window_of(1), c.command) ? 0 : 1; }, [&](Operator& op) { answer_picker(op, c.clicks); });
    EXPECT_EQ(printed_text, "Text>");
    KVR_Select(1);
    int inked = 0, full_ink = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        if (pixel(x, y) == 0x808080u) continue;
        if (y >= c.top && y <= c.bottom) ++inked;
        else ++outside;
        // Counted apart from the changed pixels because smoothed glyph edges blend with the grey;
        // at least some pixels must hold the pure ink.
        full_ink += pixel(x, y) == c.ink;
      }
    EXPECT_GT(inked, 5);
    EXPECT_GT(full_ink, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(kvr_text_margin, c.clicks[0].first);
    KVR_DestroyImage(1);
    pump();
  }
  // The TrueType case runs last and picked rows 4 to 24, and 24 - 4 + 1 = 21.
  EXPECT_EQ(kvr_tt_height, 21);  // the box's height
  ReleaseTextFont();
}

// The commands without a picker do what their functions do, on the window's slot.
TEST_F(ImageWindowInput, CommandsWithoutAPickerRunTheirFunctions) {
  const struct {
    int command;
    // The reference for the command. Scaling takes tenths of a percent, so 707 stands for the
    // menu's 70.7%.
    std::function<void()> same;  // on the current image, which is the window's
  } cases[] = {
      {kvr_command_pattern_rgb, KVR_PatternRGB},
      {kvr_command_pattern_hsv, KVR_PatternHSV},
      {kvr_command_pattern_ycrcb, KVR_PatternYCrCb},
      {kvr_command_pattern_yuv, KVR_PatternYuv},
      {kvr_command_pattern_yiq, KVR_PatternYIQ},
      {kvr_command_pattern_grey, KVR_PatternGrey},
      {kvr_command_invert, [] { InvertImage(static_cast<unsigned>(kvr_current_image)); }},
      {kvr_command_horizontal_flip, [] { MirrorImage(static_cast<unsigned>(kvr_current_image), Mirror::left_right); }},
      {kvr_command_vertical_flip, [] { MirrorImage(static_cast<unsigned>(kvr_current_image), Mirror::top_bottom); }},
      {kvr_command_rotate_right, [] { RotateImage(static_cast<unsigned>(kvr_current_image), Rotation::clockwise); }},
      {kvr_command_rotate_left, [] { RotateImage(static_cast<unsigned>(kvr_current_image), Rotation::counter_clockwise); }},
      {kvr_command_size_50, [] { RescaleImage(static_cast<unsigned>(kvr_current_image), 500); }},
      {kvr_command_size_70, [] { RescaleImage(static_cast<unsigned>(kvr_current_image), 707); }},
      {kvr_command_size_141, [] { RescaleImage(static_cast<unsigned>(kvr_current_image), 1414); }},
      {kvr_command_size_200, [] { RescaleImage(static_cast<unsigned>(kvr_current_image), 2000); }},
      {kvr_command_zoom_200, [] { KVR_Zoom(static_cast<unsigned>(kvr_current_image), 200); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    make(32, 30, 20, 1);
    // The same seed is used for both runs, so the reference function and the command start from
    // identical pictures.
    fill_with_noise(9);
    c.same();
    // Copied out now, because the slot is made afresh below for the command's own run.
    const std::vector<uint32_t> expected = picture();
    const int width = image().width, zoom = image().zoom;
    make(32, 30, 20, 1);
    fill_with_noise(9);
    // Creating slot 2 moves the current image away from slot 1. A command that worked on the
    // current image and not on its window's slot would leave slot 1 unchanged and fail the
    // comparison.
    ASSERT_EQ(KVR_CreateImage(2, "current", 300, 0, 4, 4, 100), 0);
    EXPECT_TRUE(RunImageCommand(window_of(1), c.command));
    KVR_Select(1);
    EXPECT_EQ(image().width, width);
    EXPECT_EQ(image().zoom, zoom);
    EXPECT_EQ(picture(), expected);
    KVR_DestroyImage(2);
  }
  EXPECT_TRUE(RunImageCommand(window_of(1), kvr_command_destroy_image));
  EXPECT_FALSE(SlotInUse(1));
  // A number that is no command gives false, here even without a window.
  EXPECT_FALSE(RunImageCommand(nullptr, 1099));
}

// The chooser answered from a thread of its own: a click at a place of its client area
// (none when x < 0), then the key.
void answer_chooser(int x, int y, unsigned long keysym) {
  // The thread has a driver of its own and does not share the fixture's with the test thread.
  kvt::XDriver d;
  const kvt::XWindowId w = d.wait_for_focused_window("Color");
  ASSERT_NE(w, 0u);
  const kvt::Rect c = d.client_rect(w);
  if (x >= 0) {
    d.click(c.x + x, c.y + y);
    // Waits until the chooser shows red at this spot, so the key can't overtake the click. A click
    // is therefore only of use on basic red.
    ASSERT_TRUE(kvt::wait_until([&] { return d.grab_screen().at(c.x + 230, c.y + 160) == 0xFF0000; }));
  }
  d.key_stroke(keysym);
  d.sync();
}

TEST_F(ImageWindowInput, ACancelledColourChooserGivesAllThreeTheDrawingColour) {
  shown_image(1, 60, 40, 100);
  kvr_color = 0x336699;
  // Values unlike the drawing colour, to prove that both are overwritten even when the chooser is
  // cancelled.
  kvr_tc = 1;
  kvr_tttc = 2;
  // Started before the command, which does not return until the chooser has been answered.
  std::thread person([] { answer_chooser(-1, -1, XK_Escape); });
  EXPECT_TRUE(RunImageCommand(window_of(1), kvr_command_colour_change));
  person.join();
  EXPECT_EQ(kvr_color, 0x336699u);
  EXPECT_EQ(kvr_tc, 0x336699u);
  EXPECT_EQ(kvr_tttc, 0x336699u);
}

// The chooser starts from the index's palette colour; the index nearest to the colour it
// leaves becomes the drawing colour (not a colour word whose blue byte is the index).
TEST_F(ImageWindowInput, TheColourChooserOnAnEightBitImageTakesAndGivesPaletteIndices) {
  const struct {
    const char* name;
    // With a shift of 16 entry 255 is exactly 0xFF0000, so choosing red must give index 255. With
    // 8, index 7 is 0x000700, and cancelling must lead back to 7.
    int shift;               // palette entry i is i << shift
    bool choose_red;         // basic red and OK, or Esc
    uint32_t index, colour;  // kvr_color (and kvr_tc), kvr_tttc
  } cases[] = {{"red chosen", 16, true, 255, 0xFF0000}, {"cancelled", 8, false, 7, 0x000700}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(KVR_CreateImage8FL(1, "indexed", 0, 0, 40, 30, 100), 0);
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(i) << c.shift;
    KVR_SetPalette(palette, 256);
    pump();
    kvr_color = 7;
    std::thread person([&] { c.choose_red ? answer_chooser(21, 35, XK_Return) : answer_chooser(-1, -1, XK_Escape); });
    EXPECT_TRUE(RunImageCommand(window_of(1), kvr_command_colour_change));
    person.join();
    EXPECT_EQ(kvr_color, c.index);
    EXPECT_EQ(kvr_tc, c.index);
    EXPECT_EQ(kvr_tttc, c.colour);
    KVR_DestroyImage(1);
    pump();
  }
}

// The font chooser answered from a thread of its own: Esc, or Bold at 24 and OK.
void answer_font_chooser(bool bold_24) {
  kvt::XDriver d;
  const kvt::XWindowId w = d.wait_for_focused_window("Font");
  ASSERT_NE(w, 0u);
  // Finds a label by how it is drawn on the screen. The background has to be given because the
  // lists are white while the buttons have the button face colour.
  auto click_text = [&](std::string_view text, uint32_t background) {
    std::optional<kvt::TextSpot> spot;
    ASSERT_TRUE(kvt::wait_until([&] {
      // The place found is stored as part of the wait's condition, so it is the one from the grab
      // that succeeded. If none does, the ASSERT leaves the lambda before the empty value is used.
      return (spot = kvt::find_ui_text(d.grab_screen(), text, platform::colour_window_text, background)).has_value();
    })) << text;
    d.click(spot->x + 4, spot->y + 6);
    d.sync();
  };
  if (!bold_24) {
    d.key_stroke(XK_Escape);
    return;
  }
  click_text("Bold", 0xFFFFFF);
  // Finds the size field by its present text, which is why the test sets the default height of 16
  // first. End and two BackSpaces then remove exactly those two digits.
  click_text("16", 0xFFFFFF);
  d.key_stroke(XK_End);
  d.key_stroke(XK_BackSpace);
  d.key_stroke(XK_BackSpace);
  d.type_text("24");
  click_text("OK", platform::colour_button_face);
}

// The ink and the advance of a word in the TrueType font.
struct Written {
  std::vector<uint32_t> picture;
  int advance;
};

TEST_F(ImageWindowInput, TheFontChooserChangesTheTrueTypeFontOnlyWhenChosen) {
  use_default_text_font();
  shown_image(1, 200, 60, 100);
  // Blacks out the whole image and writes from the same place each time, so two results differ
  // only if the font does. The advance is how far kvr_text_x moved from its start at 2.
  auto write = [] {
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) KVR_PSet(x, y, 0);
    kvr_text_x = kvr_text_margin = 2;
    kvr_text_y = 40;
    KVR_TTPutString("Wm");
    return Written{picture(), kvr_text_x - 2};
  };
  KVR_Select(1);
  const Written before = write();
  const platform::FontDescription described = TextFontDescription();
  // The cancelled pass must come first: it is compared with the font in use before any chooser was
  // opened, which the second pass replaces.
  for (bool bold_24 : {false, true}) {
    SCOPED_TRACE(bold_24);
    std::thread person([&] { answer_font_chooser(bold_24); });
    EXPECT_TRUE(RunImageCommand(window_of(1), kvr_command_font_change));
    person.join();
    KVR_Select(1);
    const Written after = write();
    if (!bold_24) {
      EXPECT_EQ(TextFontDescription(), described);
      EXPECT_EQ(after.picture, before.picture);
      EXPECT_EQ(after.advance, before.advance);
    } else {
      // 700 is the usual weight number for bold.
      EXPECT_EQ(TextFontDescription().weight, 700);
      EXPECT_EQ(kvr_tt_height, 24);
      EXPECT_NE(after.picture, before.picture);
      EXPECT_GT(after.advance, before.advance);
    }
  }
  ReleaseTextFont();
}

class StopClipboardAtExit : public testing::Environment {
 public:
  // Runs once after the last test of the program, not after each one, so the clipboard stays
  // usable across tests.
  void TearDown() override { platform::clipboard_shutdown(); }
};
// Initialising this variable registers the environment before main runs, as it must be before the
// tests start. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const stop_at_exit = testing::AddGlobalTestEnvironment(new StopClipboardAtExit);

}  // namespace
