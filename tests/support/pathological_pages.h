// Inputs that push the filters to their worst: long runs of one opener,
// nesting thousands of levels deep, rows full of column spans, walls of line
// breaks, image lists of ten thousand names and markers as long as the page.
// Shared by the hang test and the benchmarks, which size them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vormik::testing {

// `unit` repeated up to `size` bytes (the last copy cut).
inline std::string Repeat(std::string_view unit, std::size_t size) {
  std::string s;
  s.reserve(size);
  while (s.size() + unit.size() <= size) s += unit;
  s.append(unit.substr(0, size - s.size()));
  return s;
}

// `depth` opening tags, a word, then the matching end tags.
inline std::string Nested(std::string_view open, std::string_view close, std::size_t depth) {
  std::string s;
  s.reserve(depth * (open.size() + close.size()) + 4);
  for (std::size_t i = 0; i < depth; ++i) s += open;
  s += "deep";
  for (std::size_t i = 0; i < depth; ++i) s += close;
  return s;
}

// One kind of input, made for a size in bytes (flat kinds) or a depth in
// levels (nested kinds).
struct PathologicalKind {
  const char* name;
  bool nested;
  std::string (*make)(std::size_t size_or_depth);
};

inline const std::vector<PathologicalKind>& PathologicalKinds() {
  using S = std::size_t;
  static const std::vector<PathologicalKind> kinds = {
      {"less-than signs", false, [](S n) { return std::string(n, '<'); }},
      {"comment openers", false, [](S n) { return Repeat("<!--", n); }},
      // Every "<table" here opens a table that never closes: nesting as deep
      // as the openers are many.
      {"unclosed tag openers", true,
       [](S d) { return Repeat("<marquee<form<table<a href=\"<img src=\"", d * 38); }},
      {"column spans", false,
       [](S n) { return "<table><tr>" + Repeat("<td colspan=99999 colspan=7>c</td>", n) + "</tr></table>"; }},
      {"rows of column spans", false,
       [](S n) { return "<table>" + Repeat("<tr><td colspan=4096>a</td><td colspan=2>b</td></tr>", n) + "</table>"; }},
      {"line breaks", false, [](S n) { return Repeat("<br>", n); }},
      {"line breaks between words", false, [](S n) { return Repeat("a<br><BR>\r\n<br/>&nbsp;", n); }},
      {"nested marquee", true, [](S d) { return Nested("<marquee>", "</marquee>", d); }},
      {"nested form", true,
       [](S d) { return Nested("<form><fieldset><select>", "</select></fieldset></form>", d); }},
      {"nested table", true,
       [](S d) { return Nested("<table border=0><tr><td colspan=3>", "</td></tr></table>", d); }},
      {"nested anchor", true, [](S d) { return Nested("<a href=\"x.html\">", "</a>", d); }},
      {"unclosed nesting", true, [](S d) { return Nested("<marquee><table><form><a href=\"x\">", "", d); }},
  };
  return kinds;
}

// A name list of `count` one-byte names joined by CR LF (10 000 names fit the
// 32 767 bytes a list may hold), bytes that no source value of
// ImageTagsPage holds, so that every tag is tried against every name.
inline std::string ImageNameList(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) list += "\r\n";
    list += static_cast<char>(0x80 + i % 128);
  }
  return list;
}

// A name list of `count` names of four bytes that begin with the 'p' of
// every source value of ImageTagsPage and match none ("p" and three more
// bytes, the first a digit), so that each value is looked up in the names.
inline std::string ImagePrefixNameList(std::size_t count) {
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) list += "\r\n";
    list += 'p';
    list += kDigits[i % 10];
    list += kDigits[(i / 10) % 36];
    list += kDigits[(i / 360) % 36];
  }
  return list;
}

// Image tags of `size` bytes in all.
inline std::string ImageTagsPage(std::size_t size) { return Repeat("<img alt=i src=\"pic/zz.gif\">", size); }

}  // namespace vormik::testing
