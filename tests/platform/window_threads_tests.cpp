// Windows used from threads other than their owner's, on a real X server without a window
// manager: stale handles, posted and sent calls, two threads sending to each other, a
// thread that refuses sent calls, owners and owned windows of different threads ending
// together, a stress run of one thread making and ending windows while another moves,
// raises, retitles and measures them, and a thread whose queue cannot be made.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/message.h"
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

// Makes every eventfd of the calling thread, and of the threads it starts later, fail as
// it does when no descriptor is left; other threads are not touched.
bool fail_eventfd_on_this_thread() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_eventfd2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Without an eventfd, a thread's queue could never be woken: the thread is told why
// instead, and gets no connection either.
TEST(ThreadQueues, AThreadWhoseQueueCannotBeMadeIsToldWhy) {
  bool filtered = false, connected = true;
  std::string problem;
  std::thread([&] {
    filtered = fail_eventfd_on_this_thread();
    problem = attach_thread();
    connected = display_available();
  }).join();
  ASSERT_TRUE(filtered);
  EXPECT_EQ(problem, "cannot make a message queue (eventfd: Too many open files)");
  EXPECT_FALSE(connected);
  std::string fine = "not asked";
  std::thread([&] { fine = attach_thread(); }).join();
  EXPECT_EQ(fine, "");
}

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

// One thread keeps a pool of live windows, making a new one and ending the oldest without
// a pause, half of them owned by the window of a third thread that ends and is made
// again all the while; another thread makes calls on them (moves, raises, titles,
// geometry, owners) and on handles of windows already gone, until there have been a fixed
// number of calls, of ended windows and of ended owners. Under the sanitizer builds any
// touch of a freed record is a report.
TEST(CrossThreadCalls, WindowsMadeAndEndedUnderAnotherThreadsCallsStayClean) {
  constexpr int wanted_calls = 2000, wanted_ended = 200, wanted_owners_ended = 20;
  constexpr size_t pool_size = 6;
  std::mutex mutex;
  std::vector<WindowId> live, ended;
  std::atomic<WindowId> owner_window{nullptr};
  std::atomic<bool> stop{false};
  std::atomic<int> ended_windows{0}, ended_owners{0}, calls{0}, stale_seen_live{0};

  auto dispatch_waiting = [] {
    Message m;
    while (peek_message(m)) dispatch_message(m);
  };
  std::thread owners([&] {
    for (int n = 0; !stop; ++n) {
      WindowId w = make_window("stress owner", 400 + n % 50, 20, 50, 40);
      owner_window = w;
      for (int i = 0; i < 5 && !stop; ++i) dispatch_waiting();
      owner_window = nullptr;
      destroy_window(w);
      ++ended_owners;
    }
    dispatch_waiting();
  });
  std::thread maker([&] {
    for (int n = 0; !stop; ++n) {
      const WindowId owner = n % 2 ? owner_window.load() : nullptr;
      WindowId w = make_window("stress", 20 + n % 300, 20 + n % 200, 40 + n % 50, 30 + n % 40, {}, owner);
      WindowId oldest = nullptr;
      {
        std::lock_guard lock(mutex);
        live.push_back(w);
        if (live.size() > pool_size) {
          oldest = live.front();
          live.erase(live.begin());
        }
      }
      dispatch_waiting();
      if (!oldest) continue;
      destroy_window(oldest);
      {
        std::lock_guard lock(mutex);
        ended.push_back(oldest);
      }
      ++ended_windows;
    }
    // Calls sent while it stopped still get their answer before the thread ends.
    dispatch_waiting();
    for (WindowId w : live) destroy_window(w);
  });

  std::mt19937 random(13);
  const kvt::Deadline deadline;
  auto enough = [&] {
    return calls >= wanted_calls && ended_windows >= wanted_ended && ended_owners >= wanted_owners_ended;
  };
  while (!enough() && !deadline.passed()) {
    WindowId target = nullptr, gone = nullptr;
    {
      std::lock_guard lock(mutex);
      if (!live.empty()) target = live[random() % live.size()];
      if (!ended.empty()) gone = ended[random() % ended.size()];
    }
    if (gone && (is_window(gone) || outer_rect(gone) != Rect{} || !title(gone).empty() || owner_of(gone)))
      ++stale_seen_live;
    if (!target) {
      std::this_thread::yield();
      continue;
    }
    switch (random() % 8) {
      case 0: move_window(target, static_cast<int>(random() % 400), static_cast<int>(random() % 300)); break;
      case 1: bring_to_foreground(target); break;
      case 2: set_title(target, "retitled"); break;
      case 3: outer_rect(target); break;
      case 4: client_rect_on_screen(target); break;
      case 5: resize_client(target, 30 + static_cast<int>(random() % 60), 30); break;
      case 6: invalidate(target); break;
      case 7: is_window(owner_of(target)); break;
    }
    ++calls;
  }
  stop = true;
  maker.join();
  owners.join();
  EXPECT_TRUE(enough()) << calls << " calls, " << ended_windows << " windows and " << ended_owners
                        << " owners ended";
  EXPECT_EQ(stale_seen_live.load(), 0);
}

// Links between windows of different threads. A window made with an owner whose end has
// begun on the owner's thread is made without one: that owner's record is freed once its
// end is over.
TEST(CrossThreadOwners, AWindowMadeWhileItsOwnerEndsGetsNoOwner) {
  std::atomic<WindowId> owner{nullptr};
  std::atomic<bool> end_owner{false}, owner_ending{false}, owned_made{false};
  kvt::message_hook() = [&](WindowId w, Message& m) {
    if (m.type != MessageType::destroy || w != owner.load()) return;
    owner_ending = true;
    kvt::wait_until([&] { return owned_made.load(); });
  };
  std::thread owner_thread([&] {
    owner = make_window("ending owner", 50, 50, 60, 40);
    kvt::wait_until([&] { return end_owner.load(); });
    destroy_window(owner);
  });
  ASSERT_TRUE(kvt::wait_until([&] { return owner.load() != nullptr; }));
  end_owner = true;
  ASSERT_TRUE(kvt::wait_until([&] { return owner_ending.load(); }));
  const WindowId owned = make_window("owned while its owner ends", 120, 50, 60, 40, {}, owner);
  owned_made = true;
  owner_thread.join();
  kvt::message_hook() = nullptr;
  ASSERT_TRUE(is_window(owned));
  EXPECT_EQ(owner_of(owned), nullptr);
  destroy_window(owned);
}

// An owner ends while the window of another thread that it owns ends on that thread: here
// the owned window is gone by the time the owner's end has ended its own thread's first
// owned window.
TEST(CrossThreadOwners, AnOwnedWindowOfAnotherThreadEndingDuringItsOwnersEndStaysClean) {
  std::atomic<WindowId> owner{nullptr}, first_owned{nullptr};
  std::atomic<bool> end_owner{false}, end_other{false}, other_ended{false};
  kvt::message_hook() = [&](WindowId w, Message& m) {
    if (m.type != MessageType::destroy || w != first_owned.load()) return;
    end_other = true;
    kvt::wait_until([&] { return other_ended.load(); });
  };
  std::thread owner_thread([&] {
    owner = make_window("owner of two", 50, 50, 60, 40);
    first_owned = make_window("owned here", 50, 120, 60, 40, {}, owner);
    kvt::wait_until([&] { return end_owner.load(); });
    destroy_window(owner);
  });
  ASSERT_TRUE(kvt::wait_until([&] { return first_owned.load() != nullptr; }));
  const WindowId other = make_window("owned from another thread", 150, 50, 60, 40, {}, owner);
  ASSERT_EQ(owner_of(other), owner.load());
  end_owner = true;
  ASSERT_TRUE(kvt::wait_until([&] { return end_other.load(); }));
  EXPECT_TRUE(destroy_window(other));
  other_ended = true;
  owner_thread.join();
  kvt::message_hook() = nullptr;
  EXPECT_FALSE(is_window(owner));
  EXPECT_FALSE(is_window(first_owned));
}

}  // namespace
