/*
 * Lists the pictures in a folder, and in its subfolders if asked, while keeping account of what
 * was left out. Walker fills a single Listing with names relative to the starting folder, messages
 * for picture names that are no regular file, and counts of other files by extension. ListFolder
 * then sorts by path or by date, since directories are read in no particular order; PathOrder also
 * breaks ties between equal dates. PassedOverSummary makes one line of the counts.
 */
#include "app/playlist.h"

#include <QCollator>
#include <QString>

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

#include "platform/picture/picture.h"

namespace app {

const char* const kPictureMask = "*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";

namespace {

// Gives the key for the passed-over counts: "Notes.TXT" becomes ".txt", "a.tar.gz" becomes ".gz",
// and a name without a dot the empty string.
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Holds references only, so the options and the Listing must outlive it.
struct Walker {
  const ListOptions& options;
  Listing& out;
  std::set<std::pair<dev_t, ino_t>> seen;  // folders, against link loops

  // dir is the path to open; prefix is what reported names start with, either empty or ending in a
  // slash. With "pics/a" and "a/", the file b.png is listed as "a/b.png".
  void Walk(const std::string& dir, const std::string& prefix, bool top) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
      // Only the system's reason; ListFolder puts the folder's name in front.
      if (top) throw std::runtime_error(std::strerror(errno));
      return;  // an unreadable subfolder is passed over
    }
    struct stat self;
    // Device and inode identify a folder whatever path led to it, so a link back to a parent ends
    // here, and a folder reachable twice is listed only under the first path found.
    if (fstat(dirfd(d), &self) == 0 && !seen.insert({self.st_dev, self.st_ino}).second) {
      closedir(d);
      return;
    }
    std::vector<std::string> subdirs;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.empty() || name[0] == '.') continue;  // hidden, and . and ..
      struct stat st;
      // stat follows links, so a link to a picture or folder is treated as its target.
      if (stat(EntryPath(dir, name).c_str(), &st) != 0) {
        // A link to nothing under a picture's name is said, as a pipe is.
        if (lstat(EntryPath(dir, name).c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
            picture::HasPictureExtension(name))
          out.notFiles.emplace_back(prefix + name,
                                    prefix + name + ": it is a broken link, not a picture file");
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        if (options.recursive) subdirs.push_back(name);
        continue;
      }
      if (!S_ISREG(st.st_mode)) {
        if (picture::HasPictureExtension(name))
          out.notFiles.emplace_back(prefix + name, NotAFile(prefix + name, st.st_mode));
        continue;
      }
      if (picture::HasPictureExtension(name)) out.names.push_back(prefix + name);
      else ++out.passedOver[LowerExtension(name)];
    }
    closedir(d);
    // Done after closedir, so only one directory is open at a time however deep the tree is.
    for (const std::string& s : subdirs) Walk(EntryPath(dir, s), prefix + s + "/", false);
  }
};

// Path order: folder by folder, each component case-insensitively in the user's locale.
class PathOrder {
 public:
  PathOrder() {
    coll_.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as characters, so "10.png" comes before "9.png".
    coll_.setNumericMode(false);
  }
  // Compares one component at a time, so a slash never competes with other characters: "a/z.png"
  // against "b.png" is decided by "a" and "b.png".
  bool operator()(const std::string& a, const std::string& b) const {
    size_t i = 0, j = 0;
    while (true) {
      const size_t ea = a.find('/', i), eb = b.find('/', j);
      const bool lastA = ea == std::string::npos, lastB = eb == std::string::npos;
      const QString ca = QString::fromStdString(a.substr(i, lastA ? std::string::npos : ea - i));
      const QString cb = QString::fromStdString(b.substr(j, lastB ? std::string::npos : eb - j));
      const int c = coll_.compare(ca, cb);
      if (c != 0) return c < 0;
      if (lastA || lastB) {
        if (lastA != lastB) return lastA;  // a file before a folder of the same name
        // The collator may call "A.png" and "a.png" equal; byte order then settles it, so
        // different names never tie and the result is repeatable.
        return a < b;
      }
      i = ea + 1, j = eb + 1;
    }
  }

 private:
  QCollator coll_;
};

}  // namespace

std::string StripTrailingSeparator(const std::string& folder) {
  // Removes one separator at most, and the size check keeps "/" whole.
  if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
    return folder.substr(0, folder.size() - 1);
  return folder;
}

std::string EntryPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // The root already ends in its slash; the general case would give "//name".
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

Listing ListFolder(const std::string& folderIn, const ListOptions& options) {
  const std::string folder = folderIn.empty() ? std::string(".") : StripTrailingSeparator(folderIn);
  Listing out;
  Walker w{options, out, {}};
  try {
    w.Walk(folder, "", true);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(folderIn + ": " + e.what());
  }
  const PathOrder byPath;
  std::sort(out.notFiles.begin(), out.notFiles.end(),
            [&](const auto& a, const auto& b) { return byPath(a.first, b.first); });
  if (options.sort == SortOrder::Date) {
    // Each date is read once before sorting, as a comparison that read files would do so many
    // times over.
    std::vector<std::pair<std::time_t, std::string>> keyed;
    keyed.reserve(out.names.size());
    for (const std::string& n : out.names) {
      const std::string path = EntryPath(folder, n);
      // The date taken wins, then the modification time; a file with neither keeps 0.
      std::time_t t = 0;
      if (const auto taken = picture::ReadDateTaken(path)) {
        t = taken->seconds;
      } else {
        struct stat st;
        if (stat(path.c_str(), &st) == 0) t = st.st_mtime;
      }
      keyed.emplace_back(t, n);
    }
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : byPath(a.second, b.second);
    });
    for (size_t i = 0; i < keyed.size(); ++i) out.names[i] = std::move(keyed[i].second);
  } else {
    std::sort(out.names.begin(), out.names.end(), byPath);
  }
  return out;
}

std::vector<std::string> ListPictures(const std::string& folder, const ListOptions& options) {
  return ListFolder(folder, options).names;
}

// Folders would fall into the last case, but Walk deals with them before calling this.
std::string NotAFile(const std::string& name, unsigned mode) {
  const char* kind = S_ISFIFO(mode)   ? "a pipe (FIFO)"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "no regular file";
  return name + ": it is " + kind + ", not a picture file";
}

std::string PassedOverSummary(const std::map<std::string, int>& passedOver) {
  std::vector<std::pair<int, std::string>> kinds;
  int total = 0;
  for (const auto& [ext, n] : passedOver) kinds.emplace_back(n, ext), total += n;
  if (total == 0) return {};
  // The map delivers extensions in order and the stable sort keeps that order among equal counts.
  // Two without extension, two .gif and five .txt give "passed over 9 files: 5 .txt, 2 without
  // extension, 2 .gif".
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string s = "passed over " + std::to_string(total) + (total == 1 ? " file: " : " files: ");
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (i) s += ", ";
    s += std::to_string(kinds[i].first) + " " +
         (kinds[i].second.empty() ? "without extension" : kinds[i].second);
  }
  return s;
}

}  // namespace app
