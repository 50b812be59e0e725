// qifeng gallery -o DIR [--size WxH] [--from A --to B]: a picture of every effect at 25, 50
// and 75 %, and an index.html that shows them with their numbers and names.
#include <QImage>

#include <cstring>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "app/cliargs.h"
#include "app/commands.h"
#include "app/picturefile.h"
#include "app/printsafe.h"
#include "app/tempoutput.h"
#include "effects/registry.h"
#include "platform/picture/picture.h"
#include "player/offline.h"
#include "samples/picturegen.h"

namespace app {

namespace {

constexpr const char* kGalleryUsage = "usage: qifeng gallery -o DIR [--size WxH] [--from A --to B]";
constexpr const char* kGalleryAbout =
    "A picture of every effect at 25, 50 and 75 % in DIR (made when missing), and DIR/index.html\n"
    "that shows them with their numbers and names.";

// Empty from and to mean that generated pictures are used; CmdGallery insists that both are given
// or neither.
struct GalleryArgs {
  std::string out, from, to;
  int32_t w = 320, h = 240;
};
using G = GalleryArgs;
using V = const std::string&;

const cli::Option<G> kGalleryOptions[] = {
    {"-o, --output", "DIR", "the folder written (required)", [](G& g, V v, V) { g.out = v; }},
    {"--size", "WxH", "the pictures' size (default 320x240)",
     [](G& g, V v, V n) { cli::ParseSize(v, g.w, g.h, n); }},
    {"--from", "A", "the picture the transitions start from, scaled to the size",
     [](G& g, V v, V) { g.from = v; }},
    {"--to", "B", "the picture they go to (default: two generated ones)",
     [](G& g, V v, V) { g.to = v; }},
};
// Used for the picture files and again for the page; the two loops must also build the names
// alike, such as 005-25.png for style 5 at 25 percent.
constexpr int kShots[] = {25, 50, 75};

// Proportions are given up so that both pictures come out at exactly w by h: a square one is
// squeezed into 320x240. A picture already of that size skips the scaling.
std::shared_ptr<const TGraphic> Graphic(const QImage& src, int w, int h) {
  if (src.width() == w && src.height() == h) return GraphicFromImage(src);
  return GraphicFromImage(src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// A picture given by the user, drawn at the gallery's size.
std::shared_ptr<const TGraphic> UserPicture(const std::string& path, int w, int h) {
  std::shared_ptr<const TGraphic> g = LoadGraphic(path, WarningsOf("gallery"));
  // The graphic is drawn into a bitmap first, since the scaling in Graphic needs pixels in a
  // QImage.
  gdi::Bitmap full(g->Width(), g->Height());
  g->Draw(full, 0, 0);
  QImage img(full.Width(), full.Height(), QImage::Format_RGB32);
  // Copied row by row, so nothing is assumed about the order or padding of rows in either image.
  // Both hold four bytes per pixel.
  for (int y = 0; y < full.Height(); ++y)
    std::memcpy(img.scanLine(y), full.Scanline(y), size_t(full.Width()) * 4);
  return Graphic(img, w, h);
}

// Goes through the text once, byte by byte, so an ampersand that an escape brings in is not
// escaped again. The bytes of a UTF-8 letter pass unchanged, as none of them equals one of the
// four characters.
std::string Html(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default: o += c;
    }
  }
  return o;
}

}  // namespace

HelpPage GalleryHelp() { return {kGalleryUsage, kGalleryAbout, cli::Infos(kGalleryOptions)}; }

// Writes the pictures first and index.html last, so a run that fails on a picture leaves no new
// page. Wrong options throw; the failures handled here print a message and return 1.
int CmdGallery(const Args& args) {
  GalleryArgs g;
  cli::Parse(args, kGalleryOptions, g);
  if (g.out.empty()) throw UsageError("no output folder given (-o DIR)");
  // Unequal emptiness means that exactly one of the two was given.
  if (g.from.empty() != g.to.empty()) throw UsageError("--from and --to go together");
  const std::string &out = g.out, &from = g.from, &to = g.to;
  const int32_t w = g.w, h = g.h;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(out, ec);
  // The error code covers a folder that could not be made; the second test covers a path that
  // exists as something else, where the code may hold no error.
  if (ec || !fs::is_directory(out)) {
    std::fprintf(stderr, "qifeng gallery: cannot make %s: %s\n", printsafe::Name(out).c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return 1;
  }

  // Shared by the threads as a read-only model: a worker copies it and sets the style in its own
  // copy.
  player::OfflineTransition base;
  if (from.empty()) {
    base.base = Graphic(picturegen::Make(w, h, 1), w, h);
    base.image = Graphic(picturegen::Make(w, h, 2), w, h);
  } else {
    base.base = UserPicture(from, w, h);
    base.image = UserPicture(to, w, h);
  }

  std::vector<std::string> inputs;
  if (!from.empty()) inputs = {from, to};
  // The frames, styles shared out among a few threads.
  std::atomic<int> next{1};
  std::atomic<bool> failed{false};
  auto work = [&] {
    // The atomic increment hands a style number to one thread alone. Counting starts at 1 because
    // 0 stands for no effect. After a failure no further style is begun.
    for (int s; (s = next++) <= effects::kEffectCount && !failed;) {
      player::OfflineTransition t = base;
      t.style = s;
      for (int pct : kShots) {
        char name[64];
        std::snprintf(name, sizeof name, "%03d-%d.png", s, pct);
        // An exception leaving a thread would end the program, so it is turned into the flag here.
        // The remaining percentages of this style are still tried.
        try {
          app::WritePictureFile(player::RenderFrame(t, pct), (fs::path(out) / name).string(),
                                app::PictureFormat::Png, inputs);
        } catch (const std::exception&) {
          failed = true;
        }
      }
    }
  };
  std::vector<std::thread> pool;
  // hardware_concurrency may return 0 when the count is unknown, which becomes one thread; 32
  // cores become eight.
  const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  for (unsigned i = 0; i < n; ++i) pool.emplace_back(work);
  // The workers use local variables by reference, so they must be finished before the function
  // goes on to return.
  for (auto& t : pool) t.join();
  if (failed) {
    std::fprintf(stderr, "qifeng gallery: cannot write the pictures into %s\n",
                 printsafe::Name(out).c_str());
    return 1;
  }

  const std::string index = (fs::path(out) / "index.html").string();
  // Optional, so that construction can fail inside the try while the object lives on until Commit.
  std::optional<app::TempOutput> tmp;
  try {
    tmp.emplace(index);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qifeng gallery: %s\n", printsafe::Line(e.what()).c_str());
    return 1;
  }
  std::ofstream html(tmp->OpenPath());
  // The page shows the pictures at most 200 pixels wide: the default 320 is shown at 200, while
  // 160 stays 160. The files keep their full size.
  html << "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
          "<title>qifeng: the transition effects</title>\n<style>\n"
          "body{font-family:sans-serif;background:#1b1b1b;color:#ddd;margin:24px}\n"
          "h1{font-weight:normal}\n"
          ".fx{display:inline-block;margin:0 18px 22px 0;vertical-align:top}\n"
          ".fx h2{font-size:14px;font-weight:normal;margin:0 0 6px}\n"
          ".fx b{color:#fff;margin-right:6px}\n"
          ".fx img{width:"
       << std::min(w, 200) << "px;margin-right:4px;border:1px solid #444}\n"
       << "</style></head><body>\n"
          "<h1>The transition effects at 25, 50 and 75 %</h1>\n";
  for (int s = 1; s <= effects::kEffectCount; ++s) {
    // Styles count from 1 and the table from 0, so style 1 is Effects[0].
    html << "<div class=\"fx\" id=\"style" << s << "\"><h2><b>" << s << "</b>"
         << Html(effects::Effects[s - 1].Name) << "</h2>";
    for (int pct : kShots) {
      char name[64];
      std::snprintf(name, sizeof name, "%03d-%d.png", s, pct);
      html << "<img src=\"" << name << "\" alt=\"" << s << " at " << pct << " %\" title=\"" << pct
           << " %\">";
    }
    html << "</div>\n";
  }
  html << "</body></html>\n";
  // Closing flushes the buffered text, so a full disk may show up only now. The stream is
  // therefore tested after the close and before Commit.
  html.close();
  try {
    if (!html) throw std::runtime_error("cannot write " + index);
    tmp->Commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qifeng gallery: %s\n", printsafe::Line(e.what()).c_str());
    return 1;
  }
  std::fprintf(stderr, "qifeng gallery: %s\n", printsafe::Name(index).c_str());
  return 0;
}

}  // namespace app
