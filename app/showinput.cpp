/*
 * Resolves a name, or a show already in memory, into one ShowInput, so that later code need not
 * ask where the pictures came from. A show file supplies absolute paths and leaves folder empty; a
 * folder supplies names to be joined to it. Both ways also collect the files that are read.
 */
#include "app/showinput.h"

#include <filesystem>

#include "platform/picture/picture.h"

namespace app {

namespace fs = std::filesystem;

ShowInput ResolveShow(const std::string& path, const ListOptions& listing) {
  ShowInput in;
  in.given = path;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_regular_file(st)) {
    if (picture::HasPictureExtension(path))
      throw RenderError(ErrorKind::NotAShow, path + " is a picture: give a folder or a show file");
    in.show = std::make_shared<const ShowFile>(ReadShowFile(path, listing));
    for (const ShowEntry& e : in.show->entries) {
      // Title cards stay in as "", which keeps names and entries at the same index; inputs leaves
      // them out.
      in.names.push_back(e.path);
      if (!e.path.empty()) in.inputs.push_back(e.path);
    }
    in.inputs.push_back(path);
    in.listedIn = fs::absolute(path).parent_path().string();
    return in;
  }
  // An empty path is left to ListFolder, whose error then becomes InputMissing.
  if (!path.empty() && !fs::is_directory(st))
    throw RenderError(
        fs::exists(st) ? ErrorKind::NotAShow : ErrorKind::InputMissing,
        path + (fs::exists(st) ? ": not a folder or show file" : ": no such folder or show file"));
  Listing l;
  try {
    l = ListFolder(path, listing);
  } catch (const std::exception& e) {
    throw RenderError(path.empty() ? ErrorKind::InputMissing : ErrorKind::NotReadable, e.what());
  }
  in.folder = StripTrailingSeparator(path);
  in.names = std::move(l.names);
  in.passedOver = std::move(l.passedOver);
  in.notFiles = std::move(l.notFiles);
  for (const std::string& name : in.names) in.inputs.push_back(EntryPath(in.folder, name));
  in.listedIn = in.folder;
  return in;
}

ShowInput HeldShow(std::shared_ptr<const ShowFile> show, const std::string& given) {
  ShowInput in;
  in.given = given;
  if (!show) return in;
  for (const ShowEntry& e : show->entries) {
    in.names.push_back(e.path);
    if (!e.path.empty()) in.inputs.push_back(e.path);
  }
  std::error_code ec;
  if (!show->path.empty()) {
    // A folder is no input itself, only the place where names are put.
    if (fs::is_directory(show->path, ec)) {
      in.listedIn = StripTrailingSeparator(show->path);
    } else {
      in.inputs.push_back(show->path);
      in.listedIn = fs::absolute(show->path).parent_path().string();
    }
  }
  // Moved last, because the code above still reads through show.
  in.show = std::move(show);
  return in;
}

}  // namespace app
