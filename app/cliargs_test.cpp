/*
 * Checks the value parsers, the help layout and the command-line parser against exact results and
 * exact messages. The first test feeds lists, signed numbers and sizes to the parsers, with
 * accepted and refused texts side by side. The second builds a small option table and uses it both
 * for the help text and for parsing, as a command does.
 */
#include "app/cliargs.h"

#include <gtest/gtest.h>

namespace app {

// The parsers other commands build on (--effects lists among them).
TEST(CliArgs, StyleListsAndSignedNumbers) {
  // Spaces and tabs around an item are no part of it; misspelt names are taken corrected.
  const struct {
    const char* list;
    std::vector<int> styles;
  } good[] = {
      {"3,dissolve,40,Expand from bottom,0", {3, 169, 40, 18, 0}},
      {"Fade, Dissolve", {119, 169}},
      {"  Fade ,\tPush left\t, 7 ", {119, 130, 7}},
      {"Push and squeeze down,Uneven shred from bottom", {135, 76}},
      {"Push and sqeeze down, unven shred from bottom", {135, 76}},
  };
  // The text is attached to each check because the loop shares one line of code between the cases.
  for (const auto& c : good)
    EXPECT_EQ(cli::ParseStyleList(c.list, "--effects"), c.styles) << c.list;
  // Covers empty items at each place in a list, an item of one space that trims to nothing, the
  // first number above the range, and a space inside a name, which trimming leaves alone.
  for (const char* bad : {"", "3,", ",3", "3,,4", "3, ,4", "173", "nope", "Fa de"})
    EXPECT_THROW(cli::ParseStyleList(bad, "--effects"), UsageError) << bad;
  try {
    cli::ParseStyleList("1, x ", "--effects");
    // Reached only when nothing was thrown.
    ADD_FAILURE();
  } catch (const UsageError& e) {
    // The message quotes the one bad item, trimmed, and not the whole list.
    EXPECT_STREQ(e.what(), "--effects takes 0 to 172 or an effect name (qifeng effects), not 'x'");
  }
  EXPECT_EQ(cli::ParseInt("-7", "--db", -60, 0), -7);
  // The same text as above, but a range that starts at 0 takes no sign at all.
  EXPECT_THROW(cli::ParseInt("-7", "--n", 0, 10), UsageError);
  EXPECT_THROW(cli::ParseInt("--7", "--db", -60, 0), UsageError);
  // A sign without digits must not pass as 0.
  EXPECT_THROW(cli::ParseInt("-", "--db", -60, 0), UsageError);

  // 1.5 x 2^30 is 3 x 2^29, written so to stay in whole numbers, and 65536K is exactly the lowest
  // amount accepted, 64M.
  const struct {
    const char* v;
    int64_t bytes;
  } sizes[] = {{"2G", int64_t(2) << 30},   {"800M", int64_t(800) << 20},
               {"1.5g", int64_t(3) << 29}, {"65536K", int64_t(64) << 20},
               {"2GB", int64_t(2) << 30},  {"1T", int64_t(1) << 40}};
  for (const auto& c : sizes) EXPECT_EQ(cli::ParseBytes(c.v, "--max-memory"), c.bytes) << c.v;
  // "2" lacks a unit, "2GiB" and "2GG" have text left after it, 63M is just too small and 99999T
  // too large.
  for (const char* bad :
       {"", "2", "G", "2X", "2 G", "-2G", "63M", "2GG", "1.2.3G", "2GiB", "99999T"})
    EXPECT_THROW(cli::ParseBytes(bad, "--max-memory"), UsageError) << bad;
}

TEST(CliArgs, HelpListsOptionsUnderTheHeadingsThatHaveThem) {
  struct T {
    int n = 0;
  };
  const cli::Option<T> table[] = {
      {"-n, --number", "N", "a number",
       [](T& t, const std::string& v, const std::string& o) {
         t.n = int(cli::ParseInt(v, o, 0, 9));
       }},
      cli::Heading<T>("Music"),
      cli::Heading<T>("Pictures"),
      {"--flag", nullptr, "a switch",
       [](T& t, const std::string&, const std::string&) { t.n = -1; }},
  };
  // "-n, --number N" has 14 characters and sets the column, so "--flag" with 6 gets 8 spaces of
  // padding and 2 between. "Music" has no options and must not appear.
  EXPECT_EQ(cli::HelpText("usage: x", "", table),
            "usage: x\n\noptions:\n  -n, --number N  a number\n\nPictures:\n  --flag          a "
            "switch\n");
  // Long help lines wrap at 100 columns under the help column.
  const std::string words =
      "word word word word word word word word word word word word word word word word word word";
  const std::string help =
      cli::HelpText("u", "", std::vector<cli::OptionInfo>{{"--long", "X", words.c_str()}});
  // The help column starts after 12 characters, which leaves 88. Seventeen words take 84 with
  // their spaces, and an eighteenth would need 89, so the break replaces the space at index 84.
  EXPECT_EQ(help, "u\n\noptions:\n  --long X  " + words.substr(0, 84) + "\n            " +
                      words.substr(85) + "\n");
  T t;
  // The inline and the separate form of a value must reach the same setter.
  cli::Parse({"--number=4"}, table, t);
  EXPECT_EQ(t.n, 4);
  cli::Parse({"-n", "5"}, table, t);
  EXPECT_EQ(t.n, 5);
  EXPECT_THROW(cli::Parse({"--", "-n"}, table, t), UsageError);  // a word, and no words are taken
  // Help is looked for before any option is handled, so it wins over the unknown option in front
  // of it.
  EXPECT_THROW(cli::Parse({"-n", "5", "--oops", "--help"}, table, t), cli::HelpRequested);
}

}  // namespace app
