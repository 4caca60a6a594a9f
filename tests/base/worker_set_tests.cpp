// The worker set shares every item of a job exactly once, on any thread count, and a
// resize right after a job never stalls the next one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "base/worker_set.h"

TEST(WorkerSet, EveryItemRunsOnceWhateverTheSize) {
  base::WorkerSet workers;
  for (int size : {1, 2, 3, 5}) {
    workers.resize(size);
    std::vector<std::atomic<int>> hits(97);
    workers.run(97, [&](int worker, int item) {
      EXPECT_LT(worker, size);
      hits[item]++;
    });
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
  }
}

TEST(WorkerSet, ResizingRightAfterAJobNeverStallsTheNext) {
  // Helpers that had not yet woken for a job when the set was resized used to leave it
  // waiting for them for ever.
  // The rounds run on a thread of their own, left behind if it stalls, so a stall fails
  // the test instead of hanging it.
  auto result = std::make_shared<std::promise<int>>();
  std::future<int> done = result->get_future();
  std::thread([result] {
    static base::WorkerSet workers;
    std::atomic<int> total{0};
    for (int round = 0; round < 2000; ++round) {
      workers.resize(1 + round % 4);
      workers.run(3, [&](int, int) { total++; });
    }
    result->set_value(total.load());
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "a job stalled";
  EXPECT_EQ(done.get(), 6000);
}
