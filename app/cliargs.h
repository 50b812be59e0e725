// Option parsing shared by the subcommands. Errors are UsageError with a one-line message.
#pragma once
#include <cstdint>
#include <string>

#include "app/commands.h"

namespace cli {

// A whole number from lo to hi; "--opt takes a number from lo to hi, not 'v'" otherwise.
int64_t ParseInt(const std::string& v, const std::string& opt, int64_t lo, int64_t hi);
// RRGGBB (hexadecimal), as 0x00RRGGBB.
uint32_t ParseColor(const std::string& v);
// WxH, each from 1 to 16383.
void ParseSize(const std::string& v, int32_t& w, int32_t& h);

// Walks the arguments; Value() takes the one after an option.
class Parser {
 public:
  Parser(const Args& args, const char* usage) : args_(args), usage_(usage) {}
  bool More() const { return i_ < args_.size(); }
  const std::string& Next() { return args_[i_++]; }
  const std::string& Value(const std::string& opt);

 private:
  const Args& args_;
  const char* usage_;
  size_t i_ = 0;
};

}  // namespace cli
