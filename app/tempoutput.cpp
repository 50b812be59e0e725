#include "app/tempoutput.h"

#include "app/failure.h"
#include "platform/picture/picture.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace app {
namespace {

// Read before main, while the process has one thread: reading the mask means setting it.
const mode_t kUmask = [] {
  const mode_t m = umask(0);
  umask(m);
  return m;
}();

constexpr size_t kNameMax = 255;  // bytes in one folder entry
constexpr size_t kPidDigits = 10;  // room kept for any process id
constexpr size_t kRandom = 6;  // the XXXXXX of mkstemp
constexpr size_t kMaxExt = 16;  // longer "extensions" are part of the name
constexpr int kStaleSeconds = 60;  // a temporary whose process is gone, untouched
constexpr int kAbandonedSeconds = 24 * 3600;  // any temporary of ours, untouched

// The live temporaries, for the signal handler: fixed storage, lock-free states.
enum : int { kFree, kFilling, kLive, kRemoving, kRemoved };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
Slot g_slots[64];
std::atomic<std::atomic<bool>*> g_graceful{nullptr};
std::atomic<int> g_caught{0};
std::atomic<int64_t> g_firstSignalMs{-1};

int64_t MonotonicMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);  // safe in a signal handler
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveLiveTemporaries() {
  for (Slot& s : g_slots) {
    int live = kLive;
    if (!s.state.compare_exchange_strong(live, kRemoving)) continue;
    unlink(s.path);
    s.state.store(kRemoved);
  }
}

void OnSignal(int sig) {
  const int saved = errno;
  RemoveLiveTemporaries();
  std::atomic<bool>* flag = g_graceful.load();
  // A signal repeated at once (a supervisor that signals the process and its group) is the
  // same request; one a second or more later ends a process that did not stop.
  const int64_t now = MonotonicMs();
  int64_t first = -1;
  if (flag && (g_firstSignalMs.compare_exchange_strong(first, now) || now - first < 1000)) {
    if (!g_caught.load()) g_caught.store(sig);
    flag->store(true);
    errno = saved;
    return;
  }
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns: the signal's own end of the process
  errno = saved;
}

void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kSignals) {
      struct sigaction old {};
      sigaction(sig, nullptr, &old);
      // HUP under nohup, or PIPE ignored to see EPIPE, stay ignored; INT and TERM are always
      // ours (a shell starts background jobs with INT ignored).
      if (old.sa_handler == SIG_IGN && (sig == SIGHUP || sig == SIGPIPE)) continue;
      struct sigaction sa {};
      sa.sa_handler = OnSignal;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
  });
}

int Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < int(std::size(g_slots)); ++i) {
    int free = kFree;
    if (!g_slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(kLive);
    return i;
  }
  return -1;  // more live temporaries than slots: this one is only removed by its owner
}

// Frees the slot; true when the temporary is still there for its owner to remove.
bool Unregister(int slot) {
  if (slot < 0) return true;
  Slot& s = g_slots[slot];
  for (;;) {
    int st = s.state.load();
    if (st == kRemoving) {
      std::this_thread::yield();
      continue;
    }
    if (s.state.compare_exchange_weak(st, kFree)) return st == kLive;
  }
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxExt) return "";
  return name.substr(dot);
}

// The part of the output's name the temporary carries: shortened (at a character boundary) so
// that the temporary fits one folder entry whatever the process id.
std::string Stem(const std::string& name) {
  const std::string ext = Extension(name);
  const size_t room = kNameMax - 1 - 3 - kPidDigits - 1 - kRandom - ext.size();
  if (name.size() <= room) return name;
  size_t n = room;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

std::string CannotWrite(const std::string& output, const std::string& why) {
  return "cannot write " + output + ": " + why;
}

RenderError WriteError(const std::string& output, int err) {
  return RenderError(WriteErrorKind(err), CannotWrite(output, std::strerror(err)));
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  const time_t now = std::time(nullptr);
  const uid_t me = geteuid();
  const long self = long(getpid());
  while (const dirent* e = readdir(d)) {
    long pid = 0;
    if (!IsTemporaryFor(e->d_name, name, &pid) || pid == self) continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != me)
      continue;
    const double idle = difftime(now, st.st_mtime);
    const bool gone = kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    if (idle >= kAbandonedSeconds || (gone && idle >= kStaleSeconds))
      unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

}  // namespace

bool IsTemporaryFor(const std::string& name, const std::string& final_name, long* pid) {
  const std::string head = "." + Stem(final_name) + "~qf";
  const std::string ext = Extension(final_name);
  if (name.size() < head.size() + 1 + 1 + kRandom + ext.size() ||
      name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  size_t i = head.size(), digits = 0;
  long n = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < kPidDigits; ++i, ++digits)
    n = n * 10 + (name[i] - '0');
  if (digits == 0 || i >= name.size() || name[i] != '.') return false;
  ++i;
  if (name.size() - i != kRandom + ext.size()) return false;
  for (size_t k = 0; k < kRandom; ++k) {
    const char c = name[i + k];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  if (pid) *pid = n;
  return true;
}

void RefuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out;
  if (stat(output.c_str(), &out) != 0) return;  // not there yet: no input can be it
  for (const std::string& in : inputs) {
    struct stat st;
    if (stat(in.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino)
      throw RenderError(ErrorKind::OutputIsInput,
                        output + (picture::HasPictureExtension(in) ? " is one of the input pictures"
                                                                   : " is one of the input files"));
  }
}

int CaughtSignal() { return g_caught.load(); }

void StopGracefullyOnSignal(std::atomic<bool>* flag) {
  g_graceful.store(flag);
  InstallHandlers();
}

TempOutput::TempOutput(const std::string& output, const std::vector<std::string>& inputs,
                       Devices devices)
    : output_(output) {
  if (output.empty()) throw std::runtime_error("no output name");
  struct stat st;
  if (devices == Devices::WriteThrough && stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    int fd;
    do fd = open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw WriteError(output, errno);
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {  // changed meanwhile
      close(fd);
      throw RenderError(ErrorKind::CannotWrite,
                        CannotWrite(output, "it changed while it was opened"));
    }
    fd_ = fd;
    path_ = output;
    direct_ = true;
    return;
  }
  if (lstat(output.c_str(), &st) == 0) {
    // The rename replaces the entry itself; a link is replaced, never followed.
    if (S_ISDIR(st.st_mode)) throw RenderError(ErrorKind::CannotWrite, output + ": is a folder");
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      throw RenderError(ErrorKind::CannotWrite, output + ": not a regular file");
  }
  if (output.back() == '/') throw RenderError(ErrorKind::CannotWrite, output + ": is a folder");
  RefuseInputAsOutput(output, inputs);

  const std::string folder = Folder(output), name = BaseName(output);
  RemoveStaleTemporaries(folder, name);
  const std::string ext = Extension(name);
  const std::string dir = output.find('/') == std::string::npos ? std::string()
                          : folder == "/"                       ? folder
                                                                : folder + "/";
  std::string tmpl = dir + "." + Stem(name) + "~qf" + std::to_string(long(getpid())) + "." +
                     std::string(kRandom, 'X') + ext;
  InstallHandlers();
  int fd;
  do fd = mkostemps(tmpl.data(), int(ext.size()), O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw WriteError(output, errno);
  fchmod(fd, 0666 & ~kUmask);  // the permissions a plainly created file would have
  fd_ = fd;
  path_ = tmpl;
  slot_ = Register(path_);
}

TempOutput::~TempOutput() { Discard(); }

std::string TempOutput::OpenPath() const {
  if (fd_ < 0) return path_;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  return access(proc.c_str(), F_OK) == 0 ? proc : path_;
}

void TempOutput::Commit() {
  if (done_) throw std::runtime_error(CannotWrite(output_, "already written"));
  if (direct_) {
    done_ = true;
    close(fd_);
    fd_ = -1;
    return;
  }
  if (rename(path_.c_str(), output_.c_str()) != 0) {
    const int err = errno;
    Discard();
    throw WriteError(output_, err);
  }
  done_ = true;
  Unregister(slot_);
  slot_ = -1;
  close(fd_);
  fd_ = -1;
}

void TempOutput::Discard() {
  if (done_) return;
  done_ = true;
  if (direct_) {
    close(fd_);
    fd_ = -1;
    return;
  }
  if (Unregister(slot_)) unlink(path_.c_str());
  slot_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace app
