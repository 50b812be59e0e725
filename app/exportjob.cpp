#include "app/exportjob.h"

#include <filesystem>

#include "app/playlist.h"
#include "app/tempoutput.h"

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
  RenderResult r;
  try {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(options_.folder, ec))
      throw std::runtime_error(options_.folder + (fs::exists(options_.folder, ec)
                                                      ? ": not a folder"
                                                      : ": no such folder"));
    std::vector<std::string> inputs;
    for (const std::string& name :
         ListPictures(options_.folder, {SortOrder::Name, options_.recursive}))
      inputs.push_back(EntryPath(options_.folder, name));
    app::TempOutput tmp(options_.output, inputs);
    RenderOptions o = options_;
    o.output = tmp.OpenPath();
    r = RenderShow(o, progress_, &cancel_);
    if (r.ok) tmp.Commit();
    else tmp.Discard();
  } catch (const std::exception& e) {
    r.ok = false;
    r.error = e.what();
  }
  if (cancel_ && !r.ok) r.cancelled = true;
  done_ = true;
  if (doneFn_) doneFn_(r);
}

}  // namespace app
