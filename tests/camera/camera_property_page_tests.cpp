// The property page on a private X server, run on a thread of its own as the worker thread
// would run it and driven from the test thread through XTest: its rows for the synthetic
// rig and a simulated V4L2 camera, live changes, automatic modes, closing, cameras closed
// while it is up, and the nested loop's handling of the thread's other messages.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "camera_test_support.h"
#include "find_text.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/message.h"
#include "platform/window.h"
#include "x_driver.h"

namespace {

using namespace kvr_camera::simulated;

constexpr uint32_t ink = platform::colour_window_text;
constexpr uint32_t face = platform::colour_button_face;
constexpr const char* right_camera = "Synthetic stereo rig, right camera";
constexpr const char* thread_window_text = "worker window";

// Runs oxc_PropertyPage(camera) on a thread that also owns a small window with a label,
// standing for the worker thread's other windows. A page still up when the test ends gets
// a quit message, so a failing test cannot hang.
class PageThread {
 public:
  explicit PageThread(int camera) : thread_([this, camera] { run(camera); }) {
    kvt::wait_until([this] { return label_.load() != nullptr; });
  }
  ~PageThread() {
    if (!returned_) post_quit();
    thread_.join();
  }

  bool wait_returned() { return kvt::wait_until([this] { return returned_.load(); }); }
  int result() const { return result_; }
  bool saw_quit_again() const { return saw_quit_again_; }
  void post_quit() {
    platform::Message quit;
    quit.type = platform::MessageType::quit;
    platform::post_message(label_, quit);
  }
  // Changes the label of the thread's other window, which only its own loop can repaint.
  void relabel(const char* text) {
    platform::set_title(label_, text);
  }

 private:
  void run(int camera) {
    if (!platform::is_class_registered("camera_test.window"))
      platform::register_class({.name = "camera_test.window",
                                .procedure = platform::default_window_proc,
                                .background = face});
    platform::CreateParams params;
    params.class_name = "camera_test.window";
    params.title = "worker";
    params.x = 900;
    params.y = 700;
    params.client_width = 200;
    params.client_height = 40;
    WindowId window = platform::create_window(params);
    label_ = platform::create_static_text(window, 1, {10, 10, 190, 30}, thread_window_text);
    result_ = oxc_PropertyPage(camera);
    platform::Message message;
    while (platform::peek_message(message))
      if (message.type == platform::MessageType::quit) saw_quit_again_ = true;
    platform::destroy_window(window);
    returned_ = true;
  }

  using WindowId = platform::WindowId;
  std::atomic<WindowId> label_{nullptr};
  std::atomic<int> result_{-1};
  std::atomic<bool> saw_quit_again_{false};
  std::atomic<bool> returned_{false};
  std::thread thread_;
};

struct Widget {
  kvt::XWindowId window = 0;
  kvt::Rect rect;  // screen coordinates
};

// A row of the page: the controls on its name's line, right of the name.
struct PageRow {
  Widget setter;                   // slider or switch
  std::optional<Widget> value;     // the value shown
  std::optional<Widget> automatic; // the "Auto" check box
};

bool shows(const kvt::XDriver& driver, const Widget& control, const std::string& text) {
  return kvt::find_ui_text(driver.grab(control.window), text, ink, face).has_value();
}

// A check box shows its mark in ink inside the white square at its left.
bool marked(const kvt::XDriver& driver, const Widget& box) {
  const kvt::Picture picture = driver.grab(box.window);
  const int top = (picture.height - 13) / 2;
  for (int y = top + 3; y < top + 10; ++y)
    for (int x = 3; x < 10; ++x)
      if (picture.at(x, y) == ink) return true;
  return false;
}

std::vector<Widget> children_of(const kvt::XDriver& driver, kvt::XWindowId window) {
  std::vector<Widget> found;
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(driver.display(), window, &root, &parent, &children, &count) && children) {
    for (unsigned i = 0; i < count; ++i) found.push_back({children[i], driver.client_rect(children[i])});
    XFree(children);
  }
  return found;
}

std::optional<PageRow> find_row(const kvt::XDriver& driver, kvt::XWindowId page,
                                const std::string& name) {
  const auto spot = kvt::find_ui_text(driver.grab(page), name, ink, face);
  if (!spot) return std::nullopt;
  const kvt::Rect client = driver.client_rect(page);
  const int line = client.y + spot->y + platform::font_metrics(platform::ui_font()).height / 2;
  const int name_x = client.x + spot->x;
  std::vector<Widget> on_line;
  for (const Widget& child : children_of(driver, page))
    if (child.rect.y <= line && line < child.rect.y + child.rect.height && child.rect.x > name_x)
      on_line.push_back(child);
  if (on_line.empty()) return std::nullopt;
  std::sort(on_line.begin(), on_line.end(),
            [](const Widget& a, const Widget& b) { return a.rect.x < b.rect.x; });
  PageRow row{on_line.front()};
  for (size_t i = 1; i < on_line.size(); ++i) {
    if (shows(driver, on_line[i], "Auto"))
      row.automatic = on_line[i];
    else
      row.value = on_line[i];
  }
  return row;
}

// Presses the slider at one fraction of its width and lets go at another.
void drag(kvt::XDriver& driver, const Widget& slider, double from, double to) {
  const int y = slider.rect.y + slider.rect.height / 2;
  auto x_at = [&](double fraction) {
    return slider.rect.x + std::clamp(static_cast<int>(fraction * slider.rect.width), 1,
                                      slider.rect.width - 2);
  };
  driver.move_pointer(x_at(from), y);
  driver.press_button(1);
  driver.move_pointer(x_at((from + to) / 2), y);
  driver.move_pointer(x_at(to), y);
  driver.release_button(1);
  driver.sync();
}

void click(kvt::XDriver& driver, const Widget& control) {
  driver.click(control.rect.x + 6, control.rect.y + control.rect.height / 2);
}

double percent(int property, int camera, int* automatic = nullptr) {
  return oxc_GetValue(property, camera, automatic);
}

bool is_automatic(int property, int camera) {
  int automatic = -1;
  oxc_GetValue(property, camera, &automatic);
  return automatic == 1;
}

class PropertyPage : public camera_test::SimulatedCameraTest {
 protected:
  void open_synthetic() {
    setenv("KOVRAL_CAMERAS", "synthetic", 1);
    ASSERT_EQ(oxc_Open(30.0), oxc_open_done);
  }

  // The page once it is on the screen with the focus, so the keys that follow reach it,
  // and the row of the named control once it is drawn (with its "Auto" box, when it is
  // to have one: the box is told apart by its drawn text).
  kvt::XWindowId wait_for_page(const std::string& caption) {
    page_ = driver.wait_for_focused_window(caption);
    return page_;
  }
  enum class Automatic { no, yes };
  PageRow row(const std::string& name, Automatic automatic = Automatic::no) {
    std::optional<PageRow> found;
    kvt::wait_until([&] {
      found = find_row(driver, page_, name);
      return found && (automatic == Automatic::no || found->automatic);
    });
    if (!found) ADD_FAILURE() << "no row " << name;
    return found.value_or(PageRow{});
  }
  bool has_row(const std::string& name) const {
    return find_row(driver, page_, name).has_value();
  }
  // Each control draws itself when it is first shown: the button is waited for.
  std::optional<Widget> button(const std::string& text) const {
    std::optional<Widget> found;
    kvt::wait_until([&] {
      for (const Widget& child : children_of(driver, page_))
        if (shows(driver, child, text)) found = child;
      return found.has_value();
    });
    return found;
  }

  kvt::XDriver driver;
  kvt::XWindowId page_ = 0;
};

TEST_F(PropertyPage, SlidersSetTheirCameraOnly) {
  open_synthetic();
  PageThread thread(0);
  ASSERT_NE(wait_for_page(right_camera), 0u);
  for (const char* name : {"Brightness", "Contrast", "White Balance", "Gain", "Exposure", "Focus"})
    EXPECT_TRUE(row(name).setter.window) << name;

  const PageRow gain = row("Gain");
  EXPECT_FALSE(gain.automatic);  // the rig's gain has no automatic mode
  ASSERT_TRUE(gain.value);
  drag(driver, gain.setter, 0.1, 1.0);
  EXPECT_TRUE(kvt::wait_until([] { return percent(oxc_Gain, 0) == 100.0; }));
  EXPECT_TRUE(kvt::wait_until([&] { return shows(driver, *gain.value, "100"); }));
  drag(driver, gain.setter, 1.0, 0.0);
  EXPECT_TRUE(kvt::wait_until([] { return percent(oxc_Gain, 0) == 0.0; }));
  driver.click(gain.setter.rect.x + gain.setter.rect.width / 2,
               gain.setter.rect.y + gain.setter.rect.height / 2);
  EXPECT_TRUE(kvt::wait_until([] { return percent(oxc_Gain, 0) > 40.0; }));
  EXPECT_LT(percent(oxc_Gain, 0), 60.0);
  EXPECT_EQ(percent(oxc_Gain, 1), 0.0);

  const std::optional<Widget> close = button("Close");
  ASSERT_TRUE(close);
  click(driver, *close);
  ASSERT_TRUE(thread.wait_returned());
  EXPECT_EQ(thread.result(), oxc_page_done);
  EXPECT_EQ(driver.find_window(right_camera), 0u);
}

TEST_F(PropertyPage, AutoCheckBoxesSwitchTheAutomaticModes) {
  open_synthetic();
  PageThread thread(1);
  ASSERT_NE(wait_for_page("Synthetic stereo rig, left camera"), 0u);
  const PageRow exposure = row("Exposure", Automatic::yes);
  ASSERT_TRUE(exposure.automatic);
  EXPECT_TRUE(kvt::wait_until([&] { return marked(driver, *exposure.automatic); }));
  click(driver, *exposure.automatic);
  EXPECT_TRUE(kvt::wait_until([] { return !is_automatic(oxc_Exposure, 1); }));
  click(driver, *exposure.automatic);
  EXPECT_TRUE(kvt::wait_until([] { return is_automatic(oxc_Exposure, 1); }));
  EXPECT_TRUE(is_automatic(oxc_Exposure, 0));

  // Moving the slider of an automatic control takes it into manual mode, and the page shows it.
  const PageRow focus = row("Focus", Automatic::yes);
  ASSERT_TRUE(focus.automatic);
  drag(driver, focus.setter, 0.5, 0.0);
  EXPECT_TRUE(kvt::wait_until([] { return percent(oxc_Focus, 1) == 0.0; }));
  EXPECT_FALSE(is_automatic(oxc_Focus, 1));
  EXPECT_TRUE(kvt::wait_until([&] { return !marked(driver, *focus.automatic); }));
  EXPECT_TRUE(kvt::wait_until([&] { return shows(driver, *focus.value, "0"); }));
  thread.post_quit();
  EXPECT_TRUE(thread.wait_returned());
}

TEST_F(PropertyPage, V4l2CameraShowsItsControlsMenusAndCompanions) {
  DeviceSetup setup = camera_test::camera_node(0);
  setup.card = "Simulated UVC camera";
  setup.controls = {{Control::brightness, 0, 255, 128},
                    {Control::white_balance_temperature, 2800, 6500, 4600},
                    {Control::auto_white_balance, 0, 1, 1},
                    {Control::exposure_absolute, 3, 2047, 250},
                    {Control::exposure_auto, 0, 3, 3, {1, 3}},
                    {Control::power_line_frequency, 0, 2, 1, {0, 1, 2}}};
  SimulatedV4l2& kernel = devices({setup});
  ASSERT_EQ(oxc_Open(30.0), oxc_open_done);
  PageThread thread(0);
  ASSERT_NE(wait_for_page("Simulated UVC camera"), 0u);

  const PageRow brightness = row("Brightness");
  EXPECT_FALSE(brightness.automatic);
  drag(driver, brightness.setter, 0.5, 1.0);
  EXPECT_TRUE(kvt::wait_until([&] { return kernel.control(0, Control::brightness) == 255; }));

  // The menu's slider runs over its entries and shows the entry's name.
  const PageRow power = row("Power Line Frequency");
  ASSERT_TRUE(power.value);
  EXPECT_TRUE(shows(driver, *power.value, "50 Hz"));
  drag(driver, power.setter, 0.5, 1.0);
  EXPECT_TRUE(kvt::wait_until([&] { return kernel.control(0, Control::power_line_frequency) == 2; }));
  EXPECT_TRUE(kvt::wait_until([&] { return shows(driver, *power.value, "60 Hz"); }));

  // Companions are the check boxes of the controls they take over, not rows of their own.
  EXPECT_FALSE(has_row("White Balance, Auto"));
  EXPECT_FALSE(has_row("Auto Exposure"));
  const PageRow exposure = row("Exposure Time, Absolute", Automatic::yes);
  ASSERT_TRUE(exposure.automatic);
  click(driver, *exposure.automatic);
  EXPECT_TRUE(kvt::wait_until([&] { return kernel.control(0, Control::exposure_auto) == 1; }));
  click(driver, *exposure.automatic);
  EXPECT_TRUE(kvt::wait_until([&] { return kernel.control(0, Control::exposure_auto) == 3; }));

  // The camera refuses a temperature while its automatic balance is on: the page switches it off.
  const PageRow balance = row("White Balance Temperature", Automatic::yes);
  ASSERT_TRUE(balance.automatic);
  drag(driver, balance.setter, 0.5, 0.0);
  EXPECT_TRUE(kvt::wait_until(
      [&] { return kernel.control(0, Control::white_balance_temperature) == 2800; }));
  EXPECT_EQ(kernel.control(0, Control::auto_white_balance), 0);
  EXPECT_TRUE(kvt::wait_until([&] { return !marked(driver, *balance.automatic); }));
  EXPECT_TRUE(shows(driver, *balance.value, "2800"));
  thread.post_quit();
  EXPECT_TRUE(thread.wait_returned());
}

TEST_F(PropertyPage, AsksTheWindowManagerToKeepItAbove) {
  open_synthetic();
  PageThread thread(0);
  ASSERT_NE(wait_for_page(right_camera), 0u);
  Display* d = driver.display();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(d, page_, XInternAtom(d, "_NET_WM_STATE", False), 0, 8, False, XA_ATOM, &type,
                               &format, &count, &after, &data),
            Success);
  std::vector<Atom> states;
  if (data) {
    states.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    XFree(data);
  }
  EXPECT_NE(std::find(states.begin(), states.end(), XInternAtom(d, "_NET_WM_STATE_ABOVE", False)), states.end());
  driver.key_stroke(XK_Escape);
  ASSERT_TRUE(thread.wait_returned());
}

TEST_F(PropertyPage, CloseButtonCloseBoxAndEscCloseIt) {
  open_synthetic();
  struct Closer {
    const char* name;
    std::function<void()> close;
  };
  const Closer closers[] = {
      {"Close button",
       [this] {
         const std::optional<Widget> close = button("Close");
         ASSERT_TRUE(close);
         click(driver, *close);
       }},
      {"close box", [this] { driver.request_close(page_); }},
      {"Esc", [this] { driver.key_stroke(XK_Escape); }},
  };
  for (const Closer& closer : closers) {
    SCOPED_TRACE(closer.name);
    PageThread thread(0);
    ASSERT_NE(wait_for_page(right_camera), 0u);
    row("Gain");  // drawn, so it takes input
    closer.close();
    ASSERT_TRUE(thread.wait_returned());
    EXPECT_EQ(thread.result(), oxc_page_done);
    EXPECT_FALSE(thread.saw_quit_again());
    EXPECT_TRUE(kvt::wait_until([&] { return driver.find_window(right_camera) == 0; }));
  }
}

TEST_F(PropertyPage, NoSuchOpenCameraReturnsOneAtOnce) {
  struct Case {
    bool open;
    int camera;
  };
  for (const Case c : {Case{false, 0}, Case{true, 2}, Case{true, -1}, Case{true, 8}}) {
    SCOPED_TRACE(c.camera);
    if (c.open && !oxc_opened) open_synthetic();
    PageThread thread(c.camera);
    ASSERT_TRUE(thread.wait_returned());
    EXPECT_EQ(thread.result(), oxc_page_no_camera);
  }
}

// Exit closes the cameras from the interface thread while the page is up: the close does
// not wait for the page, and the page goes on answering without touching the camera.
TEST_F(PropertyPage, CamerasClosedWhileItIsUpLeaveItWorking) {
  open_synthetic();
  PageThread thread(0);
  ASSERT_NE(wait_for_page(right_camera), 0u);
  const PageRow gain = row("Gain");
  ASSERT_TRUE(gain.value);
  // On a thread of its own, so that a close kept waiting fails the test instead of hanging it.
  std::atomic<bool> closed{false};
  std::thread interface_thread([&] {
    EXPECT_EQ(oxc_Close(), 0);
    closed = true;
  });
  EXPECT_TRUE(kvt::wait_until([&] { return closed.load(); }));
  if (!closed) thread.post_quit();
  interface_thread.join();

  drag(driver, gain.setter, 0.1, 1.0);
  EXPECT_TRUE(kvt::wait_until([&] {
    // (the T's overhang is cut at the label's left edge)
    return kvt::find_ui_text(driver.grab(page_), "camera has been closed.", ink, face)
        .has_value();
  }));
  EXPECT_TRUE(shows(driver, *gain.value, "0"));
  EXPECT_FALSE(shows(driver, *gain.value, "100"));

  // Opened again meanwhile, the cameras are new ones the page was not made for.
  open_synthetic();
  const PageRow exposure = row("Exposure", Automatic::yes);
  ASSERT_TRUE(exposure.automatic);
  click(driver, *exposure.automatic);
  driver.sync();
  const std::optional<Widget> close = button("Close");
  ASSERT_TRUE(close);
  click(driver, *close);
  ASSERT_TRUE(thread.wait_returned());
  EXPECT_EQ(thread.result(), oxc_page_done);
  EXPECT_TRUE(is_automatic(oxc_Exposure, 0));
}

TEST_F(PropertyPage, KeepsTheThreadsOtherWindowsAliveAndStopsAtQuit) {
  open_synthetic();
  PageThread thread(0);
  ASSERT_NE(wait_for_page(right_camera), 0u);
  ASSERT_TRUE(kvt::wait_until([&] {
    return kvt::find_ui_text(driver.grab_screen(), thread_window_text, ink, face).has_value();
  }));
  thread.relabel("repainted");
  EXPECT_TRUE(kvt::wait_until([&] {
    return kvt::find_ui_text(driver.grab_screen(), "repainted", ink, face).has_value();
  }));

  thread.post_quit();
  ASSERT_TRUE(thread.wait_returned());
  EXPECT_EQ(thread.result(), oxc_page_done);
  EXPECT_TRUE(thread.saw_quit_again());
  EXPECT_EQ(driver.find_window(right_camera), 0u);
}

}  // namespace
