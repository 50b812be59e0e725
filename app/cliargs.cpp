#include "app/cliargs.h"

#include <cerrno>
#include <cstdlib>

namespace cli {

int64_t ParseInt(const std::string& v, const std::string& opt, int64_t lo, int64_t hi) {
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(v.c_str(), &end, 10);
  if (v.empty() || *end || errno || n < lo || n > hi)
    throw UsageError(opt + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ", not '" + v + "'");
  return n;
}

uint32_t ParseColor(const std::string& v) {
  std::string s = v[0] == '#' ? v.substr(1) : v;
  char* end = nullptr;
  const unsigned long n = std::strtoul(s.c_str(), &end, 16);
  if (s.size() != 6 || *end) throw UsageError("--color takes RRGGBB, not '" + v + "'");
  return uint32_t(n);
}

void ParseSize(const std::string& v, int32_t& w, int32_t& h) {
  const size_t x = v.find_first_of("xX");
  if (x == std::string::npos) throw UsageError("--size takes WxH, not '" + v + "'");
  w = int32_t(ParseInt(v.substr(0, x), "--size width", 1, 16383));
  h = int32_t(ParseInt(v.substr(x + 1), "--size height", 1, 16383));
}

const std::string& Parser::Value(const std::string& opt) {
  if (i_ >= args_.size()) throw UsageError(opt + " needs a value");
  return args_[i_++];
}

}  // namespace cli
