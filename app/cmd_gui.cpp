// qifeng gui: runs the qifeng-gui program that sits beside this one, with the arguments given.
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/cliargs.h"
#include "app/commands.h"

namespace app {

HelpPage GuiHelp() {
  return {"usage: qifeng gui [FOLDER|SHOW.txt] [Qt options]",
          "Starts qifeng-gui, the main window, which sits beside qifeng. A folder or show file\n"
          "given is played at start and arranged in the storyboard; the rest are Qt's own\n"
          "options (for instance -platform offscreen).",
          {}};
}

int CmdGui(const Args& args) {
  // The words go on to the other program unparsed, so help has to be caught here, wherever it
  // stands among them.
  for (const std::string& a : args)
    if (a == "-h" || a == "--help") throw cli::HelpRequested{};
  char self[PATH_MAX];
  // readlink adds no closing zero, so the string below is built from the length n.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "qifeng gui: cannot find the program's own folder: %s\n",
                 std::strerror(errno));
    return 1;
  }
  std::string path(self, size_t(n));
  // Keeps the slash: /opt/bin/qifeng gives /opt/bin/qifeng-gui.
  path = path.substr(0, path.rfind('/') + 1) + "qifeng-gui";
  if (access(path.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "qifeng gui: %s: %s (built with QIFENG_GUI=ON?)\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  std::vector<char*> argv;
  argv.push_back(path.data());
  // execv wants writable char pointers, so they point into this copy, which must live until the
  // call.
  std::vector<std::string> copy(args);
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  // Reached only when execv fails, since on success it does not return.
  std::fprintf(stderr, "qifeng gui: %s: %s\n", path.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace app
