// Marker-delimited sections: what the delete and the keep filter make of the
// same document and markers, the lengths they refuse, and the exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"
#include "support/literal_rules.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using namespace std::string_literals;
using testing::ToBytes;
using testing::ToString;
using testing::View;

Output Delete(const std::string& doc, const std::string& start, const std::string& end) {
  return DeleteSelectCommentData(View(doc), start.data(), static_cast<std::int32_t>(start.size()), end.data(),
                                 static_cast<std::int32_t>(end.size()));
}
Output Keep(const std::string& doc, const std::string& start, const std::string& end) {
  return LeaveSelectCommentData(View(doc), start.data(), static_cast<std::int32_t>(start.size()), end.data(),
                                static_cast<std::int32_t>(end.size()));
}

// One document and pair of markers, and what each filter writes.
struct Case {
  std::string input;
  std::string start;
  std::string end;
  std::string deleted;
  std::string kept;
  const char* why;
};

TEST(SelectComment, DeleteAndKeepSplitTheDocument) {
  const std::vector<Case> cases = {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Output deleted = Delete(c.input, c.start, c.end);
    const Output kept = Keep(c.input, c.start, c.end);
    ASSERT_TRUE(deleted.written);
    ASSERT_TRUE(kept.written);
    EXPECT_EQ(ToString(deleted.bytes), c.deleted);
    EXPECT_EQ(ToString(kept.bytes), c.kept);
    EXPECT_EQ(deleted.value, 1);
    EXPECT_EQ(kept.value, 1);
  }
}

TEST(SelectComment, TheLongestMarkerIsFound) {
  const std::string marker(32767, 'x');
  const std::string shorter(32766, 'x');
  const std::string doc = "a" + marker + "bc" + shorter + "d";
  // Compared without printing: a failure would print 64 KiB.
  EXPECT_TRUE(ToString(Delete(doc, marker, "b").bytes) == "ac" + shorter + "d");
  EXPECT_TRUE(ToString(Keep(doc, marker, "b").bytes) == marker + "b") << "one byte short is no marker";
}

// Lengths are read in their low 16 bits as signed numbers; a length below 1
// moves nothing forward and is refused, as is a missing marker.
TEST(SelectComment, LengthsBelowOneAndMissingMarkersWriteNothing) {
  const std::string doc = "a[b]c";
  struct Lengths {
    const char* start;
    std::int32_t start_length;
    const char* end;
    std::int32_t end_length;
    bool written;
    const char* why;
  };
  const std::vector<Lengths> cases = {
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
  for (const Lengths& c : cases) {
    SCOPED_TRACE(c.why);
    const Output deleted = DeleteSelectCommentData(View(doc), c.start, c.start_length, c.end, c.end_length);
    const Output kept = LeaveSelectCommentData(View(doc), c.start, c.start_length, c.end, c.end_length);
    EXPECT_EQ(deleted.written, c.written);
    EXPECT_EQ(kept.written, c.written);
    EXPECT_EQ(deleted.value, c.written ? 1 : 0);
    EXPECT_EQ(kept.value, c.written ? 1 : 0);
    if (c.written) {
      EXPECT_EQ(ToString(deleted.bytes), "ac");
      EXPECT_EQ(ToString(kept.bytes), "[b]");
    }
  }
}

// Both filters as they are stated, one position at a time: `keep` false
// deletes the sections, true keeps them. The two zero bytes behind the
// document are scanned but never written.
testing::ByteVector LiteralSections(std::string_view input, std::string_view start, std::string_view end, bool keep) {
  using namespace testing::literal;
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

TEST(SelectCommentLiteralForm, AgreesOnGeneratedDocumentsAndPages) {
  const std::pair<std::string, std::string> markers[] = {
      {"[", "]"}, {"[[", "]]"}, {"[", "[["}, {"<!--", "-->"}, {"--", "-"}, {"<br>", "<br>"}, {"b\0"s, "\0"s}};
  const auto check = [&](std::string_view doc) {
    for (const auto& [start, end] : markers) {
      SCOPED_TRACE(start + " " + end);
      EXPECT_TRUE(Delete(std::string(doc), start, end).bytes == LiteralSections(doc, start, end, false));
      EXPECT_TRUE(Keep(std::string(doc), start, end).bytes == LiteralSections(doc, start, end, true));
    }
  };
  for (const std::string& doc : testing::GeneratedDocuments(3000)) {
    SCOPED_TRACE(doc);
    check(doc);
  }
}

using SectionExport = std::int32_t (*)(const char*, const char*, const char*, std::int32_t, const char*, std::int32_t,
                                       std::int32_t, std::int32_t);

TEST(SelectCommentExports, WriteTheirSectionsOrNothingAtAll) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  const std::string fresh = dir.File("fresh.html");
  testing::WriteFile(in, std::string("a<!--s-->b<!--e-->c"));
  const struct {
    SectionExport filter;
    const char* expected;
  } exports[] = {{fHtmlDeleteSelectCommentData, "ac"}, {fHtmlLeaveSelectCommentData, "<!--s-->b<!--e-->"}};
  for (const auto& e : exports) {
    SCOPED_TRACE(e.expected);
    testing::WriteFile(out, std::string(100, 'z'));
    EXPECT_EQ(e.filter(in.c_str(), out.c_str(), "<!--s-->", 8, "<!--e-->", 8, 0, 0), 1);
    EXPECT_EQ(testing::ReadFile(out), ToBytes(e.expected));

    // Refused lengths: an existing output keeps its bytes, none is created.
    testing::WriteFile(out, std::string("old"));
    EXPECT_EQ(e.filter(in.c_str(), out.c_str(), "<!--s-->", 0, "<!--e-->", 8, 0, 0), 0);
    EXPECT_EQ(e.filter(in.c_str(), out.c_str(), "<!--s-->", 8, "<!--e-->", -8, 0, 0), 0);
    EXPECT_EQ(testing::ReadFile(out), ToBytes("old"));
    EXPECT_EQ(e.filter(in.c_str(), fresh.c_str(), "<!--s-->", 0x10000, "<!--e-->", 8, 0, 0), 0);
    EXPECT_FALSE(testing::ReadFile(fresh).has_value());

    EXPECT_EQ(e.filter(dir.File("missing.html").c_str(), fresh.c_str(), "[", 1, "]", 1, 0, 0), 0);
    EXPECT_FALSE(testing::ReadFile(fresh).has_value());
    EXPECT_EQ(e.filter(in.c_str(), dir.File("no/such/dir/out.html").c_str(), "[", 1, "]", 1, 0, 0), 0);
  }
  // The output may be the input itself.
  EXPECT_EQ(fHtmlDeleteSelectCommentData(in.c_str(), in.c_str(), "<!--s-->", 8, "<!--e-->", 8, 0, 0), 1);
  EXPECT_EQ(testing::ReadFile(in), ToBytes("ac"));
}

// Over real pages the two filters split every page in two: each byte is in a
// section or outside all of them, so the two outputs together are as long as
// the page; and the exports write what the in-memory calls make.
TEST(SelectCommentCorpus, DeleteAndKeepTogetherMakeThePage) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  const std::pair<std::string, std::string> markers[] = {
      {"<!--", "-->"}, {"<script", "</script>"}, {"<td", "<td"}, {"\x82\xa0", "\xa0"}};
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string text = ToString(page.bytes);
    for (const auto& [start, end] : markers) {
      SCOPED_TRACE(start);
      const Output deleted = Delete(text, start, end);
      const Output kept = Keep(text, start, end);
      ASSERT_TRUE(deleted.written && kept.written);
      EXPECT_EQ(deleted.bytes.size() + kept.bytes.size(), page.bytes.size());
      if (kept.bytes.empty()) {
        EXPECT_EQ(deleted.bytes, page.bytes);
      }
    }
    const Output expected_kept = Keep(text, "<!--", "-->");
    EXPECT_EQ(fHtmlLeaveSelectCommentData(page.path.c_str(), out.c_str(), "<!--", 4, "-->", 3, 0, 0), 1);
    EXPECT_EQ(testing::ReadFile(out), expected_kept.bytes);
    const Output expected_deleted = Delete(text, "<!--", "-->");
    EXPECT_EQ(fHtmlDeleteSelectCommentData(page.path.c_str(), out.c_str(), "<!--", 4, "-->", 3, 0, 0), 1);
    EXPECT_EQ(testing::ReadFile(out), expected_deleted.bytes);
  });
}

}  // namespace
}  // namespace vormik
