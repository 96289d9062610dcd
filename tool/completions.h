// Completions for bash, zsh and fish, made from the command table (the
// subcommands of the parsed command line and their options), so that a
// new command or option is completed without a word written for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace vormik::tool {

// The completion script of `shell` (bash, zsh or fish) for `app`, or none
// for another shell.
std::optional<std::string> Completions(std::string_view shell, const CLI::App& app);

// The help of every subcommand as a COMMANDS section of a man page, in the
// form that help2man's --include takes.
std::string ManSections(const CLI::App& app);

}  // namespace vormik::tool
