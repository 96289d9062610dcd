#include "tool/help.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace vormik::tool {

namespace {

std::size_t TerminalWidth() {
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long value = std::strtol(columns, nullptr, 10);
    if (value > 0) return static_cast<std::size_t>(value);
  }
  return 80;
}

// `text` broken at spaces into lines of at most `width` characters (a
// longer word stands alone); CLI11 indents each line after the first.
std::string Wrapped(const std::string& text, std::size_t width) {
  std::string out, line;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t space = std::min(text.find_first_of(" \n", at), text.size());
    const std::string word = text.substr(at, space - at);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    if (space < text.size() && text[space] == '\n') {
      out += line + "\n";
      line.clear();
    }
    at = space + 1;
  }
  return out + line;
}

class Wrapping final : public CLI::Formatter {
 public:
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrapped(CLI::Formatter::make_option_desc(option), DescriptionWidth());
  }
  std::string make_subcommand(const CLI::App* sub) const override {
    std::stringstream out;
    CLI::detail::format_help(out, sub->get_display_name(), Wrapped(sub->get_description(), DescriptionWidth()),
                             column_width_);
    return out.str();
  }

 private:
  // What is left of a line beside the column of names, at least 30.
  std::size_t DescriptionWidth() const { return std::max<std::size_t>(30, TerminalWidth() - 1 - column_width_); }
};

}  // namespace

std::shared_ptr<CLI::Formatter> WrappingFormatter() { return std::make_shared<Wrapping>(); }

}  // namespace vormik::tool
