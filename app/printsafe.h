// Text made safe to print on a terminal or into a log: names come from the file system and
// may hold anything.
#pragma once
#include <cstddef>
#include <string>

namespace app::printsafe {

// s with control characters (C0, DEL and C1) and bytes that are not UTF-8 written as escapes
// (\n, \t, \r, \e... as \xHH), so a name can neither send terminal sequences nor fake a line of
// output. Valid UTF-8 text, Chinese included, passes unchanged. A line longer than kMaxLine
// bytes keeps its start and its end, "…(N bytes left out)…" between them.
constexpr size_t kMaxLine = 1000;
std::string Line(const std::string& s);
inline std::string Name(const std::string& s) { return Line(s); }

// Length of the printable UTF-8 sequence at s[i] (no control character), 0 when there is none.
size_t Utf8Length(const std::string& s, size_t i);

// Whether s is text a person wrote: valid UTF-8 without control characters but tab, line
// feed, carriage return and form feed.
bool IsUtf8Text(const std::string& s);

}  // namespace app::printsafe
