/*
 * Runs one render on its own thread, stopped through an atomic flag that the render is given.
 */
#include "app/exportjob.h"

namespace app {

TExportJob::TExportJob(RenderOptions options, ProgressFn progress, DoneFn done)
    : options_(std::move(options)), progress_(std::move(progress)), doneFn_(std::move(done)) {
  thread_ = std::thread([this] { Run(); });
}

TExportJob::~TExportJob() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void TExportJob::Run() {
  const RenderResult r = RenderToFile(options_, progress_, &cancel_);
  // Set before the callback, so doneFn_ already finds Done() true.
  done_ = true;
  if (doneFn_) doneFn_(r);
}

}  // namespace app
