// qifeng show FOLDER: the show file of a folder's pictures, on standard output, to edit and
// render with `qifeng render show.txt`.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/playlist.h"
#include "app/showfile.h"

namespace app {

namespace {
// A literal shared by the help page alone, with the redirection spelled out because the command
// writes to standard output.
constexpr const char* kUsage =
    "usage: qifeng show FOLDER [--sort name|date] [--recursive] > show.txt";
constexpr const char* kAbout =
    "Writes a show file listing the pictures of FOLDER in the show's order, one a line, for\n"
    "qifeng render show.txt. Each line may take hold=4s, effect=\"Fade\" and caption=\"...\";\n"
    "a line \"title TEXT | 3s\" is a title card. Paths are as FOLDER is given, so write the\n"
    "file in the folder you run this in.";

// folder stays empty until a plain word is met, which is how CmdShow tells that none was given.
struct ShowArgs {
  std::string folder;
  ListOptions listing;
};
using V = const std::string&;
// One table serves both parsing in CmdShow and the option list in ShowHelp, so a row added here
// reaches both. A null second field marks an option that takes no value.
const cli::Option<ShowArgs> kOptions[] = {
    {"--sort", "name|date", "the order: by name, or by the date taken (default name)",
     [](ShowArgs& a, V v, V) {
       // Any other value is refused, so a misspelt order does not quietly fall back to the
       // default.
       if (v == "name") a.listing.sort = SortOrder::Name;
       else if (v == "date") a.listing.sort = SortOrder::Date;
       else throw UsageError("--sort takes name or date, not '" + v + "'");
     }},
    {"--recursive", nullptr, "the pictures of the subfolders too",
     [](ShowArgs& a, V, V) { a.listing.recursive = true; }},
};
}  // namespace

HelpPage ShowHelp() { return {kUsage, kAbout, cli::Infos(kOptions)}; }

int CmdShow(const Args& args) {
  ShowArgs a;
  // The last argument receives the words that are not options; the unary plus turns the lambda
  // into a plain function pointer.
  cli::Parse(
      args, kOptions, a, +[](ShowArgs& t, V word) {
        // The second folder is an error and does not replace the first.
        if (!t.folder.empty())
          throw UsageError("more than one folder given ('" + t.folder + "' and '" + word + "')");
        t.folder = word;
      });
  if (a.folder.empty()) throw UsageError("no folder given");
  std::error_code ec;
  // The error_code overloads return false on failure where the others would throw, so a bad path
  // ends in one of the two messages below.
  if (!std::filesystem::is_directory(a.folder, ec))
    throw std::runtime_error(
        a.folder + (std::filesystem::exists(a.folder, ec) ? ": not a folder" : ": no such folder"));
  const std::vector<std::string> names = ListPictures(a.folder, a.listing);
  if (names.empty()) throw std::runtime_error(a.folder + ": no pictures");
  const std::string text = ShowFileFor(a.folder, names);
  // fwrite may only fill stdio's buffer, so the flush is what brings a full disk or closed pipe to
  // light before 0 is returned.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw std::runtime_error(std::string("cannot write the show file: ") + std::strerror(errno));
  return 0;
}

}  // namespace app
