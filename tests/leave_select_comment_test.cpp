// The copy of marker-delimited sections: what it makes of each document and
// pair of markers, the lengths it refuses, its literal form, the export, and
// how its output and the removal's make up each page.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"
#include "support/section_cases.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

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

TEST(LeaveSelectComment, KeepsEverySectionOfTheDocument) {
  testing::ExpectFilterCases(testing::SectionFilterCases(true), [](Bytes d, const testing::Arguments& a) {
    return LeaveSelectCommentData(d, a.list.data(), a.list_length(), a.list2.data(), a.list2_length());
  });
}

TEST(LeaveSelectComment, TheLongestMarkerIsFound) {
  const std::string marker(32767, 'x');
  const std::string shorter(32766, 'x');
  const std::string doc = "a" + marker + "bc" + shorter + "d";
  // Compared without printing: a failure would print 64 KiB.
  EXPECT_TRUE(ToString(Keep(doc, marker, "b").bytes) == marker + "b") << "one byte short is no marker";
}

TEST(LeaveSelectComment, LengthsBelowOneAndMissingMarkersWriteNothing) {
  const std::string doc = "a[b]c";
  testing::ForEachCase(testing::SectionLengthCases(), [&](const testing::SectionLengths& c) {
    const Output kept = LeaveSelectCommentData(View(doc), c.start, c.start_length, c.end, c.end_length);
    EXPECT_EQ(kept.written, c.written);
    EXPECT_EQ(kept.value, c.written ? 1 : 0);
    if (c.written) {
      EXPECT_EQ(ToString(kept.bytes), "[b]");
    }
  });
}

TEST(LeaveSelectCommentLiteralForm, AgreesOnGeneratedDocuments) {
  for (const std::string& doc : testing::GeneratedDocuments(3000)) {
    SCOPED_TRACE(doc);
    for (const auto& [start, end] : testing::LiteralFormMarkers()) {
      SCOPED_TRACE(start + " " + end);
      EXPECT_TRUE(Keep(doc, start, end).bytes == testing::LiteralSections(doc, start, end, true));
    }
  }
}

TEST(LeaveSelectCommentExport, WritesItsSectionsOrNothingAtAll) {
  testing::ExpectSectionExport(fHtmlLeaveSelectCommentData, "<!--s-->b<!--e-->");
}

// Over real pages the removal and the copy split every page in two: each
// byte is in a section or outside all of them, so the two outputs together
// are as long as the page; and the export writes what the in-memory call
// makes.
TEST(LeaveSelectCommentCorpus, WithTheRemovalItMakesThePage) {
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
  });
}

}  // namespace
}  // namespace vormik
