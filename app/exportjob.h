// A show rendered into a file on a thread of its own, exactly as qifeng render renders it:
// written under a temporary name beside the file and renamed when complete; cancelled or
// failed, nothing is left behind. The window's export runs on it while the preview goes on.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/render.h"

namespace app {

class TExportJob {
 public:
  // Both are called on the job's thread.
  using ProgressFn = std::function<void(const RenderProgress&)>;
  using DoneFn = std::function<void(const RenderResult&)>;

  // Starts rendering options (options.output is the file wanted).
  TExportJob(RenderOptions options, ProgressFn progress, DoneFn done);
  // Cancels and waits for the thread.
  ~TExportJob();
  TExportJob(const TExportJob&) = delete;
  TExportJob& operator=(const TExportJob&) = delete;

  // Asks the render to stop; the file is then not written. Returns at once.
  void Cancel() { cancel_ = true; }
  bool Done() const { return done_; }

 private:
  void Run();

  RenderOptions options_;
  ProgressFn progress_;
  DoneFn doneFn_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace app
