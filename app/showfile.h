// Show files: a plain UTF-8 text that lists a show, one picture a line, with optional
// settings after it:
//
//   # comments and blank lines are ignored
//   title 我们的假期 2026 | 3s
//   pictures/IMG_0001.heic  hold=4s  effect="Fade"  caption="Lake at dawn"
//   pictures/IMG_0002.jpg
//   pictures/                # a folder: its pictures in the show's order
//
// Paths are relative to the file; a path or value with spaces is written in double quotes
// (\" and \\ inside them). Times are seconds ("4", "4s", "1.5s") or milliseconds ("500ms").
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/failure.h"
#include "app/playlist.h"

namespace app {

struct ShowEntry {
  std::string path;  // absolute; empty for a title card
  std::string title;
  std::optional<uint32_t> holdMs;
  std::optional<int> style;  // the effect's number
  std::optional<std::string> caption;
};

struct ShowFile {
  std::string path;
  std::vector<ShowEntry> entries;
};

// "show.txt:3: unknown setting 'speed' (hold, effect, caption)": a mistake in the file; or
// one that keeps it from being read at all (NotReadable, NotAShow when it holds no UTF-8 text).
class ShowFileError : public RenderError {
 public:
  explicit ShowFileError(const std::string& message, ErrorKind kind = ErrorKind::ShowFileMistake)
      : RenderError(kind, message) {}
};

// Reads and checks the whole file: every line UTF-8 text, every picture existing, every setting
// known and well formed. Throws ShowFileError naming the file, the line and the problem.
ShowFile ReadShowFile(const std::string& path, const ListOptions& listing = {});

// A time as the show file writes it, in ms, whatever its value; none when it is no time.
std::optional<double> ReadShowTime(const std::string& v);
// The same from 1 ms to an hour, rounded to the ms; none when malformed or out of that range.
constexpr uint32_t kMaxShowTimeMs = 3600000;
std::optional<uint32_t> ParseShowTime(const std::string& v);
// Why ParseShowTime refused v: "not a time (3s, 1.5s, 500ms)" or "out of range (1ms to 3600s)".
std::string ShowTimeProblem(const std::string& v);

// The show file of a folder's pictures, paths as folder/name (folder as given).
std::string ShowFileFor(const std::string& folder, const std::vector<std::string>& names);

}  // namespace app
