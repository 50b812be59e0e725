// Running programs from tests: the command under test, and ffmpeg / ffprobe as the outside
// readers of our files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Proc {
  int code = -1;  // the exit status; -1 when the program did not exit by itself (a signal)
  std::string out, err;
};

// Runs argv[0] (looked up on PATH when it names no folder) with the arguments exactly as they
// are: no shell between, so a path passes whatever its bytes. Standard input is /dev/null;
// standard output and error are collected.
Proc Exec(const std::vector<std::string>& argv);
// Runs a command line through /bin/sh -c, for tests of what a shell user does (pipes,
// redirections, signals, environment settings before the command). Standard input is the
// test's own.
Proc Run(const std::string& commandLine);

// The frames ffmpeg decodes from a file, one per frame stored, 24-bit RGB, top row first;
// *warnings (when given) what ffmpeg said.
std::vector<std::vector<uint8_t>> FfmpegFrames(const std::string& path, int w, int h,
                                               std::string* warnings = nullptr);
// ffprobe's values for path as "key=value" lines; options are ffprobe's, split at spaces
// ("-select_streams v -show_entries packet=pts").
std::string Probe(const std::string& path, const std::string& options);

}  // namespace testsupport

// The names tests used before these moved here.
namespace vfwtest {
using testsupport::FfmpegFrames;
using testsupport::Probe;
using testsupport::Proc;
using testsupport::Run;
}  // namespace vfwtest
