// Column spans: an excess carried from table to table on to a value that
// ends inside its tag, so that every pass that carries it writes it. Where
// nothing but its own rewrite reads the value, the skipping form counts the
// lowerings of the passes it does not run on and writes them when a pass
// next comes near the value, or at the end; elsewhere it runs every pass.
// The bytes are worked out by hand and held against both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "filters/tables/col_span.h"
#include "support/cases.h"

namespace vormik {
namespace {

// The skipping form, as the core runs it.
bool Skipping(std::uint8_t* buffer, std::uint32_t length) { return RepairColSpans<ColSpanForm::kSkipping>(buffer, length); }

std::string Repaired(const std::string& document, bool (*repair)(std::uint8_t*, std::uint32_t)) {
  std::vector<std::uint8_t> buffer(document.begin(), document.end());
  buffer.resize(document.size() + 2, 0);
  EXPECT_TRUE(repair(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
  EXPECT_EQ(buffer[document.size()], 0);
  EXPECT_EQ(buffer[document.size() + 1], 0);
  return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(document.size()));
}

std::uint64_t Stepped(const std::string& document) {
  std::vector<std::uint8_t> buffer(document.begin(), document.end());
  buffer.resize(document.size() + 2, 0);
  std::uint64_t stepped = 0;
  EXPECT_TRUE(RepairColSpans<ColSpanForm::kSkipping>(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &stepped));
  return stepped;
}

// A table whose second row is one column too wide through the colspan of a
// table nested through "<table\t>" (the row check counts that cell, the
// rewrite passes over it), so that its excess of 1 goes on to the first
// value of the next table: `before` + value + `after`, in front of its
// first row. The passes that carry it into table k are those from the
// outer tables 0 .. k - 1 and from the nested ones 0 .. k - 2: 2k - 1.
#define SECOND_ROW "<tr><td>b<table\t><tr><td colspan=2></table></td></tr></table>"
constexpr const char* kSecondRow = SECOND_ROW;
constexpr const char* kRows = "<tr><td>a</td></tr>" SECOND_ROW;
#undef SECOND_ROW

std::string Table(const std::string& before, const std::string& value, const std::string& after) {
  return "<table>" + before + value + after + kRows;
}

// `value` lowered by `by`, in the digits of `value`, padded with spaces.
std::string Lowered(const std::string& value, int by) {
  std::string s = std::to_string(std::stoi(value) - by);
  s.resize(value.size(), ' ');
  return s;
}

struct CarriedCase {
  const char* why;
  const char* before;
  const char* after;
  std::vector<const char*> values;  // one per table; the last repeats up to `tables`
  int tables;
};

// Table k of the result: its value lowered by 2k - 1 (table 0 by none).
std::string Expected(const CarriedCase& c) {
  std::string page;
  for (int k = 0; k < c.tables; ++k) {
    const std::string value = c.values[std::min<std::size_t>(static_cast<std::size_t>(k), c.values.size() - 1)];
    page += Table(c.before, k == 0 ? value : Lowered(value, 2 * k - 1), c.after);
  }
  return page;
}

std::string Input(const CarriedCase& c) {
  std::string page;
  for (int k = 0; k < c.tables; ++k) {
    page += Table(c.before, c.values[std::min<std::size_t>(static_cast<std::size_t>(k), c.values.size() - 1)], c.after);
  }
  return page;
}

const CarriedCase kCarried[] = {
    {"a blank behind the digits: 1000 in table 0, 1000 - 79 = 921 in table 40", "<p colspan=", " >", {"1000"}, 41},
    {"quoted", "<p colspan=\"", "\" >", {"1000"}, 41},
    {"digits glued to a near table end tag, which stays one (its digit stays a digit)", "<p colspan=</table", " >",
     {"1000"}, 41},
    {"a cell start before the first row holds the value", "<td colspan=", " >", {"1000"}, 41},
    {"nine digits", "<p colspan=", " >", {"999999999"}, 200},
    {"values of their own, each lowered by its table's count", "<p colspan=", " >", {"5000", "400", "3000", "200"}, 60},
    {"a value at the end that the passes take down to 0: 5 - (2 * 3 - 1)", "<p colspan=", " >",
     {"1000", "1000", "1000", "5"}, 4},
    {"a value in the middle that reaches 0: 9 - 9 in table 5", "<p colspan=", " >",
     {"1000", "1000", "1000", "1000", "1000", "9", "1000"}, 30},
    {"three digits lowered to two: 152 - 59 = 93 in table 30", "<p colspan=", " >", {"1010", "152"}, 31},
};

TEST(CheckColSpanCarried, LowersTheValuesAsEveryPassWouldAsWorkedOut) {
  testing::ForEachCase(kCarried, [](const CarriedCase& c) {
    const std::string input = Input(c);
    const std::string expected = Expected(c);
    EXPECT_EQ(Repaired(input, Skipping), expected);
    EXPECT_EQ(Repaired(input, CheckColSpanLiteral), expected);
  });
}

// The same tables where a reader other than the rewrite reads the value,
// worked out by hand.
const testing::DocumentCase kReadElsewhere[] = {
    // In a column tag the "span" reader reads it (inside "colspan"): the
    // table is 1000 wide, no row is too wide, nothing is carried.
    {"a column tag: its span reader reads the value inside \"colspan\"",
     "<table><col colspan=1000 >" + std::string(kRows) + "<table><col colspan=1000 >" + kRows,
     "<table><col colspan=1000 >" + std::string(kRows) + "<table><col colspan=1000 >" + kRows},
    // An excess carried into a table whose value stands in its first row:
    // the width reader reads it (1000 wide) and the rewrite does not run
    // there; the second row's check sets the excess anew (2 against 1000:
    // none), so the carried one is dropped and nothing is written.
    {"a first row: the width reader reads the value, the carried excess is dropped",
     Table("<p colspan=", "1000", " >") + "<table><tr><td colspan=1000 >a</td></tr>" + kSecondRow,
     Table("<p colspan=", "1000", " >") + "<table><tr><td colspan=1000 >a</td></tr>" + kSecondRow},
};

TEST(CheckColSpanCarried, LeavesValuesThatOtherReadersReadAsWorkedOut) {
  testing::ForEachCase(kReadElsewhere, [](const testing::DocumentCase& c) {
    const std::string input(c.input);
    EXPECT_EQ(Repaired(input, Skipping), std::string(c.expected));
    EXPECT_EQ(Repaired(input, CheckColSpanLiteral), std::string(c.expected));
  });
}

// Two tables that carry an excess, then empty tables, so many that the
// owed lowerings would take more room than the text: every pass is run.
// Table 1's value is lowered once (by the pass from table 0); the excess of
// table 1 goes on into the empty tables, where no value takes it.
TEST(CheckColSpanCarried, RunsEveryPassWhereTheOwedLoweringsWouldOutgrowTheText) {
  std::string empty;
  for (int k = 0; k < 300; ++k) empty += "<table></table>";
  const std::string input = Table("<p colspan=", "1000", " >") + Table("<p colspan=", "1000", " >") + empty;
  const std::string expected = Table("<p colspan=", "1000", " >") + Table("<p colspan=", "999 ", " >") + empty;
  EXPECT_EQ(Repaired(input, Skipping), expected);
  EXPECT_EQ(Repaired(input, CheckColSpanLiteral), expected);
}

// The work grows with the tables, not with their square: a pass that would
// only lower the values behind its own table again is not run on.
TEST(CheckColSpanCarried, TablesThatCarryAWrittenExcessCostTheirLength) {
  const auto page = [](int count) {
    std::string s;
    for (int k = 0; k < count; ++k) s += Table("<p colspan=", "99999999", " >");
    return s;
  };
  EXPECT_EQ(Repaired(page(300), Skipping), Repaired(page(300), CheckColSpanLiteral));
  const std::uint64_t small = Stepped(page(1000));
  const std::uint64_t large = Stepped(page(4000));
  EXPECT_LE(large, 5 * small);
}

}  // namespace
}  // namespace vormik
