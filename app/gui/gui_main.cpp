// qifeng-gui: the program block. The application, its title, the main window, the loop.
#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/gui/mainwindow.h"
#include "app/gui/translation.h"

using namespace app;

// Without a display Qt aborts with a message about its plugins: say what is wrong instead.
static bool HasDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "-platform")) return true;
  return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

int main(int argc, char** argv) {
  if (!HasDisplay(argc, argv)) {
    std::fprintf(stderr,
                 "qifeng-gui: no display to open the window on (DISPLAY is not set); "
                 "use qifeng render on the command line\n");
    return 1;
  }
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8(kAppTitle));
  QFont font;
  font.setFamilies({"Tahoma", "Noto Sans CJK SC"});  // Chinese text falls back to the CJK face
  font.setPixelSize(11);
  QApplication::setFont(font);
  InstallTranslations(app, MessagesLanguage());
  TF_QUINTARO window;
  // qifeng-gui FOLDER|SHOW.txt: that show, arranged in the storyboard.
  const QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i)
    if (!args[i].startsWith('-')) {
      window.OpenOnStart(args[i]);
      break;
    }
  window.show();
  return app.exec();
}
