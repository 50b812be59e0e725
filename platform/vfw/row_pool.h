// Threads kept for an encoder's life that run one piece of work together, frame after frame:
// starting threads for every frame costs more than coding a frame of mostly skipped blocks.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace msvc {

// Processors this process may run on (its affinity), at least 1.
int UsableCpus();

class RowPool {
 public:
  // n threads in all, the caller's included.
  explicit RowPool(int n);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  int Size() const { return n_; }
  // Runs work on every thread of the pool and the caller's; returns when all are done.
  void Run(const std::function<void()>& work);

 private:
  void Loop();
  const int n_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable cv_, done_;
  const std::function<void()>* work_ = nullptr;
  uint64_t generation_ = 0;
  int busy_ = 0;
  bool quit_ = false;
};

}  // namespace msvc
