// qifeng-gui started on an X server of its own (Xvfb), beside one picture; the screen is read
// back with ImageMagick's import and checked: the picture is in the player and the panel's
// Chinese labels are drawn as distinct glyphs, not as boxes of a missing font. Then a window
// manager (openbox) frames the window late: its title bar must be on the screen.
// Exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

constexpr QRgb kLeft = 0xFF20C040, kRight = 0xFFE03080;  // the picture's two halves
constexpr int kPicW = 300, kPicH = 200;

int failures = 0;
void Check(bool ok, const QString& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
  if (!ok) ++failures;
}

int Count(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) | 0xFF000000) == c;
  return n;
}

// The ink of one glyph cell: dark pixels on the light panel, as a bit pattern.
QVector<bool> Ink(const QImage& img, int x0, int y0, int w, int h) {
  QVector<bool> ink;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) ink.push_back(qGray(img.pixel(x, y)) < 140);
  return ink;
}

// A label of n CJK glyphs drawn left-aligned at (x, y), 11 pixels each, within 13 rows.
void CheckGlyphs(const QImage& img, const char* name, int x, int y, int n) {
  QVector<QVector<bool>> cells;
  for (int i = 0; i < n; ++i) cells.push_back(Ink(img, x + 11 * i, y, 11, 13));
  bool inked = true, distinct = true;
  for (int i = 0; i < n; ++i) {
    inked &= std::count(cells[i].begin(), cells[i].end(), true) >= 10;
    for (int j = 0; j < i; ++j) {
      int diff = 0;
      for (int k = 0; k < cells[i].size(); ++k) diff += cells[i][k] != cells[j][k];
      distinct &= diff >= 10;
    }
  }
  Check(inked, QString("%1: every glyph has ink").arg(name));
  Check(distinct,
        QString("%1: the glyphs differ from each other (no missing-glyph boxes)").arg(name));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) {
    std::printf("SKIP: Xvfb is not installed (scripts/install-deps installs it)\n");
    return 77;
  }
  const QString import = QStandardPaths::findExecutable("import");
  if (import.isEmpty()) {
    std::printf("FAIL: ImageMagick's import is missing (scripts/install-deps installs it)\n");
    return 1;
  }

  QTemporaryDir dir;
  const QString exe = dir.filePath("qifeng-gui");
  if (!QFile::copy(QIFENG_GUI_BIN, exe)) {
    std::printf("FAIL: cannot copy %s\n", QIFENG_GUI_BIN);
    return 1;
  }
  QFile::setPermissions(exe, QFile::permissions(QIFENG_GUI_BIN));
  QImage pic(kPicW, kPicH, QImage::Format_RGB32);
  pic.fill(kLeft);
  for (int y = 0; y < kPicH; ++y)
    for (int x = kPicW / 2; x < kPicW; ++x) pic.setPixel(x, y, kRight);
  pic.save(dir.filePath("picture.png"));

  // Xvfb picks a free display itself and names it on the descriptor given: two tests started
  // at once never share a server.
  QProcess server;
  server.setProcessChannelMode(QProcess::SeparateChannels);
  server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
  if (!server.waitForStarted(10000)) {
    std::printf("FAIL: Xvfb does not start\n");
    return 1;
  }
  QByteArray number;
  while (!number.contains('\n') && server.state() == QProcess::Running &&
         server.waitForReadyRead(60000))
    number += server.readAllStandardOutput();
  bool numbered = false;
  const int display = number.trimmed().toInt(&numbered);
  if (!numbered) {
    std::printf("FAIL: Xvfb names no display (%s)\n",
                qPrintable(QString::fromUtf8(server.readAllStandardError())));
    return 1;
  }
  const QString disp = QString(":%1").arg(display);

  const QString xwininfo = QStandardPaths::findExecutable("xwininfo");
  const QString xprop = QStandardPaths::findExecutable("xprop");
  if (xwininfo.isEmpty() || xprop.isEmpty()) {
    std::printf("FAIL: xwininfo or xprop is missing (scripts/install-deps installs x11-utils)\n");
    return 1;
  }
  QProcess gui;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", disp);
  auto run = [&](const QString& exe, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  // The main window's X window (by its title), or empty.
  auto windowId = [&] {
    for (const QString& line : run(xwininfo, {"-root", "-tree"}).split('\n'))
      if (line.contains(QString::fromUtf8("图片转视频工具")) && !line.contains("1x1+"))
        return line.trimmed().section(' ', 0, 0);
    return QString();
  };
  // The top-left corner of the window's client area on the screen.
  auto origin = [&](const QString& id) {
    const QString info = run(xwininfo, {"-id", id});
    auto field = [&](const char* name) {
      const int at = int(info.indexOf(name));
      return at < 0 ? 0 : info.mid(at + int(strlen(name))).section('\n', 0, 0).trimmed().toInt();
    };
    return QPoint(field("Absolute upper-left X:"), field("Absolute upper-left Y:"));
  };
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("QT_FONT_DPI", "96");  // design pixels are screen pixels
  gui.setProcessEnvironment(env);
  gui.setProcessChannelMode(QProcess::ForwardedChannels);
  gui.start(exe, {});
  gui.waitForStarted(5000);

  // The first transition starts a second after start and lasts about 0.6 s.
  // Not beside the program: the window lists its own folder, and a screenshot written there
  // would join the show (as a picture, or as a broken one while it is being written).
  QTemporaryDir shots;
  const QString shotPath = shots.filePath("shot.png");
  QImage shot;
  bool picture = false;
  QPoint at;
  // A loaded machine may take a while to start the program: up to a minute.
  QElapsedTimer since;
  since.start();
  while (!picture && gui.state() == QProcess::Running && since.elapsed() < 60000) {
    QThread::msleep(500);
    QProcess grab;
    grab.start(import, {"-display", disp, "-window", "root", shotPath});
    if (!grab.waitForFinished(10000) || grab.exitCode() != 0) continue;
    shot = QImage(shotPath);
    if (shot.isNull()) continue;
    // Without a window manager to frame it, the window leaves room for a frame at the top.
    const QString id = windowId();
    if (id.isEmpty()) continue;
    at = origin(id);
    const QImage player = shot.copy(at.x(), at.y() + 96, shot.width(), shot.height() - 96);
    picture = Count(player, kLeft) >= kPicW * kPicH / 2 * 9 / 10 &&
              Count(player, kRight) >= kPicW * kPicH / 2 * 9 / 10;
  }
  const QString keep = qEnvironmentVariable("QIFENG_SCREENSHOT");
  if (!keep.isEmpty() && !shot.isNull()) shot.save(keep);

  Check(!shot.isNull(), "a screenshot was taken");
  Check(picture, "the picture is shown in the player, at its own size");
  if (!shot.isNull()) {
    CheckGlyphs(shot, "图片文件夹", at.x() + 384, at.y() + 13, 5);
    CheckGlyphs(shot, "视频文件", at.x() + 384, at.y() + 37, 4);
  }

  // A window manager that frames the window only after it has been shown, without the window
  // being told of the frame (started now): the title bar is on the screen all the same.
  const QString openbox = QStandardPaths::findExecutable("openbox");
  QProcess wm;
  if (!openbox.isEmpty()) {
    wm.setProcessEnvironment(env);
    wm.start(openbox, {});
    QString where;
    bool onScreen = false;
    since.restart();
    while (!onScreen && since.elapsed() < 20000) {
      QThread::msleep(300);
      const QString id = windowId();
      if (id.isEmpty()) continue;
      const QStringList e =
          run(xprop, {"-id", id, "_NET_FRAME_EXTENTS"}).section('=', 1).split(',');
      if (e.size() != 4) continue;
      const QPoint p = origin(id);
      const int left = e[0].trimmed().toInt(), top = e[2].trimmed().toInt();
      where = QString("client at %1,%2, frame %3 left, %4 top")
                  .arg(p.x())
                  .arg(p.y())
                  .arg(left)
                  .arg(top);
      onScreen = top > 0 && p.x() - left >= 0 && p.y() - top >= 0;
    }
    Check(onScreen, "framed late, the window's title bar is on the screen (" + where + ")");
    wm.terminate();
    if (!wm.waitForFinished(5000)) wm.kill();
  } else {
    std::printf("skip the window manager's part: openbox is not installed\n");
  }

  gui.terminate();
  if (!gui.waitForFinished(5000)) gui.kill();
  server.terminate();
  if (!server.waitForFinished(5000)) server.kill();
  return failures ? 1 : 0;
}
