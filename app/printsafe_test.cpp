#include "app/printsafe.h"

#include <gtest/gtest.h>

namespace app {

TEST(PrintSafe, ControlsAndBrokenBytesAreEscapedTextIsNot) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain name.png", "plain name.png"},
      {"图片 01.jpg", "图片 01.jpg"},
      {"a\nqifeng render: done", "a\\nqifeng render: done"},  // no faked second line
      {"\x1b]0;title\x07\x1b[31mred", "\\x1B]0;title\\x07\\x1B[31mred"},
      {"tab\there\r", "tab\\there\\r"},
      {"caf\xe9.png", "caf\\xE9.png"},  // Latin-1, not UTF-8
      {"\xc2\x9b"
       "31m",
       "\\xC2\\x9B31m"},  // a C1 control in UTF-8
      {"\xc0\xaf", "\\xC0\\xAF"},  // an overlong slash
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\x7f", "\\x7F"},
      {"cut \xe5\x9b", "cut \\xE5\\x9B"},  // a character cut short
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(printsafe::Line(in), out);
}

}  // namespace app
