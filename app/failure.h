// How a request to render (or to play) a show fails: a kind the window and the export dialog
// choose their own text by, and a message of one line that names the user's file.
#pragma once
#include <stdexcept>
#include <string>

namespace app {

enum class ErrorKind {
  None,
  Usage,  // options that do not go together (music into a GIF, …)
  InputMissing,  // no such folder or show file
  NotAShow,  // neither a folder nor a show file: a picture, a device, a file of no UTF-8 text
  ShowFileMistake,  // a line of the show file is wrong (the message gives its number)
  NotReadable,  // the folder or the show file cannot be read
  NoPictures,  // the folder holds no picture
  PicturesUnreadable,  // none of the pictures could be read (with --strict: one of them)
  OutputIsInput,  // the output names one of the files the show reads
  CannotWrite,  // the output cannot be created or written (a folder, a device, no permission)
  DiskFull,  // the output could not be written for want of space
  Music,  // a song cannot be used, or is too short for the show
  Cancelled,  // stopped by the user (Ctrl-C, 取消导出)
  Failed,  // anything else
};

// The kind of a failure to write a file, from the system's error number.
ErrorKind WriteErrorKind(int errnum);

class RenderError : public std::runtime_error {
 public:
  RenderError(ErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  ErrorKind Kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

}  // namespace app
