// The manual pages and the shell completion, made from the commands' own help (kCommands and
// their HelpPage), so that --help, `man qifeng` and the shell always agree. The build writes
// them with `qifeng help --man`, `qifeng help --man gui` and `qifeng help --completion SHELL`.
#pragma once
#include <string>

namespace app {

// qifeng(1): every command with its usage, description and options, the effects, exit status.
std::string ManPage(const std::string& version);
// qifeng-gui(1): the window, its arguments and the languages it speaks.
std::string GuiManPage(const std::string& version);
// The completion script of "bash" or "zsh"; empty for another shell.
std::string Completion(const std::string& shell);

// Text as a line of a manual page: backslashes and minus signs escaped, a leading dot or
// apostrophe made plain text.
std::string Roff(const std::string& text);

}  // namespace app
