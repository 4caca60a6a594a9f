// Windows used from threads other than their owner's, on a real X server without a window
// manager: stale handles, posted and sent calls, two threads sending to each other, a
// thread that refuses sent calls, and a stress run of one thread making and ending
// windows while another moves, raises, retitles and measures them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "window_test_support.h"
#include "x_driver.h"

using namespace platform;
using kvt::make_window;
using kvt::pump_until;

namespace {

// A thread that owns one window and pumps its queue until told to stop.
class OwnerThread {
 public:
  explicit OwnerThread(const char* title, int x = 300, int y = 300) {
    thread_ = std::thread([this, title, x, y] {
      window_ = make_window(title, x, y, 80, 60);
      while (!stop_) pump_until([this] { return stop_.load(); });
      destroy_window(window_);
    });
    kvt::wait_until([this] { return window_.load() != nullptr; });
  }
  ~OwnerThread() {
    stop_ = true;
    post_call(window_, [] {});  // wakes the blocked pump
    thread_.join();
  }
  WindowId window() const { return window_; }

 private:
  std::atomic<WindowId> window_{nullptr};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(WindowHandles, AnEndedWindowsHandleIsNoWindowEvenWhenItsSlotIsTakenAgain) {
  WindowId old = make_window("first", 10, 10, 50, 40);
  ASSERT_TRUE(is_window(old));
  destroy_window(old);
  WindowId next = make_window("second", 20, 20, 60, 50);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, old);
  struct Case {
    const char* call;
    std::function<bool()> acts_on_stale;
  };
  const Case cases[] = {
      {"is_window", [&] { return is_window(old); }},
      {"title", [&] { return !title(old).empty(); }},
      {"outer_rect", [&] { return outer_rect(old) != Rect{}; }},
      {"client_rect_on_screen", [&] { return client_rect_on_screen(old) != Rect{}; }},
      {"cached_outer_rect", [&] { return cached_outer_rect(old) != Rect{}; }},
      {"class_name_of", [&] { return !class_name_of(old).empty(); }},
      {"owned_by_current_thread", [&] { return owned_by_current_thread(old); }},
      {"post_message", [&] { return post_message(old, Message{}); }},
      {"post_call", [&] { return post_call(old, [] {}); }},
      {"send_call", [&] { return send_call(old, [] {}); }},
      {"destroy_window", [&] { return destroy_window(old); }},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.acts_on_stale()) << c.call;
  // Calls without an answer leave the window that took the slot alone.
  const Rect before = outer_rect(next);
  set_title(old, "changed");
  move_window(old, 200, 200);
  show_window(old, false);
  EXPECT_EQ(title(next), "second");
  EXPECT_EQ(outer_rect(next), before);
  EXPECT_TRUE(is_visible(next));
  destroy_window(next);
}

TEST(CrossThreadCalls, AMoveFromAnotherThreadIsDoneByTheOwnerAndReadBackAtOnce) {
  OwnerThread owner("moved-elsewhere", 100, 100);
  const WindowId w = owner.window();
  EXPECT_FALSE(owned_by_current_thread(w));
  move_window(w, 240, 180);
  // Sent: when it returns the owner has moved the window and reported it.
  EXPECT_EQ(outer_rect(w).left, 240);
  EXPECT_EQ(outer_rect(w).top, 180);
  kvt::XDriver driver;
  EXPECT_TRUE(kvt::wait_until([&] { return driver.outer_rect(driver.find_window("moved-elsewhere")).x == 240; }));
}

TEST(CrossThreadCalls, PostedWorkRunsOnTheOwnerInOrderAndSentWorkBeforeItReturns) {
  OwnerThread owner("calls");
  const WindowId w = owner.window();
  std::mutex mutex;
  std::vector<int> order;
  std::thread::id ran_on;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(post_call(w, [&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
      ran_on = std::this_thread::get_id();
    }));
  ASSERT_TRUE(send_call(w, [&] {
    std::lock_guard lock(mutex);
    order.push_back(3);
  }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST(CrossThreadCalls, TwoThreadsWaitingOnEachOthersWindowsBothFinish) {
  OwnerThread a("thread-a", 100, 100);
  OwnerThread b("thread-b", 300, 100);
  // A sends to B's window a call that sends to A's window: while A waits on B, B waits on
  // A, and each must run what the other sent it.
  std::atomic<int> innermost{0};
  std::atomic<bool> outer_done{false};
  ASSERT_TRUE(send_call(a.window(), [&] {
    const bool answered = send_call(b.window(), [&] {
      EXPECT_TRUE(send_call(a.window(), [&] { innermost = 1; }));
    });
    EXPECT_TRUE(answered);
    outer_done = true;
  }));
  EXPECT_EQ(innermost, 1);
  EXPECT_TRUE(outer_done);
  // Both at the same moment, over and over, with the geometry calls that are sent.
  std::atomic<int> ready{0};
  std::thread from_a_side([&] {
    send_call(a.window(), [&] {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      for (int i = 0; i < 50; ++i) move_window(b.window(), 300 + i % 7, 100);
    });
  });
  send_call(b.window(), [&] {
    ++ready;
    while (ready < 2) std::this_thread::yield();
    for (int i = 0; i < 50; ++i) move_window(a.window(), 100 + i % 5, 100);
  });
  from_a_side.join();
  EXPECT_EQ(outer_rect(a.window()).left, 100 + 49 % 5);
  EXPECT_EQ(outer_rect(b.window()).left, 300 + 49 % 7);
}

TEST(CrossThreadCalls, AThreadThatRefusesSentCallsFailsWaitingAndNewSendersAtOnce) {
  std::atomic<WindowId> window{nullptr};
  std::atomic<bool> refuse{false}, refused{false}, finish{false};
  std::thread owner([&] {
    window = make_window("refusing", 50, 50, 40, 40);
    // Waits without pumping, as Exit's wait does, then refuses what was sent meanwhile.
    while (!refuse) std::this_thread::yield();
    refuse_sent_calls();
    refused = true;
    while (!finish) std::this_thread::yield();
    destroy_window(window);
  });
  ASSERT_TRUE(kvt::wait_until([&] { return window.load() != nullptr; }));
  bool ran = false;
  std::thread releaser([&] { refuse = true; });
  EXPECT_FALSE(send_call(window, [&] { ran = true; }));  // waiting, then refused
  releaser.join();
  ASSERT_TRUE(kvt::wait_until([&] { return refused.load(); }));
  EXPECT_FALSE(send_call(window, [&] { ran = true; }));  // refused at once
  EXPECT_FALSE(ran);
  EXPECT_TRUE(post_call(window, [] {}));  // posts still queue
  finish = true;
  owner.join();
}

// One thread creates, shows and destroys windows without a pause while another moves,
// raises, retitles and measures them and handles of windows already gone, for a fixed
// time. Under the sanitizer builds any touch of a freed record is a report.
TEST(CrossThreadCalls, WindowsMadeAndEndedUnderAnotherThreadsCallsStayClean) {
  constexpr auto run_for = std::chrono::seconds(3);
  std::mutex mutex;
  std::vector<WindowId> live, ended;
  std::atomic<bool> stop{false};
  std::atomic<int> made{0}, calls{0}, stale_seen_live{0};

  std::thread maker([&] {
    Message m;
    int n = 0;
    while (!stop) {
      WindowId w = make_window("stress", 20 + n % 300, 20 + n % 200, 40 + n % 50, 30 + n % 40);
      ++n;
      {
        std::lock_guard lock(mutex);
        live.push_back(w);
      }
      for (int i = 0; i < 3; ++i)
        while (peek_message(m)) dispatch_message(m);
      {
        std::lock_guard lock(mutex);
        std::erase(live, w);
      }
      destroy_window(w);
      {
        std::lock_guard lock(mutex);
        ended.push_back(w);
      }
      ++made;
    }
    // Calls sent while it stopped still get their answer before the thread ends.
    while (peek_message(m)) dispatch_message(m);
  });

  std::thread caller([&] {
    std::mt19937 random(13);
    while (!stop) {
      WindowId target = nullptr, gone = nullptr;
      {
        std::lock_guard lock(mutex);
        if (!live.empty()) target = live[random() % live.size()];
        if (!ended.empty()) gone = ended[random() % ended.size()];
      }
      if (gone && (is_window(gone) || outer_rect(gone) != Rect{} || !title(gone).empty())) ++stale_seen_live;
      if (!target) continue;
      switch (random() % 7) {
        case 0: move_window(target, static_cast<int>(random() % 400), static_cast<int>(random() % 300)); break;
        case 1: bring_to_foreground(target); break;
        case 2: set_title(target, "retitled"); break;
        case 3: outer_rect(target); break;
        case 4: client_rect_on_screen(target); break;
        case 5: resize_client(target, 30 + static_cast<int>(random() % 60), 30); break;
        case 6: invalidate(target); break;
      }
      ++calls;
    }
  });

  std::this_thread::sleep_for(run_for);
  stop = true;
  caller.join();
  maker.join();
  EXPECT_GT(made.load(), 10);
  EXPECT_GT(calls.load(), 10);
  EXPECT_EQ(stale_seen_live.load(), 0);
}

}  // namespace
