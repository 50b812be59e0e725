#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/tempoutput.h"
#include "player/offline.h"

namespace {

// OUT with its first %d replaced by n.
std::string Numbered(const std::string& pattern, int n) {
  const size_t at = pattern.find("%d");
  return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

}  // namespace

// qifeng transition: every frame of one transition, as numbered PNGs or raw BGRA frames
// (rows top-down, fourth byte 255).
int CmdTransition(const Args& args) {
  TransitionArgs a;
  try {
    a = ParseTransitionArgs(args, false);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "qifeng transition: %s\n", e.what());
    return 2;
  }
  const player::OfflineTransition t = LoadTransition(a);
  const bool png = a.out.find("%d") != std::string::npos;
  const bool toStdout = a.out == "-";

  const std::vector<std::string> inputs = {a.from, a.to};
  std::optional<app::TempOutput> tmp;
  std::FILE* raw = nullptr;
  if (!png && !toStdout) {
    tmp.emplace(a.out, inputs, app::TempOutput::Devices::WriteThrough);
    raw = fdopen(dup(tmp->Fd()), "wb");
    if (!raw) throw std::runtime_error("cannot write " + a.out + ": " + std::strerror(errno));
  } else if (!png) {
    raw = stdout;
  }
  std::vector<std::string> written;  // numbered pictures, removed again when a later one fails
  int index = 0;
  std::vector<uint32_t> row;
  try {
    player::RenderTransition(t, a.step, [&](int, const gdi::Bitmap& frame) {
      if (png) {
        const std::string name = Numbered(a.out, index);
        WritePngFile(frame, name, inputs);
        written.push_back(name);
      } else {
        row.resize(size_t(frame.Width()));
        for (int32_t y = 0; y < frame.Height(); ++y) {
          const uint32_t* src = frame.Scanline(y);
          for (int32_t x = 0; x < frame.Width(); ++x) row[x] = src[x] | 0xFF000000u;
          if (std::fwrite(row.data(), 4, row.size(), raw) != row.size())
            throw std::runtime_error("cannot write " + a.out);
        }
      }
      ++index;
    });
    if (raw) {
      bool ok = std::fflush(raw) == 0 && !std::ferror(raw);
      if (!toStdout) ok = std::fclose(raw) == 0 && ok;
      raw = nullptr;
      if (!ok) throw std::runtime_error("cannot write " + a.out);
      if (tmp) tmp->Commit();
    }
  } catch (const std::exception& e) {
    if (raw && !toStdout) std::fclose(raw);
    for (const auto& f : written) RemovePartialOutput(f);
    throw;
  }
  return 0;
}
