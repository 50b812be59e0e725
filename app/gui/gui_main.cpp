// qifeng-gui: the program block. The application, its title, the main window, the loop.
#include <QApplication>
#include <QFont>

#include "app/gui/mainwindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromUtf8(kAppTitle));
  QFont font;
  font.setFamilies({"Tahoma", "Noto Sans CJK SC"});  // Chinese text falls back to the CJK face
  font.setPixelSize(11);
  QApplication::setFont(font);
  TF_QUINTARO window;
  window.show();
  return app.exec();
}
