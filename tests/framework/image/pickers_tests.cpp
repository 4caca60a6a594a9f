// The pickers on real image windows, operated the way a person would: a second thread
// with a connection of its own clicks and moves through XTest and watches the screen
// (the rubber shape, the status line's text) before each step, while the picker runs
// its loop on the test thread, which owns the windows.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "drawing_test.h"
#include "framework/image/pickers.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/startup.h"
#include "framework/runtime/status_text.h"
#include "framework/runtime/window_services.h"
#include "platform/window.h"
#include "x_driver.h"

namespace {

// The operator: input in image coordinates of one window, and what the screen shows.
class Operator {
 public:
  Operator(kvt::XWindowId window, kvt::XWindowId status, int zoom) : window_(window), status_(status), zoom_(zoom) {}
  void move(int x, int y) {
    const kvt::Rect c = driver_.client_rect(window_);
    driver_.move_pointer(c.x + x * zoom_ / 100 + zoom_ / 200, c.y + y * zoom_ / 100 + zoom_ / 200);
    driver_.sync();
  }
  void click(int x, int y, int button = 1) {
    move(x, y);
    driver_.press_button(button);
    driver_.release_button(button);
    driver_.sync();
  }
  void click_in(kvt::XWindowId other, int x, int y, int button = 1) {
    const kvt::Rect c = driver_.client_rect(other);
    driver_.click(c.x + x, c.y + y, button);
    driver_.sync();
  }
  bool wait_status(const std::string& text) {
    const std::string line = StatusLine(text);
    return kvt::wait_until([&] { return driver_.window_title(status_) == line; }, std::chrono::seconds(20));
  }
  bool wait_pixel(int x, int y, uint32_t colour) {
    return kvt::wait_until([&] { return shown_pixel(x, y) == colour; }, std::chrono::seconds(20));
  }
  uint32_t shown_pixel(int x, int y) { return driver_.grab(window_).at(x * zoom_ / 100, y * zoom_ / 100); }
  bool takes_drops(kvt::XWindowId w) { return !driver_.property_items(w, "XdndAware").empty(); }
  kvt::XDriver& driver() { return driver_; }

 private:
  kvt::XDriver driver_;
  kvt::XWindowId window_, status_;
  int zoom_;
};

intptr_t plain_proc(platform::WindowId window, platform::Message& message) {
  return platform::default_window_proc(window, message);
}

class Pickers : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    platform::register_class({.name = "pickers.status", .procedure = plain_proc});
    platform::CreateParams params;
    params.class_name = "pickers.status";
    params.title = "status";
    params.x = 400;
    params.y = 400;
    params.client_width = 100;
    params.client_height = 20;
    params.style.visible = true;
    params.style.caption = true;
    kvr_status_line = platform::create_window(params);
    ASSERT_NE(kvr_status_line, nullptr);
    status_ = driver_.wait_for_window("status");
    kvr_screen_bits = 24;
    kvr_stop.store(0);
    kvr_exit.store(0);
  }
  void TearDown() override {
    platform::destroy_window(kvr_status_line);
    kvr_status_line = nullptr;
    kvr_stop.store(0);
    kvr_exit.store(0);
    DrawingTest::TearDown();
  }

  // A shown 32-bit image window in the slot, its pixels all mid grey.
  kvt::XWindowId shown_image(unsigned slot, int width, int height, int zoom, int x = 0) {
    const std::string title = "pick" + std::to_string(slot);
    EXPECT_EQ(KVR_CreateImageFL(slot, title.c_str(), x, 0, width, height, zoom), 0);
    for (int y = 0; y < height; ++y)
      for (int xx = 0; xx < width; ++xx) KVR_PSet(xx, y, 0x808080);
    KVR_Update(slot);
    const kvt::XWindowId w = driver_.wait_for_window(title + "(" + std::to_string(zoom) + "%)");
    EXPECT_NE(w, 0u);
    pump();
    return w;
  }

  // Runs the picker here while the script operates it from a thread of its own; should
  // the script leave the picker waiting, Stop ends it so that the test fails instead of
  // hanging.
  int operate(kvt::XWindowId window, int zoom, const std::function<int()>& picker,
              const std::function<void(Operator&)>& script) {
    std::thread person([&] {
      Operator op(window, status_, zoom);
      script(op);
      if (!kvt::wait_until([] { return pick_active.load() == 0; }, std::chrono::seconds(20))) {
        ADD_FAILURE() << "the picker still waits";
        kvr_stop.store(1);
      }
    });
    const int result = picker();
    person.join();
    return result;
  }

  kvt::XDriver driver_;
  kvt::XWindowId status_ = 0;
};

TEST_F(Pickers, PickPointGivesImageCoordinatesAtAnyZoom) {
  for (int zoom : {100, 200, 300}) {
    SCOPED_TRACE(zoom);
    const kvt::XWindowId w = shown_image(1, 40, 30, zoom);
    int x = -1, y = -1;
    const int result = operate(w, zoom, [&] { return PickPoint(1, &x, &y); }, [](Operator& op) {
      ASSERT_TRUE(op.wait_status("Click a point"));
      op.click(7, 9);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(kvr_current_image, 1);
    EXPECT_EQ(pick_active.load(), 0);
    EXPECT_EQ(pick_slot, -1);
    char status[80];
    GetWindowTextAnsi(kvr_status_line, status, sizeof status);
    EXPECT_EQ(std::string(status), StatusLine("24-bit color"));
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(Pickers, RightOrMiddleClickCancelsAOneClickPicker) {
  for (int button : {3, 2}) {
    const kvt::XWindowId w = shown_image(1, 40, 30, 100);
    int x = -1, y = -1;
    const int result = operate(w, 100, [&] { return PickRow(1, &x, &y); }, [&](Operator& op) {
      ASSERT_TRUE(op.wait_status("Click a point"));
      op.click(5, 5, button);
    });
    EXPECT_EQ(result, 1) << button;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(Pickers, PickBoxSortsItsCorners) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  int x1, y1, x2, y2;
  const int result = operate(w, 100, [&] { return PickBox(1, &x1, &y1, &x2, &y2); }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click the first point"));
    op.click(20, 15);
    ASSERT_TRUE(op.wait_status("Click the second point"));
    op.click(5, 3);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({5, 3, 20, 15}));
}

TEST_F(Pickers, RightClickAfterTheFirstPointOfALineAsksAgainThenCancels) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  const std::vector<uint32_t> before = picture();
  int x1, y1, x2, y2;
  const int result = operate(w, 100, [&] { return PickLine(1, &x1, &y1, &x2, &y2); }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click the first point"));
    op.click(5, 5);
    ASSERT_TRUE(op.wait_status("Click the second point"));
    op.move(25, 5);
    ASSERT_TRUE(op.wait_pixel(15, 5, 0x7F7F7F));  // the rubber line, inverted grey
    op.click(25, 5, 3);
    ASSERT_TRUE(op.wait_status("Click the first point"));
    EXPECT_TRUE(op.wait_pixel(15, 5, 0x808080));
    op.click(25, 5, 3);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(picture(), before);
}

TEST_F(Pickers, PickCircleRoundsTheRadius) {
  const kvt::XWindowId w = shown_image(1, 50, 50, 100);
  int x, y, r;
  const int result = operate(w, 100, [&] { return PickCircle(1, &x, &y, &r); }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click the first point"));
    op.click(20, 20);
    ASSERT_TRUE(op.wait_status("Click the second point"));
    op.move(30, 20);
    ASSERT_TRUE(op.wait_pixel(30, 20, 0x7F7F7F));  // on the rubber circle of radius 10
    op.click(23, 24);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::vector<int>({x, y, r}), std::vector<int>({20, 20, 5}));
}

TEST_F(Pickers, RubberShapesLeaveThePictureExactlyAsItWas) {
  const struct {
    const char* name;
    std::function<int(int*, int*)> pick;
    Point on_shape;  // a pixel of the shape with the mouse at (20, 12)
  } cases[] = {
      {"row", [](int* x, int* y) { return PickRow(1, x, y); }, {2, 12}},
      {"column", [](int* x, int* y) { return PickColumn(1, x, y); }, {20, 1}},
      {"place", [](int* x, int* y) { return PickPlace(1, 12, 10, x, y); }, {14, 7}},  // the frame's top left
      {"place diagonal", [](int* x, int* y) { return PickPlace(1, 12, 10, x, y); }, {15, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kvt::XWindowId w = shown_image(1, 40, 30, 100);
    fill_with_noise(5);
    KVR_Update(1);
    const std::vector<uint32_t> before = picture();
    const uint32_t inverted = pixel(c.on_shape.first, c.on_shape.second) ^ 0xFFFFFF;
    int x, y;
    const int result = operate(w, 100, [&] { return c.pick(&x, &y); }, [&](Operator& op) {
      ASSERT_TRUE(op.wait_status("Click a point"));
      op.move(3, 3);
      op.move(20, 12);
      ASSERT_TRUE(op.wait_pixel(c.on_shape.first, c.on_shape.second, inverted));
      op.click(20, 12);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(picture(), before);
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(Pickers, ClicksInAnotherImageWindowAreIgnored) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  const kvt::XWindowId other = shown_image(2, 40, 30, 100, 200);
  int x, y;
  const int result = operate(w, 100, [&] { return PickPoint(1, &x, &y); }, [&](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    op.click_in(other, 3, 3, 3);
    op.click_in(other, 4, 4, 1);
    op.click(9, 8);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 8);
}

TEST_F(Pickers, ImageWindowsRefuseDropsWhilePicking) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  const kvt::XWindowId other = shown_image(2, 40, 30, 100, 200);
  int x, y;
  operate(w, 100, [&] { return PickPoint(1, &x, &y); }, [&](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    EXPECT_FALSE(op.takes_drops(w));
    EXPECT_FALSE(op.takes_drops(other));
    op.click(1, 1);
  });
  kvt::XDriver reader;
  EXPECT_TRUE(kvt::wait_until([&] { return !reader.property_items(w, "XdndAware").empty(); }));
  EXPECT_FALSE(reader.property_items(other, "XdndAware").empty());
}

TEST_F(Pickers, StopOrExitEndsAPickerWithZeroAndTheOutputsSoFar) {
  for (std::atomic<int>* word : {&kvr_stop, &kvr_exit}) {
    const kvt::XWindowId w = shown_image(1, 40, 30, 100);
    int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    const std::vector<uint32_t> before = picture();
    const int result = operate(w, 100, [&] { return PickBox(1, &x1, &y1, &x2, &y2); }, [&](Operator& op) {
      ASSERT_TRUE(op.wait_status("Click the first point"));
      op.click(30, 20);
      ASSERT_TRUE(op.wait_status("Click the second point"));
      op.move(10, 10);
      ASSERT_TRUE(op.wait_pixel(20, 10, 0x7F7F7F));
      word->store(1);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({30, 20, 30, 20}));
    EXPECT_EQ(picture(), before);
    word->store(0);
    kvr_stop.store(0);
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(Pickers, AStartDuringExitKeepsTheStopRequest) {
  shown_image(1, 40, 30, 100);
  kvr_exit.store(1);
  kvr_stop.store(1);
  int x = -1, y = -1;
  EXPECT_EQ(PickPoint(1, &x, &y), 0);
  EXPECT_EQ(kvr_stop.load(), 1);
  EXPECT_EQ(x, 0);
}

TEST_F(Pickers, APickerOnABadOrFreeSlotReturnsTwo) {
  int x = -1, y = -1, x2, y2;
  EXPECT_EQ(PickPoint(5, &x, &y), 2);
  EXPECT_EQ(x, -1);  // untouched
  EXPECT_EQ(PickBox(256, &x, &y, &x2, &y2), 2);
  EXPECT_EQ(pick_active.load(), 0);
}

TEST_F(Pickers, ClosingThePickedWindowCancels) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  int x, y;
  const int result = operate(w, 100, [&] { return PickRow(1, &x, &y); }, [&](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    op.driver().request_close(w);
  });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(SlotInUse(1));
}

}  // namespace
