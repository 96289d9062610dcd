// Column span repair: rows wider than their table lose the excess from their
// first "colspan", rewritten in place so that the document keeps its length.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "frame/platform.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/unprivileged.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToString;

using testing::DocumentCase;

// Two plain cells: a first row two columns wide.
#define TWO "<tr><td>a</td><td>b</td></tr>"
// One plain cell.
#define ONE "<tr><td>a</td></tr>"

const DocumentCase kCases[] = {
    {"no table: nothing changes", "<p colspan=3>x</p>", "<p colspan=3>x</p>"},
    {"a row one too wide: 3 becomes 2", "<table>" TWO "<tr><td colspan=3>c</td></tr></table>",
     "<table>" TWO "<tr><td colspan=2>c</td></tr></table>"},
    {"10 losing 2 becomes 8 and a space",
     "<table><tr><td colspan=8>a</td></tr><tr><td colspan=10>b</td></tr></table>",
     "<table><tr><td colspan=8>a</td></tr><tr><td colspan=8 >b</td></tr></table>"},
    {"2 losing 3 becomes a space (the minus sign of -1)",
     "<table>" ONE "<tr><td colspan=2>x</td><td>y</td><td>z</td></tr></table>",
     "<table>" ONE "<tr><td colspan= >x</td><td>y</td><td>z</td></tr></table>"},
    {"10 losing 12 becomes a space and 2",
     "<table>" ONE "<tr><td colspan=10>w</td><td>x</td><td>y</td><td>z</td></tr></table>",
     "<table>" ONE "<tr><td colspan= 2>w</td><td>x</td><td>y</td><td>z</td></tr></table>"},
    {"a row too wide without a colspan stays", "<table>" ONE "<tr><td>a</td><td>b</td></tr></table>",
     "<table>" ONE "<tr><td>a</td><td>b</td></tr></table>"},
    {"a row too narrow stays", "<table><tr><td colspan=3>a</td></tr><tr><td colspan=1>b</td></tr></table>",
     "<table><tr><td colspan=3>a</td></tr><tr><td colspan=1>b</td></tr></table>"},
    {"the first row without column definitions is never repaired",
     "<table><tr><td colspan=5>a</td></tr></table>", "<table><tr><td colspan=5>a</td></tr></table>"},
    {"table head cells count as cells", "<table><tr><th>a</th><th>b</th></tr><tr><td colspan=3>c</td></tr></table>",
     "<table><tr><th>a</th><th>b</th></tr><tr><td colspan=2>c</td></tr></table>"},
    {"two colspans: only the first is lowered",
     "<table>" TWO "<tr><td colspan=2>a</td><td colspan=2>b</td></tr></table>",
     "<table>" TWO "<tr><td colspan=0>a</td><td colspan=2>b</td></tr></table>"},
    {"digits that run up to '>' are dropped at a cell start right behind, the next colspan is lowered",
     "<table>" ONE "<tr><td colspan=2><td colspan=3></tr></table>",
     "<table>" ONE "<tr><td colspan=2><td colspan= ></tr></table>"},
    {"a row without an end tag counts on into the next row",
     "<table>" TWO "<tr><td colspan=2>c</td><tr><td>d</td></tr></table>",
     "<table>" TWO "<tr><td colspan=1>c</td><tr><td>d</td></tr></table>"},
    {"a colgroup with a span of 3 gives a width of 3, and the first row is compared",
     "<table><colgroup span=3></colgroup><tr><td colspan=4>a</td></tr></table>",
     "<table><colgroup span=3></colgroup><tr><td colspan=3>a</td></tr></table>"},
    {"a colgroup holding two col tags gives a width of 3",
     "<table><colgroup><col><col></colgroup><tr><td colspan=4>a</td></tr></table>",
     "<table><colgroup><col><col></colgroup><tr><td colspan=3>a</td></tr></table>"},
    {"col spans add up", "<table><col span=2><col><tr><td colspan=5>a</td></tr></table>",
     "<table><col span=2><col><tr><td colspan=3>a</td></tr></table>"},
    {"a col tag with '/' after its name is no definition: the first row gives the width",
     "<table><col/><col/>" ONE "<tr><td colspan=2>b</td></tr></table>",
     "<table><col/><col/>" ONE "<tr><td colspan=1>b</td></tr></table>"},
    {"a span without digits adds no column", "<table><col span><col><tr><td colspan=2>a</td></tr></table>",
     "<table><col span><col><tr><td colspan=1>a</td></tr></table>"},
    {"a span of 0 adds no column", "<table><col span=0><col><tr><td colspan=2>a</td></tr></table>",
     "<table><col span=0><col><tr><td colspan=1>a</td></tr></table>"},
    {"quoted and unquoted values count once, in the first row and in the check",
     "<table><tr><td colspan=\"2\">a</td></tr><tr><td colspan='3'>b</td></tr><tr><td colspan=3>c</td></tr></table>",
     "<table><tr><td colspan=\"2\">a</td></tr><tr><td colspan='2'>b</td></tr><tr><td colspan=2>c</td></tr></table>"},
    {"cells of a nested table do not widen the enclosing row",
     "<table>" TWO "<tr><td colspan=2><table><tr><td>x</td><td>y</td></tr></table></td></tr></table>",
     "<table>" TWO "<tr><td colspan=2><table><tr><td>x</td><td>y</td></tr></table></td></tr></table>"},
    {"a nested table is analysed in the pass that starts with it",
     "<table><tr><td><table>" ONE "<tr><td colspan=2>y</td></tr></table></td></tr></table>",
     "<table><tr><td><table>" ONE "<tr><td colspan=1>y</td></tr></table></td></tr></table>"},
    {"a table nested in a repaired cell is repaired in its own pass",
     "<table>" ONE "<tr><td colspan=2><table>" ONE "<tr><td colspan=3>c</td></tr></table></td></tr></table>",
     "<table>" ONE "<tr><td colspan=1><table>" ONE "<tr><td colspan=1>c</td></tr></table></td></tr></table>"},
    {"the row check skips a nested table up to the first \"</table\" followed by a delimiter",
     "<table>" ONE "<tr><td colspan=2><table></tablex>" TWO "</table></td></tr></table>",
     "<table>" ONE "<tr><td colspan=1><table></tablex>" TWO "</table></td></tr></table>"},
    {"each table is measured on its own",
     "<table>" ONE "<tr><td colspan=3>a</td></tr></table><table>" TWO "<tr><td colspan=3>b</td></tr></table>",
     "<table>" ONE "<tr><td colspan=1>a</td></tr></table><table>" TWO "<tr><td colspan=2>b</td></tr></table>"},
    {"a row inside a comment is neither counted nor changed",
     "<table>" ONE "<!--<tr><td colspan=5>b</td></tr>--><tr><td colspan=3>c</td></tr></table>",
     "<table>" ONE "<!--<tr><td colspan=5>b</td></tr>--><tr><td colspan=1>c</td></tr></table>"},
    {"a table inside a comment is left alone", "<!--<table>" ONE "<tr><td colspan=3>b</td></tr></table>-->",
     "<!--<table>" ONE "<tr><td colspan=3>b</td></tr></table>-->"},
    {"upper-case markup", "<TABLE><TR><TD>a</TD><TD>b</TD></TR><TR><TD COLSPAN=3>c</TD></TR></TABLE>",
     "<TABLE><TR><TD>a</TD><TD>b</TD></TR><TR><TD COLSPAN=2>c</TD></TR></TABLE>"},
    {"values wrap at 32 bits: 4294967298 reads as 2 and is written as 1 and spaces",
     "<table>" ONE "<tr><td colspan=4294967298>b</td></tr></table>",
     "<table>" ONE "<tr><td colspan=1         >b</td></tr></table>"},
    {"a document that ends in a colspan without digits", "<table>" ONE "<tr><td colspan",
     "<table>" ONE "<tr><td colspan"},
    {"a first row that ends in a colspan without digits", "<table><tr><td colspan", "<table><tr><td colspan"},
    {"a document that ends in a span without digits", "<table><col span", "<table><col span"},
    {"an empty document", "", ""},
    {"trailing zero bytes are the document's own", std::string("<table>\0\0", 9), std::string("<table>\0\0", 9)},
};

#undef TWO
#undef ONE

TEST(CheckColSpan, CasesWorkedOutByHand) {
  testing::ExpectCases(kCases, [](Bytes d) { return CheckColSpan(d); });
}

class ColSpanFiles : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  const std::string page = "<table><tr><td>a</td></tr><tr><td colspan=2>b</td></tr></table>";
  const std::string repaired = "<table><tr><td>a</td></tr><tr><td colspan=1>b</td></tr></table>";
};

TEST_F(ColSpanFiles, ExportRepairsIntoTheOutputAndIntoTheInputItself) {
  testing::WriteFile(in, page);
  testing::WriteFile(out, std::string(200, 'z'));
  EXPECT_EQ(fHtmlCheckColSpan(in.c_str(), out.c_str(), 0, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(out)), repaired);
  EXPECT_EQ(ToString(*testing::ReadFile(in)), page);
  EXPECT_EQ(fHtmlCheckColSpan(in.c_str(), in.c_str(), 0, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(in)), repaired);
}

TEST_F(ColSpanFiles, AMissingInputWritesNothing) {
  EXPECT_EQ(fHtmlCheckColSpan(in.c_str(), out.c_str(), 0, 0), 0);
  EXPECT_FALSE(testing::ReadFile(out).has_value());
}

// The input is opened for writing too: a read-only input is refused.
TEST_F(ColSpanFiles, AReadOnlyInputWritesNothing) {
  testing::WriteFile(in, page);
  ASSERT_EQ(::chmod(in.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const int result = testing::RunUnprivileged([&] { return fHtmlCheckColSpan(in.c_str(), out.c_str(), 0, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(testing::ReadFile(out).has_value());
  // The same call where the input may be written succeeds, so the refusal
  // above came from the input's mode.
  ASSERT_EQ(::chmod(in.c_str(), 0666), 0);
  EXPECT_EQ(testing::RunUnprivileged([&] { return fHtmlCheckColSpan(in.c_str(), out.c_str(), 0, 0); }), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(out)), repaired);
}

TEST_F(ColSpanFiles, AFailedWriteKeepsTheOldOutputAndRemovesANewOne) {
  testing::WriteFile(in, page);
  testing::WriteFile(out, "old output");
  platform::FaultPlan plan;
  plan.short_write_at = 1;
  platform::InstallFaultPlan(plan);
  EXPECT_EQ(fHtmlCheckColSpan(in.c_str(), out.c_str(), 0, 0), 0);
  EXPECT_EQ(platform::CurrentCounts().open_files, 0);
  EXPECT_EQ(platform::CurrentCounts().live_blocks, 0);
  platform::ClearFaultPlan();
  EXPECT_EQ(ToString(*testing::ReadFile(out)), "old output");

  const std::string fresh = dir.File("fresh.html");
  plan = platform::FaultPlan{};
  plan.fail_at[static_cast<int>(platform::Call::kWrite)] = 1;
  platform::InstallFaultPlan(plan);
  EXPECT_EQ(fHtmlCheckColSpan(in.c_str(), fresh.c_str(), 0, 0), 0);
  platform::ClearFaultPlan();
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(ColSpanFiles, FailuresOfSizeReadAndBuffersWriteNothingAndLeakNothing) {
  testing::WriteFile(in, page);
  testing::WriteFile(out, "old output");
  // Allocation 1 is the document buffer, 2 the format buffer.
  const std::pair<platform::Call, unsigned> faults[] = {
      {platform::Call::kSize, 1}, {platform::Call::kRead, 1}, {platform::Call::kAllocate, 1},
      {platform::Call::kAllocate, 2}};
  for (const auto& [call, k] : faults) {
    platform::FaultPlan plan;
    plan.fail_at[static_cast<int>(call)] = k;
    platform::InstallFaultPlan(plan);
    EXPECT_EQ(fHtmlCheckColSpan(in.c_str(), out.c_str(), 0, 0), 0) << static_cast<int>(call) << " " << k;
    EXPECT_EQ(platform::CurrentCounts().open_files, 0);
    EXPECT_EQ(platform::CurrentCounts().live_blocks, 0);
    platform::ClearFaultPlan();
    EXPECT_EQ(ToString(*testing::ReadFile(out)), "old output");
  }
}

// An input of 4 GiB - 2 bytes or more would not fit the 32-bit sizes.
TEST_F(ColSpanFiles, AnInputOf4GiBMinus2IsRefused) {
  testing::WriteFile(in, "");
  if (::truncate(in.c_str(), 0xFFFFFFFEll) != 0) GTEST_SKIP() << "no sparse file here";
  EXPECT_EQ(fHtmlCheckColSpan(in.c_str(), out.c_str(), 0, 0), 0);
  EXPECT_FALSE(testing::ReadFile(out).has_value());
}

// Only digits change, each into a digit or a space, and the length stays;
// the export writes what the in-memory call gives.
TEST(CheckColSpan, CorpusKeepsLengthAndChangesOnlyDigits) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& file = page.path;
    const auto& input = page.bytes;
    const Output repaired = CheckColSpan(input);
    ASSERT_TRUE(repaired.written) << file;
    ASSERT_EQ(repaired.bytes.size(), input.size()) << file;
    for (std::size_t k = 0; k < input.size(); ++k) {
      if (repaired.bytes[k] == input[k]) continue;
      EXPECT_TRUE(input[k] >= '0' && input[k] <= '9') << file << " at " << k;
      EXPECT_TRUE((repaired.bytes[k] >= '0' && repaired.bytes[k] <= '9') || repaired.bytes[k] == ' ')
          << file << " at " << k;
    }
    // The corpus is read-only; the export needs a writable input.
    testing::WriteFile(in, input);
    ASSERT_EQ(fHtmlCheckColSpan(in.c_str(), out.c_str(), 0, 0), 1) << file;
    EXPECT_EQ(*testing::ReadFile(out), repaired.bytes) << file;
  });
}

}  // namespace
}  // namespace vormik
