/*
 * Runs TempOutput against real files in a scratch folder and checks both what the output holds and
 * which folder entries remain. The helpers list a folder, write through the object's descriptor
 * and backdate a file, so a leftover temporary or a wrong sweep shows up as a name. Temporaries
 * are removed by destructors, so block ends and declaration order are part of what is tested. The
 * cases go from commit and discard through links, long names and refusals to the sweep of older
 * temporaries that each construction performs.
 */
#include "app/tempoutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/testsupport.h"

namespace app {

namespace fs = std::filesystem;

namespace {

using testsupport::Slurp;

// Hidden entries are listed too, so a temporary left behind, whose name starts with a dot, fails
// the comparison. Sorted because directory_iterator gives no fixed order.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

// A failed ASSERT here only leaves the helper; the calling test is marked failed but runs on.
void Put(app::TempOutput& t, const std::string& bytes) {
  ASSERT_EQ(write(t.Fd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// Sets the file's modification time to seconds ago.
void Age(const std::string& path, int seconds) {
  // Not following links matters for the link aged below: its own time changes, not its target's.
  const timespec t[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0);
}

}  // namespace

TEST(TempOutput, TheFileAppearsWholeOnCommitAndNotAtAllOtherwise) {
  testsupport::TempDir d;
  const std::string out = d.File("out.avi");
  std::ofstream(out) << "older";
  {
    app::TempOutput t(out);
    EXPECT_TRUE(app::IsTemporaryFor(fs::path(t.Path()).filename().string(), "out.avi")) << t.Path();
    EXPECT_EQ(fs::path(t.Path()).extension(), ".avi") << "writers that go by the extension see it";
    struct stat st;
    ASSERT_EQ(lstat(t.Path().c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    // mkostemps creates files as 0600, so this holds only through the constructor's fchmod; a mask
    // of 022 gives 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    Put(t, "half");
    EXPECT_EQ(Slurp(out), "older");
  }  // not committed
  EXPECT_EQ(Names(d.path()), std::vector<std::string>{"out.avi"});
  EXPECT_EQ(Slurp(out), "older");

  app::TempOutput t(out);
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before
  // Commit renames it.
  std::ofstream(t.OpenPath()) << "whole";  // a writer that opens by name
  t.Commit();
  EXPECT_EQ(Slurp(out), "whole");
  EXPECT_EQ(Names(d.path()), std::vector<std::string>{"out.avi"});

  // Two at once for one name get distinct temporaries.
  app::TempOutput a(out), b(out);
  // Both names carry this process's id and differ only in the random part. Constructing b leaves
  // a's temporary alone because the sweep skips its own process id.
  EXPECT_NE(a.Path(), b.Path());
}

TEST(TempOutput, ALinkAtTheOutputIsReplacedNeverFollowed) {
  testsupport::TempDir d;
  std::ofstream(d.File("victim")) << "keep";
  fs::create_symlink(d.File("victim"), d.File("out.png"));
  app::TempOutput t(d.File("out.png"));
  Put(t, "new");
  t.Commit();
  EXPECT_EQ(Slurp(d.File("victim")), "keep");
  EXPECT_FALSE(fs::is_symlink(d.File("out.png")));
  EXPECT_EQ(Slurp(d.File("out.png")), "new");
}

TEST(TempOutput, EveryValidNameWorks) {
  testsupport::TempDir d;
  const std::string cjk = "图";  // three bytes: the shortened name must not split it
  // Ends at 83 characters, 249 bytes. With ".gif" the stem has room for 230 bytes, which falls
  // inside a character, so Stem backs up to 228, or 76 whole characters.
  std::string wide;
  while (wide.size() + cjk.size() <= 251) wide += cjk;
  // The dot of ".hidden" and the 41-byte ending of the last name do not count as extensions, so
  // those temporaries end in the random part.
  for (const std::string& name :
       {std::string(254, 'n'), std::string(251, 'n') + ".avi", wide + ".gif", std::string("a"),
        std::string(".hidden"), std::string("no-extension"),
        std::string("x.") + std::string(40, 'e')}) {
    ASSERT_LE(name.size(), 255u);
    const std::string out = d.File(name);
    app::TempOutput t(out);
    EXPECT_LE(fs::path(t.Path()).filename().string().size(), 255u);
    EXPECT_TRUE(app::IsTemporaryFor(fs::path(t.Path()).filename().string(), name)) << t.Path();
    Put(t, name);
    t.Commit();
    EXPECT_EQ(Slurp(out), name);
    fs::remove(out);
  }
  EXPECT_TRUE(Names(d.path()).empty());
}

TEST(TempOutput, RefusesWhatItMustNotReplace) {
  testsupport::TempDir d;
  fs::create_directory(d.File("pics"));
  fs::create_directory(d.File("sub"));
  std::ofstream(d.File("pics/p01.jpg")) << "picture";
  fs::create_symlink(d.File("pics/p01.jpg"), d.File("link.jpg"));
  // p00.png does not exist: an input that cannot be examined is passed over, and the comparison
  // must still reach p01.jpg.
  const std::vector<std::string> inputs = {d.File("pics/p00.png"), d.File("pics/p01.jpg")};
  struct Case {
    std::string out;
    std::string says;
  } cases[] = {
      {d.File("pics/p01.jpg"), "is one of the input pictures"},
      {d.File("pics/../pics/./p01.jpg"), "is one of the input pictures"},
      {d.File("link.jpg"), "is one of the input pictures"},
      {d.File("sub"), "is a folder"},
      {d.File("sub/"), "is a folder"},
      {"/dev/null", "not a regular file"},
      {d.File("gone/out.avi"),
       "cannot write " + d.File("gone/out.avi") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    try {
      app::TempOutput t(c.out, inputs);
      ADD_FAILURE() << c.out << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.out << ": " << e.what();
    }
  }
  // Inputs are compared before the temporary is created, so a refusal leaves nothing beside the
  // picture.
  EXPECT_EQ(Slurp(d.File("pics/p01.jpg")), "picture");
  EXPECT_EQ(Names(d.File("pics")), std::vector<std::string>{"p01.jpg"});

  // A device can be written straight through where the caller allows it.
  app::TempOutput t("/dev/null", {}, app::TempOutput::Devices::WriteThrough);
  EXPECT_TRUE(t.Direct());
  Put(t, "gone");
  t.Commit();
  struct stat st;
  EXPECT_TRUE(stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode));
}

TEST(TempOutput, StaleTemporariesOfEarlierRunsAreRemoved) {
  testsupport::TempDir d;
  // Reaping the child frees its process id; an unreaped one would still answer kill(pid, 0) and
  // count as running.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  // The parent serves as the live process, since temporaries with the test's own id are skipped
  // whatever their age.
  const std::string live = std::to_string(getppid());
  const std::string gone = std::to_string(dead);
  // A matching name goes after 60 seconds if its process is gone, or after 24 hours regardless.
  struct Case {
    std::string name;
    int age;  // seconds since last written
    bool removed;
  } cases[] = {
      {".out.avi~qf" + gone + ".Ab3dE9.avi", 120, true},  // its run is gone
      {".out.avi~qf" + gone + ".Zz0000.avi", 5, false},  // written a moment ago
      {".out.avi~qf" + live + ".Ab3dE9.avi", 120, false},  // its run is still going
      {".out.avi~qf" + live + ".Qq1111.avi", 2 * 86400, true},  // untouched for two days
      {".out.avi~qf" + gone + ".Ab3dE9.mp4", 120, false},  // another output's
      {".other.avi~qf" + gone + ".Ab3dE9.avi", 120, false},
      {".out.avi~qf" + gone + ".Ab3d.avi", 120, false},  // not our pattern
      {".out.avi.part-" + gone, 120, false},
  };
  for (const Case& c : cases) {
    std::ofstream(d.File(c.name)) << "x";
    Age(d.File(c.name), c.age);
  }
  fs::create_symlink("/etc/hostname", d.File(".out.avi~qf" + gone + ".Link00.avi"));  // never ours
  Age(d.File(".out.avi~qf" + gone + ".Link00.avi"), 120);

  app::TempOutput t(d.File("out.avi"));
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(d.File(c.name)), c.removed) << c.name;
  // Name, process id and age all qualify here; only the regular-file check spares the link.
  EXPECT_TRUE(fs::is_symlink(d.File(".out.avi~qf" + gone + ".Link00.avi")));
}

}  // namespace app
