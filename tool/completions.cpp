#include "tool/completions.h"

#include <CLI/CLI.hpp>
#include <vector>

namespace vormik::tool {

namespace {

// One option as the shells take it.
struct Flag {
  std::string short_name, long_name, help;
  bool takes_value = false, is_folder = false;
};

struct Sub {
  std::string name, help;
  std::vector<Flag> flags;
};

std::vector<Sub> Table(const CLI::App& app) {
  std::vector<Sub> subs;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    Sub s{sub->get_name(), sub->get_description(), {}};
    for (const CLI::Option* option : sub->get_options()) {
      if (!option->nonpositional() || option->get_name() == "--help") continue;
      Flag f;
      if (!option->get_snames().empty()) f.short_name = option->get_snames()[0];
      if (!option->get_lnames().empty()) f.long_name = option->get_lnames()[0];
      f.help = option->get_description();
      f.takes_value = option->get_type_size() != 0;
      f.is_folder = option->get_type_name() == "DIR";
      s.flags.push_back(std::move(f));
    }
    subs.push_back(std::move(s));
  }
  return subs;
}

// Text safe inside single quotes of every shell, and free of the brackets
// and colons that zsh's completion option descriptions treat as syntax.
std::string Plain(std::string_view text, std::size_t most = 70) {
  std::string out;
  for (const char c : text.substr(0, text.find('\n'))) {
    if (c == '\'' || c == '[' || c == ']' || c == ':' || c == '\\' || c == '`' || c == '$') continue;
    out += c;
  }
  if (out.size() > most) out = out.substr(0, most - 3) + "...";
  return out;
}

std::string Bash(const std::vector<Sub>& subs) {
  std::string names = "help";
  for (const auto& s : subs) names += " " + s.name;
  std::string out =
      "# bash completion for vormik\n"
      "_vormik() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} options='' folders=''\n"
      "  if [ \"$COMP_CWORD\" -eq 1 ] || { [ \"$COMP_CWORD\" -eq 2 ] && [ \"${COMP_WORDS[1]}\" = help ]; }; then\n"
      "    COMPREPLY=($(compgen -W '" + names + " --help --version' -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  case ${COMP_WORDS[1]} in\n";
  for (const auto& s : subs) {
    std::string options = "--help", folders;
    for (const auto& f : s.flags) {
      if (!f.short_name.empty()) options += " -" + f.short_name;
      if (!f.long_name.empty()) options += " --" + f.long_name;
      if (f.is_folder) folders += " --" + f.long_name + (f.short_name.empty() ? "" : " -" + f.short_name);
    }
    out += "    " + s.name + ") options='" + options + "' folders='" + folders + "' ;;\n";
  }
  out +=
      "  esac\n"
      "  case \" $folders \" in *\" $prev \"*) COMPREPLY=($(compgen -d -- \"$cur\")); return ;; esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "  else\n"
      "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "  fi\n"
      "}\n"
      "complete -o filenames -F _vormik vormik\n";
  return out;
}

std::string Zsh(const std::vector<Sub>& subs) {
  std::string out =
      "#compdef vormik\n"
      "_vormik() {\n"
      "  local -a commands\n"
      "  commands=(\n"
      "    'help:show the help of a command'\n";
  for (const auto& s : subs) out += "    '" + s.name + ":" + Plain(s.help) + "'\n";
  out +=
      "  )\n"
      "  if (( CURRENT == 2 )); then\n"
      "    _describe command commands\n"
      "    return\n"
      "  fi\n"
      "  case $words[2] in\n"
      "    help) _describe command commands ;;\n";
  for (const auto& s : subs) {
    out += "    " + s.name + ") _arguments";
    for (const auto& f : s.flags) {
      const std::string value = !f.takes_value ? "" : f.is_folder ? ":folder:_files -/" : ":value:_files";
      const std::string help = "[" + Plain(f.help) + "]";
      if (!f.short_name.empty()) out += " '-" + f.short_name + help + value + "'";
      if (!f.long_name.empty()) out += " '--" + f.long_name + help + value + "'";
    }
    out += " '*:file:_files' ;;\n";
  }
  out +=
      "  esac\n"
      "}\n"
      "_vormik \"$@\"\n";
  return out;
}

std::string Fish(const std::vector<Sub>& subs) {
  std::string names = "help";
  for (const auto& s : subs) names += " " + s.name;
  std::string out = "# fish completion for vormik\n";
  out += "complete -c vormik -f -n 'not __fish_seen_subcommand_from " + names + "' -a help -d 'show the help of a command'\n";
  for (const auto& s : subs)
    out += "complete -c vormik -f -n 'not __fish_seen_subcommand_from " + names + "' -a " + s.name + " -d '" +
           Plain(s.help) + "'\n";
  for (const auto& s : subs) {
    for (const auto& f : s.flags) {
      out += "complete -c vormik -n '__fish_seen_subcommand_from " + s.name + "'";
      if (!f.short_name.empty()) out += " -s " + f.short_name;
      if (!f.long_name.empty()) out += " -l " + f.long_name;
      if (f.takes_value) out += f.is_folder ? " -r -a '(__fish_complete_directories)'" : " -r";
      out += " -d '" + Plain(f.help) + "'\n";
    }
  }
  return out;
}

}  // namespace

std::string ManSections(const CLI::App& app) {
  std::string out = "[COMMANDS]\n";
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    out += ".SS " + sub->get_name() + "\n.nf\n";
    std::string help = sub->help();
    // Roff takes a backslash as an escape and a leading dot or quote as a
    // request.
    for (std::size_t at = 0; at < help.size();) {
      const std::size_t end = std::min(help.find('\n', at), help.size());
      std::string line = help.substr(at, end - at);
      std::string escaped;
      for (const char c : line) escaped += c == '\\' ? std::string("\\e") : std::string(1, c);
      if (!escaped.empty() && (escaped[0] == '.' || escaped[0] == '\'')) escaped = "\\&" + escaped;
      out += escaped + "\n";
      at = end + 1;
    }
    out += ".fi\n";
  }
  return out;
}

std::optional<std::string> Completions(std::string_view shell, const CLI::App& app) {
  const auto subs = Table(app);
  if (shell == "bash") return Bash(subs);
  if (shell == "zsh") return Zsh(subs);
  if (shell == "fish") return Fish(subs);
  return std::nullopt;
}

}  // namespace vormik::tool
