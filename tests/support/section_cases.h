// The marker-delimited sections that the delete and the keep filter split a
// document into: one table of documents and markers with what each filter
// writes, the lengths both refuse, both rules as they are stated, and the
// checks of their exports.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/cases.h"
#include "support/files.h"
#include "support/literal_rules.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik::testing {

// `part` written `times` times over.
inline std::string Repeated(std::string_view part, std::size_t times) {
  std::string all;
  for (std::size_t k = 0; k < times; ++k) all += part;
  return all;
}

// One document and pair of markers, and what each filter writes.
struct SectionCase {
  std::string input;
  std::string start;
  std::string end;
  std::string deleted;
  std::string kept;
  const char* why;
};

inline const std::vector<SectionCase>& SectionCases() {
  using namespace std::string_literals;
  static const std::vector<SectionCase> cases = {
      {"a[b]c", "[", "]", "ac", "[b]", "one section, markers included"},
      {"a[b]c[d]e", "[", "]", "ace", "[b][d]", "two sections, nothing put between them"},
      {"abc", "[", "]", "abc", "", "no start marker"},
      {"a[b", "[", "]", "a", "[b", "a section that does not close runs to the end"},
      {"a[b[c]d]e", "[", "]", "ad]e", "[b[c]", "no nesting: the first end marker closes"},
      {"a]b[c]d", "[", "]", "a]bd", "[c]", "an end marker outside a section is text"},
      {"x<!--s-->y<!--e-->z", "<!--S-->", "<!--E-->", "x<!--s-->y<!--e-->z", "", "no case folding"},
      {"a##b##c", "##", "##", "abc", "####", "the same bytes: each occurrence is a section of its own"},
      {"a<!--begin-->b-->c", "<!--begin-->", "-->", "ab-->c", "<!--begin-->",
       "an end marker inside the start marker closes the section at once"},
      {"xaby", "ab", "a", "xby", "a", "an end marker at the start marker's first byte"},
      {"a[b]", "[", "]]", "a", "[b]", "an end marker that would reach past the end is not found"},
      {"ab[", "[[", "]", "ab[", "", "a start marker that would reach past the end is not found"},
      {"abc", "abcdef", "f", "abc", "", "a marker longer than the document"},
      {"\x82\xa1<i>a\x82\xa0<i>b</i>", "\x82\xa0<i>", "</i>", "\x82\xa1<i>a", "\x82\xa0<i>b</i>",
       "bytes from 0x80 up compared as they are"},
      {"a[b]\0"s, "[", "]", "a\0"s, "[b]", "the document's own zero byte is kept"},
      {"a[\0b"s, "[\0"s, "b", "a", "[\0b"s, "markers may hold zero bytes"},
      {"ab", "b\0"s, "]", "a", "b", "a marker that ends in the zero bytes behind the document"},
      {"a[b", "[", "\0\0"s, "a", "[b", "an end marker made of those zero bytes: none is written"},
      {"", "[", "]", "", "", "empty document"},
      // Longer documents, where markers are looked for many positions at a
      // time: runs of a marker's first byte, two bytes that agree with it and
      // a rest that does not, a marker across the 64th byte and one near the
      // end.
      {std::string(100, '<') + "<!--c-->" + std::string(100, '<'), "<!--", "-->", std::string(200, '<'), "<!--c-->",
       "runs of '<' around a comment"},
      {Repeated("<br>\n", 20) + "<!--x-->" + Repeated("<br>\n", 20), "<!--", "-->", Repeated("<br>\n", 40),
       "<!--x-->", "line breaks around a comment"},
      {Repeated("<!-x", 30) + "<!--a-->b", "<!--", "-->", Repeated("<!-x", 30) + "b", "<!--a-->",
       "starts that agree in two bytes only"},
      {std::string(63, 'x') + "<!--" + std::string(70, 'x') + "-->y", "<!--", "-->", std::string(63, 'x') + "y",
       "<!--" + std::string(70, 'x') + "-->", "a start marker across the 64th byte"},
      {std::string(90, 'a') + "b", "ab", "b", std::string(89, 'a'), "ab", "a start marker at the document's end"},
      {std::string(70, 'b'), "b\0"s, "]", std::string(69, 'b'), "b",
       "a long run before a marker that ends in the zero bytes behind the document"},
      {"ab[", "[\0x"s, "]", "ab[", "", "a near miss at the last position a start marker could take"},
      // Runs in which every position that holds the marker's first two bytes
      // also holds its last one, or none does.
      {Repeated("<!--", 40) + "<!--cut-->x" + Repeated("<!--", 40), "<!--cut-->", "<!--/cut-->", Repeated("<!--", 40),
       "<!--cut-->x" + Repeated("<!--", 40), "comment openers around a start marker that does not close"},
      {Repeated("<!-y->", 20) + "<!-x->" + Repeated("<!-y->", 20) + "z", "<!-x->", "z", Repeated("<!-y->", 20),
       "<!-x->" + Repeated("<!-y->", 20) + "z", "near misses that agree in the first two and the last byte"},
      {Repeated("<!", 60) + ">" + Repeated("<!", 60) + "e", "<!>", "e", Repeated("<!", 59),
       "<!>" + Repeated("<!", 60) + "e", "a three-byte marker whose last byte ends a run of its first two"},
  };
  return cases;
}

// The table as the cases of one filter: the markers as its two lists, and the
// bytes that filter writes (`kept` for the keep filter), with result 1.
inline std::vector<FilterCase> SectionFilterCases(bool keep) {
  std::vector<FilterCase> cases;
  for (const SectionCase& c : SectionCases()) {
    Arguments markers;
    markers.list = c.start;
    markers.list2 = c.end;
    cases.push_back(FilterCase{c.why, c.input, std::move(markers), keep ? c.kept : c.deleted, 1});
  }
  return cases;
}

// Lengths are read in their low 16 bits as signed numbers; a length below 1
// moves nothing forward and is refused, as is a missing marker. Each case is
// called on "a[b]c".
struct SectionLengths {
  const char* start;
  std::int32_t start_length;
  const char* end;
  std::int32_t end_length;
  bool written;
  const char* why;
};

inline const std::vector<SectionLengths>& SectionLengthCases() {
  static const std::vector<SectionLengths> cases = {
      {"[", 0, "]", 1, false, "empty start marker"},
      {"[", 1, "]", 0, false, "empty end marker"},
      {"[", -1, "]", 1, false, "negative"},
      {"[", 1, "]", 0xFFFF, false, "low 16 bits 0xFFFF: -1"},
      {"[", 0x8000, "]", 1, false, "low 16 bits 0x8000: -32768"},
      {"[", 0x10000, "]", 1, false, "low 16 bits zero"},
      {nullptr, 1, "]", 1, false, "no start marker"},
      {"[", 1, nullptr, 1, false, "no end marker"},
      {"[", 0x10001, "]", 0x7FFF0001, true, "low 16 bits 1: an ordinary length"},
  };
  return cases;
}

// Both filters as they are stated, one position at a time: `keep` false
// deletes the sections, true keeps them. The two zero bytes behind the
// document are scanned but never written.
inline ByteVector LiteralSections(std::string_view input, std::string_view start, std::string_view end, bool keep) {
  using namespace literal;
  const Doc doc = Loaded(input);
  const auto occurs = [&](std::size_t i, std::string_view marker) {
    for (std::size_t k = 0; k < marker.size(); ++k) {
      if (i + k >= doc.size() || doc[i + k] != static_cast<std::uint8_t>(marker[k])) return false;
    }
    return true;
  };
  Doc out;
  const auto copy = [&](std::size_t k) {
    if (k < input.size()) out.push_back(doc[k]);
  };
  bool in_section = false;
  for (std::size_t i = 0; i < doc.size();) {
    if (!in_section) {
      if (occurs(i, start)) {
        in_section = true;
      } else {
        if (!keep) copy(i);
        ++i;
        continue;
      }
    }
    if (occurs(i, end)) {
      for (std::size_t k = i; keep && k < i + end.size(); ++k) copy(k);
      in_section = false;
      i += end.size();
    } else {
      if (keep) copy(i);
      ++i;
    }
  }
  return out;
}

// The markers the filters are held to their literal form with.
inline const std::vector<std::pair<std::string, std::string>>& LiteralFormMarkers() {
  using namespace std::string_literals;
  static const std::vector<std::pair<std::string, std::string>> markers = {
      {"[", "]"}, {"[[", "]]"}, {"[", "[["}, {"<!--", "-->"}, {"--", "-"}, {"<br>", "<br>"}, {"b\0"s, "\0"s}};
  return markers;
}

using SectionExport = std::int32_t (*)(const char*, const char*, const char*, std::int32_t, const char*, std::int32_t,
                                       std::int32_t, std::int32_t);

// The export writes its sections of "a<!--s-->b<!--e-->c" (`expected`), or
// nothing at all when a length is refused or a path names no file.
inline void ExpectSectionExport(SectionExport filter, const char* expected) {
  ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  const std::string fresh = dir.File("fresh.html");
  WriteFile(in, std::string("a<!--s-->b<!--e-->c"));
  WriteFile(out, std::string(100, 'z'));
  EXPECT_EQ(filter(in.c_str(), out.c_str(), "<!--s-->", 8, "<!--e-->", 8, 0, 0), 1);
  EXPECT_EQ(ReadFile(out), ToBytes(expected));

  // Refused lengths: an existing output keeps its bytes, none is created.
  WriteFile(out, std::string("old"));
  EXPECT_EQ(filter(in.c_str(), out.c_str(), "<!--s-->", 0, "<!--e-->", 8, 0, 0), 0);
  EXPECT_EQ(filter(in.c_str(), out.c_str(), "<!--s-->", 8, "<!--e-->", -8, 0, 0), 0);
  EXPECT_EQ(ReadFile(out), ToBytes("old"));
  EXPECT_EQ(filter(in.c_str(), fresh.c_str(), "<!--s-->", 0x10000, "<!--e-->", 8, 0, 0), 0);
  EXPECT_FALSE(ReadFile(fresh).has_value());

  EXPECT_EQ(filter(dir.File("missing.html").c_str(), fresh.c_str(), "[", 1, "]", 1, 0, 0), 0);
  EXPECT_FALSE(ReadFile(fresh).has_value());
  EXPECT_EQ(filter(in.c_str(), dir.File("no/such/dir/out.html").c_str(), "[", 1, "]", 1, 0, 0), 0);
}

}  // namespace vormik::testing
