/*
 * Turns failures into Chinese text for the user, in two layers. WriteReason gives a short reason
 * from an error number or, when that is 0, from what the file system shows. FailureText wraps a
 * subject and detail into one sentence per failure kind. ExportErrorText picks that subject out of
 * the export options before handing over to FailureText, while the recording text uses WriteReason
 * directly.
 */
#include "app/gui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "platform/media/sink.h"
#include "recorder/screencam.h"

namespace app {

namespace {

// The texts of this file are translated in the context "app::Messages".
struct Messages {
  Q_DECLARE_TR_FUNCTIONS(app::Messages)
};
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// A number other than 0 is answered inside the switch, an unlisted one with the number itself in
// the text. Only 0 goes on to look at the file.
QString WriteReason(int errnum, const QString& file) {
  switch (errnum) {
    case ENOSPC:
    case EDQUOT: return Messages::tr("磁盘已满");
    case EACCES:
    case EPERM: return Messages::tr("没有写入这个文件夹的权限");
    case ENOENT:
    case ENOTDIR: return Messages::tr("文件夹不存在");
    case EROFS: return Messages::tr("磁盘是只读的");
    case EISDIR: return Messages::tr("这是一个文件夹");
    case EFBIG: return Messages::tr("文件太大");
    case EIO: return Messages::tr("磁盘读写出错");
    case 0: break;
    default: return Messages::tr("系统错误 %1").arg(errnum);
  }
  if (file.isEmpty()) return Messages::tr("无法写入");
  const QFileInfo f(file);
  // The order matters: a folder also exists without being a regular file, so it must be caught
  // before the next test. Likewise a missing parent folder has to be named before asking whether
  // it is writable.
  if (f.isDir()) return Messages::tr("这是一个文件夹");
  if (f.exists() && !f.isFile()) return Messages::tr("这不是普通文件");
  if (!f.absoluteDir().exists()) return Messages::tr("文件夹不存在");
  if (!QFileInfo(f.absolutePath()).isWritable()) return Messages::tr("没有写入这个文件夹的权限");
  return Messages::tr("无法写入");
}

QString FailureText(ErrorKind kind, const QString& subject, const QString& detail) {
  switch (kind) {
    case ErrorKind::CannotWrite:
      // No error number reaches this point, so 0 makes WriteReason examine the path as it is now.
      // The two-argument arg fills both places in one pass, so a "%2" inside a file name stays as
      // it is.
      return Messages::tr("无法写入视频文件：%1（%2）").arg(subject, WriteReason(0, subject));
    case ErrorKind::DiskFull: return Messages::tr("磁盘已满，无法写入视频文件：%1").arg(subject);
    case ErrorKind::InputMissing: return Messages::tr("找不到图片文件夹：%1").arg(subject);
    case ErrorKind::NotAShow:
      return Messages::tr("既不是图片文件夹，也不是放映文件：%1").arg(subject);
    case ErrorKind::ShowFileMistake: return Messages::tr("放映文件有错误：%1").arg(detail);
    case ErrorKind::NotReadable: return Messages::tr("无法读取图片文件夹：%1").arg(subject);
    case ErrorKind::NoPictures: return Messages::tr("文件夹里没有图片：%1").arg(subject);
    case ErrorKind::PicturesUnreadable:
      return Messages::tr("文件夹里的图片都无法读取：%1").arg(subject);
    case ErrorKind::OutputIsInput:
      return Messages::tr("视频文件不能是要放映的图片：%1").arg(subject);
    case ErrorKind::Music: return Messages::tr("背景音乐无法使用：%1（%2）").arg(subject, detail);
    case ErrorKind::Cancelled: return Messages::tr("已取消导出，没有留下文件。");
    case ErrorKind::Usage:
    case ErrorKind::Failed:
    case ErrorKind::None: break;
  }
  return Messages::tr("出错了：%1").arg(detail);
}

QString ExportErrorText(const RenderResult& r, const RenderOptions& o) {
  QString subject;
  switch (r.kind) {
    case ErrorKind::CannotWrite:
    case ErrorKind::DiskFull:
    case ErrorKind::OutputIsInput: subject = Q(o.output); break;
    // The first song stands for the whole list; front() on an empty list would be undefined.
    case ErrorKind::Music: subject = o.audio.empty() ? QString() : Q(o.audio.front()); break;
    case ErrorKind::Usage:
    case ErrorKind::Failed:
    case ErrorKind::None: return Messages::tr("导出失败：%1").arg(Q(r.error));
    default: subject = Q(o.folder); break;
  }
  return FailureText(r.kind, subject, Q(r.error));
}

QString RecordingErrorText(const QString& file, int errnum) {
  const QString reason = WriteReason(errnum, file);
  // A name from which no container can be told counts as AVI and gets the AVI heading too.
  if (media::ContainerOf(file.toStdString()).value_or(media::Container::Avi) ==
      media::Container::Avi)
    return QString::fromUtf8(recorder::kMsgCreate) + "\n" +
           Messages::tr("%1：%2").arg(file, reason);
  return Messages::tr("无法写入视频文件：%1\n%2").arg(file, reason);
}

QString PictureErrorText(const std::string& path, const std::string& error) {
  const QFileInfo f(Q(path));
  const QString name = f.fileName();
  // What the file system shows about the file says it in Chinese; the loader's own words
  // (which part of the file is wrong) follow for the rest.
  QString reason;
  if (!f.exists()) reason = Messages::tr("文件已不在");
  else if (!f.isFile()) reason = Messages::tr("这不是普通文件");
  else if (!f.isReadable()) reason = Messages::tr("没有读取这个文件的权限");
  else if (f.size() == 0) reason = Messages::tr("文件是空的");
  else reason = Messages::tr("文件已损坏，或不是能读取的图片格式");
  QString detail = Q(error);
  // The name is already in the first line: for a.png, "a.png: bad header" becomes "bad header",
  // the 2 being the colon and the space.
  if (detail.startsWith(name + ": ")) detail = detail.mid(name.size() + 2);
  return Messages::tr("无法读取图片：%1\n%2\n（%3）").arg(name, reason, detail);
}

}  // namespace app
