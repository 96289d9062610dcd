// The words of the options and the syntax of a run's steps, as vormik.hpp
// publishes them: the tool and the Python package read these and keep no
// copy. Tested by tests/memory_entry_test.cpp and python/tests/test_options.py.
#include <algorithm>
#include <array>

#include "filters/cleanup/marker_alphabet.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

constexpr std::array<NamedValue, 11> kFormKinds{{{"input", VORMIK_FORM_INPUT},
                                                 {"form", VORMIK_FORM_FORM},
                                                 {"button", VORMIK_FORM_BUTTON},
                                                 {"textarea", VORMIK_FORM_TEXTAREA},
                                                 {"select", VORMIK_FORM_SELECT},
                                                 {"option", VORMIK_FORM_OPTION},
                                                 {"optgroup", VORMIK_FORM_OPTGROUP},
                                                 {"label", VORMIK_FORM_LABEL},
                                                 {"fieldset", VORMIK_FORM_FIELDSET},
                                                 {"legend", VORMIK_FORM_LEGEND},
                                                 {"all", VORMIK_FORM_ALL}}};

// Bit 0: border=0; bit 1: no border setting.
constexpr std::array<NamedValue, 2> kBorders{{{"zero", 1}, {"none", 2}}};

// The run modes of ChangeBR and the forms of LeaveLinkTag.
constexpr std::array<NamedValue, 3> kRuns{{{"none", 0}, {"collapse", 1}, {"br", 2}}};
constexpr std::array<NamedValue, 2> kLinkForms{{{"element", 0}, {"cells", 1}}};

constexpr std::array<NamedValue, 4> kCharsets{{{"shift_jis", VORMIK_CHARSET_SHIFT_JIS},
                                               {"iso-2022-jp", VORMIK_CHARSET_ISO_2022_JP},
                                               {"euc-jp", VORMIK_CHARSET_EUC_JP},
                                               {"utf-8", VORMIK_CHARSET_UTF_8}}};

// `text` cut at every `separator`: n separators give n + 1 pieces.
std::vector<std::string_view> Pieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t end = std::min(text.find(separator, at), text.size());
    pieces.push_back(text.substr(at, end - at));
    if (end == text.size()) return pieces;
    at = end + 1;
  }
}

// NAME or NAME=VALUE: the value starts after the first '='.
void SplitValue(std::string_view piece, std::string& name, bool& has_value, std::string& value) {
  const std::size_t equals = piece.find('=');
  name = piece.substr(0, equals);
  has_value = equals != std::string_view::npos;
  if (has_value) value = piece.substr(equals + 1);
}

// The value of a hexadecimal digit, -1 for any other byte.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string_view MarkerAlphabet() { return {kMarkerAlphabet, kMarkerAlphabetSize}; }
std::int32_t MarkerEntityCode() { return kEntityMarkerArgument; }
std::span<const NamedValue> FormKindWords() { return kFormKinds; }
std::span<const NamedValue> BorderWords() { return kBorders; }
std::span<const NamedValue> CharsetNames() { return kCharsets; }
std::span<const NamedValue> RunWords() { return kRuns; }
std::span<const NamedValue> LinkFormWords() { return kLinkForms; }

StepList ParseStepList(std::string_view text) {
  StepList list;
  for (const std::string_view piece : Pieces(text, ',')) {
    if (piece.empty()) return StepList{{}, "an empty step"};
    const std::vector<std::string_view> parts = Pieces(piece, ':');
    Step step;
    SplitValue(parts[0], step.name, step.has_value, step.value);
    for (std::size_t i = 1; i < parts.size(); ++i) {
      StepOption option;
      SplitValue(parts[i], option.name, option.has_value, option.value);
      step.options.push_back(std::move(option));
    }
    list.steps.push_back(std::move(step));
  }
  return list;
}

std::vector<std::string> ListItems(std::string_view list) {
  std::vector<std::string> items;
  for (const std::string_view item : Pieces(list, ','))
    for (const std::string_view part : Pieces(item, '+'))
      if (!part.empty()) items.emplace_back(part);
  return items;
}

Unescaped UnescapeMarker(std::string_view text) {
  Unescaped out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.bytes += text[i];
      continue;
    }
    if (++i == text.size()) return Unescaped{{}, "a lone '\\' at the end"};
    switch (text[i]) {
      case '\\': out.bytes += '\\'; break;
      case 'n': out.bytes += '\n'; break;
      case 'r': out.bytes += '\r'; break;
      case 't': out.bytes += '\t'; break;
      case '0': out.bytes += '\0'; break;
      case 'x': {
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low < 0) return Unescaped{{}, "\\x needs two hexadecimal digits"};
        out.bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return Unescaped{{}, "unknown escape '\\" + std::string(1, text[i]) + "'"};
    }
  }
  return out;
}

}  // namespace vormik
