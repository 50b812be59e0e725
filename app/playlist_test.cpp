/*
 * Checks the folder listing against exact vectors and maps, so a wrong order fails as surely as a
 * missing or extra name. The listing tests fill a temporary directory, list it and compare; no
 * state passes between them, and the last test works on path strings alone. Where only names
 * matter the files hold a single "x", so the extension alone makes them pictures. The date test
 * needs real JPEG data, because its order depends on EXIF dates as well as file times.
 */
#include "app/playlist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "samples/picture_fixtures.h"
#include "tests/support/testsupport.h"

namespace app {

namespace fs = std::filesystem;

TEST(Playlist, ListsPictureFilesInCaseInsensitiveOrder) {
  testsupport::TempDir dir;
  for (const char* n : {"b.PNG", "A.jpg",  "c.jpeg",      "d.Bmp",  "e.ico",     "F.emf",  "g.wmf",
                        "h.gif", "i.WebP", "j.tif",       "k.tiff", "l.HEIC",    "m.heif", "n.avif",
                        "o.svg", "p.txt",  ".hidden.png", "noext",  "q.png.bak", "r.mov",  "s.MOV"})
    std::ofstream(dir.File(n)) << "x";
  // Neither entry is a regular file, so both must be missing from names and from passedOver,
  // although their extension matches.
  fs::create_directory(dir.File("folder.png"));
  fs::create_symlink(dir.File("missing-target"), dir.File("dangling.png"));
  // Byte order would put "F.emf" before "b.PNG"; ignoring case puts it after "e.ico".
  const std::vector<std::string> want{"A.jpg",  "b.PNG",  "c.jpeg", "d.Bmp",  "e.ico",
                                      "F.emf",  "g.wmf",  "h.gif",  "i.WebP", "j.tif",
                                      "k.tiff", "l.HEIC", "m.heif", "n.avif", "o.svg"};
  const Listing l = ListFolder(dir.path());
  EXPECT_EQ(l.names, want);
  EXPECT_EQ(ListPictures(dir.path() + "/"), want);  // a trailing separator changes nothing
  // r.mov and s.MOV share one key, so extensions are counted in lower case. The hidden .hidden.png
  // is not counted at all.
  EXPECT_EQ(l.passedOver,
            (std::map<std::string, int>{{"", 1}, {".bak", 1}, {".mov", 2}, {".txt", 1}}));
  // The counts add up to 1 + 1 + 2 + 1 = 5. Equal counts follow the map's key order, in which the
  // empty extension comes first.
  EXPECT_EQ(PassedOverSummary(l.passedOver),
            "passed over 5 files: 2 .mov, 1 without extension, 1 .bak, 1 .txt");
  EXPECT_EQ(PassedOverSummary({{".txt", 1}}), "passed over 1 file: 1 .txt");
  EXPECT_EQ(PassedOverSummary({}), "");
}

TEST(Playlist, RecursiveListingTakesSubfoldersInPathOrder) {
  testsupport::TempDir dir;
  fs::create_directories(dir.File("b/inner"));
  fs::create_directories(dir.File("A"));
  fs::create_directories(dir.File(".hidden"));
  for (const char* n : {"c.png", "a.png", "b/x.jpg", "b/inner/y.png", "A/z.png", "B.png",
                        ".hidden/h.png", "b/notes.txt"})
    std::ofstream(dir.File(n)) << "x";
  fs::create_directory_symlink(dir.path(), dir.File("b/loop"));  // no endless descent
  EXPECT_EQ(ListPictures(dir.path()), (std::vector<std::string>{"a.png", "B.png", "c.png"}));
  ListOptions o;
  o.recursive = true;
  const Listing l = ListFolder(dir.path(), o);
  // Paths compare folder by folder: "A" sorts before "a.png", and "b" with all it holds before
  // "B.png".
  EXPECT_EQ(l.names, (std::vector<std::string>{"A/z.png", "a.png", "b/inner/y.png", "b/x.jpg",
                                               "B.png", "c.png"}));
  EXPECT_EQ(l.passedOver, (std::map<std::string, int>{{".txt", 1}}));
}

// Date order: the EXIF date taken where there is one, else the file's time; ties by name.
TEST(Playlist, DateOrderUsesDateTakenThenFileTime) {
  testsupport::TempDir dir;
  const QByteArray jpeg = fixtures::Encode(fixtures::Quadrants(8, 8), "JPEG");
  const auto taken = [&](const std::string& name, const char* date) {
    fixtures::WriteFile(dir.File(name), fixtures::WithExif(jpeg, fixtures::ExifBlock(1, date)));
  };
  const auto dated = [&](const std::string& name, int year) {
    fixtures::WriteFile(dir.File(name), jpeg);
    std::tm tm{};
    // tm_mon stays 0, so the time is noon on 1 January, local time; -1 lets mktime work out
    // daylight saving.
    tm.tm_year = year - 1900, tm.tm_mday = 1, tm.tm_hour = 12, tm.tm_isdst = -1;
    fs::last_write_time(dir.File(name),
                        fs::file_time_type::clock::from_sys(
                            std::chrono::system_clock::from_time_t(std::mktime(&tm))));
  };
  taken("a.jpg", "2021:05:01 10:00:00");
  dated("b.jpg", 2019);  // no date taken: its file time
  taken("c.jpg", "2019:01:01 12:00:00");  // the same instant as b's file time: by name
  taken("d.jpg", "2020:12:31 23:59:59");
  dated("e.jpg", 2022);
  // Must follow the write, which sets a fresh time. Sorted by file time a.jpg would now come
  // first; its 2021 EXIF date puts it between d.jpg and e.jpg.
  fs::last_write_time(dir.File("a.jpg"),
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30));
  ListOptions o;
  o.sort = SortOrder::Date;
  EXPECT_EQ(ListPictures(dir.path(), o),
            (std::vector<std::string>{"b.jpg", "c.jpg", "d.jpg", "a.jpg", "e.jpg"}));
  EXPECT_EQ(ListPictures(dir.path()),
            (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
}

TEST(Playlist, MissingFolderIsAnError) {
  testsupport::TempDir dir;
  EXPECT_THROW(ListPictures(dir.File("gone")), std::runtime_error);
  // An empty folder is no error, unlike a missing one.
  EXPECT_TRUE(ListPictures(dir.path()).empty());
}

TEST(Playlist, EntryPaths) {
  EXPECT_EQ(StripTrailingSeparator("/pics/"), "/pics");
  // The root keeps its separator, since stripping it would leave an empty path.
  EXPECT_EQ(StripTrailingSeparator("/"), "/");
  EXPECT_EQ(EntryPath("/pics", "a.png"), "/pics/a.png");
  EXPECT_EQ(EntryPath(StripTrailingSeparator("/pics/"), "a.png"), EntryPath("/pics", "a.png"));
}

}  // namespace app
