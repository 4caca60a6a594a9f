// The program end to end: the real binary on the still synthetic rig (and on a stereo
// picture pair), started in a fresh directory on the test's X server (no window manager),
// driven by real clicks and keys; its windows read back from the server, the display
// checked against the picture stages run here on the read-back "basepic" and "depth"
// (slots backed by test memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/lenti_state.h"
#include "app/live_sheet.h"
#include "app/pixel_stages.h"
#include "camera/oxc.h"
#include "child_process.h"
#include "find_text.h"
#include "../camera/photo_builder.h"
#include "framework/runtime/startup.h"
#include "lenti/sheet_file.h"
#include "platform/font.h"
#include "slot_fixture.h"
#include "text_test_support.h"
#include "stereo/stereo_correspondence.h"
#include "video_reader.h"
#include "x_driver.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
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

  // The program keeps its sheets in its own folder, so no sheet of the user's counts.
  std::string config_folder() const { return program.directory() + "/config"; }
  void launch(const char* binary, std::vector<std::string> environment) {
    environment.push_back("XDG_CONFIG_HOME=" + config_folder());
    environment.push_back("KOVRAL_SHEET=");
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
    if (HasFailure()) keep_console_picture();
    program.kill_now();
    // The server drops a killed client's windows in its own time; no later run may find them.
    eventually([&] { return x.find_window(kvr_main_caption) == 0; });
  }

  // What the console showed when the test failed, as a PPM picture beside the test's
  // output: the line a wait looked for is often explained by the lines that came instead.
  void keep_console_picture() const {
    const kvt::Picture console = grab_shown("TextWindow 0");
    if (console.pixels.empty()) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = std::filesystem::temp_directory_path() / (std::string("kovral-console-") + test->name() + "-" + std::to_string(getpid()) + ".ppm");
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << console.width << " " << console.height << "\n255\n";
    for (const uint32_t c : console.pixels) out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
    std::printf("The console at the failure: %s\n", path.c_str());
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
    // A window the program opens meanwhile takes the focus the click gave: a click that
    // has not given it is given again, spaced beyond a double click.
    const auto click = [&] {
      const kvt::Rect r = x.client_rect(w);
      x.click(r.x + dx, r.y + dy);
      return std::chrono::steady_clock::now();
    };
    auto last_click = click();
    return eventually([&] {
      ::Window focus = 0;
      int revert = 0;
      XGetInputFocus(x.display(), &focus, &revert);
      if (focus == w) return true;
      if (std::chrono::steady_clock::now() - last_click > std::chrono::milliseconds(700)) last_click = click();
      return false;
    });
  }

  // The window's caption shows a recording with frames in its file. The console's line
  // comes before the caption's state, and a caption without one has no size at all.
  bool records_frames(const std::string& caption_prefix) const {
    const std::string caption = x.window_title(shown(caption_prefix));
    return caption.find(") REC ") != std::string::npos && !caption.ends_with(" REC 0.0 MB");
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

  // A line typed at "Cmd>" of the console, which the space bar in it opens. Typed before
  // the prompt, its letters would be the console's keys (C is Stop): the line waits for
  // an empty prompt at the console's end, which the earlier commands' prompts are not.
  void command_line(const std::string& line) {
    ASSERT_TRUE(click_to_focus(shown("TextWindow 0"), 40, 40));
    x.key_stroke(XK_space);
    ASSERT_TRUE(eventually([&] {
      return kvt::shows_open_prompt(grab_shown("TextWindow 0"), "Cmd>", platform::console_font(), kConsoleInk,
                                    kConsolePaper);
    }));
    x.type_text(line + "\n");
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

// The pass of the main loop with the start values of a run on a sheet, on the given base
// and depth pictures, into a strip, work image and display that start black as created.
std::vector<uint32_t> DisplayOfOnePass(const kvt::Picture& base, const kvt::Picture& depth,
                                       const lenti::Sheet& sheet = lenti::StandardSheet()) {
  SlotFixture slots;
  std::copy(base.pixels.begin(), base.pixels.end(),
            slots.make(kSlotBasePicture, kFrameWidth, kFrameHeight).begin());
  std::copy(depth.pixels.begin(), depth.pixels.end(), slots.make(kSlotDepth, kFrameWidth, kFrameHeight).begin());
  live_sheet = sheet;
  disp_width = sheet.width;
  disp_height = sheet.height;
  view_num = sheet.views;
  shift_max = sheet.shift;
  pitch = sheet.pitch;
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

// The program on sheets of its own: chosen by KOVRAL_SHEET, a bad one told on the
// console, and the calibration keys in "lenti-display".
class LentiProgramOnASheet : public LentiProgram {
 protected:
  void SetUp() override {}
  // Writes the sheet file into the program's folder and starts the program on it.
  void launch_on(const std::string& name, const std::string& text) {
    std::ofstream(program.directory() + "/" + name) << text;
    launch(KVR_LENTI_PROGRAM, {"KOVRAL_CAMERAS=synthetic:still", "KOVRAL_SHEET=./" + name});
  }
  void expect_display_of(const ShownPictures& pictures, const lenti::Sheet& sheet) {
    ASSERT_EQ(pictures.display.pixels.size(), static_cast<size_t>(sheet.width) * sheet.height);
    const std::vector<uint32_t> expected = DisplayOfOnePass(pictures.base, pictures.depth, sheet);
    int differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) differing += expected[i] != pictures.display.pixels[i];
    EXPECT_EQ(differing, 0);
  }
};

constexpr const char* kCoverageSheet =
    "# a sheet of another kind\nrule = coverage\nslant = 0.35\nphase = 3.1\norder = bgr\nviews = 7\n"
    "shift = 60\npitch = 15.5\nwidth = 640\nheight = 400\n";

TEST_F(LentiProgramOnASheet, ACoverageSheetDrawsItsGeometryWithItsViewsShiftAndSize) {
  launch_on("c.sheet", kCoverageSheet);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(eventually([&] { return console_shows("sheet: ./c.sheet"); }));
  // Re-created at the sheet's size, then drawn by the next pass.
  ASSERT_TRUE(eventually([&] {
    if (!shows_image_at_full_size("lenti-display(", 640, 400)) return false;
    const kvt::Picture p = grab_shown("lenti-display(");
    return std::any_of(p.pixels.begin(), p.pixels.end(), [](uint32_t c) { return c != 0; });
  }));
  const ShownPictures pictures = halt_and_grab();
  ASSERT_FALSE(HasFailure());
  expect_display_of(pictures, lenti::ParseSheet(kCoverageSheet).sheet);
}

TEST_F(LentiProgramOnASheet, ABadSheetIsToldInOneLineAndTheStandardSheetIsUsed) {
  launch_on("b.sheet", "pitch = 20\nviews = 8\n");
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(eventually([&] { return console_shows("sheet ./b.sheet:2: views must be odd"); }));
  const ShownPictures pictures = halt_and_grab();
  ASSERT_FALSE(HasFailure());
  expect_display_of(pictures, lenti::StandardSheet());
}

// A pitch key on the standard sheet moves the phase (the centre stripe stays), so the
// coverage rule takes over; the sheet window shows the values and Save as default keeps
// them for the next start.
TEST_F(LentiProgramOnASheet, CalibrationKeysStepTheSheetWhichTheWindowShowsAndSaveKeeps) {
  launch(KVR_LENTI_PROGRAM, {"KOVRAL_CAMERAS=synthetic:still"});
  ASSERT_FALSE(HasFailure());
  const kvt::XWindowId display = shown("lenti-display(");
  ASSERT_TRUE(click_to_focus(display, 400, 240));
  x.key_stroke(XK_Right);
  EXPECT_TRUE(eventually([&] { return console_shows("sheet: rule = coverage"); }));
  ASSERT_TRUE(click_to_focus(display, 400, 240));
  x.key_stroke(XK_Up, {XK_Shift_L});
  x.key_stroke(XK_F2);
  ASSERT_TRUE(eventually([&] { return shown("TextWindow 1") != 0; }));
  const auto window_shows = [&](const std::string& text) {
    return kvt::find_text(grab_shown("TextWindow 1"), text, platform::console_font(), kConsoleInk, kConsolePaper)
        .has_value();
  };
  EXPECT_TRUE(eventually([&] { return window_shows("slant = 1.1"); }));
  EXPECT_TRUE(window_shows("pitch = 17.367"));
  ASSERT_TRUE(click_to_focus(display, 400, 240));
  x.key_stroke(XK_F7);
  const std::string saved = config_folder() + "/kovral/sheets/default.sheet";
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(saved); }));
  const lenti::SheetReading reading = lenti::ReadSheetFile(saved);
  ASSERT_TRUE(reading.ok) << reading.fault;
  EXPECT_EQ(reading.sheet.rule, lenti::InterlaceRule::coverage);
  EXPECT_NEAR(reading.sheet.pitch, 17.367, 1e-9);
  EXPECT_NEAR(reading.sheet.slant, 1.1, 1e-9);
  // The stripe at the display's centre stayed where it was.
  const double centre_x = 1200, centre_y = 240;
  EXPECT_NEAR((centre_x - reading.sheet.phase - 1.0 * centre_y) / 17.367, (centre_x - 0.0 - centre_y) / 17.357, 1e-9);
}

// With the view left of the middle lit, the eye window shows it to the left eye (grey
// rather than white: the standard rule lets a third of the light come from other views)
// and the right eye dark.
TEST_F(LentiProgramOnASheet, TheEyeWindowShowsTheLitViewToTheLeftEyeOnly) {
  launch(KVR_LENTI_PROGRAM, {"KOVRAL_CAMERAS=synthetic:still"});
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(click_to_focus(shown("lenti-display("), 400, 240));
  x.key_stroke(XK_F3);
  x.key_stroke(XK_F4);
  x.key_stroke(XK_F10);
  ASSERT_TRUE(eventually([&] { return shows_image_at_full_size("lenti-eyes(", 800, 240); }));
  // Mean green away from the edges and the uncovered corner, per half.
  const auto mean_green = [](const kvt::Picture& p, int left, int right) {
    double sum = 0;
    int count = 0;
    for (int y = 60; y < 200; ++y)
      for (int column = left; column < right; ++column, ++count) sum += (p.at(column, y) >> 8) & 0xFF;
    return count ? sum / count : 0.0;
  };
  EXPECT_TRUE(eventually([&] {
    const kvt::Picture eyes = grab_shown("lenti-eyes(");
    return eyes.width == 800 && mean_green(eyes, 200, 380) > 120 && mean_green(eyes, 600, 780) < 40;
  }));
}

// The program on a colour-plus-depth picture made here: colour left (noise), depth right
// (a near square on a far ground). "basepic" is the colour, "depth" the depth half as it
// is (the halves are the frame's size), and no stereo stage runs.
class LentiProgramOnColourAndDepth : public LentiProgram {
 protected:
  static constexpr int kExposureUpButton = 37, kSwapButton = 32;
  void SetUp() override {
    char pattern[] = "/tmp/kvr_rgbd_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    cv::Mat picture(kFrameHeight, 2 * kFrameWidth, CV_8UC3);
    cv::randu(picture, cv::Scalar::all(50), cv::Scalar::all(150));
    cv::Mat depth = picture(cv::Rect(kFrameWidth, 0, kFrameWidth, kFrameHeight));
    depth.setTo(cv::Scalar::all(40));
    depth(cv::Rect(100, 60, 120, 120)).setTo(cv::Scalar::all(220));
    const std::string file = dir + "/sbs.png";
    ASSERT_TRUE(cv::imwrite(file, picture));
    colour.resize(kFrameWidth * kFrameHeight);
    depth_words.resize(kFrameWidth * kFrameHeight);
    for (int row = 0; row < kFrameHeight; ++row)
      for (int column = 0; column < kFrameWidth; ++column) {
        const cv::Vec3b c = picture.at<cv::Vec3b>(row, column);
        colour[row * kFrameWidth + column] = c[2] << 16 | c[1] << 8 | c[0];
        depth_words[row * kFrameWidth + column] = depth.at<cv::Vec3b>(row, column)[0] * 0x010101u;
      }
    launch(KVR_LENTI_PROGRAM, {"KOVRAL_CAMERAS=rgbd-sbs:" + file});
  }
  void TearDown() override {
    LentiProgram::TearDown();
    std::filesystem::remove_all(dir);
  }
  static double mean_level(const std::vector<uint32_t>& words) {
    double sum = 0;
    for (uint32_t c : words) sum += (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF);
    return sum / (3.0 * static_cast<double>(words.size()));
  }

  std::string dir;
  std::vector<uint32_t> colour, depth_words;
};

TEST_F(LentiProgramOnColourAndDepth, ShowsTheColourAndItsDepthAndTheViewsMoveByIt) {
  const ShownPictures pictures = halt_and_grab();
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(pictures.base.pixels == colour) << "\"basepic\" is not the colour half";
  EXPECT_TRUE(pictures.depth.pixels == depth_words) << "\"depth\" is not the depth half";
  EXPECT_TRUE(DisplayOfOnePass(pictures.base, pictures.depth) == pictures.display.pixels);
  // With a flat depth every view is the colour as it is: the display differs.
  kvt::Picture flat = pictures.depth;
  std::fill(flat.pixels.begin(), flat.pixels.end(), 0u);
  EXPECT_FALSE(DisplayOfOnePass(pictures.base, flat) == pictures.display.pixels);
}

TEST_F(LentiProgramOnColourAndDepth, ExposureAndSwapLRLeaveTheDepthAndTheColourInPlace) {
  click_button(kSwapButton);
  for (int k = 0; k < 4; ++k) click_button(kExposureUpButton);
  ASSERT_TRUE(eventually([&] { return mean_level(grab_shown("basepic(").pixels) > mean_level(colour) * 1.05; }))
      << "the exposure steps did not reach the colour";
  const ShownPictures pictures = halt_and_grab();
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(pictures.depth.pixels == depth_words) << "the camera controls or swapLR changed \"depth\"";
  // Still the colour, not the map, after swapLR.
  EXPECT_GT(distinct_colours(pictures.base), 1000u);
}

// The program on a phone photo made here: a JPEG colour (noise) holding its depth map (a
// near square on a far ground, a PNG in base64 in its extended XMP). "basepic" is the
// colour as decoded, "depth" the map as it is, and the views move by it.
class LentiProgramOnAPhotoWithDepth : public LentiProgram {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvr_rgbd_photo_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // Noise in the brightness only, on an even tint: the colour planes the JPEG halves are
    // flat, so any two decoders give the same pixels within a level or two.
    cv::Mat grey(kFrameHeight, kFrameWidth, CV_8UC1), picture, depth(kFrameHeight, kFrameWidth, CV_8UC1, cv::Scalar(40));
    cv::randu(grey, cv::Scalar(50), cv::Scalar(150));
    const cv::Mat planes[3] = {grey, grey + 10, grey + 30};
    cv::merge(planes, 3, picture);
    depth(cv::Rect(100, 60, 120, 120)).setTo(cv::Scalar(220));
    camera_test::PhotoBytes colour_bytes, depth_bytes;
    ASSERT_TRUE(cv::imencode(".jpg", picture, colour_bytes, {cv::IMWRITE_JPEG_QUALITY, 100}));
    ASSERT_TRUE(cv::imencode(".png", depth, depth_bytes));
    const camera_test::PhotoBytes photo =
        camera_test::photo_with_embedded_depth(colour_bytes, depth_bytes, "image/png", true);
    const std::string file = dir + "/photo.jpg";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(photo.data()),
                                                static_cast<std::streamsize>(photo.size()));
    const cv::Mat decoded = cv::imdecode(colour_bytes, cv::IMREAD_COLOR);
    colour.resize(kFrameWidth * kFrameHeight);
    depth_words.resize(kFrameWidth * kFrameHeight);
    for (int row = 0; row < kFrameHeight; ++row)
      for (int column = 0; column < kFrameWidth; ++column) {
        const cv::Vec3b c = decoded.at<cv::Vec3b>(row, column);
        colour[row * kFrameWidth + column] = c[2] << 16 | c[1] << 8 | c[0];
        depth_words[row * kFrameWidth + column] = depth.at<unsigned char>(row, column) * 0x010101u;
      }
    launch(KVR_LENTI_PROGRAM, {"KOVRAL_CAMERAS=rgbd-photo:" + file});
  }
  void TearDown() override {
    LentiProgram::TearDown();
    std::filesystem::remove_all(dir);
  }

  std::string dir;
  std::vector<uint32_t> colour, depth_words;
};

TEST_F(LentiProgramOnAPhotoWithDepth, ShowsTheColourAndItsDepthAndTheViewsMoveByIt) {
  const ShownPictures pictures = halt_and_grab();
  ASSERT_FALSE(HasFailure());
  int worst = 0;
  for (size_t i = 0; i < colour.size(); ++i)
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(static_cast<int>(pictures.base.pixels[i] >> shift & 0xFF) -
                                       static_cast<int>(colour[i] >> shift & 0xFF)));
  EXPECT_LE(worst, 3) << "\"basepic\" is not the photo's colour";
  EXPECT_TRUE(pictures.depth.pixels == depth_words) << "\"depth\" is not the photo's depth map";
  EXPECT_TRUE(DisplayOfOnePass(pictures.base, pictures.depth) == pictures.display.pixels);
  kvt::Picture flat = pictures.depth;
  std::fill(flat.pixels.begin(), flat.pixels.end(), 0u);
  EXPECT_FALSE(DisplayOfOnePass(pictures.base, flat) == pictures.display.pixels);
}

TEST_F(LentiProgram, RecordsTheDisplayAndTheQuiltAndSavesQuiltsFromTheCommandLineAndF9) {
  const auto command = [&](const std::string& line) { command_line(line); };
  command("help");
  ASSERT_TRUE(eventually([&] { return console_shows("Also:record|record-quilt FILE|stop, quilt NAME"); }));
  command("record shown.mkv");
  ASSERT_TRUE(eventually([&] { return console_shows("Recording lenti-display to shown.mkv (800 x 480"); }));
  ASSERT_TRUE(eventually([&] { return x.window_title(shown("lenti-display(")).starts_with("lenti-display(100%) REC "); }));
  ASSERT_TRUE(eventually([&] { return records_frames("lenti-display("); }));
  command("record stop");
  ASSERT_TRUE(eventually([&] { return console_shows("Recording stopped (record stop): shown.mkv"); }));
  ASSERT_TRUE(eventually([&] { return x.window_title(shown("lenti-display(")) == "lenti-display(100%)"; }));
  // The still rig gives every pass the same display: every frame is it.
  const kvt::Picture display = grab_shown("lenti-display(");
  const media_test::DecodedPictures got = media_test::read_pictures(program.directory() + "/shown.mkv");
  EXPECT_EQ(got.fault, "");
  EXPECT_GE(got.pictures.size(), 3u);
  for (size_t k = 0; k < got.pictures.size(); ++k) ASSERT_TRUE(got.pictures[k] == display.pixels) << "frame " << k;

  // F9 in "lenti-display" starts and stops a recording of its own name.
  const kvt::XWindowId lenti = shown("lenti-display(");
  ASSERT_TRUE(click_to_focus(lenti, 20, 20));
  x.key_stroke(XK_F9);
  ASSERT_TRUE(eventually([&] { return console_shows("Recording lenti-display to lenti-display-"); }));
  ASSERT_TRUE(eventually([&] { return records_frames("lenti-display("); }));
  ASSERT_TRUE(click_to_focus(lenti, 20, 20));
  x.key_stroke(XK_F9);
  ASSERT_TRUE(eventually([&] { return console_shows("Recording stopped (F9): lenti-display-"); }));

  command("quilt views");
  ASSERT_TRUE(eventually([&] { return console_shows("Quilt of 9 views saved: views_qs3x3a1.3333.png"); }));
  EXPECT_TRUE(std::filesystem::exists(program.directory() + "/views_qs3x3a1.3333.png"));
  command("record-quilt views.mkv");
  ASSERT_TRUE(eventually([&] { return console_shows("Recording the views' quilt to views.mkv (960 x 720"); }));
  ASSERT_TRUE(eventually([&] { return records_frames("display("); }));
  command("record-quilt stop");
  ASSERT_TRUE(eventually([&] { return console_shows("Recording stopped (record-quilt stop): views.mkv"); }));
  const media_test::DecodedPictures quilts = media_test::read_pictures(program.directory() + "/views.mkv");
  EXPECT_EQ(quilts.fault, "");
  EXPECT_EQ(quilts.width, 960);
  EXPECT_GE(quilts.pictures.size(), 1u);
}

// The main window's item records the display, and the edit menu of "display" saves a quilt.
TEST_F(LentiProgram, TheMenusRecordTheDisplayAndSaveAQuilt) {
  const kvt::XWindowId main = x.find_window(kvr_main_caption);
  ASSERT_NE(main, 0u);
  const auto choose_record_item = [&] {
    const kvt::Rect r = x.client_rect(main);
    x.click(r.x + r.width / 2, r.y + r.height - 8, 3);
    kvt::click_menu_item(x, "Record lenti-display (F9)");
  };
  choose_record_item();
  ASSERT_TRUE(eventually([&] { return console_shows("Recording lenti-display to lenti-display-"); }));
  ASSERT_TRUE(eventually([&] { return records_frames("lenti-display("); }));  // frames before it stops
  choose_record_item();
  ASSERT_TRUE(eventually([&] { return console_shows("Recording stopped (F9): lenti-display-"); }));
  // The strip's small window lies under "lenti-display": brought to the top, as the
  // operator would.
  const kvt::XWindowId strip_window = shown("display(");
  XRaiseWindow(x.display(), strip_window);
  XSync(x.display(), False);
  const kvt::Rect strip = x.client_rect(strip_window);
  x.click(strip.x + strip.width / 2, strip.y + strip.height / 2, 3);
  kvt::click_menu_item(x, "Save views as quilt");
  ASSERT_TRUE(eventually([&] { return console_shows("Quilt of 9 views saved: quilt-"); }));
  bool written = false;
  for (const auto& entry : std::filesystem::directory_iterator(program.directory()))
    written |= entry.path().filename().string().ends_with("_qs3x3a1.3333.png");
  EXPECT_TRUE(written);
}

// Stop ends a recording with its line; Exit finishes one, so the file is whole: its index
// (Cues), written last, is there.
TEST_F(LentiProgram, StopAndExitEndARecordingWithAWholeFile) {
  command_line("record first.mkv");
  ASSERT_TRUE(eventually([&] { return console_shows("Recording lenti-display to first.mkv"); }));
  const auto frames_recorded = [&] { return records_frames("lenti-display("); };
  ASSERT_TRUE(eventually(frames_recorded));
  main_window_key(XK_c);
  ASSERT_TRUE(eventually([&] { return console_shows("Recording stopped (Stop): first.mkv"); }));
  // Start counts once the stopped run has ended (its windows gone): given until a new run
  // has drawn (its windows made and brought forward by then).
  ASSERT_TRUE(eventually([&] { return shown("lenti-display(") == 0; }));
  ASSERT_TRUE(eventually([&] {
    if (shown("lenti-display(") == 0) main_window_key(XK_s);
    const kvt::Picture p = grab_shown("lenti-display(");
    return std::any_of(p.pixels.begin(), p.pixels.end(), [](uint32_t c) { return c != 0; });
  }));
  command_line("record second.mkv");
  ASSERT_TRUE(eventually([&] { return console_shows("Recording lenti-display to second.mkv"); }));
  ASSERT_TRUE(eventually(frames_recorded));
  main_window_key(XK_x);
  ASSERT_EQ(program.wait_exit(), 0);
  for (const char* name : {"first.mkv", "second.mkv"}) {
    const std::string path = program.directory() + "/" + name;
    const media_test::DecodedPictures got = media_test::read_pictures(path);
    EXPECT_EQ(got.fault, "") << name;
    EXPECT_GE(got.pictures.size(), 1u) << name;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_NE(bytes.find("\x1C\x53\xBB\x6B"), std::string::npos) << name << " has no index";
  }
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

// From a display of 100 x 3, where no wide work image has a window, one sane value in
// either field brings the picture back: it is judged with the other field as typed there,
// or with the start size.
TEST_F(LentiProgram, ADegenerateSizeIsLeftByOneSaneValueInEitherField) {
  struct Way {
    int first_row;
    const char* first;
    int width_after_first, height_after_first;
    int second_row;
    const char* second;
  } ways[] = {
      {0, "640", 640, 480, 1, "400"},  // the width comes with the start height
      {1, "400", 100, 400, 0, "640"},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(testing::Message() << (w.first_row == 0 ? "Width " : "Height ") << w.first << " first");
    ASSERT_TRUE(enter_value(0, "100"));
    ASSERT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 100, w.first_row == 0 ? 480 : 400); }));
    ASSERT_TRUE(enter_value(1, "3"));
    ASSERT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 100, 3); }));
    ASSERT_TRUE(enter_value(w.first_row, w.first));
    EXPECT_TRUE(eventually([&] {
      return shows_image_of_size("lenti-display(", w.width_after_first, w.height_after_first);
    }));
    EXPECT_TRUE(eventually([&] { return field_holds(1 - w.first_row, std::to_string(w.first_row == 0 ? w.height_after_first : w.width_after_first)); }));
    ASSERT_TRUE(enter_value(w.second_row, w.second));
    EXPECT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 640, 400); }));
    EXPECT_TRUE(eventually([&] { return shows_image_of_size("lenti-work(", 3 * 640 * 9, 400); }));
    EXPECT_FALSE(console_shows("refused"));
  }
  // At 3 rows a width of 0 can be shown (as 1 column): "abc" is taken as 0, and the field
  // shows the width in force rather than the text.
  ASSERT_TRUE(enter_value(0, "100"));
  ASSERT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 100, 400); }));
  ASSERT_TRUE(enter_value(1, "3"));
  ASSERT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 100, 3); }));
  ASSERT_TRUE(enter_value(0, "abc"));
  EXPECT_TRUE(eventually([&] { return shows_image_of_size("lenti-display(", 1, 3); }));
  EXPECT_TRUE(eventually([&] { return field_holds(0, "0"); }));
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
// A pitch that is no finite number above 0 and up to 1000 is refused with a console line:
// the field shows the pitch in force and the display keeps its stripes.
TEST_F(LentiProgram, APitchOutsideItsRangeIsRefusedWithAConsoleLine) {
  constexpr int kPitchRow = 4;
  // The button box covers the lower rows of the input box: the box is moved clear of it.
  const kvt::XWindowId box = shown("InputBox");
  XMoveWindow(x.display(), box, 1080, 100);
  x.sync();
  ASSERT_TRUE(eventually([&] { return x.client_rect(box).x >= 1080; }));
  const kvt::Picture before = grab_shown("lenti-display(");
  // The last field is confirmed with Enter (Tab keeps the focus in it).
  auto enter_pitch = [&](const std::string& text) {
    type_into_field(kPitchRow, text);
    if (!text.empty() && !eventually([&] { return field_holds(kPitchRow, text); })) return false;
    x.key_stroke(XK_Return);
    return true;
  };
  struct Refusal {
    const char* typed;
    const char* line;
  } refusals[] = {
      {"-1", "Pitch -1 refused"},  {"", "Pitch 0 refused"},  {"-0", "Pitch -0 refused"},     {"nan", "Pitch nan refused"},
      {"1e999", "Pitch inf refused"}, {"1e9", "Pitch 1e+09 refused"}, {"1000.5", "Pitch 1000.5 refused"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.typed);
    ASSERT_TRUE(enter_pitch(r.typed));
    ASSERT_TRUE(eventually([&] { return console_shows(r.line); }));
    ASSERT_TRUE(eventually([&] { return !field_holds(kPitchRow, r.typed); }));
    x.key_stroke(XK_End);  // the caret, left in front of the text written back
    EXPECT_TRUE(eventually([&] { return field_holds(kPitchRow, "17.357"); }));
  }
  // A still rig gives every pass the same picture while the pitch stays.
  EXPECT_TRUE(eventually([&] { return grab_shown("lenti-display(").pixels == before.pixels; }));
  // The bound itself is a pitch.
  ASSERT_TRUE(enter_pitch("1000"));
  EXPECT_TRUE(eventually([&] { return grab_shown("lenti-display(").pixels != before.pixels; }));
  EXPECT_FALSE(console_shows("Pitch 1000 refused"));
  EXPECT_TRUE(field_holds(kPitchRow, "1000"));
}
}  // namespace
