// The pictures of a folder, as the slideshow plays them.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The file patterns of the seven formats every listing takes, joined by ';'. The listing
// takes every format the picture loader knows (picture::PictureExtensions()), these among them.
extern const char* const kPictureMask;  // "*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf"

enum class SortOrder {
  Name,  // case-insensitively in the user's locale
  Date,  // when taken (EXIF DateTimeOriginal), else the file's modification time; ties by name
};

struct ListOptions {
  SortOrder sort = SortOrder::Name;
  bool recursive = false;  // subfolders too (not hidden ones), entries named "sub/name"
};

struct Listing {
  std::vector<std::string> names;  // relative to the folder, '/' between folders
  // Visible regular files that are no picture, by extension (".mov", or "" for none).
  std::map<std::string, int> passedOver;
  // Entries named as pictures that are no regular file (a pipe, a device, a socket), in path
  // order: each name and why it is passed over ("x.jpg: it is a pipe (FIFO), not a picture file").
  std::vector<std::pair<std::string, std::string>> notFiles;
};

// "NAME: it is a pipe (FIFO), not a picture file" for an entry of that mode (a device, a
// socket likewise).
std::string NotAFile(const std::string& name, unsigned mode);

// The regular, visible files of folder whose extension is a picture format's (in any letter
// case), in the order asked for; names by path order: folder by folder, each by name. A
// trailing separator on folder makes no difference. Throws std::runtime_error when the folder
// cannot be read.
Listing ListFolder(const std::string& folder, const ListOptions& options = {});
std::vector<std::string> ListPictures(const std::string& folder, const ListOptions& options = {});

// "passed over 3 files: 2 .mov, 1 .txt" (most first), or "" when none was.
std::string PassedOverSummary(const std::map<std::string, int>& passedOver);

// folder without one trailing separator.
std::string StripTrailingSeparator(const std::string& folder);
// The path of a playlist entry: folder + "/" + name.
std::string EntryPath(const std::string& folder, const std::string& name);

}  // namespace app
