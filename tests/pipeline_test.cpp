// The render pipeline against its reference path (every frame built as its step comes, one
// picture decoded ahead, the encoder in line): the same bytes for every kind of show. Each
// render runs in a process of its own, as bitmap handles (which some effects seed from) count
// from the process's start.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QIFENG_BIN;

using testsupport::Slurp;

// The demo pictures (six formats, several sizes) and two photos larger than the player, one
// of them portrait.
class PipelineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir;
    pics_ = dir_->File("pics");
    const std::string make = (fs::path(kBin).parent_path() / "qifeng-make-pictures").string();
    ASSERT_EQ(testsupport::Run("'" + make + "' '" + pics_ + "' 12").code, 0);
    const int sizes[][2] = {{700, 420}, {300, 560}};
    for (int i = 0; i < 2; ++i) {
      QImage img(sizes[i][0], sizes[i][1], QImage::Format_RGB32);
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          img.setPixel(x, y, qRgb(x * 7 + i * 40, y * 3, (x ^ y) & 255));
      ASSERT_TRUE(img.save(QString::fromStdString(pics_ + "/photo " + std::to_string(i) + ".jpg"),
                           nullptr, 90));
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  std::string Render(const std::string& name, const std::string& path, const std::string& opts) {
    const std::string out = dir_->File(name);
    const testsupport::Proc p =
        testsupport::Run("QIFENG_RENDER_PATH=" + path + " " + kBin + " render '" + pics_ +
                         "' -o '" + out + "' --size 160x120 -q " + opts);
    EXPECT_EQ(p.code, 0) << opts << ": " << p.err;
    return Slurp(out);
  }

  static testsupport::TempDir* dir_;
  static std::string pics_;
};
testsupport::TempDir* PipelineTest::dir_ = nullptr;
std::string PipelineTest::pics_;

TEST_F(PipelineTest, SameBytesAsTheReferencePath) {
  const char* cases[] = {
      "",  // sequential from the first effect
      "--order random --seed 5",  // any effect, seeds from handles included
      "--style 169",  // Dissolve: its pattern from Image's handle
      "--style 172 --step 3",  // Channel Mix
      "--style 150",  // a sweep turning by the handle's parity
      "--style 65",  // an uneven shred: the running generator
      "--style 124 --step 9",  // a speckle: the running generator
      "--order random --seed 9 --step 50",  // steps that the recorder never films
      "--order random --seed 2 --step 7 --exact-timing --delay 17",
      "--whole-frame --background blur --resize cover --order random --seed 4",
      "--motion random --seed 3 --style 169",  // pictures that move while they are held
      "--style 7 --interval 150 --keyint 1 --quality 9000 --no-center --stretch --frame-width 5",
  };
  for (const char* opts : cases) {
    const std::string want = Render("ref.avi", "reference", opts);
    const std::string got = Render("new.avi", "pipeline", opts);
    ASSERT_GT(want.size(), 10000u) << opts;
    EXPECT_TRUE(got == want) << "the file differs with options '" << opts << "'";
  }
}

}  // namespace
