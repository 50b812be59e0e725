/*
 * Builds the manual pages and the bash and zsh completion scripts as strings from the same
 * command, option and effect tables, so a new option reaches them without edits here unless its
 * value needs its own completion. The pages go from HelpPage through Roff escaping to man macros.
 * For the scripts, ValueOf first turns an option into a shell-neutral Kind, and BashValue or
 * ZshValue then turns that into shell code. Literal text in the builders is already in the target
 * syntax; text from the tables is escaped or quoted as its place in the output requires.
 */
#include "app/manual.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/cliargs.h"
#include "app/commands.h"
#include "effects/registry.h"
#include "platform/media/sink.h"
#include "platform/picture/picture.h"

namespace app {

namespace {

using Strings = std::vector<std::string>;

// N separators give N + 1 pieces, empty ones included: "a||b" by "|" gives "a", "" and "b", and an
// empty text gives one empty piece. sep must not be empty, or the search would find the same place
// forever.
Strings Split(const std::string& s, const std::string& sep) {
  Strings out;
  size_t at = 0;
  for (size_t end; (end = s.find(sep, at)) != std::string::npos; at = end + sep.size())
    out.push_back(s.substr(at, end - at));
  out.push_back(s.substr(at));
  return out;
}

std::string Join(const Strings& v, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
  return out;
}

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which a plain char holds for bytes
  // above 127 where char is signed.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The pages set the usage under their own headings, so the leading word is dropped; a usage
// without it passes unchanged.
std::string WithoutUsage(const std::string& usage) {
  const std::string prefix = "usage: ";
  return usage.compare(0, prefix.size(), prefix) == 0 ? usage.substr(prefix.size()) : usage;
}

// The lines of a text, each made safe as a line of a page (troff fills them into paragraphs).
std::string RoffLines(const std::string& text) {
  std::string out;
  // Escaping goes line by line because Roff guards just the first character of what it is given,
  // and troff looks for requests at the start of each line.
  for (const std::string& line : Split(text, "\n")) out += Roff(line) + "\n";
  return out;
}

// "-o, --output OUT" as "\fB\-o\fR, \fB\-\-output\fR \fIOUT\fR".
std::string OptionTerm(const cli::OptionInfo& o) {
  Strings names;
  // Names are escaped one at a time, so the backslashes of the font changes around them stay as
  // they are.
  for (const std::string& n : Split(o.names, ", ")) names.push_back("\\fB" + Roff(n) + "\\fR");
  std::string term = Join(names, ", ");
  if (o.arg) term += " \\fI" + Roff(o.arg) + "\\fR";
  return term;
}

// The options of a page under their headings, "options" first.
std::string OptionList(const HelpPage& page) {
  std::string out;
  // The heading waits here until an option follows it, then is printed once and cleared. A heading
  // with no options under it therefore prints nothing, and a later heading simply replaces it.
  const char* heading = "Options";
  for (const cli::OptionInfo& o : page.options) {
    // An entry without names is a heading, with its text in help; code that splits names has to
    // skip such entries first.
    if (!o.names) {
      heading = o.help;
      continue;
    }
    if (heading) {
      out += ".SS \"" + Roff(heading) + "\"\n";
      heading = nullptr;
    }
    out += ".TP\n" + OptionTerm(o) + "\n" + RoffLines(o.help);
  }
  return out;
}

// Gives the start of a page, with .TH before the first section as man requires. The date field is
// left empty, so the page does not vary with the day it is built. .nh turns hyphenation off and
// .ad l aligns text left.
std::string Header(const std::string& name, const std::string& version) {
  return ".\\\" Made by `qifeng help --man`, from the options that --help prints.\n"
         ".TH " +
         Upper(name) + " 1 \"\" \"qifeng " + Roff(version) +
         "\" \"User Commands\"\n"
         ".nh\n.ad l\n";
}

std::string Effects() {
  std::string out =
      ".SH EFFECTS\n"
      "The effects of \\fB\\-\\-style\\fR and \\fB\\-\\-effects\\fR, by number and "
      "name (names in any letter case; a name two effects share selects the lower "
      "number). \\fBqifeng effects\\fR prints the same list.\n.PP\n.nf\n";
  // Effects are numbered from 1 but stored from 0. Numbers are padded to three places, 7 as "  7"
  // and 42 as " 42", and the .nf above keeps the spaces and line ends.
  for (int i = 1; i <= effects::kEffectCount; ++i)
    out += std::string(i < 10    ? "  "
                       : i < 100 ? " "
                                 : "") +
           std::to_string(i) + "  " + Roff(effects::Effects[i - 1].Name) + "\n";
  return out + ".fi\n";
}

}  // namespace

std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A backslash starts an escape in troff, so it becomes \e; a bare hyphen may be typeset as
    // another character, and \- keeps options fit to copy.
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // A line starting with a dot or an apostrophe would be read as a request and vanish from the
  // page. The zero-width \& in front prevents that: ".5-1" becomes "\&.5\-1".
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string ManPage(const std::string& version) {
  std::string out = Header("qifeng", version);
  out +=
      ".SH NAME\n"
      "qifeng \\- a folder of pictures into a slideshow video, through 172 transition "
      "effects\n"
      ".SH SYNOPSIS\n"
      ".B qifeng\n.I COMMAND\n.RI [ options ]\n.br\n"
      ".B qifeng help\n.RI [ COMMAND ]\n.br\n"
      ".B qifeng\n.I COMMAND\n.B \\-\\-help\n.br\n"
      ".B qifeng \\-\\-version\n"
      ".SH DESCRIPTION\n"
      "\\fBqifeng\\fR plays the pictures of a folder one after another, changing from one to "
      "the next through a transition effect, and films the show into a video file (AVI, MP4, "
      "WebM or GIF). The same folder and options always give the same bytes. The window that "
      "shows the slideshow is \\fBqifeng\\-gui\\fR(1).\n"
      ".SH COMMANDS\n";
  for (int i = 0; i < kCommandCount; ++i)
    out += ".TP\n.B " + Roff(kCommands[i].name) + "\n" + Roff(kCommands[i].summary) + "\n";
  for (int i = 0; i < kCommandCount; ++i) {
    // help() builds the same page that --help prints, so the section for a command follows its
    // real options.
    const HelpPage page = kCommands[i].help();
    out += ".SH \"QIFENG " + Upper(Roff(kCommands[i].name)) + "\"\n";
    out += ".B " + Roff(WithoutUsage(page.usage)) + "\n.PP\n";
    // Split gives one empty piece for an empty text, so without this test a command with no
    // description would get a blank line.
    if (!page.about.empty()) out += RoffLines(page.about);
    out += OptionList(page);
  }
  out += Effects();
  out +=
      ".SH \"EXIT STATUS\"\n"
      ".TP\n.B 0\nthe command did what it was asked\n"
      ".TP\n.B 1\nit failed; one line on standard error says why, and no partial output is "
      "left under the name asked for\n"
      ".TP\n.B 2\nthe command line is wrong (an unknown option, a value out of range)\n"
      ".TP\n.B 128+N\n\\fBrender\\fR was stopped by signal N (Ctrl+C gives 130)\n"
      ".SH EXAMPLES\n"
      ".nf\n"
      "qifeng render ~/Pictures/trip \\-o trip.mp4\n"
      "qifeng render ~/Pictures/trip \\-o trip.mp4 \\-\\-audio song.mp3 \\-\\-fit audio\n"
      "qifeng render ~/Pictures/trip \\-o trip.avi \\-\\-order random \\-\\-seed 7\n"
      "qifeng show ~/Pictures/trip > show.txt; qifeng render show.txt \\-o trip.webm\n"
      "qifeng frame \\-\\-style Dissolve \\-\\-from a.png \\-\\-to b.png \\-\\-progress 50 "
      "\\-o half.png\n"
      ".fi\n"
      ".SH \"SEE ALSO\"\n"
      "\\fBqifeng\\-gui\\fR(1)\n";
  return out;
}

std::string GuiManPage(const std::string& version) {
  const HelpPage gui = GuiHelp();
  const std::string usage = WithoutUsage(gui.usage);  // "qifeng gui ..."
  // 10 is the length of "qifeng gui": "qifeng gui X" becomes "qifeng-gui X", and the synopsis then
  // shows both spellings.
  const std::string own =
      usage.compare(0, 10, "qifeng gui") == 0 ? "qifeng-gui" + usage.substr(10) : usage;
  std::string out = Header("qifeng-gui", version);
  out +=
      ".SH NAME\n"
      "qifeng\\-gui \\- the window of qifeng: a slideshow of a folder's pictures, filmed into "
      "a video\n"
      ".SH SYNOPSIS\n"
      ".B " +
      Roff(own) + "\n.br\n.B " + Roff(usage) +
      "\n"
      ".SH DESCRIPTION\n"
      "\\fBqifeng\\-gui\\fR opens the main window, \\(lq栖枫图片转视频工具\\(rq. Its panel "
      "chooses the picture folder, the effect and how the next one is chosen, the effect's "
      "step and speed and how the picture is placed; \\(lq图片预览\\(rq plays the slideshow, "
      "\\(lq创建视频\\(rq films it into a video file until the pictures end or "
      "\\(lq停止\\(rq is clicked. The same slideshow is made without a window by "
      "\\fBqifeng render\\fR (see \\fBqifeng\\fR(1)).\n"
      ".PP\n\\fBqifeng gui\\fR: ";
  out += RoffLines(gui.about);
  out += OptionList(gui);
  out +=
      ".SH ENVIRONMENT\n"
      ".TP\n.BR LANGUAGE \", \" LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
      "The window speaks English when the language of messages is English (LANGUAGE, or "
      "else the first of LC_ALL, LC_MESSAGES and LANG that is set, begins with \\fBen\\fR), "
      "and Chinese, its own language, for every other locale, the C locale included.\n"
      ".TP\n.B QT_QPA_PLATFORM\n"
      "Qt's display platform; \\fBoffscreen\\fR runs the window without a display.\n"
      ".SH \"SEE ALSO\"\n"
      "\\fBqifeng\\fR(1)\n";
  return out;
}

namespace {

// What a value of an option is completed with.
enum class Kind { None, Words, Style, Effects, Video, PictureOut, PictureIn, Audio, Dir, File };

struct Value {
  Kind kind = Kind::None;
  Strings words;  // Kind::Words
};

// The music formats the window's music dialog offers.
const Strings kAudioExtensions = {"mp3", "m4a", "aac", "ogg", "oga", "opus", "flac", "wav"};
// The picture files frame and transition write (app/picturefile.h).
const Strings kPictureOutExtensions = {"png", "jpg", "jpeg", "bmp", "webp"};

Strings VideoExtensions() {
  Strings out;
  // Drops the first character of each entry, ".avi" becoming "avi", because the shell patterns add
  // their own dot. Entries must not be empty, or substr throws.
  for (const std::string& e : Split(media::SupportedExtensions(), ", ")) out.push_back(e.substr(1));
  return out;
}

// Compares whole names, so "--to" does not match a longer option that begins with it. o.names must
// not be null.
bool Has(const cli::OptionInfo& o, const std::string& name) {
  const Strings names = Split(o.names, ", ");
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "sequential|random|fixed": a value is one of these words.
bool IsWordList(const std::string& arg) {
  if (arg.find('|') == std::string::npos) return false;
  // Digits, capitals and spaces rule a list out, so a placeholder such as "FILE|DIR" is not
  // offered as literal words.
  for (char c : arg)
    if (!(std::islower(static_cast<unsigned char>(c)) || c == '-' || c == '|')) return false;
  return true;
}

// Decides what the value of an option is completed with; the first match wins. The named options
// come before the word-list test, so their completion does not depend on how their placeholder is
// written. An option that fits nothing gets Kind::None, and its value is left to the user.
Value ValueOf(const std::string& command, const cli::OptionInfo& o) {
  if (!o.arg) return {};
  if (Has(o, "--style")) return {Kind::Style, {}};
  if (Has(o, "--effects")) return {Kind::Effects, {}};
  if (Has(o, "--preset")) return {Kind::Words, Split(media::kPresets, ", ")};
  if (Has(o, "--audio")) return {Kind::Audio, {}};
  if (IsWordList(o.arg)) return {Kind::Words, Split(o.arg, "|")};
  // The same option name means different things by command: a video for render and encode, a
  // picture for frame, a folder for gallery, and any file elsewhere.
  if (Has(o, "--output")) {
    if (command == "render" || command == "encode") return {Kind::Video, {}};
    if (command == "frame") return {Kind::PictureOut, {}};
    if (command == "gallery") return {Kind::Dir, {}};
    return {Kind::File, {}};
  }
  if (Has(o, "--from") || Has(o, "--to")) return {Kind::PictureIn, {}};
  if (Has(o, "--input")) return {Kind::File, {}};
  return {};
}

// What the words after a command's options are: a folder or a show file, or a folder.
Kind PositionalOf(const std::string& command) {
  if (command == "render" || command == "gui") return Kind::File;
  if (command == "show") return Kind::Dir;
  return Kind::None;
}

std::string BashQuote(const std::string& s) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so an apostrophe closes the string, adds an
  // escaped one and opens it again: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// "avi|AVI|mp4|MP4": the extensions in both letter cases, for an extended glob.
std::string BothCases(const Strings& ext) {
  Strings v;
  // bash matches the pattern with regard to case, so both forms are listed; a mixed one such as
  // "Mp4" is not matched.
  for (const std::string& e : ext) {
    v.push_back(e);
    v.push_back(Upper(e));
  }
  return Join(v, "|");
}

// Returns the statements for one branch of the script's "case $prev". Each ends in return, so the
// option names and folders that follow the case are not offered where a value is expected. "$cur"
// is left for the shell to expand when the user completes.
std::string BashValue(const Value& v) {
  switch (v.kind) {
    case Kind::None: return "return";
    case Kind::Words:
      return "COMPREPLY=($(compgen -W " + BashQuote(Join(v.words, " ")) + " -- \"$cur\")); return";
    // A style may be 0, so its numbers start there, and the empty second argument means a single
    // value. The effect list starts at 1 and passes a comma, which completes the last item.
    case Kind::Style: return "_qifeng_names \"$_qifeng_numbers0\" ''; return";
    case Kind::Effects: return "_qifeng_names \"$_qifeng_numbers1\" ,; return";
    case Kind::Video:
      return "_qifeng_files " + BashQuote(BothCases(VideoExtensions())) + "; return";
    case Kind::PictureOut:
      return "_qifeng_files " + BashQuote(BothCases(kPictureOutExtensions)) + "; return";
    case Kind::PictureIn:
      return "_qifeng_files " + BashQuote(BothCases(picture::PictureExtensions())) + "; return";
    case Kind::Audio: return "_qifeng_files " + BashQuote(BothCases(kAudioExtensions)) + "; return";
    case Kind::Dir: return "_qifeng_files -d; return";
    case Kind::File: return "_qifeng_files ''; return";
  }
  return "return";
}

Strings EffectNames() {
  Strings names;
  std::set<std::string> seen;
  // insert reports whether the name is new, so a name that two effects share is offered once, at
  // the place of the lower number.
  for (int i = 1; i <= effects::kEffectCount; ++i)
    if (seen.insert(effects::Effects[i - 1].Name).second)
      names.push_back(effects::Effects[i - 1].Name);
  return names;
}

std::string Numbers(int from) {
  Strings v;
  for (int i = from; i <= effects::kEffectCount; ++i) v.push_back(std::to_string(i));
  // Joined by line breaks because _qifeng_names sets IFS to a line break, the same as for the
  // effect names, which may contain spaces.
  return Join(v, "\n");
}

std::string Bash() {
  Strings commands;
  for (int i = 0; i < kCommandCount; ++i) commands.push_back(kCommands[i].name);
  // In _qifeng_names, the word "1,2" with a comma given splits into head "1," and part "2", and
  // head is put back before each match. Backslashes are taken out of part because an earlier
  // completion may have added them with printf %q. _qifeng_files saves the extglob setting and
  // restores it with eval, so the user's shell keeps its own.
  std::string out =
      "# bash completion of qifeng. Made by `qifeng help --completion bash` from the commands'\n"
      "# own options.\n\n"
      "_qifeng_effects=" +
      BashQuote(Join(EffectNames(), "\n")) + "\n_qifeng_numbers0=" + BashQuote(Numbers(0)) +
      "\n_qifeng_numbers1=" + BashQuote(Numbers(1)) +
      "\n\n"
      "# The effect names beginning with the word, in any letter case, or the numbers (listed\n"
      "# in $1) beginning with its digits. With $2 (a comma) the word is a list and its last\n"
      "# item is completed.\n"
      "_qifeng_names() {\n"
      "  local head='' part=$cur name list=$_qifeng_effects IFS=$'\\n'\n"
      "  if [[ -n $2 && $part == *,* ]]; then head=${part%,*},; part=${part##*,}; fi\n"
      "  part=${part//\\\\/}\n"
      "  [[ $part == [0-9]* ]] && list=$1\n"
      "  for name in $list; do\n"
      "    [[ ${name,,} == \"${part,,}\"* ]] && COMPREPLY+=(\"$head$(printf '%q' \"$name\")\")\n"
      "  done\n"
      "}\n\n"
      "# Folders, and files whose extension is one of $1 (a|b|c; any file when empty); only\n"
      "# folders with -d.\n"
      "_qifeng_files() {\n"
      "  local IFS=$'\\n' glob\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  COMPREPLY+=($(compgen -d -- \"$cur\"))\n"
      "  [[ $1 == -d ]] && return\n"
      "  if [[ -z $1 ]]; then COMPREPLY+=($(compgen -f -- \"$cur\")); return; fi\n"
      "  glob=$(shopt -p extglob)\n"
      "  shopt -s extglob\n"
      "  COMPREPLY+=($(compgen -f -X \"!*.@($1)\" -- \"$cur\"))\n"
      "  eval \"$glob\"\n"
      "}\n\n"
      "_qifeng() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  COMPREPLY=()\n"
      "  if ((COMP_CWORD == 1)); then\n"
      "    COMPREPLY=($(compgen -W " +
      BashQuote(Join(commands, " ") + " help --help --version") +
      " -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  case ${COMP_WORDS[1]} in\n"
      "    help)\n"
      "      ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W " +
      BashQuote(Join(commands, " ")) +
      " -- \"$cur\"))\n"
      "      ;;\n";
  // Each command becomes one branch of the script's outer case. The order inside matters: first
  // the value of the option before the cursor, then option names when the word starts with a dash,
  // and last the files or folders the command takes.
  for (int i = 0; i < kCommandCount; ++i) {
    const std::string name = kCommands[i].name;
    const HelpPage page = kCommands[i].help();
    Strings options = {"-h", "--help"};
    std::string cases;
    for (const cli::OptionInfo& o : page.options) {
      if (!o.names) continue;
      const Strings names = Split(o.names, ", ");
      options.insert(options.end(), names.begin(), names.end());
      // Options without a value get no branch, so after them the script goes on to names and
      // files. "-o, --output" with a value becomes the pattern "-o|--output)".
      if (o.arg)
        cases += "        " + Join(names, "|") + ") " + BashValue(ValueOf(name, o)) + " ;;\n";
    }
    out += "    " + name + ")\n";
    if (!cases.empty()) out += "      case $prev in\n" + cases + "      esac\n";
    out +=
        "      if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W " +
        BashQuote(Join(options, " ")) +
        " -- \"$cur\"))\n"
        "        return\n"
        "      fi\n";
    const Kind positional = PositionalOf(name);
    // 'txt|TXT' restricts the files to show files; _qifeng_files adds folders by itself, so both
    // kinds of input are offered.
    if (positional == Kind::File) out += "      _qifeng_files 'txt|TXT'\n";
    else if (positional == Kind::Dir) out += "      _qifeng_files -d\n";
    out += "      ;;\n";
  }
  out +=
      "  esac\n"
      "}\n"
      "complete -F _qifeng qifeng\n";
  return out;
}

// A word in single quotes for zsh, and text inside an option's [description].
std::string ZshQuote(const std::string& s) { return BashQuote(s); }
std::string ZshDescription(const std::string& s) {
  std::string out;
  // The description stands in brackets, so a bracket in the text would end it early: "a [b]"
  // becomes "a \[b\]".
  for (char c : s) {
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The action after an option's message in an _arguments entry.
std::string ZshValue(const Value& v) {
  auto files = [](const Strings& ext) {
    // (#i) makes the pattern ignore case, so unlike bash it needs no doubled extensions. (-.)
    // keeps regular files, following symbolic links.
    return "_files -g \"*.(#i)(" + Join(ext, "|") + ")(-.)\"";
  };
  switch (v.kind) {
    // A single space tells _arguments that a value is required but has nothing to offer; the
    // message with the placeholder can still be shown.
    case Kind::None: return " ";
    case Kind::Words: return "(" + Join(v.words, " ") + ")";
    case Kind::Style: return "_qifeng_style";
    case Kind::Effects: return "_qifeng_effect_list";
    case Kind::Video: return files(VideoExtensions());
    case Kind::PictureOut: return files(kPictureOutExtensions);
    case Kind::PictureIn: return files(picture::PictureExtensions());
    case Kind::Audio: return files(kAudioExtensions);
    case Kind::Dir: return "_files -/";
    case Kind::File: return "_files";
  }
  return " ";
}

std::string Zsh() {
  std::string out =
      "#compdef qifeng\n"
      "# zsh completion of qifeng. Made by `qifeng help --completion zsh` from the commands'\n"
      "# own options.\n\n"
      "_qifeng_effect_names=(\n";
  for (const std::string& n : EffectNames()) out += "  " + ZshQuote(n) + "\n";
  // _qifeng_first is a local of the calling function, and zsh lets called functions see it; that
  // is how _qifeng_effect learns whether numbers start at 0 or 1. _sequence calls it again for
  // each item between commas.
  out +=
      ")\n\n"
      "# One effect: a name in any letter case or, once a digit is typed, a number from\n"
      "# $_qifeng_first (0 or 1) to 172.\n"
      "_qifeng_effect() {\n"
      "  if [[ $PREFIX == [0-9]* ]]; then\n"
      "    local -a numbers=({${_qifeng_first:-1}..172})\n"
      "    compadd \"$@\" -a numbers\n"
      "  else\n"
      "    compadd \"$@\" -M 'm:{a-zA-Z}={A-Za-z}' -a _qifeng_effect_names\n"
      "  fi\n"
      "}\n"
      "_qifeng_style() { local _qifeng_first=0; _qifeng_effect \"$@\" }\n"
      "_qifeng_effect_list() { local _qifeng_first=1; _sequence -s , _qifeng_effect \"$@\" }\n\n"
      "_qifeng() {\n"
      "  local -a commands=(\n";
  for (int i = 0; i < kCommandCount; ++i)
    out += "    " + ZshQuote(std::string(kCommands[i].name) + ":" + kCommands[i].summary) + "\n";
  // Once the command is known, it becomes the first word, as _arguments expects: for "qifeng
  // render X" with the cursor on X, CURRENT goes from 3 to 2. The test for help comes after the
  // shift, so its 2 means the word after help.
  out +=
      "  )\n"
      "  if (( CURRENT == 2 )); then\n"
      "    _describe -t commands command commands\n"
      "    compadd -- help --help --version\n"
      "    return\n"
      "  fi\n"
      "  local cmd=$words[2]\n"
      "  shift words; (( CURRENT-- ))\n"
      "  case $cmd in\n"
      "    help) (( CURRENT == 2 )) && _describe -t commands command commands ;;\n";
  for (int i = 0; i < kCommandCount; ++i) {
    const std::string name = kCommands[i].name;
    const HelpPage page = kCommands[i].help();
    // -S stops offering options after a "--", and "(- *)" withdraws everything else once help is
    // given. Each line ends in a backslash because the whole call is one shell command.
    out += "    " + name + ")\n      _arguments -S \\\n" +
           "        '(- *)'{-h,--help}'[print the help]' \\\n";
    for (const cli::OptionInfo& o : page.options) {
      if (!o.names) continue;
      const std::string action =
          o.arg ? ":" + ZshDescription(o.arg) + ":" + ZshValue(ValueOf(name, o)) : "";
      // _arguments wants one entry per spelling, so "-o, --output OUT" gives two with the same
      // text and action. The entry is quoted last, as a whole, after its description has been
      // escaped.
      for (const std::string& n : Split(o.names, ", "))
        out += "        " + ZshQuote(n + "[" + ZshDescription(o.help) + "]" + action) + " \\\n";
    }
    // The entry written here has no trailing backslash and so ends the _arguments call. A command
    // without such words needs the blank line for the same purpose, or the ";;" would be joined to
    // the call.
    const Kind positional = PositionalOf(name);
    if (positional == Kind::File)
      out += "        '*:folder or show file:_files -g \"*.(#i)txt(-.)\"'\n";
    else if (positional == Kind::Dir) out += "        '*:folder:_files -/'\n";
    else out += "        \n";
    out += "      ;;\n";
  }
  // The closing call matters when zsh autoloads the file: its first use runs the whole text, which
  // defines the functions and then has to complete the current word itself.
  out +=
      "  esac\n"
      "}\n\n"
      "_qifeng \"$@\"\n";
  return out;
}

}  // namespace

std::string Completion(const std::string& shell) {
  if (shell == "bash") return Bash();
  if (shell == "zsh") return Zsh();
  // An empty result means an unknown shell; the caller in main.cpp tests for it, so a supported
  // script must not be empty.
  return {};
}

}  // namespace app
