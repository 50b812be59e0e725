// The command line as a user meets it: help, usage errors, names and numbers, what is printed.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <future>

#include "tests/support/process.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// The build must define QIFENG_BIN as the path of the program under test. The folder of that
// program must also hold qifeng-make-pictures, which one test looks for beside it.
const std::string kBin = QIFENG_BIN;

// Single quotes keep the shell from touching blanks, newlines, # and escape characters in a name.
// The text itself must hold no single quote, since that would end the quoting early.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Runs the command lines at once, a few at a time: each is a process of its own.
std::vector<testsupport::Proc> RunAll(const std::vector<std::string>& cmds) {
  // The futures are kept until all commands have started: a future from std::async waits in its
  // destructor, so dropping each one at once would run the commands one after another. Each task
  // copies its command line and so depends on nothing in the loop.
  std::vector<std::future<testsupport::Proc>> f;
  for (const std::string& c : cmds)
    f.push_back(std::async(std::launch::async, [c] { return testsupport::Run(c); }));
  std::vector<testsupport::Proc> r;
  // Results are collected in the order of the commands, not in the order they finish, so result i
  // belongs to command i. The callers rely on this when they index their case tables.
  for (auto& x : f) r.push_back(x.get());
  return r;
}

// Without a newline, find gives npos and substr then returns the whole text, so an unfinished line
// or an empty output needs no special case.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

using testsupport::Slurp;

// ASSERT needs a function returning void, and when saving fails it leaves only this helper: the
// failure is recorded, but the calling test goes on.
void Picture(const std::string& path, int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  // One white pixel a row makes a diagonal. The remainder keeps x inside a picture taller than it
  // is wide: at 32 x 40, row 35 gets its pixel in column 3.
  for (int y = 0; y < h; ++y) img.setPixel(y % w, y, qRgb(255, 255, 255));  // something to move
  ASSERT_TRUE(img.save(QString::fromStdString(path)));
}

struct Fixture {
  // The folder must stay the first member: members are initialised in the order they are declared,
  // and a, b and pics take their paths from it.
  testsupport::TempDir d;
  std::string a = d.File("a.png"), b = d.File("b.png"), pics = d.File("pics");
  Fixture() {
    Picture(a, 32, 24, qRgb(200, 30, 30));
    Picture(b, 32, 24, qRgb(30, 30, 200));
    // The folder has to exist before the picture is saved, since QImage::save creates none. It
    // holds a single picture, which is why the render tests expect "1 picture" in the summary.
    fs::create_directory(pics);
    Picture(pics + "/1.png", 40, 30, qRgb(10, 200, 10));
  }
  // The blanks at both ends let callers put this directly after a file name and add a further
  // option directly behind it.
  std::string ab() const { return " --from " + Q(a) + " --to " + Q(b) + " "; }
};

}  // namespace

// Each command line with its exit code and the first line it prints (standard output, or
// standard error when that is all there is).
TEST(CommandLine, HelpAndUsageErrors) {
  Fixture f;
  const std::string out = f.d.File("out.png"), ab = f.ab();
  struct Case {
    std::string args;
    int code;
    std::string first;  // the whole first line; "..." at the end: its beginning
  } cases[] = {
      {"", 2, "usage: qifeng COMMAND [options]"},
      {"--help", 0, "usage: qifeng COMMAND [options]"},
      {"-h", 0, "usage: qifeng COMMAND [options]"},
      {"help", 0, "usage: qifeng COMMAND [options]"},
      {"--version", 0, "qifeng 0.1..."},
      {"help render", 0,
       "usage: qifeng render FOLDER|SHOW.txt -o OUT.avi|.mp4|.webm|.gif [options]"},
      {"help nosuch", 2, "qifeng: unknown command 'nosuch' (see qifeng --help)"},
      {"nosuch", 2, "qifeng: unknown command 'nosuch' (see qifeng --help)"},
      {"render --help", 0,
       "usage: qifeng render FOLDER|SHOW.txt -o OUT.avi|.mp4|.webm|.gif [options]"},
      {"render -h", 0, "usage: qifeng render FOLDER|SHOW.txt -o OUT.avi|.mp4|.webm|.gif [options]"},
      {"render pics -o x.avi --step 0 --help", 0,
       "usage: qifeng render FOLDER|SHOW.txt -o OUT.avi|.mp4|.webm|.gif [options]"},
      {"frame --help", 0,
       "usage: qifeng frame --style N|NAME --from A --to B --progress P -o OUT.png [options]"},
      {"transition -h", 0,
       "usage: qifeng transition --style N|NAME --from A --to B -o OUT [options]"},
      {"encode --help", 0,
       "usage: qifeng encode --size WxH -i FRAMES -o OUT.avi|.mp4|.webm|.gif [options]"},
      {"gallery --help", 0, "usage: qifeng gallery -o DIR [--size WxH] [--from A --to B]"},
      {"effects --help", 0, "usage: qifeng effects"},
      {"gui --help", 0, "usage: qifeng gui [FOLDER|SHOW.txt] [Qt options]"},
      {"effects extra", 2,
       "qifeng effects: unexpected argument 'extra' (see qifeng effects --help)"},
      {"render --bogus", 2, "qifeng render: unknown option --bogus (see qifeng render --help)"},
      {"render " + Q(f.pics) + " -o x.avi --step", 2,
       "qifeng render: --step needs a value (N) (see qifeng render --help)"},
      {"render " + Q(f.pics) + " -o x.avi --step=0", 2,
       "qifeng render: --step takes a number from 1 to 100, not '0' (see qifeng render --help)"},
      {"render " + Q(f.pics) + " -o x.avi --strict=1", 2,
       "qifeng render: --strict takes no value (see qifeng render --help)"},
      {"render " + Q(f.pics), 2,
       "qifeng render: no output file given (-o OUT.avi) (see qifeng render --help)"},
      {"render " + Q(f.pics) + " -o x.avi --order up", 2,
       "qifeng render: --order takes sequential, random or fixed, not 'up' (see qifeng render "
       "--help)"},
      {"render " + Q(f.pics) + " -o x.avi --style 173", 2,
       "qifeng render: --style takes 0 to 172 or an effect name (qifeng effects), not '173' (see "
       "qifeng render --help)"},
      {"frame --style x --progress 5 -o " + Q(out) + ab, 2,
       "qifeng frame: --style takes 0 to 172 or an effect name (qifeng effects), not 'x' (see "
       "qifeng frame --help)"},
      {"transition --style Nope -o " + Q(out) + ab, 2,
       "qifeng transition: --style takes 0 to 172 or an effect name (qifeng effects), not 'Nope' "
       "(see qifeng transition --help)"},
      {"frame --style 3 --progress 5 -o " + Q(f.d.File("x.tif")) + ab, 2,
       "qifeng frame: -o takes a name ending in .png, .jpg, .jpeg, .bmp or .webp, not '" +
           f.d.File("x.tif") + "' (see qifeng frame --help)"},
      {"transition --style 3 -o " + Q(f.d.File("t%d-%s.png")) + ab, 2,
       "qifeng transition: -o takes %d or %0Nd for the number and %% for a percent sign, not '" +
           f.d.File("t%d-%s.png") + "' (see qifeng transition --help)"},
      {"transition --style 3 -o " + Q(f.d.File("t%d-%d.png")) + ab, 2,
       "qifeng transition: -o takes one number pattern..."},
      {"frame --style 3 --progress 101 -o " + Q(out) + ab, 2,
       "qifeng frame: --progress takes a number from 0 to 100, not '101' (see qifeng frame "
       "--help)"},
      {"frame --style 3 -o " + Q(out) + ab, 2,
       "qifeng frame: --progress is required (see qifeng frame --help)"},
      {"encode --size 8x8 -i - -o", 2,
       "qifeng encode: -o needs a value (OUT) (see qifeng encode --help)"},
      {"gallery", 2, "qifeng gallery: no output folder given (-o DIR) (see qifeng gallery --help)"},
  };
  std::vector<std::string> cmds;
  // Standard input is empty, so a command that reads it gets the end of input at once instead of
  // waiting and holding up the test.
  for (const Case& c : cases) cmds.push_back(kBin + " " + c.args + " </dev/null");
  const std::vector<testsupport::Proc> procs = RunAll(cmds);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const testsupport::Proc& p = procs[i];
    EXPECT_EQ(p.code, c.code) << c.args << "\n" << p.out << p.err;
    // Help goes to standard output and errors to standard error. Whichever has text is compared,
    // with standard output first, so a row need not say which one it means.
    const std::string first = FirstLine(p.out.empty() ? p.err : p.out);
    // For "qifeng 0.1..." only the first 10 characters are compared, so the rest of the version
    // may change. The length test comes first because size() - 3 would wrap round for a shorter
    // text.
    if (c.first.size() > 3 && c.first.compare(c.first.size() - 3, 3, "...") == 0)
      EXPECT_EQ(first.substr(0, c.first.size() - 3), c.first.substr(0, c.first.size() - 3))
          << c.args;
    else EXPECT_EQ(first, c.first) << c.args;
    // Success must leave standard error empty. A failure must be a single line: the first newline
    // is also the last character. The bare command is excepted, since it exits with 2 but answers
    // with the usage text.
    if (c.code == 0) {
      EXPECT_EQ(p.err, "") << c.args;
    } else if (!c.args.empty()) {
      EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << "one line: " << p.err;
    }
  }
  // Several of the failing frame and transition rows name this file as their output, so its
  // absence shows that a usage error is found before anything is written.
  EXPECT_FALSE(fs::exists(out));
}

// Numbers and colours: exactly the documented forms.
// qifeng-make-pictures takes -h and --help as help, never as the folder to write into; other
// words starting with - are usage errors, and -- lets a folder start with one.
TEST(CommandLine, MakePicturesTakesHelpAsHelp) {
  testsupport::TempDir d;
  const std::string make = (fs::path(kBin).parent_path() / "qifeng-make-pictures").string();
  for (const char* help : {"--help", "-h"}) {
    // The command runs inside the temporary folder so that a folder wrongly made from the word
    // --help or -h would land there, where the check for emptiness below finds it.
    const testsupport::Proc p =
        testsupport::Run("cd " + Q(d.path()) + " && " + Q(make) + " " + help);
    EXPECT_EQ(p.code, 0) << help;
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // beginning of the text without looking through the rest.
    EXPECT_EQ(p.out.rfind("usage: qifeng-make-pictures DIR [COUNT]\n", 0), 0u) << p.out;
  }
  const struct {
    std::vector<std::string> args;
    std::string says;
  } bad[] = {{{"--count", "3"}, "unknown option --count"},
             {{d.File("x"), "many"}, "COUNT takes a number from 1 to 99999, not 'many'"},
             {{}, "no folder given"}};
  for (const auto& c : bad) {
    // Exec takes the program and its arguments as separate strings, so an empty list in the table
    // really means no argument.
    std::vector<std::string> argv{make};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testsupport::Proc p = testsupport::Exec(argv);
    EXPECT_EQ(p.code, 2) << c.says;
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
  }
  // This has to come before the successful run below, which writes its pictures into the same
  // temporary folder.
  EXPECT_TRUE(fs::is_empty(d.path())) << "nothing written by help or a usage error";
  EXPECT_EQ(testsupport::Exec({make, "--", d.File("-pics"), "2"}).code, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(d.File("-pics")), {}), 2);
}

TEST(CommandLine, NumbersAndColoursTakeExactlyTheirForms) {
  Fixture f;
  // Each option is pasted into a shell command line as it stands, so the rows carry their own
  // quotes: a bare # would start a shell comment, and the blanks in ' 7' would be lost. The handle
  // is bounded by 32 bits: 4294967295 is the largest accepted, and one more is refused.
  struct Case {
    std::string option;
    int code;
  } cases[] = {
      {"--color 00ff00", 0},
      {"--color '#00FF00'", 0},
      {"--color -12345", 2},
      {"--color +12345", 2},
      {"--color 0x1234", 2},
      {"--color ' 12345'", 2},
      {"--color 12345", 2},
      {"--color 1234567", 2},
      {"--color ''", 2},
      {"--color 00ff0g", 2},
      {"--handle 7", 0},
      {"--handle ' 7'", 2},
      {"--handle +7", 2},
      {"--handle '7 '", 2},
      {"--handle 0x7", 2},
      {"--handle -0", 2},
      {"--handle 4294967295", 0},
      {"--handle 4294967296", 2},
      {"--handle 99999999999999999999999", 2},
  };
  std::vector<std::string> cmds;
  // The number of commands so far names the output: n0.png, n1.png and so on. The commands run at
  // the same time, so no two may write to the same file.
  for (const Case& c : cases)
    cmds.push_back(kBin + " frame --style 3 --progress 50 -o " +
                   Q(f.d.File("n" + std::to_string(cmds.size()) + ".png")) + f.ab() + c.option);
  std::vector<testsupport::Proc> procs = RunAll(cmds);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(procs[i].code, cases[i].code) << cases[i].option << "\n" << procs[i].err;
  // The second column is the expected exit code: 2 when the size is refused, 1 when it is accepted
  // and only the folder is missing. Sides are coded in blocks of 4, so 16252 stays as it is while
  // 16253 grows to 16256 and is refused. A long side alone is no obstacle, as 16383x16 shows.
  const std::string sizes[][2] = {{"16252x16252", "1"}, {"16383x16", "1"}, {"16253x16253", "2"},
                                  {"16383x16383", "2"}, {"0x5", "2"},      {"+5x5", "2"},
                                  {"5x 5", "2"},        {"5x5x5", "2"},    {"16384x1", "2"}};
  // A folder that is not there: exit 1 once the options are accepted.
  cmds.clear();
  for (const auto& s : sizes)
    cmds.push_back(kBin + " render " + Q(f.d.File("gone")) + " -o x.avi --size '" + s[0] + "'");
  procs = RunAll(cmds);
  for (size_t i = 0; i < std::size(sizes); ++i)
    EXPECT_EQ(std::to_string(procs[i].code), sizes[i][1]) << sizes[i][0] << "\n" << procs[i].err;
  // The folder is missing here too, yet the message is about the size: the options are checked
  // before the folder is opened.
  testsupport::Proc p = testsupport::Run(kBin + " render gone -o x.avi --size 16383x16383");
  EXPECT_NE(p.err.find("is coded as 16384x16384, more than video decoders accept"),
            std::string::npos)
      << p.err;
}

// A name works where a number does; a name two effects share picks the lower number.
TEST(CommandLine, EffectsByNameOrNumber) {
  Fixture f;
  // Returns the bytes of the written file, so equal results mean identical pictures. Each call
  // needs a file name of its own, or a run that wrote nothing could be compared with an earlier
  // run's file.
  auto frame = [&](const std::string& style, const std::string& name) {
    const std::string out = f.d.File(name);
    testsupport::Proc p =
        testsupport::Run(kBin + " frame --style " + style + " --progress 40 -o " + Q(out) + f.ab());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and the lambda has to
    // return a string.
    EXPECT_EQ(p.code, 0) << style << "\n" << p.err;
    return Slurp(out);
  };
  EXPECT_EQ(frame("'Expand from bottom'", "n.png"), frame("18", "18.png"));
  // Effect 33 bears the same name as 18 but draws another picture; without this check the line
  // above could pass whichever of the two the name selected.
  EXPECT_NE(frame("33", "33.png"), frame("18", "18b.png"));
  EXPECT_EQ(frame("dissolve", "d.png"), frame("169", "169.png"));

  testsupport::Proc p = testsupport::Run(kBin + " effects");
  EXPECT_NE(p.out.find("18\tExpand from bottom\t(also the name of 33)\n"), std::string::npos);
  EXPECT_NE(p.out.find("33\tExpand from bottom\t(the name selects 18)\n"), std::string::npos);
  EXPECT_NE(p.out.find("\n25\tExpand in from top\t(also the name of 34)\n"), std::string::npos);
  EXPECT_NE(p.out.find("\n1\t"), 0u);
  // One line for each listed effect, which is one fewer than the 173 numbers from 0 to 172 that
  // --style accepts.
  EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), 172);
  size_t marks = 0;
  // Stepping at past the start of each match keeps find from returning the same mark for ever.
  for (size_t at = 0; (at = p.out.find("\t(", at)) != std::string::npos; ++at) ++marks;
  // Two names are shared, by 18 and 33 and by 25 and 34. Both numbers of a pair carry a note,
  // which makes four.
  EXPECT_EQ(marks, 4u);
}

TEST(CommandLine, FramesInTheFormatTheirNameSays) {
  Fixture f;
  // The magic bytes identify the real format whatever the name says, and at is where they start. A
  // WebP file opens with RIFF and a four-byte length, so its own mark comes at 8. In "\x89PNG" the
  // escape ends before the P, which is no hexadecimal digit.
  struct Case {
    std::string name;
    std::string magic;
    size_t at;
  } cases[] = {{"f.png", "\x89PNG", 0},
               {"f.JPG", "\xFF\xD8\xFF", 0},
               {"f.jpeg", "\xFF\xD8\xFF", 0},
               {"f.bmp", "BM", 0},
               {"f.webp", "WEBP", 8}};
  for (const Case& c : cases) {
    const std::string out = f.d.File(c.name);
    testsupport::Proc p =
        testsupport::Run(kBin + " frame --style 5 --progress 50 -o " + Q(out) + f.ab());
    // This must stop the test on failure: with no output to read, substr at offset 8 would throw
    // instead of reporting the failed command.
    ASSERT_EQ(p.code, 0) << c.name << "\n" << p.err;
    EXPECT_EQ(Slurp(out).substr(c.at, c.magic.size()), c.magic) << c.name;
    const QImage img(QString::fromStdString(out));
    EXPECT_EQ(img.size(), QSize(32, 24)) << c.name;
  }
  // transition: printf patterns, in the pattern's format; %% is a percent sign.
  testsupport::Proc p = testsupport::Run(kBin + " transition --style 5 --step 25 -o " +
                                         Q(f.d.File("t%03d-100%%.jpg")) + f.ab());
  ASSERT_EQ(p.code, 0) << p.err;
  // A step of 25 gives the frames at 0, 25, 50, 75 and 100 percent: five files, numbered 0 to 4.
  // Both ends are included, and the check after the loop makes sure that no sixth file follows.
  for (int i = 0; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "t%03d-100%%.jpg", i);
    EXPECT_EQ(Slurp(f.d.File(name)).substr(0, 3), "\xFF\xD8\xFF") << name;
  }
  EXPECT_FALSE(fs::exists(f.d.File("t005-100%.jpg")));
  p = testsupport::Run(kBin + " transition --style 5 --step 50 -o " + Q(f.d.File("u%d.png")) +
                       f.ab());
  ASSERT_EQ(p.code, 0) << p.err;
  // A step of 50 gives three frames, at 0, 50 and 100 percent, so the last number is 2. A plain %d
  // adds no zeros in front.
  EXPECT_TRUE(fs::exists(f.d.File("u0.png")) && fs::exists(f.d.File("u2.png")));
}

// What render prints: plurals, the size it had to change and why, the progress line only on a
// terminal; --exact-timing as documented (the file is the same).
TEST(CommandLine, RenderSaysWhatItDid) {
  Fixture f;
  const std::string out = f.d.File("r.avi");
  testsupport::Proc p =
      testsupport::Run(kBin + " render " + Q(f.pics) + " -o " + Q(out) + " --size 62x48");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_NE(p.err.find(": 1 picture, "), std::string::npos) << p.err;
  EXPECT_NE(p.err.find(" frames, "), std::string::npos) << p.err;
  EXPECT_NE(
      p.err.find(
          "; the video is 64x48, not 62x48: Microsoft Video 1 codes whole blocks of 4 x 4 pixels"),
      std::string::npos)
      << p.err;
  // Standard error is a pipe here and not a terminal, so the summary is the only line. The note
  // about the changed size is part of it.
  EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1)
      << "no progress line off a terminal: " << p.err;
  // The message alone would prove little, so ffprobe confirms that the file really has the width
  // of 64 that was announced.
  EXPECT_NE(testsupport::Probe(out, "-show_entries stream=width").find("width=64"),
            std::string::npos);

  // Both sides are already multiples of 4, so nothing is rounded and the summary must not mention
  // another size.
  p = testsupport::Run(kBin + " render " + Q(f.pics) + " -o " + Q(out) + " --size 64x48");
  EXPECT_EQ(p.err.find("the video is"), std::string::npos) << p.err;

  // On a terminal: a progress line that ends at 100 %, then the summary; nothing with -q.
  p = testsupport::Run("script -qec " +
                       Q(kBin + " render " + Q(f.pics) + " -o " + Q(out) + " --size 64x48") +
                       " /dev/null");
  // script runs the command on a pseudo-terminal and passes on its exit code (-e). What the
  // program writes to either stream arrives in p.out, so that is where the checks look. Q is used
  // inside Q here: the inner quotes close the outer ones, so these paths reach the second shell
  // unquoted and must hold no blanks.
  EXPECT_EQ(p.code, 0) << p.out;
  EXPECT_NE(p.out.find("\rqifeng render: 100 %, "), std::string::npos) << p.out;
  EXPECT_NE(p.out.find(" elapsed, 0:00 left"), std::string::npos) << p.out;
  p = testsupport::Run("script -qec " +
                       Q(kBin + " render " + Q(f.pics) + " -o " + Q(out) + " --size 64x48 -q") +
                       " /dev/null");
  EXPECT_EQ(p.code, 0) << p.out;
  EXPECT_EQ(p.out, "");

  const std::string exact = f.d.File("exact.avi");
  ASSERT_EQ(testsupport::Run(kBin + " render " + Q(f.pics) + " -o " + Q(exact) +
                             " --size 64x48 -q --exact-timing")
                .code,
            0);
  // The file in out comes from the last run on the terminal, which used the same pictures and the
  // same size of 64x48. Any change to those options has to be made in both commands.
  EXPECT_TRUE(Slurp(exact) == Slurp(out));
}

// A name can neither send terminal sequences nor fake a line of output.
TEST(CommandLine, NamesArePrintedSafely) {
  Fixture f;
  // The name ends in .png so that render picks it up as a picture. Its newline would start a false
  // message line, and its escape sequence would clear the screen if it were printed raw.
  const std::string bad = f.pics + "/x\nqifeng render: \x1b[2Jdone.png";
  // The temporary stream closes at the end of this statement, so the text is on disk before render
  // starts. It is no picture, so render warns, leaves it out and still succeeds.
  std::ofstream(bad) << "not a picture";
  const std::string out = f.d.File("o\x1b[31m.avi");
  testsupport::Proc p =
      testsupport::Run(kBin + " render " + Q(f.pics) + " -o " + Q(out) + " --size 32x24");
  ASSERT_EQ(p.code, 0) << p.err;
  EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 2) << p.err;  // the warning, the summary
  EXPECT_EQ(p.err.find('\x1b'), std::string::npos) << p.err;
  // The newline appears as the two characters \n and the escape byte as \x1B, so the odd name
  // stays readable within its one line.
  EXPECT_NE(p.err.find("x\\nqifeng render: \\x1B[2Jdone.png"), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("o\\x1B[31m.avi: 1 picture"), std::string::npos) << p.err;
}

// What users type and what they are told: names in lists with spaces around them, effect
// names spelt correctly where the list misspells them, times out of range, captions too long.
TEST(CommandLine, ListsNamesAndMessagesTakeWhatUsersType) {
  Fixture f;
  // Each spelling gives the frame its number gives.
  const struct {
    const char* typed;
    int style;
  } names[] = {{"Push and squeeze down", 135},
               {"Uneven shred from bottom", 76},
               {"rectangles appear from left and disappear to right", 146},
               {"Starburst clockwise from centre", 116},
               {"Build up from bottom", 33}};
  std::vector<std::string> cmds;
  // Each name adds two commands, first as typed and then by number, so entry i writes the files 2i
  // and 2i + 1. The second entry, for example, writes 2.png by name and 3.png by number 76.
  for (const auto& n : names)
    for (const std::string& s : {Q(n.typed), std::to_string(n.style)})
      cmds.push_back(kBin + " frame --style " + s + " --progress 40 -o " +
                     Q(f.d.File(std::to_string(cmds.size()) + ".png")) + f.ab());
  for (const testsupport::Proc& p : RunAll(cmds)) EXPECT_EQ(p.code, 0) << p.err;
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_TRUE(Slurp(f.d.File(std::to_string(2 * i) + ".png")) ==
                Slurp(f.d.File(std::to_string(2 * i + 1) + ".png")))
        << names[i].typed;

  const std::string show = f.d.File("show.txt"), zero = f.d.File("zero.txt");
  // The path in the list is relative to the list's own folder, as the warning expected below shows
  // by naming the picture under pics. The 300 wide letters cannot fit on two lines at 160x90.
  std::ofstream(show) << "pics/1.png effect=\"Push and squeeze up\" caption=\"" +
                             std::string(300, 'W') + "\"\n";
  std::ofstream(zero) << "pics/1.png hold=0s\n";
  // The last row's numbers follow from this length: one picture has a transition of 0.6 s, so 0.9
  // s of music leaves 0.3 s of hold, and half a second of hold would need 1.1 s.
  const std::string song = f.d.File("song.wav");
  testsupport::Run("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=0.9 " +
                   Q(song));
  // The text ends with -o and a blank, so whatever a row adds must begin with the output name.
  const std::string render = kBin + " render " + Q(f.pics) + " --size 64x48 -o ";
  struct Case {
    std::string args;
    int code;
    std::string says;  // in what it prints
  } cases[] = {
      {render + Q(f.d.File("list.avi")) + " --effects 'Fade, Dissolve ,\tPush left '", 0, ""},
      {render + Q(f.d.File("bad.avi")) + " --effects 'Fade, Dissovle'", 2,
       "qifeng render: --effects takes 0 to 172 or an effect name (qifeng effects), not "
       "'Dissovle'"},
      {render + Q(f.d.File("fade.avi")) + " --fade-in 0s --fade-out 0ms", 0, ""},
      {render + Q(f.d.File("fade.avi")) + " --fade-in 3601", 2,
       "--fade-in takes seconds from 0 to 3600 (2, 1.5, 500ms), not '3601'"},
      {kBin + " render " + Q(show) + " --size 160x90 -o " + Q(f.d.File("cap.avi")), 0,
       "qifeng render: warning: the caption of " + f.pics +
           "/1.png is too long for two lines; it is cut short with \"…\"\n"},
      {kBin + " render " + Q(zero) + " -o " + Q(f.d.File("zero.avi")), 1,
       "qifeng render: " + zero + ":1: hold=0s: out of range (1ms to 3600s)\n"},
      {kBin + " --help", 0, "  encode       raw BGRA frames into a video: AVI, MP4, WebM or GIF\n"},
      {render + Q(f.d.File("short.avi")) + " --audio " + Q(song) + " --fit audio", 0,
       "qifeng render: warning: each picture is held only 0.30 s to end with the music (0.9 s); "
       "for half a second a picture it would need to last 1.1 s\n"},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.args);
  const std::vector<testsupport::Proc> runs = RunAll(lines);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].code, cases[i].code) << cases[i].args << "\n" << runs[i].err;
    // An empty text is found at position 0, so rows without a message are checked by their exit
    // code alone.
    EXPECT_NE((runs[i].out + runs[i].err).find(cases[i].says), std::string::npos)
        << cases[i].args << "\n"
        << runs[i].out << runs[i].err;
  }
  // The list with spaces is the list without them.
  ASSERT_EQ(testsupport::Run(render + Q(f.d.File("plain.avi")) + " --effects 119,169,130").code, 0);
  // This reads list.avi from the first row above, so it must come after RunAll has returned. The
  // numbers 119, 169 and 130 stand for Fade, Dissolve and Push left in that order.
  EXPECT_TRUE(Slurp(f.d.File("list.avi")) == Slurp(f.d.File("plain.avi")));
}
