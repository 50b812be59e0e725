// Option parsing shared by the subcommands: the value parsers, and a table of options that
// parses a command line and prints the command's help from the same entries.
//
// Errors are UsageError with a one-line message that names the option and the value; main()
// prints it as "qifeng COMMAND: MESSAGE (see qifeng COMMAND --help)" and exits with 2.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands.h"

namespace app::cli {

// -h or --help among a command's options: main() prints the command's help on standard
// output and exits with 0.
struct HelpRequested {};

// A whole number from lo to hi, in decimal digits (a leading '-' only where lo < 0): no sign,
// space or other base. "OPT takes a number from lo to hi, not 'v'" otherwise.
int64_t ParseInt(const std::string& v, const std::string& opt, int64_t lo, int64_t hi);
// RRGGBB or #RRGGBB (six hexadecimal digits), as 0x00RRGGBB.
uint32_t ParseColor(const std::string& v, const std::string& opt = "--color");
// An amount of memory: a whole or decimal number and K, M, G or T (binary: 2G is 2 x 2^30
// bytes; any letter case, an optional B after it), from 64M to 1024T. "OPT takes a size such
// as 2G or 800M (at least 64M), not 'v'" otherwise.
int64_t ParseBytes(const std::string& v, const std::string& opt);
// WxH (or WXH), each from 1 to 16383.
void ParseSize(const std::string& v, int32_t& w, int32_t& h, const std::string& opt = "--size");
// An effect: its number (0 to 172) or its name as `qifeng effects` prints it, in any letter
// case, or with its misspellings corrected (effects::FindEffect). A name two effects share
// selects the lower number.
int ParseStyle(const std::string& v, const std::string& opt = "--style");
// The items of a list option: the words between commas, spaces and tabs around each trimmed
// ("Fade, Dissolve" is "Fade" and "Dissolve"); an empty item stays, for its parser to refuse.
std::vector<std::string> SplitList(const std::string& v);
// Effects separated by commas, each as ParseStyle takes it ("3, Dissolve,40").
std::vector<int> ParseStyleList(const std::string& v, const std::string& opt);

// The largest video whose coded size (Microsoft Video 1 codes blocks of 4 x 4) common
// decoders accept: (W + 128) x (H + 128) below 2^28 on the coded size. Throws UsageError.
void CheckVideoSize(int32_t w, int32_t h, const std::string& opt = "--size");
// The size the video is coded at for a player of w x h.
inline int32_t CodedSide(int32_t v) { return (v + 3) & ~3; }

// Singular or plural: Count(1, "picture") is "1 picture", Count(2, "picture") "2 pictures".
std::string Count(long long n, const char* singular, const char* plural = nullptr);

// The progress of a long command on one line of a terminal (standard error), rewritten at
// most four times a second: percent, frames, elapsed and remaining time. Silent when disabled
// or when standard error is not a terminal.
class ProgressLine {
 public:
  ProgressLine(std::string command, bool enabled);
  ~ProgressLine() { Done(); }
  bool Shown() const { return enabled_; }
  // fraction of the work done (0 to 1), frames written so far.
  void Update(double fraction, long long frames, bool force = false);
  void Done();  // ends the line, once

 private:
  std::string command_;
  bool enabled_, started_ = false;
  double start_ = 0, last_ = -1;
};
std::string MinutesSeconds(double seconds);  // "m:ss", "h:mm:ss" from an hour

// One option of a command. names: its spellings, ", " between ("-o, --output"); arg: the
// placeholder of its value ("OUT"), nullptr for a switch; help: one line. set stores the value
// (a plain function or a lambda without captures); it gets the spelling used as name.
// An entry without names is a heading in the help, shown when options follow it.
template <class T>
struct Option {
  const char* names;
  const char* arg;
  const char* help;
  void (*set)(T& target, const std::string& value, const std::string& name);
};
template <class T>
constexpr Option<T> Heading(const char* title) {
  return {nullptr, nullptr, title, nullptr};
}

// What a table is to the parser and the help, whatever its target type: OptionInfo
// (app/commands.h).
// The entry whose names include name, or -1.
int FindOption(const std::vector<OptionInfo>& table, const std::string& name);
// "usage", a blank line, "about" (when given), and the options by heading.
std::string HelpText(const std::string& usage, const std::string& about,
                     const std::vector<OptionInfo>& table);
inline std::string HelpText(const HelpPage& p) { return HelpText(p.usage, p.about, p.options); }

// Parses args against table into target. Words that are not options go to positional
// (UsageError "unexpected argument 'x'" when it is null); after "--" every word is one.
// --name=value is taken like --name value. -h and --help throw HelpRequested.
template <class T, size_t N>
void Parse(const Args& args, const Option<T> (&table)[N], T& target,
           void (*positional)(T& target, const std::string& word) = nullptr);
template <class T, size_t N>
std::vector<OptionInfo> Infos(const Option<T> (&table)[N]) {
  std::vector<OptionInfo> v;
  for (const Option<T>& o : table) v.push_back({o.names, o.arg, o.help});
  return v;
}
template <class T, size_t N>
std::string HelpText(const std::string& usage, const std::string& about,
                     const Option<T> (&table)[N]) {
  return HelpText(usage, about, Infos(table));
}

template <class T, size_t N>
void Parse(const Args& args, const Option<T> (&table)[N], T& target,
           void (*positional)(T& target, const std::string& word)) {
  const std::vector<OptionInfo> infos = Infos(table);
  for (const std::string& a : args) {  // help first, whatever else is wrong
    if (a == "--") break;
    if (a == "-h" || a == "--help") throw HelpRequested{};
  }
  bool words = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (words || a.size() < 2 || a[0] != '-') {
      if (!positional) throw UsageError("unexpected argument '" + a + "'");
      positional(target, a);
      continue;
    }
    if (a == "--") {
      words = true;
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    if (const size_t eq = a.find('='); a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    const int k = FindOption(infos, name);
    if (k < 0) throw UsageError("unknown option " + name);
    const Option<T>& o = table[k];
    if (o.arg && !inlineValue) {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value (" + o.arg + ")");
      value = args[++i];
    } else if (!o.arg && inlineValue) {
      throw UsageError(name + " takes no value");
    }
    o.set(target, value, name);
  }
}

}  // namespace app::cli
