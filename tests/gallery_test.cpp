// qifeng gallery: a picture of every built effect at 25, 50 and 75 %, and the page showing them.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "effects/registry.h"
#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

// Runs the program once, then checks the page and the picture files it left against the effects
// table compiled into the test.
TEST(Gallery, EveryEffectAtThreeProgressValues) {
  testsupport::TempDir dir;
  const std::string out = dir.File("g");
  testsupport::Proc p =
      testsupport::Run(std::string(QIFENG_BIN) + " gallery -o '" + out + "' --size 48x36");
  ASSERT_EQ(p.code, 0) << p.err;
  std::ifstream f(out + "/index.html");
  // The extra parentheses keep this from being parsed as a function declaration. A page that could
  // not be opened reads as an empty string, so the searches below fail.
  const std::string html((std::istreambuf_iterator<char>(f)), {});
  int pictures = 0;
  // Styles count from 1 but the table from 0: style 5 is Effects[4], and its pictures are
  // 005-25.png, 005-50.png and 005-75.png.
  for (int s = 1; s <= effects::kEffectCount; ++s) {
    EXPECT_NE(html.find("id=\"style" + std::to_string(s) + "\""), std::string::npos) << s;
    EXPECT_NE(html.find(effects::Effects[s - 1].Name), std::string::npos) << s;
    for (int pct : {25, 50, 75}) {
      char name[32];
      std::snprintf(name, sizeof name, "%03d-%d.png", s, pct);
      QImage img(QString::fromStdString(out + "/" + name));
      // A missing or undecodable file loads as a null image of size 0x0, so this also checks that
      // the picture exists.
      EXPECT_EQ(img.size(), QSize(48, 36)) << name;
      EXPECT_NE(html.find(name), std::string::npos) << name;
      ++pictures;
    }
  }
  EXPECT_EQ(pictures, 3 * effects::kEffectCount);
  // Half-way through "Reveal from left" the left half shows the second picture, the right
  // half the first.
  QImage half(QString::fromStdString(out + "/005-50.png"));
  QImage start(QString::fromStdString(out + "/005-25.png"));
  // Of 48 columns the reveal has covered about 12 at 25 % and 24 at 50 %, so column 47 shows the
  // first picture in both.
  EXPECT_EQ(half.pixel(47, 18), start.pixel(47, 18));
  EXPECT_NE(half.pixel(1, 18), half.pixel(47, 18));
}

TEST(Gallery, PicturesOfTheUsersOwnAndErrors) {
  testsupport::TempDir dir;
  // Neither shape matches the 4:3 output. Fitted whole, the 30x60 picture would cover only columns
  // 12 to 27, so blue at column 1 shows it fills the frame.
  QImage a(200, 100, QImage::Format_RGB32), b(30, 60, QImage::Format_RGB32);
  a.fill(qRgb(200, 0, 0));
  b.fill(qRgb(0, 0, 200));
  ASSERT_TRUE(a.save(QString::fromStdString(dir.File("a.png"))));
  ASSERT_TRUE(b.save(QString::fromStdString(dir.File("b.png"))));
  const std::string bin = QIFENG_BIN;
  testsupport::Proc p =
      testsupport::Run(bin + " gallery -o '" + dir.File("g") + "' --size 40x30 --from '" +
                       dir.File("a.png") + "' --to '" + dir.File("b.png") + "'");
  ASSERT_EQ(p.code, 0) << p.err;
  // At 75 % the reveal reaches about column 30 of 40, between the two columns sampled.
  QImage done(QString::fromStdString(dir.File("g/005-75.png")));
  EXPECT_EQ(done.pixel(1, 15), qRgb(0, 0, 200));  // the second picture, scaled to the size
  EXPECT_EQ(done.pixel(38, 15), qRgb(200, 0, 0));  // the first still at the right edge
  // One picture without the other is a usage error, code 2; an unreadable file below gives 1.
  EXPECT_EQ(testsupport::Run(bin + " gallery -o '" + dir.File("h") + "' --from '" +
                             dir.File("a.png") + "'")
                .code,
            2);
  p = testsupport::Run(bin + " gallery -o '" + dir.File("h") + "' --from '" + dir.File("none.png") +
                       "' --to '" + dir.File("b.png") + "'");
  EXPECT_EQ(p.code, 1);
  EXPECT_NE(p.err.find("none.png"), std::string::npos) << p.err;
}
