// Show files: a plain UTF-8 text that lists a show, one picture a line, with optional
// settings after it:
//
//   # comments and blank lines are ignored
//   title 我们的假期 2026 | 3s
//   pictures/IMG_0001.heic  hold=4s  effect="Fade"  caption="Lake at dawn"
//   pictures/IMG_0002.jpg   effect=random  caption-from=date
//   pictures/                # a folder: its pictures in the show's order
//
// Paths are relative to the file; a path or value with spaces is written in double quotes,
// inside which \" \\ \n \r \t and \xHH stand for a quote, a backslash, the control characters
// and any byte. A title's text may be quoted the same way. Times are seconds ("4", "4s",
// "1.5s") or milliseconds ("500ms").
//
// ReadShowFile is the one reader and WriteShowText the one writer: what one writes the
// other reads back unchanged.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/failure.h"
#include "app/playlist.h"

namespace app {

// A caption made from the picture itself rather than written out.
enum class CaptionFrom { None, Name, Date };

struct ShowEntry {
  std::string path;  // absolute once read; empty for a title card
  std::string title;
  std::optional<uint32_t> holdMs;  // a title's time
  std::optional<int> style;  // the effect's number
  bool randomEffect = false;  // effect=random: drawn at random for this transition
  std::optional<std::string> caption;  // wins over captionFrom
  CaptionFrom captionFrom = CaptionFrom::None;

  bool IsTitle() const { return path.empty(); }
  bool operator==(const ShowEntry&) const = default;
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
// ms as the show file writes it: "4s", "1500ms".
std::string ShowTimeText(uint32_t ms);

// The text of a show file listing entries. A picture inside folder base (absolute) is
// written relative to it, any other path as it is; names with spaces, quotes, control
// characters or bytes that are not UTF-8 are quoted and escaped, so the text holds no
// control character and reads back to the same entries.
std::string WriteShowText(const std::vector<ShowEntry>& entries, const std::string& base = {});

// Writes the show file at path (its pictures relative to its folder), complete or not at
// all: under a temporary name beside it, renamed into place. Throws std::runtime_error
// naming the file and the reason.
void SaveShowFile(const std::string& path, const std::vector<ShowEntry>& entries);

// The show file of a folder's pictures, paths as folder/name (folder as given).
std::string ShowFileFor(const std::string& folder, const std::vector<std::string>& names);

}  // namespace app
