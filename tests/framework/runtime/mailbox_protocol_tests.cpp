// The mailbox protocol between a requester on this thread (pumping its real message
// queue) and a serving thread: a request nested in another's wait keeps both results
// apart and is served second; Exit and the quit message end a requester's wait.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "framework/runtime/mailbox.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "platform/window.h"

namespace {

std::vector<int> served;  // written by the server thread only while a request is pending
std::atomic<bool> gate_open{false};
std::deque<std::function<void()>> works;  // run by the test window, one per message

int serve(void* value) {
  const int n = static_cast<int>(reinterpret_cast<intptr_t>(value));
  served.push_back(n);
  return n * 10;
}

int request(int n) { return RequestTestCall(serve, reinterpret_cast<void*>(static_cast<intptr_t>(n))); }

intptr_t test_proc(platform::WindowId window, platform::Message& message) {
  if (message.type != platform::MessageType::user) return platform::default_window_proc(window, message);
  std::function<void()> work = std::move(works.front());
  works.pop_front();
  work();
  return 0;
}

class MailboxProtocol : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::register_class({.name = "runtime_mailbox_test", .procedure = test_proc}); }
  void SetUp() override {
    window = platform::create_window({.class_name = "runtime_mailbox_test", .title = "mailbox", .client_width = 50,
                                      .client_height = 50, .style = {.visible = false}});
    ASSERT_NE(window, nullptr);
    PumpInterfaceMessages();
    served.clear();
    works.clear();
    gate_open = false;
    server = std::thread([this] {
      while (!server_done) {
        if (gate_open && RequestMailbox.code.load(std::memory_order_acquire) != 0) ServeRequest();
        std::this_thread::yield();
      }
    });
  }
  void TearDown() override {
    server_done = true;
    server.join();
    platform::destroy_window(window);
    RequestMailbox.code.store(0);
    kvr_exit.store(0);
  }
  // Runs `work` on this thread from inside the next pump.
  void post(std::function<void()> work) {
    works.push_back(std::move(work));
    platform::Message m;
    m.type = platform::MessageType::user;
    platform::post_message(window, m);
  }
  platform::WindowId window = nullptr;
  std::thread server;
  std::atomic<bool> server_done{false};
};

TEST_F(MailboxProtocol, ARequestNestedInAnothersWaitIsServedSecondAndBothKeepTheirResults) {
  // The first request's wait runs this message: its own request waits for the slot,
  // opens the server's gate while it pumps, and is served after the first.
  int nested_result = 0;
  post([&] {
    post([] { gate_open = true; });
    nested_result = request(2);
  });
  EXPECT_EQ(request(1), 10);
  EXPECT_EQ(nested_result, 20);
  EXPECT_EQ(served, (std::vector<int>{1, 2}));
}

TEST_F(MailboxProtocol, ARequesterReturnsWhenExitBeginsWhileItWaits) {
  post([] { kvr_exit.store(1); });
  EXPECT_EQ(request(1), kvr_request_abandoned);
  EXPECT_TRUE(served.empty());
}

TEST_F(MailboxProtocol, NoRequestIsMadeOnceExitHasBegun) {
  kvr_exit.store(1);
  gate_open = true;
  EXPECT_EQ(request(1), kvr_request_abandoned);
  EXPECT_EQ(RequestMailbox.code.load(), 0);
}

TEST_F(MailboxProtocol, AWaitingRequesterStopsAtTheQuitMessageAndLeavesItForTheOuterLoop) {
  int handled = 0;
  post([&] { ++handled; });
  platform::post_quit(7);
  post([&] { ++handled; });
  EXPECT_EQ(request(1), kvr_request_abandoned);
  EXPECT_EQ(handled, 1);

  platform::Message m;
  while (platform::get_message(m)) platform::dispatch_message(m);
  EXPECT_EQ(m.type, platform::MessageType::quit);
  EXPECT_EQ(m.param, 7);
  EXPECT_EQ(handled, 2);
}

}  // namespace
