#include "app/playlist.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>

const char* const kPictureMask = "*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";

namespace {

bool MatchesMask(const std::string& name) {
  static const char* const kExts[] = {"png", "jpg", "jpeg", "bmp", "ico", "emf", "wmf"};
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return std::find_if(std::begin(kExts), std::end(kExts), [&](const char* e) { return ext == e; }) !=
         std::end(kExts);
}

}  // namespace

std::string StripTrailingSeparator(const std::string& folder) {
  if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
    return folder.substr(0, folder.size() - 1);
  return folder;
}

std::string EntryPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

std::vector<std::string> ListPictures(const std::string& folderIn) {
  const std::string folder = folderIn.empty() ? std::string(".") : StripTrailingSeparator(folderIn);
  DIR* d = opendir(folder.c_str());
  if (!d) throw std::runtime_error(folderIn + ": " + std::strerror(errno));
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.' || !MatchesMask(name)) continue;  // hidden or other
    struct stat st;
    if (stat(EntryPath(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  closedir(d);
  QCollator coll;
  coll.setCaseSensitivity(Qt::CaseInsensitive);
  coll.setNumericMode(false);
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const int c = coll.compare(QString::fromStdString(a), QString::fromStdString(b));
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}
