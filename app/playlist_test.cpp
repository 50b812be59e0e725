#include "app/playlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

TEST(Playlist, ListsPictureFilesInCaseInsensitiveOrder) {
  testsupport::TempDir dir;
  for (const char* n : {"b.PNG", "A.jpg", "c.jpeg", "d.Bmp", "e.ico", "F.emf", "g.wmf", "h.gif",
                        "i.txt", ".hidden.png", "noext", "j.png.bak"})
    std::ofstream(dir.File(n)) << "x";
  fs::create_directory(dir.File("folder.png"));
  fs::create_symlink(dir.File("missing-target"), dir.File("dangling.png"));
  const std::vector<std::string> want{"A.jpg", "b.PNG", "c.jpeg", "d.Bmp", "e.ico", "F.emf", "g.wmf"};
  EXPECT_EQ(ListPictures(dir.path()), want);
  EXPECT_EQ(ListPictures(dir.path() + "/"), want);  // a trailing separator changes nothing
}

TEST(Playlist, MissingFolderIsAnError) {
  testsupport::TempDir dir;
  EXPECT_THROW(ListPictures(dir.File("gone")), std::runtime_error);
  EXPECT_TRUE(ListPictures(dir.path()).empty());
}

TEST(Playlist, EntryPaths) {
  EXPECT_EQ(StripTrailingSeparator("/pics/"), "/pics");
  EXPECT_EQ(StripTrailingSeparator("/"), "/");
  EXPECT_EQ(EntryPath("/pics", "a.png"), "/pics/a.png");
  EXPECT_EQ(EntryPath(StripTrailingSeparator("/pics/"), "a.png"), EntryPath("/pics", "a.png"));
}
