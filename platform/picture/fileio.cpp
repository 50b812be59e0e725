/*
 * Opens a picture file, makes sure it is a regular one and reads it into memory, whole or only its
 * head. ReadFile and ReadFileHead both go through Read, which gets its descriptor and size from
 * OpenRegular and hands the descriptor to Fd for closing. Errors name the file by its last path
 * component alone.
 */
#include "platform/picture/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/picture/decoders.h"

namespace picture::detail {

// Trailing slashes are dropped first, so "pics/a.jpg/" gives "a.jpg".
std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

namespace {

// Closes the descriptor however Read ends, exceptions included. Do not copy it: both copies would
// close the same descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens without blocking (a FIFO or a device would block in open itself), then checks on the
// open file that it is a regular one, so nothing can be swapped in between.
int OpenRegular(const std::string& path, const std::string& name, off_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(name, std::string("the file cannot be opened (") + std::strerror(errno) + ")");
  // Zeroed so that the mode can still be tested below when fstat fails.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(name,
         S_ISDIR(st.st_mode) ? "it is a folder, not a picture file" : "it is not a regular file");
  }
  // Non-blocking mode was needed only for the open itself.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  size = st.st_size;
  return fd;
}

QByteArray Read(const std::string& path, qsizetype limit, bool whole,
                const std::atomic<bool>* cancel) {
  const std::string name = BaseName(path);
  off_t size = 0;
  Fd fd(OpenRegular(path, name, size));
  // Only a whole read refuses a large file; a head read just takes its first bytes.
  if (whole && size > kMaxFileBytes) Fail(name, "the file is larger than 1 GB");
  // The smaller value is picked as off_t, before narrowing to qsizetype.
  const qsizetype want = qsizetype(std::min<off_t>(size, off_t(limit)));
  QByteArray b;
  try {
    b.resize(want);
  } catch (const std::bad_alloc&) {
    Fail(name, "not enough memory to read the file");
  }
  qsizetype got = 0;
  while (got < want) {
    if (cancel && cancel->load(std::memory_order_relaxed))
      throw DecodeCancelled(name + ": decoding interrupted");
    // At most 1 MB is read at a time, so a cancel is noticed between pieces: a 2.5 MB file
    // normally takes three.
    const ssize_t n =
        ::read(fd.get(), b.data() + got, size_t(std::min<qsizetype>(want - got, 1 << 20)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(name, std::string("the file cannot be read (") + std::strerror(errno) + ")");
    if (n == 0) break;  // shrank since fstat
    got += n;
  }
  // The buffer was sized from fstat; if the file ended early, the unread tail must go.
  b.truncate(got);
  return b;
}

}  // namespace

QByteArray ReadFile(const std::string& path, const std::atomic<bool>* cancel) {
  return Read(path, qsizetype(kMaxFileBytes), true, cancel);
}

QByteArray ReadFileHead(const std::string& path, qsizetype limit) {
  return Read(path, limit, false, nullptr);
}

}  // namespace picture::detail
