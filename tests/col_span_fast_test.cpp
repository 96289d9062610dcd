// The column span repair against the literal form of its passes (every pass
// over the whole text, byte by byte): the same bytes on the corpus, on
// generated table documents, on pages of many tables, where the fast form's
// passes stop early, and on tables nested deep, which it goes over through
// its index; and far less work than the literal form, so that the two forms
// compared here are two.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filters/filters.h"
#include "filters/tables/col_span.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"

namespace vormik {
namespace {

using testing::ByteVector;

// The skipping form as the exports run it.
bool RepairedInPlace(std::uint8_t* buffer, std::uint32_t length) {
  Document document(buffer, length, buffer, length);
  return core::CheckColSpan(document).ok();
}

// The repaired document (its own bytes and the two zero bytes) by one form.
ByteVector Repaired(const std::string& document, bool (*repair)(std::uint8_t*, std::uint32_t)) {
  ByteVector buffer(document.begin(), document.end());
  buffer.resize(document.size() + 2, 0);
  EXPECT_TRUE(repair(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
  return buffer;
}

void ExpectSameAsLiteral(const std::string& document) {
  ASSERT_EQ(Repaired(document, RepairedInPlace), Repaired(document, CheckColSpanLiteral)) << document;
}

// `depth` start tags, a word, then `closed` end tags.
std::string Nest(std::string_view open, std::string_view close, int depth, int closed) {
  std::string s;
  for (int k = 0; k < depth; ++k) s += open;
  s += "deep";
  for (int k = 0; k < closed; ++k) s += close;
  return s;
}

// Tables nested at random: start and end tags, rows, cells with and without
// colspans, column definitions, comments and text, with more starts than
// ends, so that the nesting runs deep and some tables stay open.
std::vector<std::string> GeneratedNestedDocuments(int count) {
  static const char* const kPieces[] = {
      "<table>", "<table border=0>", "<table\t>", "<TABLE>", "</table>", "</table>", "</table >", "</table5>",
      "<tr>", "<tr>", "</tr>", "<td>", "<td colspan=1>", "<td colspan=2>", "<td colspan=3>", "<td colspan=12>",
      "</td>", "<th>", "</th>", "<col span=2>", "<colgroup>", "<col>", "<!--", "-->", "x", " colspan=4",
      "<td colspan=4294967295>", "<td colspan>", "<table", "<col span=2", "<tr><td colspan=7"};
  return testing::GeneratedDocumentsOf(kPieces, count, 400, 20261231u);
}

std::uint64_t Stepped(const std::string& document, ColSpanForm form) {
  ByteVector buffer(document.begin(), document.end());
  buffer.resize(document.size() + 2, 0);
  std::uint64_t stepped = 0;
  const auto length = static_cast<std::uint32_t>(buffer.size());
  const bool ok = form == ColSpanForm::kLiteral ? RepairColSpans<ColSpanForm::kLiteral>(buffer.data(), length, &stepped)
                                                : RepairColSpans<ColSpanForm::kSkipping>(buffer.data(), length, &stepped);
  EXPECT_TRUE(ok);
  return stepped;
}

TEST(CheckColSpanFast, AgreesWithTheLiteralPassesOnGeneratedDocuments) {
  for (const std::string& document : testing::GeneratedTableDocuments(20000, 60)) ExpectSameAsLiteral(document);
}

// Many documents one after the other: many tables, some left open, some
// rows repaired by one pass and seen again by the next ones.
TEST(CheckColSpanFast, AgreesWithTheLiteralPassesOnLongGeneratedDocuments) {
  const auto pieces = testing::GeneratedTableDocuments(4000, 60);
  for (std::size_t start = 0; start + 40 <= pieces.size(); start += 40) {
    std::string document;
    for (std::size_t k = start; k < start + 40; ++k) document += pieces[k];
    ExpectSameAsLiteral(document);
  }
}

// Tables one after the other whose rows are too wide, as the fast form's
// stop is made for; some colspans are left digitless or negative by the
// first repair, so that later passes see rows that are still too wide.
TEST(CheckColSpanFast, AgreesWithTheLiteralPassesOnPagesOfManyTables) {
  const char* const tables[] = {
      "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=3>c</td></tr></table>\r\n",
      "<table><tr><td>a</td></tr><tr><td colspan=2>x</td><td>y</td><td>z</td></tr></table>",
      "<table><tr><td>a</td></tr><tr><td colspan=2><td colspan=3></tr></table>",
      "<table><colgroup span=2></colgroup><tr><td colspan=5>a</td><td colspan=4>b</td></tr></table>",
      ("<table><tr><td colspan=2>a</td></tr><tr><td colspan=3>b<table><tr><td colspan=4>c</td></tr>"
       "<tr><td colspan=9>d</td></tr></table></td></tr></table>"),
      "<!-- <table><tr><td colspan=3> --><p>text</p>",
      "<table><tr><td>a</td></tr><tr><td colspan=2>b</td></tr>",
      "</table>",
  };
  std::string page;
  for (int k = 0; k < 300; ++k) page += tables[(k * 7 + k / 5) % 8];
  ExpectSameAsLiteral(page);
}

// Closed, half closed and left open; rows too wide at every level; cells
// that hold the next table; start tags that the row check does not take for
// a nested table (a tab behind the name); column tags left open over the
// next table start; a table start in a comment.
TEST(CheckColSpanFast, AgreesWithTheLiteralPassesOnDeepNesting) {
  const char* const opens[] = {
      "<table border=0><tr><td colspan=3>",
      "<table><tr><td>a</td></tr><tr><td colspan=2>",
      "<table\t><tr><td>a</td></tr><tr><td colspan=2>b</td><td>",
      "<table><colgroup span=1><tr><td colspan=2>",
      "<table><col span=2 ",
      "<table><col span=2",
      "<table<col span=7",
      "<table><tr><td colspan=2>a</td></tr><tr><td>b</td><td colspan=1><!-- <table> -->",
      "<TABLE><TR><TD>a</TD></TR><TR><TD COLSPAN=10>",
  };
  const char* const closes[] = {"</td></tr></table>", "</table>", "</td></tr></table >x</table>",
                                "</table><tr><td colspan=9>y</td></tr>"};
  for (const char* open : opens) {
    for (const char* close : closes) {
      for (const int depth : {1, 2, 17, 120}) {
        for (const int closed : {0, depth / 2, depth, depth + 3}) ExpectSameAsLiteral(Nest(open, close, depth, closed));
      }
    }
  }
}

TEST(CheckColSpanFast, AgreesWithTheLiteralPassesOnGeneratedNesting) {
  for (const std::string& document : GeneratedNestedDocuments(3000)) ExpectSameAsLiteral(document);
}

// The literal form makes a pass over the whole text per table; the
// skipping form reads a page of many closed tables, and tables nested two
// thousand deep, in about one pass.
TEST(CheckColSpanFast, TheSkippingPassesStepFarFewerBytes) {
  std::string many;
  for (int k = 0; k < 300; ++k) many += "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=3>c</td></tr></table><p>text</p>";
  const std::string nested = Nest("<table border=0><tr><td colspan=3>", "</td></tr></table>", 2000, 2000);
  for (const std::string* page : {&std::as_const(many), &nested}) {
    ExpectSameAsLiteral(*page);
    const std::uint64_t literal = Stepped(*page, ColSpanForm::kLiteral);
    const std::uint64_t skipping = Stepped(*page, ColSpanForm::kSkipping);
    EXPECT_GE(literal, 300 * page->size());
    EXPECT_LE(skipping, 3 * page->size());
  }
}

// Rows that run on over the rows behind them: rows without end tags, and
// tables nested through start tags that the row check does not take for
// nested tables ("<table\t>", "<table/>"), whose rows run on into the
// tables inside them. A row check reads on to the end of its row, so the
// checks of these pages would read the text once per row; past a few
// times the text, the skipping form goes on by the moves of whole blocks.
struct RunOnShape {
  const char* why;
  const char* head;
  const char* body;  // repeated
  const char* close;  // repeated as often, behind the bodies
};

constexpr RunOnShape kRunOnShapes[] = {
    {"rows without end tags", "<table><tr><td>a</td>", "<tr><td colspan=2>x</td>", ""},
    {"rows of nothing", "<table>", "<tr>", ""},
    {"rows and cells without end tags", "<table><tr><td>a", "<tr><td colspan=2>x", ""},
    {"a comment in each row", "<table><tr><td>a</td>", "<tr><!-- c --><td colspan=2>x", ""},
    {"a closed table in each row", "<table><tr><td>a</td></tr>", "<tr><td colspan=2><table><tr><td>b</td></tr></table>", ""},
    {"a tab behind the table name", "", "<table\t><tr><td>a</td><tr><td colspan=5>", "</table>"},
    {"upper case, a tab", "", "<TABLE\t><TR><TD>a</TD><TR><TD COLSPAN=5>", "</TABLE>"},
    {"a slash behind the table name", "", "<table/><tr><td>a</td><tr><td colspan=5>", "</table>"},
    {"left open", "", "<table\t><tr><td>a</td><tr><td colspan=5>", ""},
    {"column definitions", "", "<table\t><col span=2><tr><td colspan=3>", "</table>"},
    {"end tags with a tab", "", "<table><tr><td>a</td><tr><td colspan=5>", "</table\t>"},
    {"digits glued to end tags", "<table><tr><td>a</td>", "<tr><td colspan=3>x</tr5><td colspan=</table7>", ""},
    {"values in nested tables", "<table><tr><td>a</td></tr>", "<tr><td colspan=9><table\t><tr><td colspan=4>", "</table>"},
};

std::string RunOn(const RunOnShape& shape, int count) {
  std::string s = shape.head;
  for (int k = 0; k < count; ++k) s += shape.body;
  for (int k = 0; k < count; ++k) s += shape.close;
  return s;
}

TEST(CheckColSpanFast, AgreesWithTheLiteralPassesOnRowsThatRunOn) {
  for (const RunOnShape& shape : kRunOnShapes) {
    for (const int count : {1, 7, 200, 900}) {
      SCOPED_TRACE(shape.why);
      ExpectSameAsLiteral(RunOn(shape, count));
    }
  }
}

// The work of the skipping form grows with the text on these pages: four
// times the rows, at most about four times the bytes stepped (once per row,
// it would be sixteen).
TEST(CheckColSpanFast, RowsThatRunOnCostTheirLength) {
  for (const RunOnShape& shape : kRunOnShapes) {
    SCOPED_TRACE(shape.why);
    const std::uint64_t small = Stepped(RunOn(shape, 1000), ColSpanForm::kSkipping);
    const std::uint64_t large = Stepped(RunOn(shape, 4000), ColSpanForm::kSkipping);
    EXPECT_LE(large, 5 * small);
  }
}

// A table whose rows never end, worked out by hand: the first row gives
// the width, 1; the check of each later row reads on to the end of the
// text, over its own colspan of 2 and those of all the rows behind it, so
// the k-th of n such rows is 2 * (n - k) wide, 2 * (n - k) - 1 too wide,
// and its colspan becomes 3 - 2 * (n - k): a minus sign, written as a space,
// for every row but the last, which takes 1. Long enough that the checks go
// by the moves of whole blocks and by those kept at each '<'.
TEST(CheckColSpanFast, RepairsRowsThatNeverEndAsWorkedOut) {
  for (const int rows : {3000, 20000}) {
    std::string page = "<table><tr><td>a</td>";
    std::string expected = page;
    for (int k = 1; k <= rows; ++k) {
      page += "<tr><td colspan=2>x</td>";
      expected += k < rows ? "<tr><td colspan= >x</td>" : "<tr><td colspan=1>x</td>";
    }
    const ByteVector repaired = Repaired(page, RepairedInPlace);
    ASSERT_EQ(std::string(repaired.begin(), repaired.begin() + static_cast<std::ptrdiff_t>(page.size())), expected)
        << rows;
  }
}

// The text of `page` (without its two zero bytes) as the skipping form
// repairs it.
std::string RepairedText(const std::string& page) {
  const ByteVector repaired = Repaired(page, RepairedInPlace);
  return std::string(repaired.begin(), repaired.begin() + static_cast<std::ptrdiff_t>(page.size()));
}

// As above, with values of four digits, "0002": each check reads them as
// 2, so the rows end as worked out there, and each written value takes the
// four digits: the last row's 1 as "1   ", and a row's -m (m = 2 (n - k) -
// 1 for the k-th of n) as a space and the first three digits of m, padded
// with spaces.
TEST(CheckColSpanFast, RepairsRowsThatNeverEndWithLongValuesAsWorkedOut) {
  for (const int rows : {3000, 20000}) {
    std::string page = "<table><tr><td>a</td>";
    std::string expected = page;
    for (int k = 1; k <= rows; ++k) {
      page += "<tr><td colspan=0002>x</td>";
      char value[5] = "1   ";
      if (k < rows) std::snprintf(value, sizeof value, " %-3.3s", std::to_string(2 * (rows - k) - 1).c_str());
      expected += std::string("<tr><td colspan=") + value + ">x</td>";
    }
    ASSERT_EQ(RepairedText(page), expected) << rows;
  }
}

// Values of several digits, worked out by hand, in both forms: read in the
// first row, which gives the width, and in the rows checked against it; a
// value ends at the first byte behind its digits inside a tag, or at its
// last digit when a '>' follows; values wrap at 32 bits.
const testing::DocumentCase kLongValues[] = {
    {"a first row of 10 (ended by a space), a row of 4294967307 (11): the 10 digits become 10",
     "<table><tr><td colspan=10 x>a<tr><td colspan=4294967307 >b",
     "<table><tr><td colspan=10 x>a<tr><td colspan=10         >b"},
    {"a first row of 0012 (ended at its '>'), a row of 15: 15 becomes 12",
     "<table><tr><td colspan=0012>a</td></tr><tr><td colspan=15 >b</td></tr></table>",
     "<table><tr><td colspan=0012>a</td></tr><tr><td colspan=12 >b</td></tr></table>"},
    {"a first row of two cells, a row of 00003 (ended at its '>'): the rewrite ends at the next tag's '<'",
     "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=00003>c</td></tr></table>",
     "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=2    >c</td></tr></table>"},
    {"a first row of 0012 ended at its '>' and 5: 17 wide; a row of 20 becomes 17",
     "<table><tr><td colspan=0012>a<td colspan=5>b<tr><td colspan=20 >c",
     "<table><tr><td colspan=0012>a<td colspan=5>b<tr><td colspan=17 >c"},
    {"a row of 002 ended at its '>' and 1 is 3 wide, one too wide: the next cell start drops the "
     "rewrite of 002, and the 1 takes the excess",
     "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=002>c<td colspan=1 >d</td></tr></table>",
     "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=002>c<td colspan=0 >d</td></tr></table>"},
    {"a first row of 4294967298 (2), a row of 3: 3 becomes 2",
     "<table><tr><td colspan=4294967298 >a<tr><td colspan=3 >b",
     "<table><tr><td colspan=4294967298 >a<tr><td colspan=2 >b"},
    {"a long value in a table nested in the first row counts for the nested table alone",
     "<table><tr><td colspan=2>a<table><tr><td colspan=777>x</table></td></tr><tr><td colspan=3 >b</td></tr></table>",
     "<table><tr><td colspan=2>a<table><tr><td colspan=777>x</table></td></tr><tr><td colspan=2 >b</td></tr></table>"},
};

TEST(CheckColSpanFast, ReadsLongValuesAsWorkedOut) {
  testing::ForEachCase(kLongValues, [](const testing::DocumentCase& c) {
    for (const auto repair : {RepairedInPlace, CheckColSpanLiteral}) {
      const ByteVector repaired = Repaired(c.input, repair);
      EXPECT_EQ(std::string(repaired.begin(), repaired.begin() + static_cast<std::ptrdiff_t>(c.input.size())), c.expected);
    }
  });
}

// An excess that no colspan of its own table takes (the row counts a
// colspan in a table nested through "<table\t>", which the rewrite passes
// over) goes on to the next value behind it: here that of the next table,
// which every later pass lowers again.
TEST(CheckColSpanFast, AgreesWithTheLiteralPassesWhereAnExcessIsCarriedOn) {
  const char* const tables[] = {
      "<table><p colspan=99999999><tr><td>a</td></tr><tr><td>b<table\t><tr><td colspan=2></table></td></tr></table>",
      "<table><p colspan=5><tr><td>a</td></tr><tr><td>b<table\t><tr><td colspan=3></table></td></tr></table>",
  };
  for (const char* table : tables) {
    std::string page;
    for (int k = 0; k < 300; ++k) page += table;
    ExpectSameAsLiteral(page);
  }
}

// Rows with their end tags, worked out by hand: a row that is not too wide
// is gone over by the main scan from its start tag to its end tag at once,
// unless a row start or a table start stands in it. Both forms give the
// bytes worked out.
#define FIRST "<table><tr><td>a</td><td>b</td></tr>"
#define FITS "<tr><td colspan=2>x</td></tr>"
const testing::DocumentCase kRowsWithEndTags[] = {
    {"a row too wide between rows that fit: its 3 becomes 2",
     FIRST FITS FITS FITS "<tr><td colspan=3>y</td></tr>" FITS FITS "</table>",
     FIRST FITS FITS FITS "<tr><td colspan=2>y</td></tr>" FITS FITS "</table>"},
    {"a row start in a row: the row is 5 wide, and so is the row from the inner start, whose 5 becomes 2",
     FIRST "<tr><td>a<tr><td colspan=5>b</td></tr></table>", FIRST "<tr><td>a<tr><td colspan=2>b</td></tr></table>"},
    {"a \"<table\\t>\" in a row: the row check counts its cell, the rewrite waits behind it and writes 1 - 1",
     "<table><tr><td>a</td></tr><tr><td colspan=1><table\t><tr><td>b</td></tr></table></td></tr></table>",
     "<table><tr><td>a</td></tr><tr><td colspan=0><table\t><tr><td>b</td></tr></table></td></tr></table>"},
    {"row tags in a comment of a row that fits; the row behind is too wide: its 2 becomes 1",
     "<table><tr><td>a</td></tr><tr><!-- </tr><tr> --><td colspan=1>c</td></tr><tr><td colspan=2>d</td></tr></table>",
     "<table><tr><td>a</td></tr><tr><!-- </tr><tr> --><td colspan=1>c</td></tr><tr><td colspan=1>d</td></tr></table>"},
    {"rows that fit, then one too wide that never ends: its 4 becomes 2",
     FIRST FITS FITS "<tr><td colspan=4 >z", FIRST FITS FITS "<tr><td colspan=2 >z"},
};
#undef FIRST
#undef FITS

TEST(CheckColSpanFast, RepairsRowsWithTheirEndTagsAsWorkedOut) {
  testing::ForEachCase(kRowsWithEndTags, [](const testing::DocumentCase& c) {
    for (const auto repair : {RepairedInPlace, CheckColSpanLiteral}) {
      const ByteVector repaired = Repaired(c.input, repair);
      EXPECT_EQ(std::string(repaired.begin(), repaired.begin() + static_cast<std::ptrdiff_t>(c.input.size())), c.expected);
    }
  });
}

// Tables each of whose second rows is one too wide through the colspan of
// a table nested in it through "<table\t>" (the row check counts it, the
// rewrite passes over it), worked out by hand: the excess goes on to the
// next table's "<p colspan=...>" (its value ends at the space). Every pass
// that analyses table k - 1 carries it there: the passes from the outer
// tables 0 .. k - 1 and from the nested ones 0 .. k - 2, 2k - 1 in all, one
// after the other. From 99: 99, 98, 96, 94, 92, 90. From 3: 3, 2, 0, then
// -1, written as a space: the next pass reads no digit there, its reader
// runs on into the first row (a value without digits, 0), and that pass's
// excess is dropped at the second row; so tables 3 and 4 end as a space.
std::string CarriedTables(const char* value, int count) {
  std::string page;
  for (int k = 0; k < count; ++k) {
    page += std::string("<table><p colspan=") + value +
            " ><tr><td>a</td></tr><tr><td>b<table\t><tr><td colspan=2></table></td></tr></table>";
  }
  return page;
}

TEST(CheckColSpanFast, CarriesAnExcessOnToTheTablesBehindAsWorkedOut) {
  struct Carried {
    const char* why;
    const char* value;
    std::vector<const char*> expected;
  };
  const Carried cases[] = {
      {"two digits, lowered 2k - 1 in table k", "99", {"99", "98", "96", "94", "92", "90"}},
      {"one digit, lowered through zero to a space", "3", {"3", "2", "0", " ", " "}},
  };
  testing::ForEachCase(cases, [](const Carried& c) {
    const std::string page = CarriedTables(c.value, static_cast<int>(c.expected.size()));
    std::string expected;
    for (const char* v : c.expected) expected += CarriedTables(v, 1);
    for (const auto repair : {RepairedInPlace, CheckColSpanLiteral}) {
      const ByteVector repaired = Repaired(page, repair);
      EXPECT_EQ(std::string(repaired.begin(), repaired.begin() + static_cast<std::ptrdiff_t>(page.size())), expected);
    }
  });
}

// The same tables with the value glued to the tag's '>': there the value
// never ends in the rewrite (the '>' ends the tag, and the next tag's '<'
// is read by the first row, which takes the value), so nothing is written,
// and a pass meets each table either with the excess carried or without
// it, by turns, as the pass before it met it the other way. The fast form
// stops each pass at a table where an earlier pass met the same state: its
// work grows with the number of tables, not with its square.
TEST(CheckColSpanFast, TablesMetInTwoStatesByTurnsCostTheirLength) {
  const auto page = [](int count) {
    std::string s;
    for (int k = 0; k < count; ++k) {
      s += "<table><p colspan=99999999><tr><td>a</td></tr><tr><td>b<table\t><tr><td colspan=2></table></td></tr></table>";
    }
    return s;
  };
  for (const int count : {7, 300}) ExpectSameAsLiteral(page(count));
  const std::uint64_t small = Stepped(page(1000), ColSpanForm::kSkipping);
  const std::uint64_t large = Stepped(page(4000), ColSpanForm::kSkipping);
  EXPECT_LE(large, 5 * small);
}

// The tag literals found at a '<', worked out by hand: a tag name needs
// CR, LF, space or '>' behind it (a tab is none), "</td" and "</th" are
// prefixes, and the two zero bytes behind the text end every literal.
struct TagLiteralCase {
  const char* why;
  std::string_view text;  // from its '<'; the two zero bytes follow
  std::uint32_t bits;
};

constexpr std::uint32_t kTableStarts = TagLiterals::kTableStart | TagLiterals::kTableStartName;
constexpr std::uint32_t kTableEnds = TagLiterals::kTableEndName | TagLiterals::kTableEnd;

constexpr TagLiteralCase kTagLiteralCases[] = {
    {"a table start", "<table>", kTableStarts},
    {"a table start in mixed case, a space behind", "<TaBlE x", kTableStarts},
    {"a table start with a tab behind is no tag name", "<table\t>", TagLiterals::kTableStart},
    {"a longer name begins with a table start", "<tablex>", TagLiterals::kTableStart},
    {"a table start cut by the end of the text", "<tabl", 0},
    {"a table start with nothing behind", "<table", TagLiterals::kTableStart},
    {"a row start", "<tr>", TagLiterals::kRowStart},
    {"a row start with LF", "<TR\n", TagLiterals::kRowStart},
    {"a row start with CR", "<tR\r", TagLiterals::kRowStart},
    {"a longer name is no row start", "<trx>", 0},
    {"a row start at the end of the text", "<tr", 0},
    {"a cell start", "<td colspan=2>", TagLiterals::kCellStart},
    {"a head cell start", "<TH>", TagLiterals::kCellStart},
    {"a longer name is no cell start", "<tdx>", 0},
    {"a 't' alone", "<t>", 0},
    {"a row end", "</tr>", TagLiterals::kRowEnd},
    {"a row end with LF", "</tR\n", TagLiterals::kRowEnd},
    {"a row end with a digit behind", "</tr5>", 0},
    {"a table end tag", "</table>", kTableEnds},
    {"a table end with a space before its '>'", "</table >", TagLiterals::kTableEndName},
    {"a table end with CR", "</TABLE\r", TagLiterals::kTableEndName},
    {"a table end with a digit behind", "</table5>", 0},
    {"a table end cut short", "</tabl>", 0},
    {"a cell end as a prefix", "</tdx", TagLiterals::kCellEnd},
    {"a head cell end at the end of the text", "</TH", TagLiterals::kCellEnd},
    {"an end tag of 't' alone", "</t>", 0},
    {"an end tag of another name", "</tx>", 0},
    {"an end tag cut after its slash", "</", 0},
    {"a column tag", "<col>", TagLiterals::kColumnTag},
    {"a column tag with a space", "<COL span=2>", TagLiterals::kColumnTag},
    {"a column group", "<colgroup>", TagLiterals::kColumnTag},
    {"a column group with LF", "<ColGroup\n", TagLiterals::kColumnTag},
    {"a longer name is no column group", "<colgroupx>", 0},
    {"a piece of a column group is no column tag", "<colg>", 0},
    {"a longer name is no column tag", "<colx>", 0},
    {"a column tag cut short", "<co", 0},
    {"another tag", "<p>", 0},
    {"a '<' at the end of the text", "<", 0},
    {"a byte above 0x7F is no letter", "<\xD4r>", 0},
};

// The literals one form finds at the '<' that begins `text`.
std::uint32_t TagLiteralsOf(std::string_view text, ColSpanForm form) {
  ByteVector buffer(text.begin(), text.end());
  buffer.resize(text.size() + 2, 0);
  return TagLiteralsAt(buffer.data(), static_cast<std::uint32_t>(buffer.size()), 0, form);
}

TEST(CheckColSpanFast, FindsTheTagLiteralsAtALessThanSignAsWorkedOut) {
  testing::ForEachCase(kTagLiteralCases, [](const TagLiteralCase& c) {
    EXPECT_EQ(TagLiteralsOf(c.text, ColSpanForm::kLiteral), c.bits);
    EXPECT_EQ(TagLiteralsOf(c.text, ColSpanForm::kSkipping), c.bits);
  });
}

// Each tag literal with a byte behind it, every one of its bytes behind the
// '<' changed to each byte of a set (the letters of the literals in both
// cases, the delimiters, a tab, '/', a digit, a zero byte and one above
// 0x7F), and each cut short: both forms find the same literals there.
std::vector<std::string> NearTagLiterals() {
  static const char* const kLiterals[] = {"<table", "</table", "<tr", "</tr", "<td", "<th",
                                          "</td", "</th", "<col", "<colgroup"};
  static const std::string_view kBehind = ">  \n\r\t/x5g";
  std::string bytes = "tablerdhcogupTABLERDHCOGUP>/ \n\r\t5x";
  bytes += '\0';
  bytes += '\xD4';
  std::vector<std::string> near;
  for (const std::string literal : kLiterals) {
    for (const char behind : kBehind) {
      const std::string whole = literal + behind;
      for (std::size_t cut = 1; cut <= whole.size(); ++cut) near.push_back(whole.substr(0, cut));
      for (std::size_t k = 1; k < whole.size(); ++k) {
        for (const char b : bytes) {
          std::string changed = whole;
          changed[k] = b;
          near.push_back(changed);
        }
      }
    }
  }
  return near;
}

TEST(CheckColSpanFast, BothFormsFindTheSameTagLiteralsNearEachLiteral) {
  for (const std::string& text : NearTagLiterals()) {
    ASSERT_EQ(TagLiteralsOf(text, ColSpanForm::kSkipping), TagLiteralsOf(text, ColSpanForm::kLiteral))
        << ::testing::PrintToString(text);
  }
}

// Table documents built of near literals (one byte changed or cut short)
// around real rows, cells, colspans and column definitions.
TEST(CheckColSpanFast, AgreesWithTheLiteralPassesAmongNearTagLiterals) {
  std::vector<std::string> pieces = NearTagLiterals();
  for (const char* real : {"<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<td colspan=3>",
                           " colspan=2", "<col span=2>", "<th>", "x", ">"}) {
    for (int k = 0; k < 40; ++k) pieces.emplace_back(real);
  }
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (int d = 0; d < 400; ++d) {
    std::string document;
    for (int k = 0; k < 120; ++k) document += pieces[next() % pieces.size()];
    ExpectSameAsLiteral(document);
  }
}

// Both forms give the bytes worked out, each compared with the input's
// length.
void ExpectRepairedAsWorkedOut(const std::string& input, const std::string& expected) {
  for (const auto repair : {RepairedInPlace, CheckColSpanLiteral}) {
    const ByteVector repaired = Repaired(input, repair);
    EXPECT_EQ(std::string(repaired.begin(), repaired.begin() + static_cast<std::ptrdiff_t>(input.size())), expected);
  }
}

// A column tag whose "span" value is still read when a table nested in it
// starts: the value ends at the first byte behind the nested table's end
// tag, unless a '>' stands between the nested table's start and its end tag
// (a comment's closer among them), which ends the column tag first. And
// tables in comments, which are none. Worked out by hand.
#define ROW "<tr><td colspan=5>a</td></tr></table>"
#define ROW_AS(v) "<tr><td colspan=" v ">a</td></tr></table>"
const testing::DocumentCase kTablesInColumnTags[] = {
    {"no '>' in the nested table: the span 2 ends at its '/', two columns, the 5 becomes 2",
     "<table><col span=2<table</table>" ROW, "<table><col span=2<table</table>" ROW_AS("2")},
    {"a '>' in the nested table ends the column tag before its span counts: one column, the 5 becomes 1",
     "<table><col span=2<table x></table>" ROW, "<table><col span=2<table x></table>" ROW_AS("1")},
    {"a comment's closer in the nested table ends the column tag, the '>' in the comment does not count alone",
     "<table><col span=2<table<!-- > --></table>" ROW, "<table><col span=2<table<!-- > --></table>" ROW_AS("1")},
    {"an end tag in a comment of the nested table ends nothing; the comment's closer ends the column tag",
     "<table><col span=2<table<!-- </table> --></table>" ROW,
     "<table><col span=2<table<!-- </table> --></table>" ROW_AS("1")},
    {"a '>' in the column tag in front of the nested table: the span ends at the space, two columns",
     "<table><col span=2 x><table</table>" ROW, "<table><col span=2 x><table</table>" ROW_AS("2")},
    {"a table in a comment in front is none: the first row is 1 wide, the 3 of the second becomes 1",
     "<!-- <table> --><table><tr><td colspan=1>a</td></tr><tr><td colspan=3>b</td></tr></table>",
     "<!-- <table> --><table><tr><td colspan=1>a</td></tr><tr><td colspan=1>b</td></tr></table>"},
    {"\"<!-->\" closes itself: the table behind it is read, its 4 becomes 2",
     "<!--><table><tr><td colspan=2>a</td></tr><tr><td colspan=4>b</td></tr></table>",
     "<!--><table><tr><td colspan=2>a</td></tr><tr><td colspan=2>b</td></tr></table>"},
    {"\"<!--->\" closes at its \"-->\": the table behind it is read, its 4 becomes 2",
     "<!---><table><tr><td colspan=2>a</td></tr><tr><td colspan=4>b</td></tr></table>",
     "<!---><table><tr><td colspan=2>a</td></tr><tr><td colspan=2>b</td></tr></table>"},
    {"a table behind a comment that never closes is none: nothing changes",
     "<!-- <table><tr><td colspan=2>a</td></tr><tr><td colspan=4>b</td></tr></table>",
     "<!-- <table><tr><td colspan=2>a</td></tr><tr><td colspan=4>b</td></tr></table>"},
};
#undef ROW
#undef ROW_AS

TEST(CheckColSpanFast, ReadsColumnTagsAroundNestedTablesAsWorkedOut) {
  testing::ForEachCase(kTablesInColumnTags,
                       [](const testing::DocumentCase& c) { ExpectRepairedAsWorkedOut(c.input, c.expected); });
}

// Rows whose tags, names and ends fall at every offset of the text: the
// first row is 2 wide, the second holds its cell's colspan 5 behind k
// blanks and its text of k bytes, the third a colspan of 3. Worked out by
// hand: the excess of the second row is 3, its 5 becomes 2; that of the
// third is 1, its 3 becomes 2.
TEST(CheckColSpanFast, RepairsRowsAtEveryOffsetAsWorkedOut) {
  const auto page = [](std::size_t k, const char* second, const char* third) {
    return "<table><tr><td colspan=2>a</td></tr><tr><td" + std::string(k, ' ') + " COLSPAN=" + second + ">" +
           std::string(k, 'x') + "</td></tr><tr><td colspan=" + third + ">c</td></tr></table>";
  };
  for (std::size_t k = 0; k <= 140; ++k) {
    SCOPED_TRACE(k);
    ExpectRepairedAsWorkedOut(page(k, "5", "3"), page(k, "2", "2"));
  }
}

// The first row, which gives the width, and the rewrite, with their tags
// and names at every offset: the first row is 3 wide (its COLSPAN 2 behind
// k blanks and a cell of 1), the second row's colspan 5 stands behind k
// blanks in its row start and k in its cell. Worked out by hand: the excess
// is 2, the 5 becomes 3.
TEST(CheckColSpanFast, ReadsFirstRowsAndRewritesAtEveryOffsetAsWorkedOut) {
  const auto page = [](std::size_t k, const char* value) {
    const std::string blanks(k, ' ');
    return "<table><tr><td" + blanks + " COLSPAN=2>" + std::string(k, 'x') + "</td><td>y</td></tr><tr" + blanks +
           "><td" + blanks + " cOLSPAN=" + value + ">b</td></tr></table>";
  };
  for (std::size_t k = 0; k <= 140; ++k) {
    SCOPED_TRACE(k);
    ExpectRepairedAsWorkedOut(page(k, "5"), page(k, "3"));
  }
}

// Values that stand k bytes behind their names, in the first row, a checked
// row and a rewrite: the first row is 2 wide (its "colspan", k blanks, then
// ='2'), the second row's "Colspan=", k blanks and "7" is 7 wide, the third
// row's "colspan", k tabs and "=4" 4 wide. Worked out by hand: the excess
// of the second row is 5, its 7 becomes 2; that of the third is 2, its 4
// becomes 2.
TEST(CheckColSpanFast, ReadsValuesFarBehindTheirNamesAsWorkedOut) {
  const auto page = [](std::size_t k, const char* second, const char* third) {
    return "<table><tr><td colspan" + std::string(k, ' ') + "='2'>a</td></tr><tr><td Colspan=" + std::string(k, ' ') +
           "\"" + second + "\">b</td></tr><tr><td colspan" + std::string(k, '\t') + "=" + third +
           ">c</td></tr></table>";
  };
  for (std::size_t k = 0; k <= 40; ++k) {
    SCOPED_TRACE(k);
    ExpectRepairedAsWorkedOut(page(k, "7", "4"), page(k, "2", "2"));
  }
}

TEST(CheckColSpanFast, AgreesWithTheLiteralPassesOnTheCorpus) {
  testing::ForEachCorpusPage([](const testing::CorpusPage& page) {
    ExpectSameAsLiteral(std::string(page.bytes.begin(), page.bytes.end()));
  });
}

}  // namespace
}  // namespace vormik
