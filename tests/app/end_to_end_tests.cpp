// The program end to end: the real binary on the still synthetic rig (and on a stereo
// picture pair), started in a fresh directory on the test's X server (no window manager),
// driven by real clicks and keys; its windows read back from the server, the display
// checked against the picture stages run here on the read-back "basepic" and "depth"
// (slots backed by test memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "camera/oxc.h"
#include "child_process.h"
#include "find_text.h"
#include "framework/runtime/startup.h"
#include "platform/font.h"
#include "slot_fixture.h"
#include "stereo/stereo_correspondence.h"
#include "x_driver.h"

#include <opencv2/imgproc/imgproc_c.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {


bool eventually(const std::function<bool()>& condition) { return kvt::wait_until(condition); }

// The button box: 11 columns of 98 x 26 buttons, 4 pixels around and between them.
constexpr int kButtonColumns = 11, kButtonWidth = 98, kButtonHeight = 26, kButtonGap = 4;
constexpr int kHaltButton = 11, kViewCountUpButton = 47, kPropertyPageButton = 12, kNoCommandButton = 53,
              kWaitSyncButton = 42;
// The Width field of the input box, in the box's client area, and the rows below it.
constexpr int kFieldLeft = 88, kFieldTop = 4, kFieldWidth = 70, kFieldHeight = 24, kRowPitch = 28,
              kFieldTextIndent = 8;
constexpr uint32_t kFieldInk = 0x000000, kFieldPaper = 0xFFFFFF;
constexpr uint32_t kConsoleInk = 0xFFFFFF, kConsolePaper = 0x000000;

// Image windows are found by the start of their caption, which carries the zoom.
const char* const kImageWindows[] = {"basepic(", "depth(", "display(", "lenti-work(", "lenti-display("};

struct ShownPictures {
  kvt::Picture base, depth, display;
  bool operator==(const ShownPictures& o) const {
    return base.pixels == o.base.pixels && depth.pixels == o.depth.pixels && display.pixels == o.display.pixels;
  }
};

class LentiProgram : public ::testing::Test {
 protected:
  void SetUp() override { launch(KVR_LENTI_PROGRAM, {"KOVRAL_CAMERAS=synthetic:still"}); }

  void launch(const char* binary, const std::vector<std::string>& environment) {
    program.start(binary, environment);
    // The first pass has drawn the display when it is no longer all black.
    ASSERT_TRUE(kvt::wait_until(
        [&] {
          const kvt::Picture p = grab_shown("lenti-display(");
          return std::any_of(p.pixels.begin(), p.pixels.end(), [](uint32_t c) { return c != 0; });
        }))
        << "no picture in \"lenti-display\"";
    ASSERT_NE(shown("ButtonBox"), 0u);
    ASSERT_NE(shown("InputBox"), 0u);
    ASSERT_NE(shown("TextWindow 0"), 0u);
  }

  void TearDown() override {
    program.kill_now();
    // The server drops a killed client's windows in its own time; no later run may find them.
    eventually([&] { return x.find_window(kvr_main_caption) == 0; });
  }

  // The mapped window whose caption starts with the prefix, 0 when there is none.
  kvt::XWindowId shown(const std::string& caption_prefix) const {
    const kvt::XWindowId w = x.find_window_with_prefix(caption_prefix);
    return w != 0 && x.is_mapped(w) ? w : 0;
  }
  kvt::Picture grab_shown(const std::string& caption_prefix) const {
    const kvt::XWindowId w = shown(caption_prefix);
    return w != 0 ? x.grab(w) : kvt::Picture{};
  }

  void click_button(int k) {
    const kvt::Rect box = x.client_rect(shown("ButtonBox"));
    const int column = k % kButtonColumns, row = k / kButtonColumns;
    x.click(box.x + column * (kButtonWidth + kButtonGap) + kButtonGap + kButtonWidth / 2,
            box.y + row * (kButtonHeight + kButtonGap) + kButtonGap + kButtonHeight / 2);
  }

  // Clicks a point of a top-level window; without a window manager the program gives
  // itself the input focus on the click, and keys typed after that reach the window.
  bool click_to_focus(kvt::XWindowId w, int dx, int dy) {
    const kvt::Rect r = x.client_rect(w);
    x.click(r.x + dx, r.y + dy);
    return eventually([&] {
      ::Window focus = 0;
      int revert = 0;
      XGetInputFocus(x.display(), &focus, &revert);
      return focus == w;
    });
  }

  // Replaces the text of a field (0 Width, 1 Height) with `text`, not yet confirmed.
  void type_into_field(int row, const std::string& text) {
    const kvt::XWindowId box = shown("InputBox");
    ASSERT_TRUE(click_to_focus(box, kFieldLeft + kFieldWidth / 2, kFieldTop + row * kRowPitch + kFieldHeight / 2));
    x.key_stroke(XK_End);
    for (int i = 0; i < 12; ++i) x.key_stroke(XK_BackSpace);
    x.type_text(text);
  }
  void type_into_width_field(const std::string& digits) { type_into_field(0, digits); }
  // The field's own pixels, so that a text is not found in another row.
  kvt::Picture field_picture(int row) const {
    const kvt::Picture box = grab_shown("InputBox");
    kvt::Picture field;
    const int top = kFieldTop + row * kRowPitch;
    if (box.width < kFieldLeft + kFieldWidth || box.height < top + kFieldHeight) return field;
    field.width = kFieldWidth;
    field.height = kFieldHeight;
    for (int y = top; y < top + kFieldHeight; ++y)
      for (int column = kFieldLeft; column < kFieldLeft + kFieldWidth; ++column) field.pixels.push_back(box.at(column, y));
    return field;
  }
  bool field_shows(int row, const std::string& text) const {
    return kvt::find_ui_text(field_picture(row), text, kFieldInk, kFieldPaper).has_value();
  }
  // The field holds just this text: it starts at the field's left (so "0" is not found in
  // "480"). A longer text scrolls, and only its end shows.
  bool field_holds(int row, const std::string& text) const {
    if (text.size() > 6) return field_shows(row, shown_end(text));
    const std::optional<kvt::TextSpot> spot = kvt::find_ui_text(field_picture(row), text, kFieldInk, kFieldPaper);
    return spot && spot->x < kFieldTextIndent;
  }
  bool width_field_shows(const std::string& text) const { return field_shows(0, text); }
  // Types a value into a field and confirms it by leaving the field with Tab. A long
  // text scrolls in the field: its end is what shows.
  static std::string shown_end(const std::string& text) { return text.substr(text.size() > 6 ? text.size() - 6 : 0); }
  bool enter_value(int row, const std::string& text) {
    type_into_field(row, text);
    if (!eventually([&] { return field_holds(row, text); })) return false;
    x.key_stroke(XK_Tab);
    return true;
  }
  // The same for a value the program refuses, with the console line that says why (none
  // for the silent refusal above the limits): true once the field shows `kept` again.
  bool enter_refused_value(int row, const std::string& text, const std::string& kept, const char* line) {
    if (!enter_value(row, text)) return false;
    if (line ? !eventually([&] { return console_shows(line); })
             : !eventually([&] { return !field_shows(row, shown_end(text)); }))
      return false;
    return eventually([&] { return field_shows(row, kept); });
  }

  bool console_shows(const std::string& text) const {
    const kvt::Picture console = grab_shown("TextWindow 0");
    return kvt::find_text(console, text, platform::console_font(), kConsoleInk, kConsolePaper).has_value();
  }

  // A key of the main window, as the operator gives it: click it, then type.
  void main_window_key(unsigned long keysym) {
    const kvt::XWindowId w = x.find_window(kvr_main_caption);
    ASSERT_NE(w, 0u);
    const kvt::Rect r = x.client_rect(w);
    ASSERT_TRUE(click_to_focus(w, r.width / 2, r.height - 8));  // the status line, below the menu bar
    x.key_stroke(keysym);
  }

  // An image window of that picture size: its caption gives the zoom, and the client
  // size is the picture size at that zoom.
  bool shows_image_of_size(const std::string& caption_prefix, int width, int height) const {
    const kvt::XWindowId w = shown(caption_prefix);
    if (w == 0) return false;
    int zoom = 0;
    const std::string caption = x.window_title(w);
    if (std::sscanf(caption.c_str() + caption_prefix.size(), "%d%%", &zoom) != 1 || zoom < 1) return false;
    const kvt::Rect r = x.client_rect(w);
    return r.width == width * zoom / 100 && r.height == height * zoom / 100;
  }
  bool shows_image_at_full_size(const std::string& caption_prefix, int width, int height) const {
    const kvt::XWindowId w = shown(caption_prefix);
    if (w == 0 || x.window_title(w) != caption_prefix + "100%)") return false;
    const kvt::Rect r = x.client_rect(w);
    return r.width == width && r.height == height;
  }

  ShownPictures grab_pictures() const {
    return {grab_shown("basepic("), grab_shown("depth("), grab_shown("lenti-display(")};
  }

  // Halts the loop and reads the pictures once they hold still (a still rig gives every
  // pass the same pictures).
  ShownPictures halt_and_grab() {
    click_button(kHaltButton);
    ShownPictures pictures;
    EXPECT_TRUE(eventually([&] {
      ShownPictures now = grab_pictures();
      const bool still = now == pictures;
      pictures = std::move(now);
      return still;
    }));
    return pictures;
  }

  kvt::ChildProcess program{"kvr_lenti"};
  kvt::XDriver x;
};

size_t distinct_colours(const kvt::Picture& p) {
  std::vector<uint32_t> colours = p.pixels;
  std::sort(colours.begin(), colours.end());
  return static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// The pass of the main loop with the start values of a run, on the given base and depth
// pictures, into a strip, work image and display that start black as created.
std::vector<uint32_t> DisplayOfOnePass(const kvt::Picture& base, const kvt::Picture& depth) {
  SlotFixture slots;
  std::copy(base.pixels.begin(), base.pixels.end(),
            slots.make(kSlotBasePicture, kFrameWidth, kFrameHeight).begin());
  std::copy(depth.pixels.begin(), depth.pixels.end(), slots.make(kSlotDepth, kFrameWidth, kFrameHeight).begin());
  disp_width = 800;
  disp_height = 480;
  view_num = 9;
  shift_max = 80;
  pitch = 17.357;
  slots.make(kSlotStrip, kFrameWidth * view_num, kFrameHeight);
  slots.make(kSlotWork, 3 * disp_width * view_num, disp_height);
  slots.make(kSlotDisplay, disp_width, disp_height);
  view_width = kvr_images[kSlotStrip].width / view_num;
  strip_height = kvr_images[kSlotStrip].height;
  scale_x = static_cast<double>(view_width) / (3 * disp_width);
  scale_y = static_cast<double>(strip_height) / disp_height;
  SynthesiseViews();
  ResampleStrip();
  InterlaceIntoDisplay();
  return slots.memory(kSlotDisplay);
}

TEST_F(LentiProgram, AfterHaltTheDisplayIsThePassOfTheShownBaseAndDepthPictures) {
  const ShownPictures pictures = halt_and_grab();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(shows_image_at_full_size("basepic(", 320, 240));
  ASSERT_TRUE(shows_image_at_full_size("depth(", 320, 240));
  ASSERT_TRUE(shows_image_at_full_size("lenti-display(", 800, 480));
  ASSERT_EQ(pictures.base.pixels.size(), 320u * 240);
  ASSERT_EQ(pictures.depth.pixels.size(), 320u * 240);
  ASSERT_EQ(pictures.display.pixels.size(), 800u * 480);
  // A scene, and a disparity with near and far parts, in grey.
  EXPECT_GT(distinct_colours(pictures.base), 100u);
  EXPECT_GT(distinct_colours(pictures.depth), 2u);
  for (uint32_t c : pictures.depth.pixels) ASSERT_EQ(c, (c & 0xFF) * 0x010101u) << "depth is not grey";

  const std::vector<uint32_t> expected = DisplayOfOnePass(pictures.base, pictures.depth);
  int differing = 0, first = -1;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == pictures.display.pixels[i]) continue;
    if (differing++ == 0) first = static_cast<int>(i);
  }
  EXPECT_EQ(differing, 0) << "first at (" << first % 800 << ", " << first / 800 << "): shown " << std::hex
                          << (first >= 0 ? pictures.display.pixels[first] : 0) << ", computed "
                          << (first >= 0 ? expected[first] : 0);

  // The loop is halted: it no longer carries out buttons, so "view_num+" (answered within
  // a pass, 100 ms, while running) prints nothing for many passes' time.
  click_button(kViewCountUpButton);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_FALSE(console_shows("view_num: 11")) << "a halted loop carried out a button";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The program on the repository's stereo pair: "basepic" is the left eye's frame as the
// cameras deliver it, "depth" the disparity of the pair computed here on those frames.
class LentiProgramOnAStereoPair : public LentiProgram {
 protected:
  static std::string pair_setting() {
    const std::string scene = std::string(KVR_SOURCE_DIR) + "/bench/data/stereo/tsukuba/";
    return "pair:" + scene + "left.png," + scene + "right.png";
  }
  void SetUp() override { launch(KVR_LENTI_PROGRAM, {"KOVRAL_CAMERAS=" + pair_setting()}); }
};

TEST_F(LentiProgramOnAStereoPair, ShowsTheLeftEyeAndTheDisparityOfThePair) {
  const ShownPictures pictures = halt_and_grab();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(pictures.depth.pixels.size(), 320u * 240);

  // The frames of the two eyes, from the camera module here.
  setenv("KOVRAL_CAMERAS", pair_setting().c_str(), 1);
  ASSERT_EQ(oxc_Open(15.0), 0);
  ASSERT_TRUE(eventually([] { return oxc_cameras[1].sample_time.load() > 0.0; }));
  std::vector<uint8_t> left(oxc_cameras[1].destination.load(), oxc_cameras[1].destination.load() + oxc_frame_bytes);
  std::vector<uint8_t> right(oxc_cameras[0].destination.load(), oxc_cameras[0].destination.load() + oxc_frame_bytes);
  oxc_Close();
  unsetenv("KOVRAL_CAMERAS");

  // The stereo stage's calls on them: grey, then the correspondence with the stage's values.
  IplImage* colour = cvCreateImageHeader(cvSize(kFrameWidth, kFrameHeight), IPL_DEPTH_8U, 3);
  IplImage* grey_left = cvCreateImage(cvSize(kFrameWidth, kFrameHeight), IPL_DEPTH_8U, 1);
  IplImage* grey_right = cvCreateImage(cvSize(kFrameWidth, kFrameHeight), IPL_DEPTH_8U, 1);
  IplImage* disparity = cvCreateImage(cvSize(kFrameWidth, kFrameHeight), IPL_DEPTH_8U, 1);
  colour->imageData = reinterpret_cast<char*>(left.data());
  cvCvtColor(colour, grey_left, CV_BGR2GRAY);
  colour->imageData = reinterpret_cast<char*>(right.data());
  cvCvtColor(colour, grey_right, CV_BGR2GRAY);
  cvFindStereoCorrespondence(grey_left, grey_right, CV_DISPARITY_BIRCHFIELD, disparity, 100, 15.0, 3.0, 6.0,
                             8.0, 15.0);
  std::vector<uint32_t> base(kFrameWidth * kFrameHeight), depth(kFrameWidth * kFrameHeight);
  BgrToWords(left.data(), base.data());
  GreyToWords(reinterpret_cast<const uint8_t*>(disparity->imageData), depth.data());
  cvReleaseImageHeader(&colour);
  cvReleaseImage(&grey_left);
  cvReleaseImage(&grey_right);
  cvReleaseImage(&disparity);

  EXPECT_TRUE(base == pictures.base.pixels) << "\"basepic\" is not the left eye";
  EXPECT_TRUE(depth == pictures.depth.pixels) << "\"depth\" is not the disparity of the pair";
  // The scene has near and far parts.
  EXPECT_GT(distinct_colours(pictures.depth), 5u);
}

// A halted loop reads neither buttons nor the input box: this run never halts.
TEST_F(LentiProgram, InputBoxButtonsStopAndExitAsTheOperatorUsesThem) {
  // A width above 1920 is refused: the field shows the current width again.
  type_into_width_field("2000");
  ASSERT_TRUE(eventually([&] { return width_field_shows("2000"); }));
  x.key_stroke(XK_Return);
  // Writing the text back leaves the caret in front of it, over the first digit: once the
  // typed text is gone, the caret is moved out of the way.
  ASSERT_TRUE(eventually([&] { return !width_field_shows("2000"); }));
  x.key_stroke(XK_End);
  EXPECT_TRUE(eventually([&] { return width_field_shows("800"); }));

  // A width it takes re-creates the work image and the display.
  type_into_width_field("1024");
  ASSERT_TRUE(eventually([&] { return width_field_shows("1024"); }));
  x.key_stroke(XK_Return);
  EXPECT_TRUE(eventually([&] { return shows_image_at_full_size("lenti-display(", 1024, 480); }));
  EXPECT_TRUE(eventually([&] { return shows_image_of_size("lenti-work(", 3 * 1024 * 9, 480); }));

  // Two more views: the strip and the work image grow with them.
  click_button(kViewCountUpButton);
  EXPECT_TRUE(eventually([&] { return console_shows("view_num: 11"); }));
  EXPECT_TRUE(eventually([&] { return shows_image_of_size("lenti-work(", 3 * 1024 * 11, 480); }));
  EXPECT_TRUE(eventually([&] { return shows_image_of_size("display(", 320 * 11, 240); }));

  // Stop ends the run: its message, and its five image windows gone.
  main_window_key(XK_c);
  EXPECT_TRUE(eventually([&] { return console_shows("Stop"); }));
  auto image_window_left = [&] {
    return std::any_of(std::begin(kImageWindows), std::end(kImageWindows),
                       [&](const char* caption_prefix) { return x.find_window_with_prefix(caption_prefix) != 0; });
  };
  EXPECT_TRUE(eventually([&] { return !image_window_left(); }));

  // Exit ends the process, cameras closed, with success.
  main_window_key(XK_x);
  EXPECT_EQ(program.wait_exit(), 0);
}

// What the program's windows ask of the window manager's frame (_MOTIF_WM_HINTS): the
// main window is left only by Exit; no window is minimised or maximised.
TEST_F(LentiProgram, WindowsAskForNoMinimiseOrMaximiseAndTheMainWindowForNoMenu) {
  constexpr long minimise = 8, maximise = 16, close = 32;                 // functions
  constexpr long menu = 16, minimise_button = 32, maximise_button = 64;  // decorations
  struct Case {
    const char* caption_prefix;
    long functions_refused, decorations_refused;
  };
  const Case cases[] = {
      {kvr_main_caption, minimise | maximise | close, menu | minimise_button | maximise_button},
      {"basepic(", minimise | maximise, minimise_button | maximise_button},
      {"lenti-display(", minimise | maximise, minimise_button | maximise_button},
      {"TextWindow 0", minimise | maximise, minimise_button | maximise_button},
      {"InputBox", minimise | maximise, minimise_button | maximise_button},
      {"ButtonBox", minimise | maximise, minimise_button | maximise_button},
  };
  for (const Case& c : cases) {
    const std::vector<long> hints = x.property_items(x.find_window_with_prefix(c.caption_prefix), "_MOTIF_WM_HINTS");
    ASSERT_EQ(hints.size(), 5u) << c.caption_prefix;
    EXPECT_EQ(hints[0], 1 | 2) << c.caption_prefix;  // functions and decorations given
    EXPECT_EQ(hints[1] & c.functions_refused, 0) << c.caption_prefix;
    EXPECT_EQ(hints[2] & c.decorations_refused, 0) << c.caption_prefix;
    EXPECT_NE(hints[2], 0) << c.caption_prefix;  // a frame all the same
  }
}

// How often the console shows the text: each place found is painted over and looked for
// again.
int times_console_shows(const kvt::Picture& shown, const std::string& text) {
  kvt::Picture console = shown;
  const platform::Font& font = platform::console_font();
  int times = 0;
  while (const std::optional<kvt::TextSpot> spot = kvt::find_text(console, text, font, kConsoleInk, kConsolePaper)) {
    ++times;
    for (int y = spot->y; y < std::min(console.height, spot->y + 16); ++y)
      for (int x = 0; x < console.width; ++x) console.pixels[y * console.width + x] = kConsolePaper;
  }
  return times;
}

class LentiOnFailingCamera : public LentiProgram {
 protected:
  // Empty: the V4L2 devices, here the simulated ones.
  void SetUp() override { launch(KVR_LENTI_ON_FAILING_CAMERA, {"KOVRAL_CAMERAS="}); }
};

TEST_F(LentiOnFailingCamera, ALostCameraIsToldOnceAndTheLoopGoesOnToExit) {
  const std::string lost = "camera 0 lost: Input/output error";
  ASSERT_TRUE(eventually([&] { return console_shows(lost); }));
  // Passes after the loss still run: they carry out buttons, and a frame wait turned on
  // turns itself off again.
  click_button(kWaitSyncButton);
  ASSERT_TRUE(eventually([&] { return console_shows("wait sync on"); }));
  // Two passes more, the first with a second's wait: slow in the sanitizer builds.
  ASSERT_TRUE(eventually([&] { return console_shows("wait sync off: camera 0 sends no frames"); }));
  EXPECT_EQ(times_console_shows(grab_shown("TextWindow 0"), lost), 1);
  EXPECT_FALSE(console_shows("camera 1 lost"));
  // Stopped first, so that Exit finds the worker idle even in the slow sanitizer builds
  // (a worker still busy after 2000 ms ends the process at once).
  main_window_key(XK_c);
  ASSERT_TRUE(eventually([&] { return console_shows("Stop"); }));
  main_window_key(XK_x);
  EXPECT_EQ(program.wait_exit(), 0);
}

TEST_F(LentiProgram, TheBoxesKeepTheirDialogKeysWhileAPropertyPageIsOpen) {
  click_button(kPropertyPageButton);
  const kvt::XWindowId page = x.wait_for_window("Synthetic stereo rig, right camera");
  ASSERT_NE(page, 0u);
  // Enter in the input box confirms the typed width (taken once the page closes and the
  // loop goes on), Tab moves on to the next field, Esc in the button box is no Exit.
  type_into_field(0, "640");
  ASSERT_TRUE(eventually([&] { return field_shows(0, "640"); }));
  x.key_stroke(XK_Return);
  type_into_field(1, "470");
  ASSERT_TRUE(eventually([&] { return field_shows(1, "470"); }));
  x.key_stroke(XK_Tab);
  click_button(kNoCommandButton);  // its button takes the focus
  x.key_stroke(XK_Escape);
  x.request_close(page);
  EXPECT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 640, 470); }));
  EXPECT_NE(x.find_window(kvr_main_caption), 0u) << "Esc in the button box ended the program";
  EXPECT_TRUE(program.running());
}

TEST_F(LentiProgram, SizesWhoseImagesCannotBeShownAreRefusedWithAConsoleLine) {
  struct Refusal {
    int row;
    const char* typed;
    const char* line;  // on the console
  } refusals[] = {
      {0, "-1", "Width -1 refused"},
      {0, "abc", "Width 0 refused"},  // atoi rules: no number is 0
      {0, "1e9", "Width 1 refused"},
      {0, "40", "Width 40 refused"},
      {0, "-1000000000", "Width -1000000000 refused"},
      {0, "4294967295", nullptr},  // held at INT_MAX: above 1920
      {1, "0", "Height 0 refused"},
      {1, "19", "Height 19 refused"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(testing::Message() << (r.row == 0 ? "Width " : "Height ") << r.typed);
    // Every line differs from the others: it is the one this value printed.
    ASSERT_TRUE(enter_refused_value(r.row, r.typed, r.row == 0 ? "800" : "480", r.line));
    EXPECT_TRUE(shows_image_of_size("lenti-display(", 800, 480));
    EXPECT_TRUE(shows_image_of_size("lenti-work(", 3 * 800 * 9, 480));
  }
  // At 27 views a width of 1000 would make the work image wider than an image can be.
  for (int views = 11; views <= 27; views += 2) {
    click_button(kViewCountUpButton);
    ASSERT_TRUE(eventually([&] { return console_shows("view_num: " + std::to_string(views)); }));
  }
  ASSERT_TRUE(enter_refused_value(0, "1000", "800", "Width 1000 refused"));
  EXPECT_TRUE(shows_image_of_size("lenti-work(", 3 * 800 * 27, 480));
  // The display goes on: a size it can show is taken and drawn.
  ASSERT_TRUE(enter_value(0, "640"));
  EXPECT_TRUE(eventually([&] { return shows_image_at_full_size("lenti-display(", 640, 480); }));
  EXPECT_TRUE(eventually([&] {
    const kvt::Picture p = grab_shown("lenti-display(");
    return std::any_of(p.pixels.begin(), p.pixels.end(), [](uint32_t c) { return c != 0; });
  })) << "no picture in \"lenti-display\" after a valid size";
}

TEST_F(LentiProgram, AHugeNegativeWidthAtAFlatDisplayLeavesTheLoopRunning) {
  ASSERT_TRUE(enter_value(0, "100"));
  ASSERT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 100, 480); }));
  ASSERT_TRUE(enter_value(1, "3"));
  ASSERT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 100, 3); }));
  // Both images can be made at 1 x 3: the width is taken, and the stages have nothing to do.
  ASSERT_TRUE(enter_value(0, "-1000000000"));
  EXPECT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 1, 3); }));
  // The loop still answers: two more views, then a size that shows a picture again.
  click_button(kViewCountUpButton);
  EXPECT_TRUE(eventually([&] { return console_shows("view_num: 11"); }));
  // Back by way of a width whose work image still fits a window at 3 rows.
  ASSERT_TRUE(enter_value(0, "100"));
  ASSERT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 100, 3); }));
  ASSERT_TRUE(enter_value(1, "480"));
  ASSERT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 100, 480); }));
  ASSERT_TRUE(enter_value(0, "800"));
  // The display keeps the zoom it was last given: its picture size is what counts.
  EXPECT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 800, 480); }));
  // At that zoom the window reaches below the screen: look at its top on the screen, above
  // the main window.
  EXPECT_TRUE(eventually([&] {
    const kvt::Picture screen = x.grab_screen();
    const kvt::Rect r = x.client_rect(shown("lenti-display("));
    for (int y = std::max(0, r.y); y < std::min(screen.height, r.y + 300); ++y)
      for (int column = std::max(0, r.x); column < std::min(screen.width, r.x + r.width); ++column)
        if (screen.at(column, y) != 0) return true;
    return false;
  })) << "no picture in \"lenti-display\" after a valid size";
  EXPECT_TRUE(program.running()) << "the program ended";
}
}  // namespace
