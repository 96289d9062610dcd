// The column span repair against the literal form of its passes (every pass
// over the whole text, byte by byte): the same bytes on the corpus, on
// generated table documents, and on pages of many tables, where the fast
// form's passes stop early.
#include <gtest/gtest.h>

#include <string>

#include "filters/filters.h"
#include "filters/tables/col_span.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"

namespace vormik {
namespace {

using testing::ByteVector;

// The repaired document (its own bytes and the two zero bytes) by one form.
ByteVector Repaired(const std::string& document, bool (*repair)(std::uint8_t*, std::uint32_t)) {
  ByteVector buffer(document.begin(), document.end());
  buffer.resize(document.size() + 2, 0);
  EXPECT_TRUE(repair(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
  return buffer;
}

void ExpectSameAsLiteral(const std::string& document) {
  ASSERT_EQ(Repaired(document, CheckColSpan), Repaired(document, CheckColSpanLiteral)) << document;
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

TEST(CheckColSpanFast, AgreesWithTheLiteralPassesOnTheCorpus) {
  testing::ForEachCorpusPage([](const testing::CorpusPage& page) {
    ExpectSameAsLiteral(std::string(page.bytes.begin(), page.bytes.end()));
  });
}

}  // namespace
}  // namespace vormik
