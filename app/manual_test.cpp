/*
 * Checks the generated manual pages and completion scripts against the command and effect tables
 * themselves, so an entry added there is tested without a change here. Expected text goes through
 * Roff before it is searched for, because the pages hold the escaped form. Roff itself is
 * therefore pinned first with literal strings, as the other checks would agree with a wrong
 * escape.
 */
#include "app/manual.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "app/cliargs.h"
#include "app/commands.h"
#include "effects/registry.h"

namespace app {

TEST(Manual, RoffEscapesWhatTroffWouldTakeAsItsOwn) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"--fit none|audio", "\\-\\-fit none|audio"},  // ASCII minus, not a hyphen
      {"a\\b", "a\\eb"},
      {".hidden files", "\\&.hidden files"},  // a line starting with a dot is no request
      {"'quoted", "\\&'quoted"},
      {"1. a.b", "1. a.b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Roff(c.in), c.out) << c.in;
}

// Every command, every spelling of every option and every effect is in qifeng(1), and the
// page uses only the requests it means to: no text line was taken for a request.
TEST(Manual, PageHoldsEveryCommandOptionAndEffect) {
  const std::string page = ManPage("9.9");
  // Equal offsets mean that no other .TH comes before the full title line.
  EXPECT_EQ(page.find(".TH QIFENG 1 \"\" \"qifeng 9.9\""), page.find(".TH "));
  for (int i = 0; i < kCommandCount; ++i) {
    const std::string name = kCommands[i].name;
    std::string upper;
    for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
    const size_t section = page.find(".SH \"QIFENG " + upper + "\"\n");
    ASSERT_NE(section, std::string::npos) << name;
    // The search stays within one command's section, so an option documented only under another
    // command does not count. For the last section end is npos, and substr cuts the huge length at
    // the page's end.
    const size_t end = page.find("\n.SH ", section + 1);
    const std::string body = page.substr(section, end - section);
    for (const cli::OptionInfo& o : kCommands[i].help().options) {
      if (!o.names) continue;
      std::stringstream names(o.names);
      // A list such as "-o, --out" splits into "-o" and " --out", hence the blank dropped below.
      for (std::string n; std::getline(names, n, ',');) {
        if (n[0] == ' ') n.erase(0, 1);
        EXPECT_NE(body.find("\\fB" + Roff(n) + "\\fR"), std::string::npos) << name << " " << n;
      }
      EXPECT_NE(body.find(Roff(o.help)), std::string::npos) << name << " " << o.names;
    }
  }
  for (int i = 1; i <= effects::kEffectCount; ++i)
    EXPECT_NE(page.find(std::to_string(i) + "  " + Roff(effects::Effects[i - 1].Name) + "\n"),
              std::string::npos)
        << i;
  const std::set<std::string> requests = {"TH", "SH", "SS", "TP", "PP", "B",  "I",   "BR",
                                          "RI", "br", "nf", "fi", "nh", "ad", "\\\""};
  std::stringstream lines(page + GuiManPage("9.9"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '.') continue;
    // For ".SH NAME" the blank is at 3, so two letters are taken; a bare ".nf" has none and the
    // rest of the line is taken.
    const std::string request = line.substr(1, line.find(' ') - 1);
    EXPECT_TRUE(requests.count(request)) << line;
  }
}

TEST(Manual, CompletionForBashAndZshOnly) {
  EXPECT_NE(Completion("bash").find("complete -F _qifeng qifeng\n"), std::string::npos);
  EXPECT_EQ(Completion("zsh").rfind("#compdef qifeng\n", 0), 0u);
  EXPECT_EQ(Completion("fish"), "");
}

}  // namespace app
