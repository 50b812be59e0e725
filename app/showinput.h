// What a show is made of, decided once from the name the user gave: a folder's pictures, or a
// show file's entries. The renderer, the export and the window's slideshow all start here.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/failure.h"
#include "app/playlist.h"
#include "app/showfile.h"

namespace app {

struct ShowInput {
  std::string given;  // the name as the user gave it
  // Where the names resolve (EntryPath): the folder without a trailing separator; empty for a
  // show file, whose names are absolute.
  std::string folder;
  std::shared_ptr<const ShowFile> show;  // the show file, when given one
  // The playlist: names in folder, or the show file's pictures ("" for a title card). Empty
  // for a folder without pictures.
  std::vector<std::string> names;
  std::map<std::string, int> passedOver;  // a folder's files that are no picture, by extension
  // Entries named as pictures that are no regular file, and why (Listing::notFiles).
  std::vector<std::pair<std::string, std::string>> notFiles;
  // Every file the show reads (its pictures, and the show file itself): what no output may
  // replace.
  std::vector<std::string> inputs;
  // Where a name without a folder is put (the video's, in the window): the folder, or the
  // show file's own folder.
  std::string listedIn;

  bool IsShowFile() const { return show != nullptr; }
};

// Reads path as a folder (listed once, by listing) or a show file (read and checked whole).
// Throws RenderError: InputMissing ("X: no such folder or show file"), NotAShow ("photo.jpg
// is a picture: give a folder or a show file", "X: not a show file (not UTF-8 text)", "X: not
// a folder or show file"), NotReadable, ShowFileMistake. A folder without pictures is no
// error here: names is empty and the caller says so its own way.
ShowInput ResolveShow(const std::string& path, const ListOptions& listing = {});

// A show held in memory (the window's storyboard) as the name given stands for: its entries,
// their pictures as inputs (and show.path when it is a file), names without a folder put
// where show.path is (the folder, or the show file's folder).
ShowInput HeldShow(std::shared_ptr<const ShowFile> show, const std::string& given);

}  // namespace app
