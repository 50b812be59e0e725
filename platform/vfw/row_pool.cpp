/*
 * Run publishes one job under the mutex by raising a generation number; the workers wake, call the
 * same function alongside the caller, and count themselves out.
 */
#include "platform/vfw/row_pool.h"

#include <sched.h>

#include <algorithm>

namespace msvc {

int UsableCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

RowPool::RowPool(int n) : n_(n) {
  // Counting starts at 1 because the thread calling Run does a share itself: n = 4 starts 3
  // threads.
  for (int i = 1; i < n; ++i) threads_.emplace_back([this] { Loop(); });
}

RowPool::~RowPool() {
  {
    std::lock_guard lk(m_);
    quit_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void RowPool::Run(const std::function<void()>& work) {
  {
    std::lock_guard lk(m_);
    work_ = &work;
    busy_ = n_ - 1;
    ++generation_;
  }
  cv_.notify_all();
  work();
  std::unique_lock lk(m_);
  // Workers hold only a pointer to the caller's function, so it must outlive them all.
  done_.wait(lk, [this] { return busy_ == 0; });
  work_ = nullptr;
}

void RowPool::Loop() {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void()>* w;
    {
      std::unique_lock lk(m_);
      cv_.wait(lk, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      w = work_;
    }
    (*w)();
    std::lock_guard lk(m_);
    if (--busy_ == 0) done_.notify_one();
  }
}

}  // namespace msvc
