// The main window's commands, menu and drops in whole framework processes (a scripted
// user program on the test's X server, driven by XTest): the questions in text window 0,
// the slot and window rules, titles, Paste from xclip and from a slow owner, drops from a
// drag source of our own, greying while the user program runs, Exit during a question,
// and "Cmd>".
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "clipboard_owner.h"
#include "find_text.h"
#include "framework/runtime/startup.h"
#include "platform/font.h"
#include "platform/image_codec.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "script_harness.h"
#include "text_test_support.h"
#include "xdnd_source.h"

#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {


class MainWindowProcess : public ::testing::Test {
 protected:
  void TearDown() override {
    if (program && HasFailure()) {
      for (const std::string& line : program->lines()) std::printf("  program: %s\n", line.c_str());
    }
    if (program) program->kill_now();
    if (!dir.empty()) fs::remove_all(dir);
  }
  // Starts the program and has it make the slots and text windows of the words.
  void start(std::initializer_list<const char*> words) {
    program.emplace(KVR_SCRIPT_MAIN_WINDOW);
    ASSERT_TRUE(program->wait_for("ready"));
    for (const char* word : words) program->tell(word);
    program->tell("go");
    ASSERT_TRUE(program->wait_for("set up"));
    ASSERT_TRUE(keys.find());
  }
  // A point of the main window's client area below the menu bar, on the status line.
  std::pair<int, int> main_point() const {
    const kvt::Rect r = x.client_rect(keys.window);
    return {r.x + r.width / 2, r.y + r.height - 10};
  }
  void open_menu() {
    const auto [px, py] = main_point();
    x.click(px, py, 3);
  }
  void choose(const char* label) {
    open_menu();
    kvt::click_menu_item(x, label);
  }
  bool text_window_shows(int n, const std::string& text) {
    const kvt::XWindowId w = x.wait_for_window("TextWindow " + std::to_string(n));
    return w != 0 && kvt::wait_until([&] {
             return kvt::find_text(x.grab(w), text, platform::console_font(), 0xFFFFFF, 0x000000).has_value();
           });
  }
  // Waits for the prompt at the end of what text window 0 shows, then types the answer.
  void answer(const std::string& prompt, const std::string& reply) {
    const kvt::XWindowId w = x.wait_for_window("TextWindow 0");
    ASSERT_TRUE(w != 0 && kvt::wait_until([&] {
      return kvt::shows_open_prompt(x.grab(w), prompt, platform::console_font(), 0xFFFFFF, 0x000000);
    })) << prompt;
    ASSERT_TRUE(kvt::wait_until([&] { return x.has_focus_within(w); })) << prompt;
    x.type_text(reply + "\n");
  }
  // A window the program opens comes to the front and takes the focus; the window manager
  // may do that well after the window shows, so a click elsewhere waits for it.
  bool takes_focus(kvt::XWindowId w) {
    return w != 0 && kvt::wait_until([&] { return x.has_focus_within(w); });
  }
  // An image window's title starts with its name; its zoom follows.
  bool window_appears(const std::string& name) {
    kvt::XWindowId w = 0;
    return kvt::wait_until([&] { return (w = x.find_window_with_prefix(name + "(")) != 0; }) &&
           takes_focus(w);
  }
  // Keys with Ctrl reach the main window only when it has the focus.
  void focus_main() {
    const auto [px, py] = main_point();
    x.click(px, py);
    ASSERT_TRUE(kvt::wait_until([&] { return x.has_focus_within(keys.window); }));
  }
  // Start: the user program's run reports the slots, the current image and the text windows.
  std::vector<std::string> state(int run) {
    const size_t before = program->lines().size();
    focus_main();
    keys.press(XK_s);
    if (!program->wait_for("state reported " + std::to_string(run))) {
      ADD_FAILURE() << "no run " << run;
      return {};
    }
    std::vector<std::string> lines = program->lines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
    return lines;
  }
  void exit_program() {
    focus_main();
    keys.press(XK_Escape);
    EXPECT_EQ(program->wait_exit(), 0);
  }
  // A one-colour PNG in the test's folder.
  std::string picture(const std::string& name, int width, int height, uint32_t colour) {
    if (dir.empty()) {
      dir = fs::temp_directory_path() / ("kvr_main_window_" + std::to_string(getpid()));
      fs::create_directories(dir);
    }
    platform::Surface* s = platform::create_surface(width, height, 32);
    for (int y = 0; y < height; ++y) std::fill_n(s->row32(y), width, colour);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(platform::encode_image_file(*s, width, height, *platform::find_image_encoder("image/png"), 0, path));
    platform::destroy_surface(s);
    return path;
  }
  kvt::DropOutcome drop(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& p : paths) list += kvt::file_uri(p) + "\r\n";
    const auto [px, py] = main_point();
    return kvt::start_drag({keys.window, px, py, list}).get();
  }

  std::optional<kvt::ScriptProcess> program;
  kvt::MainWindowKeys keys;
  kvt::XDriver& x = keys.x;
  fs::path dir;
};

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(MainWindowProcess, ImageWindowAsksInTextWindow0AndTakesTheLowestFreeSlot) {
  start({"slot 0", "slot 1"});
  choose("Image Window");
  ASSERT_TRUE(text_window_shows(0, "Creating ImageWindow..."));
  answer(" Width=", "320");
  answer("Height=", " +240x");
  answer("Bit[32 or 8]=", "8");
  ASSERT_TRUE(window_appears("002"));
  const std::vector<std::string> lines = state(1);
  EXPECT_TRUE(has(lines, "slot 2 320x240 8-bit '002' 000000"));
  EXPECT_TRUE(has(lines, "current image 2"));
  // Depth 24 makes nothing.
  choose("Image Window");
  answer(" Width=", "50");
  answer("Height=", "50");
  answer("Bit[32 or 8]=", "24");
  // Commands run one after the other: once the next one has made its window, this one is over.
  choose("Text Window");
  ASSERT_TRUE(takes_focus(x.wait_for_window("TextWindow 1")));
  const std::vector<std::string> after = state(2);
  EXPECT_FALSE(std::any_of(after.begin(), after.end(), [](const std::string& l) { return l.starts_with("slot 3"); }));
  exit_program();
}

TEST_F(MainWindowProcess, TextWindowOpensTheLowestClosedOne) {
  start({"text 0", "text 1", "text 3"});
  // From the menu bar, which stands in the frame.
  const kvt::Rect r = x.client_rect(keys.window);
  x.click(r.x + r.width - 8, r.y + 4, 3);
  kvt::click_menu_item(x, "Text Window");
  ASSERT_TRUE(takes_focus(x.wait_for_window("TextWindow 2")));
  const std::vector<std::string> lines = state(1);
  EXPECT_TRUE(has(lines, "text 2 open"));
  EXPECT_FALSE(has(lines, "text 4 open"));
  exit_program();
}

TEST_F(MainWindowProcess, InputBoxAndButtonBoxAskTheirNumbers) {
  start({});
  choose("Input Box");
  ASSERT_TRUE(text_window_shows(0, "Creating InpuxBox..."));
  answer("How many items? >", "2");
  ASSERT_TRUE(takes_focus(x.wait_for_window("InputBox")));
  choose("Button Box");
  ASSERT_TRUE(text_window_shows(0, "Creating ButtonBox..."));
  answer("Number[X]=>", "3");
  answer("Number[Y]=>", "2");
  const kvt::XWindowId buttons = x.wait_for_window("ButtonBox");
  ASSERT_TRUE(takes_focus(buttons));
  EXPECT_EQ(x.outer_rect(buttons).x, 0);
  EXPECT_EQ(x.outer_rect(buttons).y, 0);
  exit_program();
}

TEST_F(MainWindowProcess, PasteMakesTheNextFreeSlotAndTheEarlierImageIsCurrentAgain) {
  start({"slot 0", "slot 1", "slot 2", "slot 3", "slot 4", "select 1"});
  // No picture on the clipboard: nothing.
  ASSERT_EQ(std::system("printf 'words' | xclip -selection clipboard -i"), 0);
  focus_main();
  keys.press(XK_v, {XK_Control_L});
  choose("Text Window");
  ASSERT_TRUE(takes_focus(x.wait_for_window("TextWindow 0")));
  const std::string png = picture("pasted.png", 100, 50, 0x2060A0);
  ASSERT_EQ(std::system(("xclip -selection clipboard -t image/png -i '" + png + "'").c_str()), 0);
  choose("Ctrl+V");
  ASSERT_TRUE(window_appears("005"));
  const std::vector<std::string> lines = state(1);
  EXPECT_TRUE(has(lines, "slot 5 100x50 32-bit '005' 2060a0"));
  EXPECT_TRUE(has(lines, "current image 1"));
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("slot 6"); }));
  exit_program();
}

// A program holds the clipboard and sends its picture one byte every half second: the
// paste gives up at its deadline with no window made, and the main window takes its keys
// again (Exit here) long before the owner would be done.
TEST_F(MainWindowProcess, PasteFromASlowOwnerGivesUpAndTheMainWindowAnswersAgain) {
  start({});
  kvt::ClipboardOwner slow({}, "image/png", 1, {.pause = std::chrono::milliseconds(500), .chunks = 40});
  focus_main();
  keys.press(XK_v, {XK_Control_L});
  ASSERT_TRUE(kvt::wait_until([&] { return slow.requests().size() == 2; }));  // TARGETS, image/png
  keys.press(XK_Escape);
  EXPECT_EQ(program->wait_exit(), 0);
  EXPECT_FALSE(slow.transfer_ended());
  EXPECT_TRUE(program->wait_for("at the end slots "));
}

TEST_F(MainWindowProcess, ThreeDroppedFilesTakeTheFreeSlotsAndAFolderIsSkipped) {
  start({"slot 0", "slot 2"});
  const std::string a = picture("a.png", 10, 20, 0x0000FF);
  const std::string b = picture("b b.png", 11, 21, 0x00FF00);
  const std::string c = picture("c.png", 12, 22, 0xFF0000);
  const std::string folder = (dir / "folder").string();
  fs::create_directories(folder);
  // A readable image whose path is longer than a drop takes: skipped, not cut.
  const fs::path deep = dir / std::string(200, 'd') / std::string(60, 'e');
  fs::create_directories(deep);
  const std::string too_long = (deep / "long.png").string();
  fs::copy_file(a, too_long);
  ASSERT_GT(too_long.size(), 259u);
  const kvt::DropOutcome o = drop({a, folder, too_long, b, dir.string() + "/missing.png", c});
  EXPECT_TRUE(o.finished_accepted);
  ASSERT_TRUE(window_appears("004 c.png"));
  const std::vector<std::string> lines = state(1);
  EXPECT_TRUE(has(lines, "slot 1 10x20 32-bit '001 a.png' 0000ff"));
  EXPECT_TRUE(has(lines, "slot 3 11x21 32-bit '003 b b.png' 00ff00"));
  EXPECT_TRUE(has(lines, "slot 4 12x22 32-bit '004 c.png' ff0000"));
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("slot 5"); }));
  exit_program();
}

// File names are bytes: those that are no UTF-8 show as U+FFFD in the title (every title
// stays UTF-8), and the file loads by its real name.
TEST_F(MainWindowProcess, DroppedNamesThatAreNoUtf8ShowReplacementCharactersInTheirTitles) {
  start({"slot 0"});
  struct Name {
    std::string file, shown;
    uint32_t colour;
  } names[] = {
      {"caf\xE9.png", "001 caf\uFFFD.png", 0x0000FF},         // Latin-1
      {"a\xFF\xFE" "b.png", "002 a\uFFFD\uFFFD" "b.png", 0x00FF00},
      {"\xE6\xB7.png", "003 \uFFFD\uFFFD.png", 0xFF0000},    // a character cut short
      {"深度.png", "004 深度.png", 0x808000},
  };
  std::vector<std::string> paths;
  for (const Name& n : names) paths.push_back(picture(n.file, 8, 6, n.colour));
  EXPECT_TRUE(drop(paths).finished_accepted);
  ASSERT_TRUE(window_appears(names[3].shown));
  for (const Name& n : names) {
    SCOPED_TRACE(n.shown);
    ASSERT_NE(x.find_window_with_prefix(n.shown + "("), 0u);
    EXPECT_EQ(x.window_title(x.find_window_with_prefix(n.shown + "(")).substr(0, n.shown.size()), n.shown);
  }
  const std::vector<std::string> lines = state(1);
  for (int i = 0; i < 4; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "slot %d 8x6 32-bit '%s' %06x", i + 1, names[i].shown.c_str(), names[i].colour);
    EXPECT_TRUE(has(lines, line)) << line;
  }
  exit_program();
}

// While the user program runs: the greyable items are grey, Ctrl+V and drops do nothing.
TEST_F(MainWindowProcess, WhileTheUserProgramRunsTheMenuIsGreyedAndPasteAndDropsDoNothing) {
  start({"hold main"});
  keys.press(XK_s);
  ASSERT_TRUE(program->wait_for("main holds"));
  const std::string png = picture("pasted.png", 30, 30, 0x404040);
  ASSERT_EQ(std::system(("xclip -selection clipboard -t image/png -i '" + png + "'").c_str()), 0);
  focus_main();
  keys.press(XK_v, {XK_Control_L});
  open_menu();
  for (const char* label : {"Image Window", "Text Window", "Input Box", "Button Box", "Ctrl+V", "Ctrl+W"}) {
    EXPECT_TRUE(kvt::wait_until([&] {
      return kvt::find_greyed_ui_text(x.grab_screen(), label, platform::colour_button_face).has_value();
    })) << label;
  }
  EXPECT_TRUE(kvt::find_ui_text(x.grab_screen(), "Stop", platform::colour_window_text, platform::colour_button_face));
  x.key_stroke(XK_Escape);
  EXPECT_FALSE(drop({png}).finished_accepted);
  keys.press(XK_c);
  ASSERT_TRUE(program->wait_for("set up"));
  const std::vector<std::string> lines = state(2);
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("slot "); }));
  exit_program();
}

// The program's own items follow the framework's, stay enabled while the user program
// runs, and each runs its own action.
TEST_F(MainWindowProcess, TheProgramsItemsStayEnabledWhileItRunsAndRunTheirActions) {
  start({"hold main", "program items"});
  keys.press(XK_s);
  ASSERT_TRUE(program->wait_for("main holds"));
  open_menu();
  EXPECT_TRUE(kvt::wait_until([&] {
    return kvt::find_greyed_ui_text(x.grab_screen(), "Image Window", platform::colour_button_face).has_value();
  }));
  for (const char* label : {"Alpha Item", "Beta Item"}) {
    EXPECT_TRUE(kvt::find_ui_text(x.grab_screen(), label, platform::colour_window_text, platform::colour_button_face))
        << label;
  }
  kvt::click_menu_item(x, "Beta Item");
  EXPECT_TRUE(program->wait_for("beta chosen"));
  choose("Alpha Item");
  EXPECT_TRUE(program->wait_for("alpha chosen"));
  const std::vector<std::string> lines = program->lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "beta chosen"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "alpha chosen"), 1);
  keys.press(XK_c);
  ASSERT_TRUE(program->wait_for("set up"));
  exit_program();
}

// While a picker runs the right button shows no menu and a drop opens nothing (the
// pickers themselves make the window no drop target).
TEST_F(MainWindowProcess, WhileAPickerRunsThereIsNoMenuAndNoDrop) {
  start({"picker runs"});
  open_menu();
  // The drop's messages reach the interface thread after the click, and the start key
  // after the drop.
  drop({picture("picked.png", 8, 8, 0x808080)});
  x.sync();
  EXPECT_FALSE(kvt::find_ui_text(x.grab_screen(), "Image Window", platform::colour_window_text,
                                 platform::colour_button_face));
  const std::vector<std::string> lines = state(1);
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("slot "); }));
  exit_program();
}

// A drop while a question waits is refused; Exit then ends the question without a request.
TEST_F(MainWindowProcess, ExitWhileTheDepthIsAskedEndsTheProgramWithNoWindowMade) {
  start({});
  choose("Image Window");
  answer(" Width=", "320");
  answer("Height=", "240");
  ASSERT_TRUE(text_window_shows(0, "Bit[32 or 8]="));
  const kvt::DropOutcome o = drop({picture("waiting.png", 8, 8, 0x808080)});
  EXPECT_TRUE(o.status_seen);
  EXPECT_FALSE(o.accepted);
  exit_program();
  EXPECT_TRUE(program->wait_for("at the end slots "));
}

// Window Info with the current text window closed opens text window 0 for the report.
TEST_F(MainWindowProcess, WindowInfoOpensTextWindow0ForTheReport) {
  start({});
  choose("Ctrl+W");
  const kvt::XWindowId w = x.wait_for_window("TextWindow 0");
  ASSERT_TRUE(takes_focus(w));
  EXPECT_TRUE(kvt::wait_until([&] {
    return kvt::find_text(x.grab(w), "******* Window information *******", platform::console_font(), 0xFFFF00,
                          0x000000)
        .has_value();
  }));
  exit_program();
}

// While a question waits in text window 0, Ctrl+W still gives the report (it asks
// nothing); Ctrl+V is refused with the reason in the status line.
TEST_F(MainWindowProcess, WindowInfoRunsWhileAQuestionWaitsAndPasteSaysWhyNot) {
  start({});
  choose("Image Window");
  ASSERT_TRUE(text_window_shows(0, " Width="));
  const kvt::XWindowId w = x.wait_for_window("TextWindow 0");
  ASSERT_TRUE(takes_focus(w));
  focus_main();
  keys.press(XK_w, {XK_Control_L});
  EXPECT_TRUE(kvt::wait_until([&] {
    return kvt::find_text(x.grab(w), "******* Window information *******", platform::console_font(), 0xFFFF00,
                          0x000000)
        .has_value();
  }));
  focus_main();
  keys.press(XK_v, {XK_Control_L});
  EXPECT_TRUE(kvt::wait_until([&] {
    return kvt::find_ui_text(x.grab(keys.window), "No paste: a command runs", platform::colour_window_text,
                             platform::colour_button_face)
        .has_value();
  }));
  // The question still waits for its answer.
  x.click(x.client_rect(w).x + 10, x.client_rect(w).y + 10);
  ASSERT_TRUE(takes_focus(w));
  x.type_text("40\n");
  EXPECT_TRUE(text_window_shows(0, "Height="));
  exit_program();
}

// Exit while a request waits for a worker that serves nothing: each requester gets -1.
TEST(AbandonedRequests, EveryRequestOfTheCommandsReturnsMinusOneWhenExitEndsTheWorker) {
  kvt::ScriptProcess program(KVR_SCRIPT_ABANDONED_REQUESTS);
  kvt::MainWindowKeys keys;
  ASSERT_TRUE(program.wait_for("requests begin"));
  ASSERT_TRUE(keys.find());
  keys.press(XK_Escape);
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_EQ(program.lines(), (std::vector<std::string>{"requests begin", "create image -1", "update image -1",
                                                       "load image -1", "blit bitmap -1", "open text window -1",
                                                       "open input box -1", "open button box -1"}));
}

// "Cmd>" through the space bar of a text window: color right after start-up, start, exit.
TEST_F(MainWindowProcess, CmdPrintsTheStartColoursStartsAndExits) {
  start({"text 0"});
  const kvt::XWindowId w = x.wait_for_window("TextWindow 0");
  ASSERT_NE(w, 0u);
  const kvt::Rect r = x.client_rect(w);
  const auto command = [&](const std::string& line) {
    x.click(r.x + 20, r.y + 80);
    ASSERT_TRUE(kvt::wait_until([&] { return x.takes_keys(w); })) << "the click gave no focus";
    x.key_stroke(XK_space);
    answer("Cmd>", line);
  };
  command("color");
  for (const char* line : {"Red  :255", "Green:255", "Blue :255", "kvr_tttc=ffffff", "kvr_tc=000000"}) {
    EXPECT_TRUE(text_window_shows(0, line)) << line;
  }
  command("start");
  EXPECT_TRUE(program->wait_for("state reported 1"));
  command("exit");
  EXPECT_EQ(program->wait_exit(), 0);
}

}  // namespace
