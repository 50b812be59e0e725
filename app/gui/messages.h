// What the window and the export dialog say when something fails: chosen by the failure's
// kind and the system's error number, never read out of an English message; naming the
// user's own files, each on one line.
#pragma once
#include <QString>
#include <string>

#include "app/render.h"

namespace app {

// Why a file could not be written, from the system's error number; 0 (no number) gives what
// the file system shows about the file's folder.
QString WriteReason(int errnum, const QString& file = {});
// A failure of kind about subject (the file, folder, show file or song it concerns), in
// Chinese; detail is the failure's own message, shown where the kind alone says too little.
QString FailureText(ErrorKind kind, const QString& subject, const QString& detail);
// The export's failure r of the options o, in Chinese, on one line.
QString ExportErrorText(const RenderResult& r, const RenderOptions& o);
// The box of a recording (创建视频) whose file could not be created or written: an AVI file
// keeps its first line, "Error Creating AVI file".
QString RecordingErrorText(const QString& file, int errnum);
// A picture that cannot be read: its name and, in Chinese, what the file system shows of it
// (gone, empty, not readable; else damaged or of no format that can be read), then the
// loader's own detail.
QString PictureErrorText(const std::string& path, const std::string& error);

}  // namespace app
