// The worker set shares every item of a job exactly once, on any thread count, whether
// its helpers are still watching for the next job or asleep, and a resize right after a
// job never stalls the next one; the default thread count follows the processors the
// process may run on.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "base/worker_set.h"
#include "deadline.h"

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
  ASSERT_EQ(done.wait_for(kvt::give_up_time()), std::future_status::ready) << "a job stalled";
  EXPECT_EQ(done.get(), 6000);
}

TEST(WorkerSet, HelpersWatchingOrAsleepTakeTheNextJobAndItsResultsAreSeen) {
  // Back to back, a job meets its helpers still watching for it; after a pause far longer
  // than they watch, asleep. Each item writes plain memory the caller reads after run().
  for (auto pause : {std::chrono::microseconds(0), std::chrono::microseconds(2000)}) {
    SCOPED_TRACE(pause.count());
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> done = result->get_future();
    std::thread([result, pause] {
      base::WorkerSet workers;
      workers.resize(3);
      bool all_seen = true;
      for (int round = 0; round < 300; ++round) {
        std::vector<int> written(41, -1);
        workers.run(41, [&](int, int item) { written[item] = round * 100 + item; });
        for (int item = 0; item < 41; ++item) all_seen = all_seen && written[item] == round * 100 + item;
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
      }
      result->set_value(all_seen);
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a job stalled";
    EXPECT_TRUE(done.get());
  }
}

TEST(WorkerSet, DefaultThreadsAreTheUsableCpusAtMostFour) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> usable;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) usable.push_back(cpu);
  for (int pinned : {1, 2, 3, 4, 5, 8}) {
    if (pinned > static_cast<int>(usable.size())) break;
    SCOPED_TRACE(pinned);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int i = 0; i < pinned; ++i) CPU_SET(usable[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(base::DefaultWorkerThreads(), std::min(pinned, 4));
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(base::DefaultWorkerThreads(), std::min(static_cast<int>(usable.size()), 4));
}
