// Frames written as picture files, in the format the name's extension asks for.
#pragma once
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"

namespace app {

enum class PictureFormat { Png, Jpeg, Bmp, WebP };

// The format of a name's extension (.png, .jpg, .jpeg, .bmp, .webp, any letter case); false for
// any other.
bool PictureFormatOf(const std::string& path, PictureFormat& format);
// The format an output name asks for. A device or pipe without one of the extensions gets PNG;
// any other name throws UsageError ("OPT takes a name ending in .png, .jpg, .jpeg, .bmp or
// .webp, not 'x.tif'").
PictureFormat OutputPictureFormat(const std::string& path, const std::string& opt = "-o");

// Writes b (its fourth byte ignored) to path. PNG goes through libpng at a fast setting (zlib
// level 1, run-length strategy, the Up filter: about four times faster than the library's
// default and as small on photographs); JPEG and WebP at quality 90. False when the file could
// not be written whole (a full disk included).
bool WritePicture(const gdi::Bitmap& b, const std::string& path, PictureFormat format);
inline bool WritePng(const gdi::Bitmap& b, const std::string& path) {
  return WritePicture(b, path, PictureFormat::Png);
}

// WritePicture into path through a temporary (app/tempoutput.h): the whole picture or nothing.
// A device or pipe is written straight through. Throws std::runtime_error with one line.
void WritePictureFile(const gdi::Bitmap& b, const std::string& path, PictureFormat format,
                      const std::vector<std::string>& inputs = {});

}  // namespace app
