// The input of a show, decided once: a folder or a show file, the pictures and every file the
// show reads, and what is neither said plainly.
#include "app/showinput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/tempoutput.h"
#include "tests/support/testsupport.h"

namespace app {

namespace {

// The parent folders are made first, because std::ofstream creates a file but no directory. The
// temporary stream closes at the end of the statement, so the bytes are on disk before the show is
// resolved.
void Put(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(ShowInput, AFolderOrAShowFileWithEveryFileItReads) {
  testsupport::TempDir d;
  Put(d.File("pics/b.png"), "x");
  Put(d.File("pics/A.jpg"), "x");
  Put(d.File("pics/notes.txt"), "x");
  Put(d.File("show.txt"), "title Hi\npics/b.png hold=2s\n");

  // The trailing slash is given on purpose: the resolved folder comes back without it.
  const ShowInput folder = ResolveShow(d.File("pics/"));
  EXPECT_FALSE(folder.IsShowFile());
  EXPECT_EQ(folder.folder, d.File("pics"));
  EXPECT_EQ(folder.names, (std::vector<std::string>{"A.jpg", "b.png"}));
  EXPECT_EQ(folder.inputs, (std::vector<std::string>{d.File("pics/A.jpg"), d.File("pics/b.png")}));
  EXPECT_EQ(folder.passedOver.at(".txt"), 1);
  EXPECT_EQ(folder.listedIn, d.File("pics"));

  const ShowInput show = ResolveShow(d.File("show.txt"));
  ASSERT_TRUE(show.IsShowFile());
  EXPECT_EQ(show.folder, "");
  // A title card keeps its place in the names as an empty string, while the inputs below hold real
  // files only.
  EXPECT_EQ(show.names, (std::vector<std::string>{"", d.File("pics/b.png")}));
  // The show file is an input too: no output may replace it.
  EXPECT_EQ(show.inputs, (std::vector<std::string>{d.File("pics/b.png"), d.File("show.txt")}));
  EXPECT_EQ(show.listedIn, d.path());
  EXPECT_THROW(TempOutput(d.File("show.txt"), show.inputs), RenderError);

  // A folder holding no picture resolves without a throw and yields an empty list.
  Put(d.File("empty/x.mov"), "x");
  const ShowInput empty = ResolveShow(d.File("empty"));
  EXPECT_TRUE(empty.names.empty()) << "no pictures is for the caller to say";
}

TEST(ShowInput, WhatIsNeitherAFolderNorAShowFileIsSaidSo) {
  testsupport::TempDir d;
  Put(d.File("photo.JPG"), "\xFF\xD8\xFF\xE0");
  // The length is passed because the bytes start with NUL, where a plain C string would end: 4
  // bytes and 8 letters make 12. The literal is split because \x18 followed directly by f would be
  // read as one longer hex escape.
  Put(d.File("clip.mp4"), std::string("\0\0\0\x18"
                                      "ftypmp42",
                                      12));
  Put(d.File("latin1.txt"), "photo.JPG\nphoto.JPG caption=\"caf\xE9\"\n");
  Put(d.File("locked/show.txt"), "photo.JPG\n");
  const struct {
    std::string path;
    ErrorKind kind;
    std::string says;
  } cases[] = {
      {d.File("photo.JPG"), ErrorKind::NotAShow,
       d.File("photo.JPG") + " is a picture: give a folder or a show file"},
      {d.File("clip.mp4"), ErrorKind::NotAShow,
       d.File("clip.mp4") + ": not a show file (line 1 is not UTF-8 text)"},
      {d.File("latin1.txt"), ErrorKind::NotAShow,
       d.File("latin1.txt") + ": not a show file (line 2 is not UTF-8 text)"},
      {d.File("gone"), ErrorKind::InputMissing, d.File("gone") + ": no such folder or show file"},
      {"/dev/null", ErrorKind::NotAShow, "/dev/null: not a folder or show file"},
  };
  for (const auto& c : cases) {
    try {
      ResolveShow(c.path);
      // Reached only when nothing was thrown; the loop then still goes on to the other cases.
      ADD_FAILURE() << c.path << " was taken";
    } catch (const RenderError& e) {
      EXPECT_EQ(e.Kind(), c.kind) << c.path;
      EXPECT_EQ(e.what(), c.says);
    }
  }
}

}  // namespace app
