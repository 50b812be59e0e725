// Show files: every setting read, every error named by file and line, and the file a folder
// gives read back the same.
#include "app/showfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace app {

namespace {

void Touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "x";
}

std::string Write(const testsupport::TempDir& d, const std::string& text) {
  const std::string p = d.File("show.txt");
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

}  // namespace

TEST(ShowFile, ReadsEverySetting) {
  testsupport::TempDir d;
  Touch(d.File("pictures/IMG_0001.heic"));
  Touch(d.File("pictures/IMG 0002.jpg"));
  Touch(d.File("more/b.png"));
  Touch(d.File("more/a.jpg"));
  Touch(d.File("more/notes.txt"));
  const std::string p = Write(
      d,
      "\xEF\xBB\xBF# comments and blank lines are ignored\n"
      "\n"
      "title 我们的假期 2026 | 3s\n"
      "pictures/IMG_0001.heic  hold=4s  effect=\"Fade\"  caption=\"Lake at dawn\"   # and a note\n"
      "\"pictures/IMG 0002.jpg\" effect=5 caption=\"他说 \\\"你好\\\"\" hold=500ms\r\n"
      "more/ hold=1.5s\n"
      "title The end\n");
  const ShowFile s = ReadShowFile(p);
  ASSERT_EQ(s.entries.size(), 6u);
  const auto& t = s.entries[0];
  EXPECT_EQ(t.path, "");
  EXPECT_EQ(t.title, "我们的假期 2026");
  EXPECT_EQ(t.holdMs, 3000u);
  const auto& a = s.entries[1];
  EXPECT_EQ(a.path, d.File("pictures/IMG_0001.heic"));
  EXPECT_EQ(a.holdMs, 4000u);
  EXPECT_EQ(a.style, effects::FindStyle("Fade"));
  EXPECT_EQ(a.caption, "Lake at dawn");
  const auto& b = s.entries[2];
  EXPECT_EQ(b.path, d.File("pictures/IMG 0002.jpg"));
  EXPECT_EQ(b.style, 5);
  EXPECT_EQ(b.caption, "他说 \"你好\"");
  EXPECT_EQ(b.holdMs, 500u);
  // A folder: its pictures in the show's order, each with the line's settings.
  EXPECT_EQ(s.entries[3].path, d.File("more/a.jpg"));
  EXPECT_EQ(s.entries[4].path, d.File("more/b.png"));
  EXPECT_EQ(s.entries[4].holdMs, 1500u);
  EXPECT_FALSE(s.entries[4].caption);
  EXPECT_EQ(s.entries[5].title, "The end");
  EXPECT_EQ(s.entries[5].holdMs, 3000u);  // a title's own time by default
}

TEST(ShowFile, ErrorsNameTheFileTheLineAndTheProblem) {
  testsupport::TempDir d;
  Touch(d.File("a.jpg"));
  Touch(d.File("empty/notes.txt"));
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"missing.jpg", ":2: no such picture 'missing.jpg'"},
      {"a.jpg speed=2", ":2: unknown setting 'speed=2'"},
      {"a.jpg caption", ":2: unknown setting 'caption'"},
      {"a.jpg hold=soon", ":2: hold=soon: not a time"},
      {"a.jpg hold=0s", ":2: hold=0s: out of range (1ms to 3600s)"},
      {"a.jpg hold=3601s", ":2: hold=3601s: out of range (1ms to 3600s)"},
      {"a.jpg hold=0.0001", ":2: hold=0.0001: out of range (1ms to 3600s)"},
      {"a.jpg hold=-3", ":2: hold=-3: not a time"},
      {"a.jpg effect=\"Spin around\"", ":2: effect=Spin around: no such effect"},
      {"a.jpg effect=999", ":2: effect=999: no such effect"},
      {"a.jpg caption=\"open", ":2: a quote is not closed"},
      {"title | 3s", ":2: a title needs its text"},
      {"title Hello | 3 days", ":2: '3 days' is not a time"},
      {"title Hello | 0ms", ":2: '0ms' is out of range (1ms to 3600s)"},
      {"empty/", ":2: no pictures in the folder 'empty/'"},
  };
  for (const auto& c : cases) {
    const std::string p = Write(d, std::string("a.jpg\n") + c.line + "\n");
    try {
      ReadShowFile(p);
      ADD_FAILURE() << c.line << " was accepted";
    } catch (const ShowFileError& e) {
      EXPECT_NE(std::string(e.what()).find(p + c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadShowFile(Write(d, "# nothing\n\n")), ShowFileError);
  EXPECT_THROW(ReadShowFile(d.File("none.txt")), ShowFileError);
}

TEST(ShowFile, TimesAndTheFileOfAFolderReadBack) {
  const struct {
    const char* text;
    std::optional<uint32_t> ms;
  } times[] = {{"4", 4000},
               {"4s", 4000},
               {"1.5s", 1500},
               {"500ms", 500},
               {"0.25", 250},
               {"", std::nullopt},
               {"s", std::nullopt},
               {"1.2.3", std::nullopt},
               {".5s", std::nullopt},
               {"2h", std::nullopt},
               {"0ms", std::nullopt},
               {"9999999", std::nullopt},
               {"3600", 3600000},
               {"3600.0004", 3600000},
               {"0.0004", std::nullopt}};
  for (const auto& t : times) EXPECT_EQ(ParseShowTime(t.text), t.ms) << "'" << t.text << "'";

  testsupport::TempDir d;
  const std::vector<std::string> names = {"plain.jpg", "with space.png", "quote\"d.bmp",
                                          "title page.jpg", "#1.png"};
  for (const std::string& n : names) Touch(d.File("pics/" + n));
  const std::string text = ShowFileFor("pics", names);
  const std::string p = Write(d, text);
  const ShowFile s = ReadShowFile(p);
  ASSERT_EQ(s.entries.size(), names.size()) << text;
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(s.entries[i].path, d.File("pics/" + names[i])) << text;
}

}  // namespace app
