// The commands' outputs as a user (or another user) meets them: signals, names, inputs.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QIFENG_BIN;

std::string Q(const std::string& s) { return "'" + s + "'"; }

void Pictures(const std::string& dir, int n, int w = 32, int h = 24) {
  fs::create_directories(dir);
  for (int i = 0; i < n; ++i) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(40 * i, 255 - 40 * i, 90));
    ASSERT_TRUE(img.save(QString::fromStdString(dir + "/p" + std::to_string(i + 1) + ".png")));
  }
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

using testsupport::Slurp;

}  // namespace

// A command ended by a signal while it writes leaves no temporary behind, and ends as the
// signal says (render stops gracefully, encode dies of it).
TEST(Outputs, SignalsLeaveNoTemporary) {
  for (const char* sig : {"INT", "TERM", "HUP", "PIPE"}) {
    testsupport::TempDir d;
    Pictures(d.File("pics"), 3);
    ASSERT_EQ(testsupport::Run("mkfifo " + Q(d.File("fifo"))).code, 0);
    // encode blocks on a stream that sends nothing; render plays an hour-long show.
    const std::string cmds[] = {
        kBin + " encode --size 8x8 -i " + Q(d.File("fifo")) + " -o " + Q(d.File("out.avi")) +
            " & exec 3>" + Q(d.File("fifo")),
        kBin + " render " + Q(d.File("pics")) + " -o " + Q(d.File("out.avi")) +
            " --size 64x48 --interval 3600000 -q &",
    };
    for (const std::string& cmd : cmds) {
      const std::string script =
          "(" + cmd + " pid=$!; for i in $(seq 100); do ls -a " + Q(d.path()) +
          " | grep -q '~qf' && break; sleep 0.05; done; sleep 0.2; kill -s " + sig +
          " $pid; for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; "
          "kill -KILL $pid 2>/dev/null; wait $pid; echo $?)";
      testsupport::Proc p = testsupport::Run(script);
      EXPECT_NE(p.out, "137\n") << sig << " did not end " << cmd;
      EXPECT_NE(p.out, "0\n") << sig << ": " << cmd;
      EXPECT_EQ(Entries(d.path()), (std::vector<std::string>{"fifo", "pics"}))
          << sig << ": " << cmd << "\n"
          << p.err;
    }
  }
}

TEST(Outputs, AnInputPictureIsNeverTheOutput) {
  testsupport::TempDir d;
  Pictures(d.File("pics"), 2);
  const std::string p1 = d.File("pics/p1.png"), p2 = d.File("pics/p2.png");
  const std::string before = Slurp(p1);
  const std::string ab = " --style 3 --from " + Q(p1) + " --to " + Q(p2);
  // A video name that is a picture of the folder (a picture named as a video would be too).
  fs::create_symlink(p1, d.File("show.avi"));
  for (const std::string& cmd : {
           kBin + " render " + Q(d.File("pics")) + " --size 32x24 -q -o " + Q(d.File("show.avi")),
           kBin + " render " + Q(d.File("pics/")) + " --size 32x24 -q -o " +
               Q(d.File("pics/../show.avi")),
           kBin + " frame" + ab + " --progress 50 -o " + Q(p1),
           kBin + " transition" + ab + " --step 50 -o " + Q(p2),
       }) {
    testsupport::Proc p = testsupport::Run(cmd);
    EXPECT_EQ(p.code, 1) << cmd << "\n" << p.err;
    EXPECT_NE(p.err.find("is one of the input pictures"), std::string::npos) << cmd << "\n"
                                                                             << p.err;
  }
  // A picture's own name is not even a video's.
  testsupport::Proc p =
      testsupport::Run(kBin + " render " + Q(d.File("pics")) + " --size 32x24 -q -o " + Q(p1));
  EXPECT_EQ(p.code, 2) << p.err;
  EXPECT_EQ(Slurp(p1), before);
  EXPECT_EQ(Entries(d.File("pics")), (std::vector<std::string>{"p1.png", "p2.png"}));
  EXPECT_TRUE(fs::is_symlink(d.File("show.avi")));
}

// The longest names a folder takes are written like any other.
TEST(Outputs, TheLongestNamesAreAccepted) {
  testsupport::TempDir d;
  Pictures(d.File("pics"), 2);
  const std::string name = std::string(250, 'v') + ".avi";  // 254 bytes
  const std::string out = d.File(name);
  testsupport::Proc p =
      testsupport::Run(kBin + " render " + Q(d.File("pics")) + " --size 32x24 -q -o " + Q(out));
  EXPECT_EQ(p.code, 0) << p.err;
  EXPECT_TRUE(fs::is_regular_file(out));
  fs::remove(out);
  p = testsupport::Run("head -c 256 /dev/zero | " + kBin + " encode --size 8x8 -i - -o " + Q(out));
  EXPECT_EQ(p.code, 0) << p.err;
  EXPECT_TRUE(fs::is_regular_file(out));
  EXPECT_EQ(Entries(d.path()), (std::vector<std::string>{"pics", name}));
}
