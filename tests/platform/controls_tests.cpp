// Controls on a real X server, driven through XTest: typing into edit fields (ASCII and
// beyond), editing keys, mouse selection, scrolling, clipboard keys, tab order and focus
// notifications, dialog keys, buttons, trackbars, check boxes, labels, and their look.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "control_test_support.h"
#include "platform/clipboard.h"
#include "platform/controls.h"

using namespace platform;
using kvt::received;

namespace {

// Label searches need the exact background colour: text in an edit field is looked up on white,
// text on a label or button on the button face.
constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t face = colour_button_face;

// The clipboard thread lets go of the server before the test server ends.
class StopClipboardAtExit : public testing::Environment {
 public:
  // GoogleTest calls this once after the last test has run, not after each test.
  void TearDown() override { clipboard_shutdown(); }
};
// Initialising this namespace-scope constant registers the environment before the tests run.
// GoogleTest takes ownership of the object and deletes it, so nothing here frees it.
const auto* const stop_clipboard = testing::AddGlobalTestEnvironment(new StopClipboardAtExit);

// Gives each test a fresh 400 by 300 dialog with its client area requested at 100,100, plus an X
// driver to act as the user. The test's own thread owns the windows, so input sent by the driver
// has an effect only once one of the pumps dispatches it.
class ControlsTest : public ::testing::Test {
 protected:
  // The message log is one static object shared by the tests, so counts from an earlier test would
  // leak in without the clear. The wait for focus matters because the driver's keys go wherever
  // the server's focus is; if it fails, GoogleTest skips the test body.
  void SetUp() override {
    received().clear();
    dialog = kvt::make_dialog("controls", 100, 100, 400, 300, nullptr, true);
    bring_to_foreground(dialog);
    ASSERT_TRUE(pump([&] { return focused_window() == dialog; }));
  }
  void TearDown() override { destroy_window(dialog); }

  // Offers messages to the dialog key handling before normal dispatch, which is what makes Tab,
  // Enter and Esc work in these tests. It returns false after 5 seconds, so callers must check the
  // result.
  bool pump(const std::function<bool()>& done) { return kvt::pump_dialog_until(dialog, done); }

  // Screen position of a point in a control's client area.
  std::pair<int, int> at(WindowId control, int x, int y) {
    // Looked up on each call, so the point is right for wherever the control is now.
    Rect r = client_rect_on_screen(control);
    return {r.left + x, r.top + y};
  }
  void click(WindowId control, int x, int y) {
    auto [sx, sy] = at(control, x, y);
    driver.click(sx, sy);
  }
  // Reads what the server shows at this moment and dispatches nothing. A repaint still waiting in
  // the queue is not seen, so after a change use pump_until_pixel first.
  uint32_t pixel(WindowId control, int x, int y) {
    auto [sx, sy] = at(control, x, y);
    return driver.grab_screen().at(sx, sy);
  }
  // Takes a new screen grab on each try while messages are dispatched in between, so the control
  // gets the chance to paint.
  bool pump_until_pixel(WindowId control, int x, int y, uint32_t colour) {
    return pump([&] { return pixel(control, x, y) == colour; });
  }

  kvt::XDriver driver;
  WindowId dialog = nullptr;
};

TEST_F(ControlsTest, TypedAsciiAndNonAsciiTextArrivesInTheEditField) {
  // The field starts empty, so its title can be compared with exactly what has been typed so far.
  WindowId edit = create_edit(dialog, 5, {10, 10, 210, 34}, "");
  set_focus(edit);
  std::string typed;
  // One piece at a time: the driver maps a spare key for characters it has no key for.
  for (const char* piece : {"ab", "\xC3\xA9", "\xE6\x97\xA5"}) {  // a b, e acute, a kanji
    driver.type_text(piece);
    typed += piece;
    ASSERT_TRUE(pump([&] { return title(edit) == typed; })) << title(edit);
  }
  // One notification per character, not per byte or per piece: a, b, the accented e and the kanji
  // make 4, although the title is 7 bytes of UTF-8.
  EXPECT_EQ(received().notifications(edit, notify_changed), 4);
  set_focus(dialog);  // no caret over the text
  EXPECT_TRUE(pump([&] { return kvt::label_on_screen(driver, typed, colour_window_text, white).has_value(); }));
}

// One key press with the keys held down around it. The default for the held keys lets a plain
// stroke be written as {XK_End}.
struct Stroke {
  unsigned long key;
  std::vector<unsigned long> held = {};  // owns its keys: the cases outlive their braces
};

TEST_F(ControlsTest, KeysTypedRightAfterAClickGoToTheClickedField) {
  WindowId first = create_edit(dialog, 1, {10, 10, 210, 34}, "");
  WindowId second = create_edit(dialog, 2, {10, 40, 210, 64}, "");
  // Focus starts in the other field, so the x lands in the second one only if the click moves the
  // focus before the key is handled.
  set_focus(first);
  // Nothing is pumped in between: the click and the keys are read in one go.
  click(second, 5, 12);
  driver.type_text("x");
  EXPECT_TRUE(pump([&] { return title(second) == "x"; })) << title(second);
  EXPECT_EQ(title(first), "");
}

TEST_F(ControlsTest, EditingKeysMoveSelectAndDelete) {
  struct Case {
    const char* what;
    const char* start;
    std::vector<Stroke> strokes;
    const char* typed;
    const char* result;
  };
  // In the collapse case, End puts the caret at 4 in "abcd", two Shift+Left select "cd", and a
  // plain Left drops the selection with the caret at its start, 2. X then gives "abXcd"; moving
  // one further from there would give "aXbcd".
  const Case cases[] = {
      {"Backspace at the end", "abc", {{XK_End}, {XK_BackSpace}}, "", "ab"},
      {"Delete at the start", "abc", {{XK_Home}, {XK_Delete}}, "", "bc"},
      {"typing after Left inserts", "abc", {{XK_End}, {XK_Left}}, "X", "abXc"},
      {"Shift+Right selects, typing replaces", "abc", {{XK_Home}, {XK_Right, {XK_Shift_L}}, {XK_Right, {XK_Shift_L}}}, "X", "Xc"},
      {"Shift+Home from the end selects all", "abc", {{XK_End}, {XK_Home, {XK_Shift_L}}, {XK_Delete}}, "", ""},
      {"Ctrl+Left moves by words", "abc def", {{XK_End}, {XK_Left, {XK_Control_L}}, {XK_End, {XK_Shift_L}}}, "X", "abc X"},
      {"Ctrl+A selects all", "abc", {{XK_a, {XK_Control_L}}}, "z", "z"},
      {"Backspace takes a selection", "abcd", {{XK_Home}, {XK_Right}, {XK_Right, {XK_Shift_L}}, {XK_Right, {XK_Shift_L}}, {XK_BackSpace}}, "", "ad"},
      {"Left collapses a selection to its start", "abcd", {{XK_End}, {XK_Left, {XK_Shift_L}}, {XK_Left, {XK_Shift_L}}, {XK_Left}}, "X", "abXcd"},
      {"Backspace takes a whole surrogate pair", "a\xF0\x9F\x98\x80", {{XK_End}, {XK_BackSpace}}, "", "a"},
  };
  for (const Case& c : cases) {
    WindowId edit = create_edit(dialog, 5, {10, 10, 210, 34}, c.start);
    set_focus(edit);
    // The strokes are queued without pumping, so the field handles them in one run and only the
    // final text is awaited.
    for (const Stroke& s : c.strokes) driver.key_stroke(s.key, s.held);
    if (*c.typed) driver.type_text(c.typed);
    EXPECT_TRUE(pump([&] { return title(edit) == c.result; })) << c.what << ": " << title(edit);
    // The next case puts its field in the same place with the same id, so this one has to go
    // first.
    destroy_window(edit);
  }
}

TEST_F(ControlsTest, DraggingSelectsShiftClickExtendsDoubleClickTakesAWord) {
  WindowId edit = create_edit(dialog, 5, {10, 10, 210, 34}, "hello world");
  // The field is 200 pixels wide, so 195 is near its right edge, past the end of the text, while 3
  // is before the first letter. A selection between the two covers the whole text, and one typed
  // letter replaces it.
  const int far_right = 195;
  auto [left_x, y] = at(edit, 3, 12);
  auto [right_x, right_y] = at(edit, far_right, 12);
  driver.move_pointer(left_x, y);
  driver.press_button(1);
  driver.move_pointer(right_x, right_y);
  driver.release_button(1);
  driver.type_text("X");
  ASSERT_TRUE(pump([&] { return title(edit) == "X"; })) << title(edit);

  set_title(edit, "hello world");
  click(edit, 3, 12);
  // Shift is held only around the second click: the first sets the anchor, the second extends the
  // selection from there.
  driver.key_down(XK_Shift_L);
  click(edit, far_right, 12);
  driver.key_up(XK_Shift_L);
  driver.type_text("Y");
  ASSERT_TRUE(pump([&] { return title(edit) == "Y"; })) << title(edit);

  set_title(edit, "hello world");
  // Takes the caret off the text so that the label search can match it. The double click below
  // must then bring the focus back, or the Z would not reach the field.
  set_focus(dialog);
  auto spot = kvt::pump_until_label(driver, "hello world", colour_window_text, white);
  ASSERT_TRUE(spot);
  // The width of "hello wo" puts the pointer within "world", away from the space. Only that word
  // is selected, so "hello " survives in the result.
  driver.double_click(spot->x + text_width(ui_font(), std::string_view("hello wo")), spot->y + 6);
  driver.type_text("Z");
  EXPECT_TRUE(pump([&] { return title(edit) == "hello Z"; })) << title(edit);
}

TEST_F(ControlsTest, ALongTextScrollsToKeepTheCaretInView) {
  // At 80 pixels wide the field cannot show its 24 characters at once, so one end of the text is
  // out of view whenever the other is shown.
  WindowId edit = create_edit(dialog, 5, {10, 10, 90, 34}, "0123456789abcdefghijklmn");
  WindowId other = create_button(dialog, 9, {10, 50, 90, 76}, "other");
  auto shows = [&](const char* text) {
    return kvt::label_on_screen(driver, text, colour_window_text, white).has_value();
  };
  for (auto [key, visible, hidden] : {std::tuple{XK_End, "lmn", "012"}, std::tuple{XK_Home, "012", "lmn"}}) {
    // Needed in each round, because the previous one left the focus on the button.
    set_focus(edit);
    driver.key_stroke(key);
    // The field must have handled the key before the focus moves to the button, hence the sync and
    // the pump in this order.
    driver.sync();
    kvt::pump_pending();
    set_focus(other);  // the caret would cover a glyph
    EXPECT_TRUE(pump([&] { return shows(visible); })) << visible;
    // No waiting here: the visible end has already been found, so the field has been repainted in
    // its scrolled state.
    EXPECT_FALSE(shows(hidden)) << hidden;
  }
}

TEST_F(ControlsTest, CtrlCXVGoThroughTheClipboard) {
  WindowId from = create_edit(dialog, 5, {10, 10, 210, 34}, "copy me");
  WindowId to = create_edit(dialog, 6, {10, 40, 210, 64}, "");
  set_focus(from);
  driver.key_stroke(XK_a, {XK_Control_L});
  driver.key_stroke(XK_c, {XK_Control_L});
  // Checked before Ctrl+X is sent, because cutting puts the same text on the clipboard and would
  // hide a copy that did nothing.
  ASSERT_TRUE(pump([] { return clipboard_take_text() == std::optional<std::string>("copy me"); }));
  driver.key_stroke(XK_x, {XK_Control_L});
  ASSERT_TRUE(pump([&] { return title(from).empty(); }));
  set_focus(to);
  driver.key_stroke(XK_v, {XK_Control_L});
  ASSERT_TRUE(pump([&] { return title(to) == "copy me"; }));
  // A single line takes a pasted text up to its first line break.
  clipboard_put_text("one\ntwo");
  // The cut left this field empty, so its title afterwards is exactly what the paste inserted.
  set_focus(from);
  driver.key_stroke(XK_v, {XK_Control_L});
  EXPECT_TRUE(pump([&] { return title(from) == "one"; })) << title(from);
}

TEST_F(ControlsTest, TheFieldsContextMenuCutsAndPastes) {
  WindowId edit = create_edit(dialog, 5, {10, 10, 210, 34}, "abc");
  set_focus(edit);
  // Cut needs a selection to work on. It empties the field, and Paste in the second round brings
  // "abc" back from the clipboard.
  driver.key_stroke(XK_a, {XK_Control_L});
  kvt::pump_pending();
  auto [x, y] = at(edit, 50, 12);
  for (const char* item : {"Cu", "Paste"}) {  // "Cu&t": the underline sits under the t
    // The right click and the menu choice come from a helper thread, because this thread has to
    // keep dispatching while the menu is open. The lambda refers to locals of this loop, so
    // finish() must join the thread before the round ends.
    kvt::User user(dialog, [&](kvt::XDriver& d) {
      d.click(x, y, 3);
      auto spot = kvt::wait_for_label(d, item);
      ASSERT_TRUE(spot) << item;
      auto [ix, iy] = kvt::on_label(*spot);
      d.click(ix, iy);
    });
    const char* expected = std::string_view(item) == "Cu" ? "" : "abc";
    // An EXPECT rather than an ASSERT: returning here would skip finish() and destroy a thread
    // that is still joinable, which ends the whole program.
    EXPECT_TRUE(pump([&] { return title(edit) == expected; })) << item << ": " << title(edit);
    EXPECT_TRUE(user.finish());
  }
}

TEST_F(ControlsTest, TabAndShiftTabWalkTheTabStopsAndFieldsReportTheirFocus) {
  WindowId one = create_edit(dialog, 1, {10, 10, 110, 34}, "one");
  create_static_text(dialog, 2, {120, 10, 200, 34}, "label");
  WindowId button = create_button(dialog, 3, {10, 40, 110, 66}, "button");
  WindowId three = create_edit(dialog, 4, {10, 80, 110, 104}, "three");
  set_focus(one);
  struct Step {
    std::vector<unsigned long> held;
    WindowId focus;
  };
  // The label between the first field and the button is no tab stop and is skipped. The third Tab
  // wraps from the last stop to the first, and Shift+Tab wraps back the other way.
  for (const Step& step : {Step{{}, button}, Step{{}, three}, Step{{}, one}, Step{{XK_Shift_L}, three}}) {
    driver.key_stroke(XK_Tab, step.held);
    ASSERT_TRUE(pump([&] { return focused_window() == step.focus; }));
  }
  // The set_focus call above counts too. The first field gains focus from that call and from the
  // wrap, and loses it to the button and to Shift+Tab: 2 and 2. The last field gains it twice and
  // loses it once, as it still has the focus.
  EXPECT_EQ(received().notifications(one, notify_set_focus), 2);
  EXPECT_EQ(received().notifications(one, notify_kill_focus), 2);
  EXPECT_EQ(received().notifications(three, notify_set_focus), 2);
  EXPECT_EQ(received().notifications(three, notify_kill_focus), 1);
  // Tab selects the whole field it enters.
  driver.type_text("3");
  EXPECT_TRUE(pump([&] { return title(three) == "3"; })) << title(three);
}

// The program may set a field's text while a Tab to it is already queued: the Tab
// selects the new text, so typing replaces all of it.
TEST_F(ControlsTest, TabSelectsTheTextTheProgramSetJustBefore) {
  WindowId one = create_edit(dialog, 1, {10, 10, 110, 34}, "one");
  WindowId two = create_edit(dialog, 2, {10, 40, 110, 64}, "old");
  set_focus(one);
  kvt::pump_pending();
  driver.key_stroke(XK_Tab);  // waits until the server has sent the key
  // Nothing has been dispatched since the key was sent, so the text changes while the Tab is still
  // waiting. The final "3" shows that no letter of "new" was left outside the selection.
  set_title(two, "new");
  ASSERT_TRUE(pump([&] { return focused_window() == two; }));
  driver.type_text("3");
  EXPECT_TRUE(pump([&] { return title(two) == "3"; })) << title(two);
}

TEST_F(ControlsTest, AFieldReportsTheFocusLeavingAndComingBackWithItsWindow) {
  WindowId edit = create_edit(dialog, 1, {10, 10, 110, 34}, "one");
  set_focus(edit);
  WindowId elsewhere = kvt::make_dialog("elsewhere", 600, 500, 200, 100);
  bring_to_foreground(elsewhere);
  // Waiting for the loss first makes sure the focus really left; otherwise the next wait could
  // succeed on the old state.
  ASSERT_TRUE(pump([&] { return received().notifications(edit, notify_kill_focus) == 1; }));
  bring_to_foreground(dialog);
  ASSERT_TRUE(pump([&] { return focused_window() == edit; }));
  // One from set_focus at the start, one from the window coming back to the foreground.
  EXPECT_EQ(received().notifications(edit, notify_set_focus), 2);
  // The fixture destroys only its own dialog.
  destroy_window(elsewhere);
}

TEST_F(ControlsTest, EnterAndEscGiveCommandsOneAndTwoAndTypeNothing) {
  WindowId edit = create_edit(dialog, 5, {10, 10, 210, 34}, "keep");
  set_focus(edit);
  driver.key_stroke(XK_End);
  driver.key_stroke(XK_Return);
  driver.key_stroke(XK_Escape);
  auto dialog_commands = [] {
    std::vector<int> ids;
    // Commands from the dialog keys have no source control. The filter keeps notifications from
    // the edit field, such as its focus reports, out of the list.
    for (const kvt::Seen& r : received().commands())
      if (r.source == nullptr) ids.push_back(r.command);
    return ids;
  };
  ASSERT_TRUE(pump([&] { return dialog_commands().size() == 2; }));
  EXPECT_EQ(dialog_commands(), (std::vector<int>{1, 2}));
  EXPECT_EQ(title(edit), "keep");
}

TEST_F(ControlsTest, AButtonClickIsACommandAndAPressReleasedOutsideIsNot) {
  WindowId button = create_button(dialog, 3007, {10, 10, 108, 36}, "7");
  auto clicks = [&] { return received().notifications(button, notify_clicked); };
  click(button, 40, 12);
  ASSERT_TRUE(pump([&] { return clicks() == 1; }));
  const kvt::Seen last = received().commands().back();
  EXPECT_EQ(last.command, 3007);
  EXPECT_EQ(last.window, dialog);

  auto [in_x, in_y] = at(button, 40, 12);
  // The button is 26 pixels high, so y 60 is well below it.
  auto [out_x, out_y] = at(button, 40, 60);
  // Neither drag may count: one is pressed inside and released outside, the other the reverse.
  for (auto [from_x, from_y, to_x, to_y] : {std::tuple{in_x, in_y, out_x, out_y}, std::tuple{out_x, out_y, in_x, in_y}}) {
    driver.move_pointer(from_x, from_y);
    driver.press_button(1);
    driver.move_pointer(to_x, to_y);
    driver.release_button(1);
  }
  // Two quick clicks are two presses, and Space on the focused button is one more.
  auto [x, y] = at(button, 40, 12);
  driver.double_click(x, y);
  driver.key_stroke(XK_space);
  // 1 from the first click, 0 from the two drags, 2 from the double click and 1 from Space. The
  // pump and second check that follow catch a surplus click arriving late.
  ASSERT_TRUE(pump([&] { return clicks() == 4; }));
  kvt::pump_pending();
  EXPECT_EQ(clicks(), 4);
}

TEST_F(ControlsTest, ControlsLookLikeDesktopControls) {
  WindowId edit = create_edit(dialog, 5, {10, 10, 110, 34}, "");
  WindowId button = create_button(dialog, 6, {10, 50, 110, 76}, "button");
  // Sunken field: shaded top-left, lit bottom-right, white inside.
  ASSERT_TRUE(pump_until_pixel(edit, 0, 0, 0x808080));
  EXPECT_EQ(pixel(edit, 1, 1), 0x404040u);
  // The field is 100 by 24, so this is its last pixel at the bottom right; for the 100 by 26
  // button below it is 99,25.
  EXPECT_EQ(pixel(edit, 99, 23), white);
  EXPECT_EQ(pixel(edit, 50, 3), white);
  // Raised button; focused it gets a black frame and a dotted focus rectangle.
  ASSERT_TRUE(pump_until_pixel(button, 0, 0, white));
  EXPECT_EQ(pixel(button, 99, 25), 0x404040u);
  EXPECT_EQ(pixel(button, 4, 4), face);
  set_focus(button);
  ASSERT_TRUE(pump_until_pixel(button, 0, 0, colour_window_text));
  EXPECT_EQ(pixel(button, 4, 4), colour_window_text);
  // Neighbouring pixels differ because the focus rectangle is dotted: 4,4 is drawn and 5,4 keeps
  // the face colour.
  EXPECT_EQ(pixel(button, 5, 4), face);
  // Held down it looks pushed in, and comes back out on release.
  auto [x, y] = at(button, 50, 13);
  driver.move_pointer(x, y);
  driver.press_button(1);
  // The focused button's black frame occupies the outermost pixels, so the edge is read one pixel
  // further in.
  EXPECT_TRUE(pump_until_pixel(button, 1, 1, 0x404040));
  driver.release_button(1);
  EXPECT_TRUE(pump_until_pixel(button, 1, 1, white));
}

TEST_F(ControlsTest, ALabelHandsClicksToItsParentWhenAsked) {
  create_static_text(dialog, 1, {10, 50, 90, 74}, "passes", {.pass_clicks_to_parent = true});
  WindowId keeps = create_static_text(dialog, 2, {10, 80, 90, 104}, "keeps");
  // Screen 115,155 is 15,55 in the dialog, which lies inside the first label. The dialog must
  // receive the press in its own coordinates, not relative to the label, where it would be 5,5.
  driver.click(100 + 15, 100 + 55);
  ASSERT_TRUE(pump([] { return received().of(MessageType::button_down).size() == 1; }));
  kvt::Seen press = received().of(MessageType::button_down)[0];
  EXPECT_EQ(press.window, dialog);
  EXPECT_EQ(press.x, 15);
  EXPECT_EQ(press.y, 55);
  driver.double_click(100 + 20, 100 + 60);
  ASSERT_TRUE(pump([] { return received().of(MessageType::button_double).size() == 1; }));
  click(keeps, 5, 5);
  kvt::pump_pending();
  // One press from the single click and one from the double click, whose second press arrives as
  // button_double. The click on the other label adds none.
  EXPECT_EQ(received().of(MessageType::button_down).size(), 2u);  // the double click's first press
}

TEST_F(ControlsTest, ANewTitleShowsInTheControlAtOnce) {
  struct Case {
    const char* kind;
    WindowId (*make)(WindowId dialog);
    uint32_t background;
  };
  const Case cases[] = {
      {"static text", [](WindowId d) { return create_static_text(d, 1, {10, 10, 200, 34}, "before"); }, face},
      {"button", [](WindowId d) { return create_button(d, 2, {10, 10, 200, 34}, "before"); }, face},
      {"edit field", [](WindowId d) { return create_edit(d, 3, {10, 10, 200, 34}, "before"); }, white},
  };
  for (const Case& c : cases) {
    WindowId control = c.make(dialog);
    // Waiting for the old text first means that the new one can only appear through a repaint, not
    // through the control's first painting.
    ASSERT_TRUE(kvt::pump_until_label(driver, "before", colour_window_text, c.background)) << c.kind;
    set_title(control, "after");
    EXPECT_TRUE(kvt::pump_until_label(driver, "after", colour_window_text, c.background)) << c.kind;
    destroy_window(control);
  }
}

TEST_F(ControlsTest, ALeftAlignedLabelShowsAllTheInkOfItsFirstLetter) {
  // The T of this face reaches a pixel left of its pen.
  for (StaticStyle style : {StaticStyle{}, StaticStyle{.multi_line = true}}) {
    WindowId label = create_static_text(dialog, 1, {10, 50, 110, 90}, "The", style);
    auto spot = kvt::pump_until_label(driver, "The");
    ASSERT_TRUE(spot) << "multi-line " << style.multi_line;
    Rect r = client_rect_on_screen(label);
    // A start left of the client area would mean that ink was cut off. The upper bound of 2 pixels
    // keeps the text from being shifted right to make room.
    EXPECT_GE(spot->x, r.left);
    EXPECT_LE(spot->x, r.left + 2);
    EXPECT_EQ(spot->y, r.top);
    destroy_window(label);
  }
}

TEST_F(ControlsTest, TrackbarClicksAndKeysChangeTheValueAndNotify) {
  WindowId trackbar = create_trackbar(dialog, 7, {10, 10, 210, 40}, 0, 100, 50);
  auto changes = [&] { return received().notifications(trackbar, notify_changed); };
  struct Step {
    std::function<void()> act;
    int value;
  };
  // The steps build on each other: the click at the left end sets 0 and gives the trackbar the
  // keys, Right then makes it 1, and End goes to the maximum. Reordering them changes the expected
  // values.
  const Step steps[] = {
      {[&] { click(trackbar, 199, 15); }, 100},
      {[&] { click(trackbar, 0, 15); }, 0},
      {[&] { driver.key_stroke(XK_Right); }, 1},
      {[&] { driver.key_stroke(XK_End); }, 100},
  };
  int expected = 0;
  for (const Step& step : steps) {
    step.act();
    ++expected;
    // Waiting for the exact count ties each action to one notification before the value is read.
    ASSERT_TRUE(pump([&] { return changes() == expected; }));
    EXPECT_EQ(trackbar_value(trackbar), step.value);
  }
  set_trackbar_value(trackbar, 30);
  kvt::pump_pending();
  EXPECT_EQ(trackbar_value(trackbar), 30);
  // A value set by the program is not reported, so the count stays at 4.
  EXPECT_EQ(changes(), expected);
}

TEST_F(ControlsTest, CheckBoxClicksToggleItAndNotify) {
  WindowId box = create_check_box(dialog, 8, {10, 10, 210, 30}, "Automatic", false);
  auto changes = [&] { return received().notifications(box, notify_changed); };
  click(box, 6, 10);
  ASSERT_TRUE(pump([&] { return changes() == 1; }));
  EXPECT_TRUE(is_checked(box));
  // A press released outside changes nothing; Space toggles.
  auto [in_x, in_y] = at(box, 6, 10);
  driver.move_pointer(in_x, in_y);
  driver.press_button(1);
  // 80 pixels further down is outside the box, which is only 20 high.
  driver.move_pointer(in_x, in_y + 80);
  driver.release_button(1);
  driver.key_stroke(XK_space);
  // The click made the first change and Space the second; the press released outside adds nothing
  // and leaves the box checked for Space to clear.
  ASSERT_TRUE(pump([&] { return changes() == 2; }));
  EXPECT_FALSE(is_checked(box));
  set_checked(box, true);
  kvt::pump_pending();
  EXPECT_TRUE(is_checked(box));
  // As with the trackbar, a change made by the program sends no notification.
  EXPECT_EQ(changes(), 2);
}

}  // namespace
