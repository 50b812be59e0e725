/*
 * Runs a child program to its end and hands back its exit status, standard output and standard
 * error. Exec and Run both go through Spawn, differing in the argument vector and in what the
 * child reads as input. FfmpegFrames and Probe build a command line, pass it to Exec and take
 * their result from the collected output.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "tests/support/testsupport.h"

extern char** environ;

namespace testsupport {

namespace {

Proc Spawn(const std::vector<std::string>& argv, bool quietInput) {
  Proc p;
  if (argv.empty()) return p;
  TempDir tmp;
  // Standard error goes to a file so that one pipe is left to drain: with two, a child blocked on
  // a full one could stall the loop reading the other.
  const std::string errFile = tmp.File("stderr");
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return p;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (quietInput) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's copy of the write end has to go, or the read loop would never see end of file.
  close(out[1]);
  if (started == 0) {
    char buf[1 << 16];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      p.out.append(buf, size_t(n));
    }
  }
  close(out[0]);
  if (started != 0) {
    p.err = argv[0] + ": cannot be run";
    return p;
  }
  int st = 0;
  // Waited for only after the pipe is drained, since a child blocked on a full pipe would not
  // exit.
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
  p.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errFile, std::ios::binary);
  std::stringstream ss;
  ss << e.rdbuf();
  p.err = ss.str();
  return p;
}

}  // namespace

Proc Exec(const std::vector<std::string>& argv) { return Spawn(argv, true); }

Proc Run(const std::string& commandLine) { return Spawn({"/bin/sh", "-c", commandLine}, false); }

std::vector<std::vector<uint8_t>> FfmpegFrames(const std::string& path, int w, int h,
                                               std::string* warnings) {
  const Proc p = Exec({"ffmpeg", "-nostdin", "-v", "warning", "-i", path, "-fps_mode",
                       "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  if (warnings) *warnings = p.err;
  std::vector<std::vector<uint8_t>> frames;
  const size_t n = size_t(w) * size_t(h) * 3;
  // A tail shorter than one frame is dropped, and a zero size gives no frames instead of an
  // endless loop. At 160x120 a frame is 57600 bytes.
  for (size_t off = 0; n && off + n <= p.out.size(); off += n)
    frames.emplace_back(p.out.begin() + long(off), p.out.begin() + long(off + n));
  return frames;
}

std::string Probe(const std::string& path, const std::string& options) {
  std::vector<std::string> argv{"ffprobe", "-v", "error"};
  std::istringstream words(options);
  for (std::string w; words >> w;) argv.push_back(w);
  for (const char* a : {"-of", "default=noprint_wrappers=1"}) argv.push_back(a);
  argv.push_back(path);
  return Exec(argv).out;
}

}  // namespace testsupport
