// The waitable layer against plain pthread primitives: an auto-reset event handed between
// two threads (set, then the other side's wait), and a round trip of one job through the
// growable pool against a condition-variable queue with one worker.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/Waitable.h"
#include "runtime/threads/GrowableThreadPool.h"

namespace {

void EventPingPong(benchmark::State& state) {
  hx::Handle ping = hx::CreateEvent(false, false, nullptr);
  hx::Handle pong = hx::CreateEvent(false, false, nullptr);
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    while (true) {
      hx::WaitForSingleObject(ping, hx::kWaitInfinite);
      if (stop.load()) break;
      hx::SetEvent(pong);
    }
  });
  for (auto _ : state) {
    hx::SetEvent(ping);
    hx::WaitForSingleObject(pong, hx::kWaitInfinite);
  }
  stop = true;
  hx::SetEvent(ping);
  echo.join();
  hx::CloseHandle(ping);
  hx::CloseHandle(pong);
}
BENCHMARK(EventPingPong)->UseRealTime();

// The same hand-off with a mutex, a condition variable and a flag per direction.
struct PlainEvent {
  std::mutex lock;
  std::condition_variable cond;
  bool set = false;
  void Set() {
    {
      std::lock_guard<std::mutex> l(lock);
      set = true;
    }
    cond.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> l(lock);
    cond.wait(l, [&] { return set; });
    set = false;
  }
};

void PthreadPingPong(benchmark::State& state) {
  PlainEvent ping, pong;
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    while (true) {
      ping.Wait();
      if (stop.load()) break;
      pong.Set();
    }
  });
  for (auto _ : state) {
    ping.Set();
    pong.Wait();
  }
  stop = true;
  ping.Set();
  echo.join();
}
BENCHMARK(PthreadPingPong)->UseRealTime();

class SignalJob : public VMThreadPoolRunnableBase {
 public:
  explicit SignalJob(hx::Handle done) : m_hDone(done) {}
  void Run(uint32_t) override { hx::SetEvent(m_hDone); }

 private:
  hx::Handle m_hDone;
};

void PoolRoundTrip(benchmark::State& state) {
  SetThreadPoolTraceSink([](const std::string&) {});
  {
    VMGrowableThreadPool pool(1, 1, 100000);
    hx::Handle done = hx::CreateEvent(false, false, nullptr);
    SignalJob job(done);
    for (auto _ : state) {
      // The worker gives its idle count back just after the job: wait for it.
      while (!pool.Dispatch(&job, 0)) std::this_thread::yield();
      hx::WaitForSingleObject(done, hx::kWaitInfinite);
    }
    hx::CloseHandle(done);
  }
  SetThreadPoolTraceSink(nullptr);
}
BENCHMARK(PoolRoundTrip)->UseRealTime();

void PlainQueueRoundTrip(benchmark::State& state) {
  std::mutex lock;
  std::condition_variable cond;
  std::deque<int> jobs;
  bool stop = false;
  PlainEvent done;
  std::thread worker([&] {
    std::unique_lock<std::mutex> l(lock);
    while (true) {
      cond.wait(l, [&] { return stop || !jobs.empty(); });
      if (stop) break;
      jobs.pop_front();
      l.unlock();
      done.Set();
      l.lock();
    }
  });
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> l(lock);
      jobs.push_back(1);
    }
    cond.notify_one();
    done.Wait();
  }
  {
    std::lock_guard<std::mutex> l(lock);
    stop = true;
  }
  cond.notify_one();
  worker.join();
}
BENCHMARK(PlainQueueRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
