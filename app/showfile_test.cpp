// Show files: every setting read, every error named by file and line, and the file a folder
// gives read back the same.
#include "app/showfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "effects/registry.h"
#include "tests/support/testsupport.h"

namespace app {

namespace {

// Creates the parent folders because ofstream does not. The content is no real image, which is
// enough here: the reader looks at a file's existence and type, not at its bytes.
void Touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "x";
}

// Every call in one TempDir overwrites the same show.txt. Binary mode keeps the "\r\n" and the
// byte-order mark exactly as given.
std::string Write(const testsupport::TempDir& d, const std::string& text) {
  const std::string p = d.File("show.txt");
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

}  // namespace

// One file mixes a byte-order mark, a comment, a blank line, a CRLF ending, quoted paths and
// values, a folder and titles with and without a time, so the forms are also tried next to each
// other.
TEST(ShowFile, ReadsEverySetting) {
  testsupport::TempDir d;
  Touch(d.File("pictures/IMG_0001.heic"));
  Touch(d.File("pictures/IMG 0002.jpg"));
  Touch(d.File("more/b.png"));
  Touch(d.File("more/a.jpg"));
  // Must not turn up among the entries, though it lies in the listed folder.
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
  // One title, two pictures, two more from the folder and the closing title.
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
  // This line ends in CRLF straight after 500ms, so the value is right only if the "\r" was
  // dropped.
  EXPECT_EQ(b.holdMs, 500u);
  // A folder: its pictures in the show's order, each with the line's settings.
  EXPECT_EQ(s.entries[3].path, d.File("more/a.jpg"));
  // b.png was created before a.jpg, so the order comes from the listing and not from creation.
  EXPECT_EQ(s.entries[4].path, d.File("more/b.png"));
  EXPECT_EQ(s.entries[4].holdMs, 1500u);
  // Each line starts a fresh entry, so the captions of earlier lines do not carry over.
  EXPECT_FALSE(s.entries[4].caption);
  EXPECT_EQ(s.entries[5].title, "The end");
  EXPECT_EQ(s.entries[5].holdMs, 3000u);  // a title's own time by default
}

TEST(ShowFile, ErrorsNameTheFileTheLineAndTheProblem) {
  testsupport::TempDir d;
  Touch(d.File("a.jpg"));
  Touch(d.File("empty/notes.txt"));
  // A pipe has a picture's name but would block a reader that opened it; the show reader judges it
  // by its status alone.
  ASSERT_EQ(mkfifo(d.File("pipe.jpg").c_str(), 0600), 0);
  // Each text starts at the line number and may stop before the end of the message, since it is
  // searched for as a part of it.
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"missing.jpg", ":2: no such picture 'missing.jpg'"},
      {"pipe.jpg", ":2: 'pipe.jpg': it is a pipe (FIFO), not a picture file"},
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
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.line << " was accepted";
    } catch (const ShowFileError& e) {
      // Putting p in front checks that the message names the file as it was given to the reader.
      EXPECT_NE(std::string(e.what()).find(p + c.says), std::string::npos) << e.what();
    }
  }
  // A file with only comments is readable but has no entries; the next one does not exist at all.
  EXPECT_THROW(ReadShowFile(Write(d, "# nothing\n\n")), ShowFileError);
  EXPECT_THROW(ReadShowFile(d.File("none.txt")), ShowFileError);
}

TEST(ShowFile, TimesAndTheFileOfAFolderReadBack) {
  // The last rows sit at the edges: 3600.0004 is 3600000.4 ms and rounds down into the range,
  // 0.0004 is 0.4 ms and falls short of the half that would round up to 1.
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
  // Apart from the first, these names hold a space, a quote or a "#", each of which the writer has
  // to quote.
  const std::vector<std::string> names = {"plain.jpg", "with space.png", "quote\"d.bmp",
                                          "title page.jpg", "#1.png"};
  for (const std::string& n : names) Touch(d.File("pics/" + n));
  // The folder is relative, so the lines read pics/name and resolve against the folder of
  // show.txt, which is where the pictures were made.
  const std::string text = ShowFileFor("pics", names);
  const std::string p = Write(d, text);
  const ShowFile s = ReadShowFile(p);
  ASSERT_EQ(s.entries.size(), names.size()) << text;
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(s.entries[i].path, d.File("pics/" + names[i])) << text;
}

}  // namespace app

namespace app {

// What the writer writes the reader reads back unchanged: titles with quotes, bars and
// line breaks, Chinese names, names with newlines, controls and stray bytes, every setting.
// The text holds no control character, and a second writing gives the same text.
TEST(ShowFile, WrittenShowsReadBackUnchanged) {
  testsupport::TempDir d;
  // The names are written relative to show/, so "title" and "title page.jpg" stand at the start of
  // their lines, where they would read as titles if unquoted. " lead.jpg" would lose its space to
  // trimming, and the name with a line break would split into two lines.
  const std::vector<std::string> names = {"假期/湖边 日出.jpg", "plain.jpg",
                                          "quote\"d.png",       "back\\slash.png",
                                          "new\nline.jpg",      "tab\tand\x1b[31mred.png",
                                          "bad\xff\xfe.jpg",    "title",
                                          "title page.jpg",     "#1.png",
                                          "c1\xc2\x9b.png",     " lead.jpg"};
  std::vector<ShowEntry> entries;
  auto title = [&](const std::string& text, uint32_t ms) {
    ShowEntry& e = entries.emplace_back();
    e.title = text;
    e.holdMs = ms;
  };
  title("我们的假期 2026", 3000);
  // The bar would be taken for the start of the time and the line break for the end of the title,
  // so both depend on quoting.
  title("他说 \"你好\" | 再见\n第二行", 1500);
  title("\"quoted\"", 250);
  // Keeps its outer spaces only when quoted, because unquoted titles are trimmed.
  title(" spaced ", 4000);
  for (size_t i = 0; i < names.size(); ++i) {
    Touch(d.File("show/" + names[i]));
    ShowEntry e;
    e.path = d.File("show/" + names[i]);
    // The steps of 3, 4 and 5 overlap differently from name to name, so settings appear alone and
    // together. i = 3 gets 3500 ms, and i = 5 gets style 65 % 172 + 1 = 66. No entry has both a
    // style and a random effect: the writer would drop the style and the comparison would fail.
    if (i % 3 == 0) e.holdMs = uint32_t(500 + 1000 * i);
    if (i % 4 == 1) e.style = int(i * 13 % 172 + 1);
    if (i % 4 == 2) e.randomEffect = true;
    if (i % 5 == 0) e.caption = "湖 \"lake\"\nline \\ two";
    // Present but empty, which the comparison tells apart from an entry with no caption.
    if (i % 5 == 1) e.caption = "";
    if (i % 5 == 2) e.captionFrom = CaptionFrom::Date;
    if (i % 5 == 3) e.captionFrom = CaptionFrom::Name;
    entries.push_back(e);
  }
  // Lies outside show/, so its path has to stay absolute; style 0 has to come out as a number.
  entries.emplace_back().path = d.File("elsewhere.jpg");
  entries.back().style = 0;
  Touch(d.File("elsewhere.jpg"));
  const std::string file = d.File("show/show.txt");
  SaveShowFile(file, entries);
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Unsigned, so the bytes of Chinese text count as 0x80 and above rather than as negative values
  // below 0x20.
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c) << "\n" << text;
  // Both bytes of this control character are above 0x20 and pass the loop, hence a check of its
  // own.
  EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\"假期/湖边 日出.jpg\""), std::string::npos) << text;  // as it stands
  EXPECT_NE(text.find("\n" + d.File("elsewhere.jpg") + " effect=0\n"), std::string::npos);
  const ShowFile back = ReadShowFile(file);
  ASSERT_EQ(back.entries.size(), entries.size()) << text;
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_TRUE(back.entries[i] == entries[i])
        << i << ": " << back.entries[i].path << "|" << back.entries[i].title << "\n"
        << text;
  // Uses the folder the file was saved in as base, so the absolute paths that were read shrink to
  // the same relative ones.
  EXPECT_EQ(WriteShowText(back.entries, d.File("show")), text);
}

// Files written by hand before escapes existed read as they did; quoted titles take a bar.
TEST(ShowFile, QuotedTitlesAndEscapes) {
  testsupport::TempDir d;
  Touch(d.File("a b.jpg"));
  Touch(d.File("x\\y.jpg"));
  // The raw strings hold a bar inside quotes, quotes inside an unquoted title, an escape that does
  // not exist, \x20 for the space in a path and \x4 with one digit too few.
  const ShowFile s = ReadShowFile(Write(d,
                                        "title \"A | B\" | 2s\n"
                                        "title plain \"words\" inside | 1s\n"
                                        "title \"\\u not an escape\"\n"
                                        "\"a\\x20b.jpg\" caption=\"C:\\path\\x4\"\n"
                                        "\"x\\\\y.jpg\" effect=random caption-from=name\n"));
  ASSERT_EQ(s.entries.size(), 5u);
  EXPECT_EQ(s.entries[0].title, "A | B");
  EXPECT_EQ(s.entries[0].holdMs, 2000u);
  EXPECT_EQ(s.entries[1].title, "plain \"words\" inside");
  EXPECT_EQ(s.entries[2].title, "\\u not an escape");
  // The line has no bar, so the title gets the default time.
  EXPECT_EQ(s.entries[2].holdMs, 3000u);
  EXPECT_EQ(s.entries[3].path, d.File("a b.jpg"));
  EXPECT_EQ(s.entries[3].caption, "C:\\path\\x4");  // unknown escapes stand for themselves
  EXPECT_TRUE(s.entries[4].randomEffect);
  EXPECT_EQ(s.entries[4].captionFrom, CaptionFrom::Name);
  // The first text already fails on its first line, where the unquoted b.jpg is taken for a
  // setting; the second gets as far as the value of caption-from.
  for (const char* bad : {"a b.jpg\ncaption-from=when", "\"a b.jpg\" caption-from=when"}) {
    EXPECT_THROW(ReadShowFile(Write(d, bad)), ShowFileError) << bad;
  }
}

}  // namespace app
