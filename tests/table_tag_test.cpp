// Removal of the tags of tables chosen by their border setting.
#include <gtest/gtest.h>

#include <string>

#include "frame/platform.h"
#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToString;
using testing::View;

// Selection: 1 picks border class zero, 2 class none, 3 both.
const testing::FilterCase kCases[] = {
    {"selection 0 removes nothing",
     "<table border=0><tr><td>a</td></tr></table>",
     {0},
     "<table border=0><tr><td>a</td></tr></table>"},
    {"border 0 is class zero", "x<table border=0><tr><td>a</td></tr></table>y", {1}, "x<tr><td>a</td></tr>y"},
    {"border 1 is class non-zero", "<table border=1>a</table>", {1}, "<table border=1>a</table>"},
    {"no border is not class zero", "<table>a</table>", {1}, "<table>a</table>"},
    {"no border is class none", "x<table width=5>a</table>y", {2}, "xay"},
    {"border without '=' is class none", "<table border><td>a</td></table>", {2}, "<td>a</td>"},
    {"border without a digit is class none", "<table border=\"\">a</table>", {2}, "a"},
    {"border 0 is not class none", "<table border=0>a</table>", {2}, "<table border=0>a</table>"},
    {"a width of 100 after border 0 makes it non-zero",
     "<table border=0 width=100>a</table>",
     {1},
     "<table border=0 width=100>a</table>"},
    {"a width of 0 after border 0 keeps it zero", "<table border=0 width=0>a</table>", {1}, "a"},
    {"border 00 is zero", "<table border=00>a</table>", {1}, "a"},
    {"border 01 is non-zero", "<table border=01>a</table>", {1}, "<table border=01>a</table>"},
    {"border 10 is non-zero", "<table border=10>a</table>", {1}, "<table border=10>a</table>"},
    {"quoted border 0 is zero", "<table border=\"0\">a</table>", {1}, "a"},
    {"\"border\" inside a value counts, and the '=' of a later attribute",
     "<table class=\"noborder\" width=0>a</table>",
     {1},
     "a"},
    {"both classes, non-zero stays",
     "<table>A</table><table border=0>B</table><table border=2>C</table>",
     {3},
     "AB<table border=2>C</table>"},
    {"bits above the two flags are ignored",
     "<table>A</table><table border=0>B</table>",
     {4 | 2},
     "A<table border=0>B</table>"},
    {"upper-case markup", "<TABLE BORDER=0><TR><TD>a</TD></TR></TABLE>", {1}, "<TR><TD>a</TD></TR>"},
    {"the byte after \"<table\" is not tested", "<tablex>a</table>", {2}, "a"},
    {"nested tables go one level per pass", "<table>A<table>B</table>C</table>", {2}, "ABC"},
    {"a table nested in a removed one is judged by its own border",
     "<table>A<table border=1>B</table>C</table>",
     {2},
     "A<table border=1>B</table>C"},
    {"a table nested in a kept one is judged in the same pass",
     "<table border=1><tr><td><table>X</table></td></tr></table>",
     {2},
     "<table border=1><tr><td>X</td></tr></table>"},
    {"three levels", "<table border=0>1<table border=0>2<table border=0>3</table>4</table>5</table>", {1}, "12345"},
    {"a table inside a comment is neither counted nor removed",
     "<!--<table>x</table>--><table>y</table>",
     {2},
     "<!--<table>x</table>-->y"},
    {"an end tag inside a comment does not close", "<table>a<!--</table>-->b</table>", {2}, "a<!--</table>-->b"},
    {"an unclosed table keeps its tags and so do the tables after it",
     "<table>a<table>b</table>c",
     {2},
     "<table>a<table>b</table>c"},
    {"an end tag with a space before '>' is no end tag", "<table>a</table >", {2}, "<table>a</table >"},
    {"an end tag without an open table stays", "a</table><table>b</table>", {2}, "a</table>b"},
    {"an empty document", "", {3}, ""},
    {"a document ending in a zero byte keeps it", std::string("<table>a</table>\0", 17), {2}, std::string("a\0", 2)},
};

TEST(DeleteTableTag, CasesWorkedOutByHand) {
  testing::ExpectFilterCases(kCases, [](Bytes d, const testing::Arguments& a) { return DeleteTableTag(d, a.first); });
}

// Start tags whose border is read from their bytes up to their first '>',
// with and without a '<' among them, at the top and nested.
const testing::FilterCase kStartTagCases[] = {
    {"a '<' inside the start tag is read over", "<table a<b border=0>x</table>", {1}, "x"},
    {"a '<t' inside the start tag is read over", "<table <tr border=0>x</table>", {1}, "x"},
    {"the first '>' ends the start tag, within a word", "<table bord>er=0>x</table>", {2}, "er=0>x"},
    {"a border cut by the first '>' is no border", "<table bord>er=0>x</table>", {1}, "<table bord>er=0>x</table>"},
    {"the first border with a digit decides, later digits 1-9 count",
     "<table border=1 border=0>x</table>",
     {1},
     "<table border=1 border=0>x</table>"},
    {"a border without '=' waits for the next '='", "<table border border=0>x</table>", {1}, "x"},
    {"spaces between '=' and the digit", "<table border= 0>x</table>", {1}, "x"},
    {"mixed case", "<table BoRdEr=0>x</table>", {1}, "x"},
    {"a start tag that never ends", "<table border=0", {1}, "<table border=0"},
    {"nested, a '<' inside the inner start tag",
     "<table border=0>1<table a<b border=0>2</table>3</table>",
     {1},
     "123"},
    {"nested, the inner border cut by its first '>'", "<table>1<table bord>er=1>2</table>3</table>", {2}, "1er=1>23"},
    {"nested, the inner start tag never ends", "<table>1<table border=0", {3}, "<table>1<table border=0"},
};

TEST(DeleteTableTag, StartTagsAreReadForTheirBorder) {
  testing::ExpectFilterCasesInBothForms(
      kStartTagCases, [](Bytes d, const testing::Arguments& a) { return DeleteTableTag(d, a.first); });
}

TEST(DeleteTableTag, ExportWritesTheFileAndCutsALongerOutput) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  testing::WriteFile(in, "<table border=0>a</table>");
  testing::WriteFile(out, std::string(100, 'z'));
  EXPECT_EQ(fHtmlDeleteTableTag(in.c_str(), out.c_str(), 1, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(out)), "a");
  // The output may name the input.
  testing::WriteFile(in, "<table>b</table>");
  EXPECT_EQ(fHtmlDeleteTableTag(in.c_str(), in.c_str(), 2, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(in)), "b");
}

TEST(DeleteTableTag, ExportFailuresWriteNothingAndLeakNothing) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  EXPECT_EQ(fHtmlDeleteTableTag(dir.File("missing.html").c_str(), out.c_str(), 3, 0), 0);
  EXPECT_FALSE(testing::ReadFile(out).has_value());

  testing::WriteFile(in, "<table>a</table>");
  testing::WriteFile(out, "old");
  // Allocations 1 and 2 are the document buffers, 3 and 4 the mask and the
  // range list; a write that comes up short leaves the old output.
  for (unsigned k = 1; k <= 4; ++k) {
    platform::FaultPlan plan;
    plan.fail_at[static_cast<int>(platform::Call::kAllocate)] = k;
    platform::InstallFaultPlan(plan);
    EXPECT_EQ(fHtmlDeleteTableTag(in.c_str(), out.c_str(), 2, 0), 0) << "allocation " << k;
    EXPECT_EQ(platform::CurrentCounts().live_blocks, 0) << "allocation " << k;
    EXPECT_EQ(platform::CurrentCounts().open_files, 0) << "allocation " << k;
    platform::ClearFaultPlan();
  }
  platform::FaultPlan plan;
  plan.short_write_at = 1;
  platform::InstallFaultPlan(plan);
  EXPECT_EQ(fHtmlDeleteTableTag(in.c_str(), out.c_str(), 2, 0), 0);
  platform::ClearFaultPlan();
  EXPECT_EQ(ToString(*testing::ReadFile(out)), "old");
}

// On real pages: the export and the in-memory call agree, and the result is
// final (a second run finds nothing more to remove), since the loop stops
// only at a pass that commits nothing.
TEST(DeleteTableTag, CorpusExportAgreesAndResultIsFinal) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& file = page.path;
    const auto& input = page.bytes;
    for (std::int32_t selection : {1, 2, 3}) {
      const Output once = DeleteTableTag(input, selection);
      ASSERT_TRUE(once.written) << file;
      ASSERT_LE(once.bytes.size(), input.size()) << file;
      EXPECT_EQ(DeleteTableTag(once.bytes, selection).bytes, once.bytes) << file << " " << selection;
      if (selection == 3) {
        ASSERT_EQ(fHtmlDeleteTableTag(file.c_str(), out.c_str(), selection, 0), 1) << file;
        EXPECT_EQ(*testing::ReadFile(out), once.bytes) << file;
      }
    }
    EXPECT_EQ(DeleteTableTag(input, 0).bytes, input) << file;
  });
}

}  // namespace
}  // namespace vormik
