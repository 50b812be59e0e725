// The pictures of a folder, as the slideshow plays them.
#pragma once
#include <string>
#include <vector>

// The file patterns of the picture formats the loader knows, joined by ';'.
extern const char* const kPictureMask;  // "*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf"

// The names (without folder) of the regular, visible files in folder whose extension matches
// one of the patterns (in any letter case), sorted case-insensitively in the user's locale.
// A trailing separator on folder makes no difference. Throws std::runtime_error when the
// folder cannot be read.
std::vector<std::string> ListPictures(const std::string& folder);

// folder without one trailing separator.
std::string StripTrailingSeparator(const std::string& folder);
// The path of a playlist entry: folder + "/" + name.
std::string EntryPath(const std::string& folder, const std::string& name);
