// The copy that keeps only the tables of the body: the cases, and the export.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToString;

using testing::DocumentCase;

const DocumentCase kTableOnlyCases[] = {
    {"text between tables goes, the tables stand back to back",
     "<html><head>H</head><body>t1<table>A</table>t2<table>B</table>t3</body></html>",
     "<html><head>H</head><body><table>A</table><table>B</table></body></html>"},
    {"a nested table: the whole outer table stays, text after the inner one included",
     "<body>x<table>a<table>b</table>c</table>y</body>", "<body><table>a<table>b</table>c</table></body>"},
    {"no body start tag: everything is copied", "<p>x<table>a</table>y", "<p>x<table>a</table>y"},
    {"\"<body\" without a '>' after it: everything is copied", "<p>t<table>a</table></p><body",
     "<p>t<table>a</table></p><body"},
    {"the first '>' after \"<body\" ends the body start tag, wherever it stands", "<body x<table>a</table>",
     "<body x<table>"},
    {"a body without tables", "<head></head><body>text<p>more</p></body>\r\n", "<head></head><body></body>\r\n"},
    {"the body start tag keeps its attributes", "<body bgcolor=white>x<table>t</table></body>",
     "<body bgcolor=white><table>t</table></body>"},
    {"comments are not tracked: a table in one is kept", "<body><!--<table>c</table>-->x</body>",
     "<body><table>c</table></body>"},
    {"the end tag runs to its '>'", "<body><table>a</table x>b</body>", "<body><table>a</table x></body>"},
    {"the body ends at the first \"</body\", also inside a table", "<body>x<table>a</body>y</table>z",
     "<body><table>a</body>y</table>z"},
    {"an unclosed table keeps the rest of the body", "<body>x<table>a<p>b</body>c", "<body><table>a<p>b</body>c"},
    {"\"<body\" is not looked for again", "<body>a</body><body>b", "<body></body><body>b"},
    {"upper-case markup", "<BODY>x<TABLE>a</TABLE>y</BODY>", "<BODY><TABLE>a</TABLE></BODY>"},
    {"an empty document", "", ""},
};

TEST(LeaveTableOnlyTag, CasesWorkedOutByHand) {
  testing::ExpectCases(kTableOnlyCases, [](Bytes d) { return LeaveTableOnlyTag(d); });
}

// Runs longer than a search window (64 bytes) around the literals, and
// bytes that begin no literal though they look like one.
const DocumentCase kLongRunCases[] = {
    {"before the body, near misses of its start tag are kept and change nothing",
     "<br><bo>x<BOD><BOdy a=1>y<table>a</table>z", "<br><bo>x<BOD><BOdy a=1><table>a</table>"},
    {"the body start tag behind a long run of openers",
     std::string(100, '<') + "<body>" + std::string(90, '<') + "<table>" + std::string(70, 'x') + "</table>" +
         std::string(80, '<') + "</body>end",
     std::string(100, '<') + "<body><table>" + std::string(70, 'x') + "</table></body>end"},
    {"in the body, openers and '>' that begin no literal, nested tables, and a body end",
     "<body>" + std::string(70, '>') + "<t</tab</TABLE><Table>" + std::string(70, '<') + "<tablex" +
         std::string(66, '>') + "</table" + std::string(65, '<') + "</table>q</BODYx<<<",
     "<body><Table>" + std::string(70, '<') + "<tablex" + std::string(66, '>') + "</table" + std::string(65, '<') +
         "</table></BODYx<<<"},
    {"a body start tag cut by the end of the document", std::string(70, 'a') + "<br<bod",
     std::string(70, 'a') + "<br<bod"},
};

TEST(LeaveTableOnlyTag, LongRunsGiveTheSameInBothForms) {
  const auto call = [](Bytes d) { return LeaveTableOnlyTag(d); };
  testing::ExpectCases(kLongRunCases, call);
  const testing::LiteralScansOn literal;
  testing::ExpectCases(kLongRunCases, call);
  testing::ExpectCases(kTableOnlyCases, call);
}

TEST(LeaveTableOnlyTag, ExportWritesFilesAndFailsOnAMissingInput) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  testing::WriteFile(in, "<body>x<table>a</table>y</body>");
  testing::WriteFile(out, std::string(100, 'z'));
  EXPECT_EQ(fHtmlLeaveTableOnlyTag(in.c_str(), out.c_str(), 0, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(out)), "<body><table>a</table></body>");

  const std::string missing = dir.File("missing.html");
  const std::string fresh = dir.File("fresh.html");
  EXPECT_EQ(fHtmlLeaveTableOnlyTag(missing.c_str(), fresh.c_str(), 0, 0), 0);
  EXPECT_FALSE(testing::ReadFile(fresh).has_value());
}

bool HasBodyStart(const testing::ByteVector& doc) {
  std::string lower(doc.begin(), doc.end());
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  return lower.find("<body") != std::string::npos;
}

// On real pages: the export agrees with the in-memory call, the filter only
// leaves bytes out, and without "<body" the copy is the document itself.
TEST(LeaveTableOnlyTag, CorpusExportAgreesAndOnlyLeavesBytesOut) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& file = page.path;
    const auto& input = page.bytes;
    const Output only = LeaveTableOnlyTag(input);
    ASSERT_TRUE(only.written) << file;
    EXPECT_TRUE(testing::IsSubsequence(only.bytes, input)) << file;
    if (!HasBodyStart(input)) {
      EXPECT_EQ(only.bytes, input) << file;
    }
    ASSERT_EQ(fHtmlLeaveTableOnlyTag(file.c_str(), out.c_str(), 0, 0), 1) << file;
    EXPECT_EQ(*testing::ReadFile(out), only.bytes) << file;
  });
}

}  // namespace
}  // namespace vormik
