// Removal of the tags of outermost tables: the cases, and the export.
#include <gtest/gtest.h>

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

const DocumentCase kOutSideCases[] = {
    {"outer tags go, the nested table keeps its tags",
     "<table><tr><td><table>x</table></td></tr></table>", "<tr><td><table>x</table></td></tr>"},
    {"two tables in the one pass", "<table>a</table>b<table class=c>c</table>", "abc"},
    {"a single pass: the second level is not moved up",
     "<table>1<table>2<table>3</table></table></table>", "1<table>2<table>3</table></table>"},
    {"tables before the body count like any other", "<head><table>h</table></head><body>b</body>",
     "<head>h</head><body>b</body>"},
    {"a table inside a comment stays", "<!--<table>x</table>--><table>y</table>", "<!--<table>x</table>-->y"},
    {"an end tag with a space before '>' is no end tag", "<table>a</table >", "<table>a</table >"},
    {"an unclosed table keeps its tags, and so do the tables after it", "<table>a<table>b</table>",
     "<table>a<table>b</table>"},
    {"an end tag without an open table stays", "</table><table>a</table>", "</table>a"},
    {"upper-case markup", "<TABLE BORDER=1>a</TABLE>", "a"},
    {"an empty document", "", ""},
};

TEST(DeleteOutSideTableTag, CasesWorkedOutByHand) {
  testing::ExpectCases(kOutSideCases, [](Bytes d) { return DeleteOutSideTableTag(d); });
}

// Comments and stray '<' inside the tags, where the walk visits only the
// '<' that begin a literal or a comment and the '>' outside comments.
const DocumentCase kOutSideWalkCases[] = {
    {"a comment inside a start tag: its '>' ends nothing, the one behind its closer ends the tag",
     "<table <!-- > -->>a</table>", ">a"},
    {"a '<' that begins no literal inside a start tag", "<table a=<b>>x</table>", ">x"},
    {"'<!-->' is a whole comment", "<!--><table>a</table>", "<!-->a"},
    {"a comment that never closes hides the end tag", "<table>a<!-- </table>", "<table>a<!-- </table>"},
    {"a second start tag inside the first: the tag ends at the first '>'", "<table<table>>a</table></table>",
     ">a</table>"},
    {"pieces of the literals in any case are no literals", "<table><tab><ta></tab></TaBlE>", "<tab><ta></tab>"},
    {"'<!' before the name is no end tag", "<table><!table></table>", "<!table>"},
};

TEST(DeleteOutSideTableTag, CommentsAndStrayOpenersInBothForms) {
  const auto call = [](Bytes d) { return DeleteOutSideTableTag(d); };
  testing::ExpectCases(kOutSideWalkCases, call);
  const testing::LiteralScansOn literal;
  testing::ExpectCases(kOutSideWalkCases, call);
}

TEST(DeleteOutSideTableTag, ExportWritesFilesAndFailsOnAMissingInput) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  testing::WriteFile(in, "<body>x<table>a</table>y</body>");
  testing::WriteFile(out, std::string(100, 'z'));
  EXPECT_EQ(fHtmlDeleteOutSideTableTag(in.c_str(), out.c_str(), 0, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(out)), "<body>xay</body>");

  const std::string missing = dir.File("missing.html");
  const std::string fresh = dir.File("fresh.html");
  EXPECT_EQ(fHtmlDeleteOutSideTableTag(missing.c_str(), fresh.c_str(), 0, 0), 0);
  EXPECT_FALSE(testing::ReadFile(fresh).has_value());
}

// On real pages: the export agrees with the in-memory call, and the filter
// only leaves bytes out.
TEST(DeleteOutSideTableTag, CorpusExportAgreesAndOnlyLeavesBytesOut) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& file = page.path;
    const auto& input = page.bytes;
    const Output outside = DeleteOutSideTableTag(input);
    ASSERT_TRUE(outside.written) << file;
    EXPECT_TRUE(testing::IsSubsequence(outside.bytes, input)) << file;
    ASSERT_EQ(fHtmlDeleteOutSideTableTag(file.c_str(), out.c_str(), 0, 0), 1) << file;
    EXPECT_EQ(*testing::ReadFile(out), outside.bytes) << file;
  });
}

}  // namespace
}  // namespace vormik
