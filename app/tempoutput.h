// Outputs written under a temporary name beside the final one and renamed into place when
// complete, so that a failed, interrupted or killed command never leaves a half file under the
// user's name and never replaces an older good one.
//
// The temporary is ".NAME~qfPID.XXXXXX.EXT" in the output's folder: created with O_EXCL under a
// random part nobody can predict (never through a link), mode 0666 less the umask as a plain
// file would have, the output's extension kept last so writers that choose a format by the
// name see the right one. NAME is shortened when needed, so every valid output name works.
// SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the live temporaries of the process.
#pragma once
#include <atomic>
#include <string>
#include <vector>

namespace app {

class TempOutput {
 public:
  // What an output that is a device or a pipe gets: refused (files that need a seekable,
  // complete file), or written straight through (then there is no temporary and Commit and
  // Discard leave it alone).
  enum class Devices { Refuse, WriteThrough };

  // Checks that output can be replaced (not a folder, not a device, not one of inputs, compared
  // by file identity so a link or another spelling is seen too), removes stale temporaries of
  // earlier runs for the same name, and creates the temporary. Throws RenderError with one
  // line ("cannot write OUT: reason", "OUT is one of the input pictures") and its kind.
  explicit TempOutput(const std::string& output, const std::vector<std::string>& inputs = {},
                      Devices devices = Devices::Refuse);
  ~TempOutput();  // removes the temporary unless committed
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  const std::string& Output() const { return output_; }
  const std::string& Path() const { return path_; }  // the temporary's name (or the device's)
  bool Direct() const { return direct_; }  // a device written straight through
  int Fd() const { return fd_; }  // open for reading and writing
  // A name that opens this very file whatever becomes of its folder entry (/proc/self/fd/N):
  // for writers that open by name.
  std::string OpenPath() const;

  // Renames the temporary to the output. Throws std::runtime_error ("cannot write OUT: ...").
  void Commit();
  // Removes the temporary now (also done by the destructor).
  void Discard();

 private:
  std::string output_, path_;
  int fd_ = -1;
  int slot_ = -1;
  bool done_ = false, direct_ = false;
};

// Refuses (RenderError OutputIsInput, "OUT is one of the input pictures", or "input files" for
// one that is no picture: a show file) an output that names one of inputs, by file identity.
// TempOutput does this itself; for callers that check early.
void RefuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs);

// Makes the signals that end the process (INT, TERM, HUP, PIPE) set *flag instead, once: the
// temporaries are removed at once all the same, and a signal a second or more after the first
// ends the process. Without
// it a signal removes the temporaries and ends the process with the signal's usual effect.
void StopGracefullyOnSignal(std::atomic<bool>* flag);
// The signal that set the flag (0 for none).
int CaughtSignal();

// Whether name (a folder entry) is a temporary of ours for the output name final_name, and the
// process id it carries.
bool IsTemporaryFor(const std::string& name, const std::string& final_name, long* pid = nullptr);

}  // namespace app
