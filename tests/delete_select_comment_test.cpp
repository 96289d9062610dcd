// Removal of marker-delimited sections: what it makes of each document and
// pair of markers, the lengths it refuses, its literal form, and the export.
#include <gtest/gtest.h>

#include <string>

#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"
#include "support/section_cases.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToBytes;
using testing::ToString;
using testing::View;

Output Delete(const std::string& doc, const std::string& start, const std::string& end) {
  return DeleteSelectCommentData(View(doc), start.data(), static_cast<std::int32_t>(start.size()), end.data(),
                                 static_cast<std::int32_t>(end.size()));
}

TEST(DeleteSelectComment, DeletesEverySectionOfTheDocument) {
  testing::ExpectFilterCases(testing::SectionFilterCases(false), [](Bytes d, const testing::Arguments& a) {
    return DeleteSelectCommentData(d, a.list.data(), a.list_length(), a.list2.data(), a.list2_length());
  });
}

TEST(DeleteSelectComment, TheLongestMarkerIsFound) {
  const std::string marker(32767, 'x');
  const std::string shorter(32766, 'x');
  const std::string doc = "a" + marker + "bc" + shorter + "d";
  // Compared without printing: a failure would print 64 KiB.
  EXPECT_TRUE(ToString(Delete(doc, marker, "b").bytes) == "ac" + shorter + "d");
}

TEST(DeleteSelectComment, LengthsBelowOneAndMissingMarkersWriteNothing) {
  const std::string doc = "a[b]c";
  testing::ForEachCase(testing::SectionLengthCases(), [&](const testing::SectionLengths& c) {
    const Output deleted = DeleteSelectCommentData(View(doc), c.start, c.start_length, c.end, c.end_length);
    EXPECT_EQ(deleted.written, c.written);
    EXPECT_EQ(deleted.value, c.written ? 1 : 0);
    if (c.written) {
      EXPECT_EQ(ToString(deleted.bytes), "ac");
    }
  });
}

TEST(DeleteSelectCommentLiteralForm, AgreesOnGeneratedDocuments) {
  for (const std::string& doc : testing::GeneratedDocuments(3000)) {
    SCOPED_TRACE(doc);
    for (const auto& [start, end] : testing::LiteralFormMarkers()) {
      SCOPED_TRACE(start + " " + end);
      EXPECT_TRUE(Delete(doc, start, end).bytes == testing::LiteralSections(doc, start, end, false));
    }
  }
}

TEST(DeleteSelectCommentExport, WritesItsSectionsOrNothingAtAll) {
  testing::ExpectSectionExport(fHtmlDeleteSelectCommentData, "ac");
  // The output may be the input itself.
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  testing::WriteFile(in, std::string("a<!--s-->b<!--e-->c"));
  EXPECT_EQ(fHtmlDeleteSelectCommentData(in.c_str(), in.c_str(), "<!--s-->", 8, "<!--e-->", 8, 0, 0), 1);
  EXPECT_EQ(testing::ReadFile(in), ToBytes("ac"));
}

// Over real pages the export writes what the in-memory call makes.
TEST(DeleteSelectCommentCorpus, TheExportWritesWhatTheCallMakes) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const Output expected_deleted = Delete(ToString(page.bytes), "<!--", "-->");
    EXPECT_EQ(fHtmlDeleteSelectCommentData(page.path.c_str(), out.c_str(), "<!--", 4, "-->", 3, 0, 0), 1);
    EXPECT_EQ(testing::ReadFile(out), expected_deleted.bytes);
  });
}

}  // namespace
}  // namespace vormik
