// The removal pass loop against its literal form: a range list that holds
// every record of a pass, MarkRanges over it after the scan, CompactKept
// and ReloadSource in every pass. The loop marks its records a block at a
// time and exchanges the two buffers instead of copying; the results must
// not show it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exports/runners.h"
#include "frame/platform.h"
#include "frame/scanner.h"
#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"
#include "support/pathological_pages.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ByteVector;

// A scan that removes the outermost "(" ")" pairs of a pass, one nesting
// level per pass as the removal filters do, and every "#" as a record of
// its own (so that a pass can commit far more records than the list holds).
struct PairRemoval {
  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    TagRange record{};
    for (std::uint32_t i = 0; i < n; ++i) {
      if (doc[i] == '#') {
        const TagRange hash{0, i, i, 1, 0, 1, 1};  // the closing half lies backwards: only '#' goes
        ranges.Commit(hash);
      } else if (doc[i] == '(') {
        if (record.depth++ == 0) {
          record.openStart = i;
          record.openEnd = i;
        }
      } else if (doc[i] == ')' && record.depth > 0 && --record.depth == 0) {
        CommitBothTags(record, i, i, ranges);
      }
    }
  }
};

// The loop as the rules state it.
ByteVector LiteralPasses(const std::string& text, std::uint32_t max_passes) {
  ByteVector source(text.begin(), text.end());
  source.resize(text.size() + 2, 0);
  ByteVector result(source.size(), 0);
  // Four bytes of list per loaded byte: a record per seven bytes; records
  // beyond that are refused, as the loop's capacity refuses them.
  std::vector<TagRange> slots(source.size() * 4 / sizeof(TagRange));
  std::vector<std::uint8_t> mask(source.size());
  auto n = static_cast<std::uint32_t>(source.size());
  std::uint32_t m = n;
  PairRemoval scan;
  for (std::uint32_t pass = 0; pass < max_passes; ++pass) {
    // A list with room for every record the capacity lets in, so that it
    // never fills; Commit marks nothing until Flush, and the records are
    // taken as they were held.
    RangeList collect{slots.data(), static_cast<std::uint32_t>(slots.size()) + 1, mask.data(), n,
                      static_cast<std::uint32_t>(slots.size()), 0, 0};
    scan.Pass(source.data(), n, collect);
    std::fill(mask.begin(), mask.begin() + n, ' ');
    MarkRanges(slots.data(), collect.held, mask.data());
    m = CompactKept(mask.data(), source.data(), result.data(), n);
    if (collect.count == 0) break;
    n = m;
    ReloadSource(m, source.data(), result.data());
  }
  // The two zero bytes behind the document stay; they are not part of it.
  result.resize(m >= 2 ? m - 2 : 0);
  return result;
}

ByteVector LoopPasses(const std::string& text, std::uint32_t max_passes, std::uint32_t extra) {
  PairRemoval scan;
  const Output out = RunMemoryFilter(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                     LoadSizing{extra, kSizeLoadedPlusExtra},
                                     [&](Document& document) { return RunRemovalPasses(document, scan, max_passes); });
  EXPECT_TRUE(out.written);
  return out.bytes;
}

std::vector<std::string> Documents() {
  // Short documents have room for no record, or for one.
  std::vector<std::string> docs = {"", "a", "()", "a(b)c", "((x))", "(((#)))", "a)(b", "((", "a((b)#)c"};
  std::mt19937 random(7);
  const char pieces[] = "()#abc";
  for (int d = 0; d < 300; ++d) {
    std::string doc;
    const int length = d < 280 ? d % 40 : 3000;  // the long ones commit more records than the list holds
    for (int k = 0; k < length; ++k) doc += pieces[random() % 6];
    if (d % 2 == 1) doc += std::string(static_cast<std::size_t>(d % 40) * 6, 'x');
    docs.push_back(doc);
  }
  return docs;
}

TEST(RemovalPasses, AgreeWithTheLiteralLoop) {
  for (const std::string& doc : Documents()) {
    ASSERT_EQ(LoopPasses(doc, 0xFFFFFFFFu, 0), LiteralPasses(doc, 0xFFFFFFFFu)) << doc;
  }
}

TEST(RemovalPasses, AgreeWithTheLiteralLoopInOnePass) {
  for (const std::string& doc : Documents()) ASSERT_EQ(LoopPasses(doc, 1, 0), LiteralPasses(doc, 1)) << doc;
}

// A result buffer larger than the document's is not exchanged but copied.
TEST(RemovalPasses, AgreeWithTheLiteralLoopWhenTheBuffersDiffer) {
  for (const std::string& doc : Documents()) {
    ASSERT_EQ(LoopPasses(doc, 0xFFFFFFFFu, 16), LiteralPasses(doc, 0xFFFFFFFFu)) << doc;
  }
}

// A large document has a slot for every 4 KB (300 or 301 here): a pass whose records
// all fit finds its kept bytes from them, beyond the 146 of a small one, and
// one that fills them marks a mask as before. Each row spreads `records`
// deletions over 1200 KB of text, as lone '#' and as "(" ")" pairs nested two
// deep (two passes); every one of them goes, so the text alone is left.
TEST(RemovalPasses, AgreeWithTheLiteralLoopOnLargeDocumentsWithManyRecords) {
  struct Case {
    const char* why;
    std::uint32_t hashes, pairs;
  };
  const Case cases[] = {
      {"more records than a small document's slots", 200, 0},
      {"one short of the slots", 299, 0},
      {"as many as the slots", 300, 0},
      {"one more than the slots", 301, 0},
      {"far more than the slots", 5000, 0},
      {"pairs and lone records within the slots", 100, 90},
      {"pairs and lone records beyond the slots", 200, 400},
  };
  testing::ForEachCase(cases, [](const Case& c) {
    const std::size_t length = 1200 * 1024 - 2;
    std::string text(length, 'x');
    for (std::size_t k = 0; k < length; k += 37) text[k] = static_cast<char>('a' + k % 26);
    std::string doc;
    const std::uint32_t pieces = c.hashes + c.pairs;
    const std::size_t step = length / (pieces + 1);
    for (std::uint32_t k = 0; k < pieces; ++k) {
      const std::string piece = text.substr(k * step, step);
      doc += k < c.hashes ? piece + "#" : "((" + piece + "))";
    }
    doc += text.substr(pieces * step);
    std::string expected;
    for (const char b : doc)
      if (b != '#' && b != '(' && b != ')') expected += b;
    const ByteVector literal = LiteralPasses(doc, 0xFFFFFFFFu);
    EXPECT_EQ(testing::ToString(literal), expected);
    EXPECT_TRUE(LoopPasses(doc, 0xFFFFFFFFu, 0) == literal);
    EXPECT_TRUE(LoopPasses(doc, 0xFFFFFFFFu, 16) == literal);
    EXPECT_TRUE(LoopPasses(doc, 1, 0) == LiteralPasses(doc, 1));
  });
}

// On a large document the loop holds the document, its result room and one
// mask, each of the loaded length (1,228,800 bytes here: 1200 KB of text and
// its two closing zeros), and nothing else: its 300 record slots lie in the
// result room. That holds for a pass whose records fit in the slots and for
// one that fills them, with the two buffers exchanged and with a result room
// 16 bytes larger.
TEST(RemovalPasses, HoldTheDocumentItsResultAndOneMaskOnALargeDocument) {
  struct Case {
    const char* why;
    std::uint32_t hashes;
    std::uint32_t extra;
    std::size_t peak;
  };
  const Case cases[] = {
      {"records within the slots", 100, 0, 3 * 1228800},
      {"more records than the slots", 1000, 0, 3 * 1228800},
      {"records within the slots, a larger room", 100, 16, 3 * 1228800 + 16},
      {"more records than the slots, a larger room", 1000, 16, 3 * 1228800 + 16},
  };
  testing::ForEachCase(cases, [](const Case& c) {
    std::string doc(1200 * 1024 - 2, 'x');
    for (std::uint32_t k = 0; k < c.hashes; ++k) doc[k * 1000] = '#';
    platform::ResetPeakBytes();
    const ByteVector out = LoopPasses(doc, 0xFFFFFFFFu, c.extra);
    const platform::CallCounts counts = platform::CurrentCounts();
    EXPECT_EQ(counts.peak_bytes - counts.live_bytes, c.peak);
    EXPECT_EQ(out.size(), doc.size() - c.hashes);
  });
}

TEST(RemovalPasses, RemoveOneNestingLevelPerPass) {
  const std::string room(40, 'x');
  EXPECT_EQ(testing::ToString(LoopPasses("a((b)#)c" + room, 1, 0)), "a(b)c" + room);
  EXPECT_EQ(testing::ToString(LoopPasses("a((b)#)c" + room, 0xFFFFFFFFu, 0)), "abc" + room);
}

// ---- the removal filters in one walk ----------------------------------------

// The filters of the pass loop, each with the arguments that reach its rules.
struct PassLoopFilter {
  const char* name;
  Output (*call)(Bytes);
};

const PassLoopFilter kPassLoopFilters[] = {
    {"marquee", [](Bytes d) { return DeleteMarqueeTag(d); }},
    {"form controls, every kind", [](Bytes d) { return DeleteFormInfo(d, 0x3FF); }},
    {"form controls, input, form and option", [](Bytes d) { return DeleteFormInfo(d, 0x23); }},
    {"form controls, select", [](Bytes d) { return DeleteFormInfo(d, 0x10); }},
    {"table tags, border 0", [](Bytes d) { return DeleteTableTag(d, 1); }},
    {"table tags, no border", [](Bytes d) { return DeleteTableTag(d, 2); }},
    {"table tags, both", [](Bytes d) { return DeleteTableTag(d, 3); }},
    {"outer tables", [](Bytes d) { return DeleteOutSideTableTag(d); }},
    {"unmatched end tags", [](Bytes d) { return DeleteNothingEndTag(d); }},
};

// Every filter in its fast form and with the literal scans and passes: the
// same result and bytes.
void ExpectOneWalkAsLiteral(const std::string& doc) {
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size());
  for (const PassLoopFilter& f : kPassLoopFilters) {
    const Output fast = f.call(bytes);
    LiteralScans = true;
    const Output literal = f.call(bytes);
    LiteralScans = false;
    ASSERT_EQ(fast.value, literal.value) << f.name;
    ASSERT_EQ(fast.written, literal.written) << f.name;
    ASSERT_EQ(testing::ToString(fast.bytes), testing::ToString(literal.bytes)) << f.name << "\n" << doc;
  }
}

// Pieces of nesting and of near-literals: tags that a deletion can join
// into a literal, a comment opener or closer, or a tag end.
std::vector<std::string> NestingDocuments() {
  static const char* const kPieces[] = {
      "<marquee>", "</marquee>", "<MARQUEE x=1>", "<marquee", "</marquee", "mar", "quee>", "<!--", "-->", "<",
      ">", "/", "-", "!", "--", "<!", "<table border=0>", "<table>", "<TABLE BORDER=1>", "</table>", "<table",
      " border", "=", "0", "1", "table>", "<form>", "<form", "</form>", "<select>", "<select", "</select>",
      "<option>", "</option>", "<input", "<input>", "<fieldset>", "</fieldset>", "</", "<b>", "</b>", "<p",
      "re>", "</p>", "b>", "a", " ", "\"", "\r\n"};
  auto docs = testing::GeneratedDocumentsOf(kPieces, 6000, 60, 20261231u);
  // The same pieces nested: every third document inside three of each
  // filter's elements, and every third repeated in itself.
  for (std::size_t k = 0; k < docs.size(); k += 3) {
    docs[k] = testing::Nested("<marquee><form><select><table border=0>", "</table></select></form></marquee>", 3)
                  .replace(std::string_view("<marquee><form><select><table border=0>").size() * 3, 4, docs[k]);
  }
  for (std::size_t k = 1; k < docs.size(); k += 3) docs[k] = docs[k] + docs[k] + docs[k];
  return docs;
}

TEST(RemovalInOneWalk, AgreesWithTheLiteralLoopOnNestedDocuments) {
  for (const std::string& doc : NestingDocuments()) ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
}

// Real pages inside nested elements of every filter, and nested in
// themselves.
TEST(RemovalInOneWalk, AgreesWithTheLiteralLoopOnTheCorpusNested) {
  testing::ForEachCorpusPage([](const testing::CorpusPage& page) {
    const std::string text = testing::ToString(page.bytes);
    const std::string open = "<marquee><form><select><option><table><table border=0>";
    const std::string close = "</table></table></option></select></form></marquee>";
    ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(open + open + text + close + close + "</b>"));
  });
}

// "a", then `links` pieces in front (such as "<mar"), an empty pair, as
// many pieces behind (such as "quee></marquee>") and "b": each pass deletes
// one pair, whose deletion joins the next piece in front of it and the next
// one behind it into the pair of the following pass.
std::string ChainOfJoins(int links, const std::string& front = "<mar", const std::string& pair = "<marquee></marquee>",
                         const std::string& behind = "quee></marquee>") {
  std::string doc = "a";
  for (int k = 0; k < links; ++k) doc += front;
  doc += pair;
  for (int k = 0; k < links; ++k) doc += behind;
  return doc + "b";
}

// Outputs worked out from the rules, a pass at a time.
TEST(RemovalInOneWalk, RemovesEveryLevel) {
  using testing::DocumentCase;
  const DocumentCase marquee[] = {
      {"nested three deep", testing::Nested("<marquee>", "</marquee>", 3), "deep"},
      {"a deletion joins a literal: a second pass", "<mar<marquee></marquee>quee>y</marquee>", "y"},
      {"a piece of a literal before every level, never completed", testing::Nested("<m<marquee>", "</marquee>", 2),
       "<m<mdeep"},
      {"a chain of joins, one link a pass",
       "a<mar<mar<mar<marquee></marquee>quee></marquee>quee></marquee>quee></marquee>b", "ab"},
      {"a chain of joins, an opening tag behind it: every pass deepens what follows by one",
       "<mar<marquee></marquee>quee></marquee><marquee>x</marquee>", "x"},
      {"a chain of joins in mixed case", "<MaR<marquee></marquee>QuEe></MARQUEE>z", "z"},
      {"a joined tag whose end tag does not follow right away", "<mar<marquee></marquee>quee> </marquee>", " "},
      {"text inside the deleted pair breaks the join", "<mar<marquee>c</marquee>quee></marquee>",
       "<marcquee></marquee>"},
      {"a stray end tag first: the pair behind it is never opened at depth 1",
       "</marquee><mar<marquee></marquee>quee></marquee>", "</marquee><mar<marquee></marquee>quee></marquee>"},
      {"a long chain of joins", ChainOfJoins(300), "ab"},
      {"a join three levels deep, then the level it makes",
       "<marquee><marquee><mar<marquee></marquee>quee>x</marquee></marquee></marquee>", "x"},
      {"the outermost never closes: nothing goes", "<marquee><marquee>a</marquee>", "<marquee><marquee>a</marquee>"},
      {"a stray end tag first: depth 0 is never left", "</marquee><marquee>a</marquee>",
       "</marquee><marquee>a</marquee>"},
      {"a stray end tag first: the pair above depth 0 goes", "</marquee><marquee><marquee>a</marquee></marquee>",
       "</marquee><marquee>a</marquee>"},
      {"a literal inside another tag", "<p <marquee>>a</marquee>", "<p >a"},
      {"literals inside other tags, nested", testing::Nested("<p <marquee>>", "</marquee>", 3), "<p ><p ><p >deep"},
      {"a deletion joins a comment opener, which hides the next level",
       "<!-<marquee></marquee>-x<marquee><marquee>y</marquee></marquee>-->z", "<!--x<marquee>y</marquee>-->z"},
  };
  testing::ExpectCases(marquee, [](Bytes d) { return DeleteMarqueeTag(d); });

  const DocumentCase forms[] = {
      {"every kind, nested three deep", testing::Nested("<form><select><option>", "</option></select></form>", 3),
       "deep"},
      {"an input in nested forms", "<form><input type=x><form>a</form></form>", "a"},
      {"a deletion joins a literal: a second pass", "<sel<select></select>ect>b</select>", "b"},
      {"a chain of joins, then another kind's pair, which goes in the first pass",
       "<sel<select></select>ect></select><form>y</form>", "y"},
      {"a long chain of joins", ChainOfJoins(200, "<opt", "<option></option>", "ion></option>"), "ab"},
      {"a chain of joins in front of an input tag", "<in<se<select></select>lect></select>put x>z", "z"},
      {"a piece of a literal before every level, never completed",
       testing::Nested("<s<select><f<form>", "</form></select>", 2), "<s<f<s<fdeep"},
  };
  testing::ExpectCases(forms, [](Bytes d) { return DeleteFormInfo(d, 0x3FF); });
  const DocumentCase selects[] = {
      {"only the chosen kind goes, every level",
       testing::Nested("<form><select><option>", "</option></select></form>", 2),
       "<form><option><form><option>deep</option></form></option></form>"},
  };
  testing::ExpectCases(selects, [](Bytes d) { return DeleteFormInfo(d, 0x10); });

  const DocumentCase tables[] = {
      {"a kept table between two selected ones",
       "<table border=0><table border=1><table>x</table></table></table>", "<table border=1>x</table>"},
      {"the outermost never closes", "<table border=0><table>x</table>", "<table border=0><table>x</table>"},
      {"the selected tables inside a kept one, in one pass",
       "<table border=1><table border=0>a</table><table>b</table></table>", "<table border=1>ab</table>"},
      {"a deletion joins a literal: a second pass", "<tab<table></table>le>z</table>", "z"},
      {"a chain of joins, then a kept table with a selected one inside",
       "<tab<table></table>le></table><table border=1><table>x</table></table>", "<table border=1>x</table>"},
      {"a long chain of joins", ChainOfJoins(100, "<tab", "<table></table>", "le></table>"), "ab"},
      {"a piece of a literal before every level, never completed",
       testing::Nested("<t<table border=0>", "</table>", 2), "<t<tdeep"},
      {"tables inside other tags, nested", testing::Nested("<a <table>>", "</table>", 2), "<a ><a >deep"},
  };
  testing::ExpectCases(tables, [](Bytes d) { return DeleteTableTag(d, 3); });
  const DocumentCase border_zero[] = {
      {"a table of no border is kept", "<table border=0><table border=1><table>x</table></table></table>",
       "<table border=1><table>x</table></table>"},
      {"a joined table of no border is kept", "<tab<table border=0></table>le></table>q", "<table></table>q"},
  };
  testing::ExpectCases(border_zero, [](Bytes d) { return DeleteTableTag(d, 1); });

  const DocumentCase end_tags[] = {
      {"one end tag too many", testing::Nested("<b>", "</b>", 3) + "</b>", testing::Nested("<b>", "</b>", 3)},
      {"a deletion joins an end tag: a second pass", "<</b>/p>", ""},
      {"a chain of joins, one link a pass", "x<<</b>/b>/b>y", "xy"},
      {"the joined end tag last goes where nothing is open", "<</b>/b><b>", "<b>"},
      {"the joined end tag closes an open element and stays", "<b><</i>/b>", "<b></b>"},
      {"a join into an end tag behind text", "x<</p>/p>y", "xy"},
      {"a join into a comment opener", "<!</b>-->x", "<!-->x"},
      {"a deletion takes a comment closer", "<!-- </b -->x", "<!-- x"},
  };
  testing::ExpectCases(end_tags, [](Bytes d) { return DeleteNothingEndTag(d); });
}

// Chains whose joined tags hold bytes behind their literal: attributes,
// and for tables the border that decides whether each joined tag goes.
// Outputs worked out from the rules, a pass at a time.
TEST(ChainsOfJoinedTagsWithAttributes, RemoveEveryLinkAsTheLiteralLoopDoes) {
  using testing::DocumentCase;
  const DocumentCase marquee[] = {
      {"an attribute in each joined tag",
       "a<mar<mar<marquee></marquee>quee x=1></marquee>quee title=\"y\"></marquee>b", "ab"},
      {"a long chain of joined tags with attributes",
       ChainOfJoins(300, "<mar", "<marquee></marquee>", "quee x=1></marquee>"), "ab"},
      {"a '<' before the joined tag's '>' still leaves one tag to delete",
       "<mar<marquee></marquee>quee <b></marquee>z", "z"},
      {"a joined tag with an attribute, then a pair that goes in the same pass",
       "<mar<marquee></marquee>quee x></marquee><marquee>y</marquee>", "y"},
  };
  testing::ExpectCases(marquee, [](Bytes d) { return DeleteMarqueeTag(d); });

  const DocumentCase border_zero[] = {
      {"a chain of border-0 tags", "<tab<tab<table border=0></table>le border=0></table>le border=00></table>q", "q"},
      {"the chain stops at a joined tag of non-zero border",
       "<tab<tab<table border=0></table>le border=0></table>le border=01></table>q", "<table border=01></table>q"},
      {"the chain stops at a joined tag of no border",
       "<tab<tab<table border=0></table>le border=0></table>le></table>q", "<table></table>q"},
      {"a digit after a blank makes the border non-zero", "<tab<table border=0></table>le border= 0 1></table>q",
       "<table border= 0 1></table>q"},
      {"a long chain of border-0 tags", ChainOfJoins(200, "<tab", "<table border=0></table>", "le border=0></table>"),
       "ab"},
  };
  testing::ExpectCases(border_zero, [](Bytes d) { return DeleteTableTag(d, 1); });
  const DocumentCase no_border[] = {
      {"the chain stops at a joined tag of border 0", "<tab<table></table>le border=0></table>q",
       "<table border=0></table>q"},
      {"an attribute that is no border", "<tab<tab<table></table>le x></table>le id=b></table>q", "q"},
  };
  testing::ExpectCases(no_border, [](Bytes d) { return DeleteTableTag(d, 2); });
  const DocumentCase both[] = {
      {"joined tags of both classes", "<tab<tab<table></table>le border=0></table>le x></table>q", "q"},
  };
  testing::ExpectCases(both, [](Bytes d) { return DeleteTableTag(d, 3); });
}

// The same shapes, with what each filter of the pass loop makes of them
// against the literal loop.
TEST(ChainsOfJoinedTagsWithAttributes, AgreeWithTheLiteralLoop) {
  const std::string docs[] = {
      ChainOfJoins(40, "<mar", "<marquee></marquee>", "quee x=1></marquee>"),
      ChainOfJoins(40, "<MAR", "<marquee x></marquee>", "QUEE\tx></MARQUEE>"),
      ChainOfJoins(40, "<tab", "<table border=0></table>", "le border=0></table>"),
      ChainOfJoins(40, "<tab", "<table border=0></table>", "le border=0></table>") + "<table border=0>x</table>",
      ChainOfJoins(40, "<t", "<table></table>", "able border=0 x></table>"),
      ChainOfJoins(40, "<mar", "<marquee></marquee>", "quee x=1></marquee>") + "<marquee>x</marquee>",
      ChainOfJoins(40, "<mar", "<marquee></marquee>", "quee <!-- x></marquee>"),
      ChainOfJoins(40, "<tab", "<table></table>", "le border=\"0\"></table>"),
  };
  for (const std::string& doc : docs) ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
}


// Empty marquee pairs between a joined tag and its end tag: each goes in
// the pass before its joined tag, behind the end tag that brings the depth
// back to 0. Outputs worked out from the rules, a pass at a time.
TEST(ChainsOfJoinedTagsWithPairsBetween, RemoveEveryLinkAsTheLiteralLoopDoes) {
  using testing::DocumentCase;
  const DocumentCase marquee[] = {
      {"an empty pair behind each joined tag",
       "<mar<mar<marquee></marquee>quee><marquee></marquee></marquee>quee><marquee></marquee></marquee>z", "z"},
      {"two empty pairs, in mixed case and with an attribute",
       "<mar<marquee></marquee>quee><marquee x></marquee><MARQUEE></MARQUEE></marquee>y", "y"},
      {"text in the pairs between breaks the chain",
       "<mar<mar<marquee></marquee>quee><marquee>t</marquee></marquee>quee><marquee>u</marquee></marquee>z",
       "<martquee>u</marquee>z"},
      {"an opening tag behind the chain", "<mar<marquee></marquee>quee><marquee></marquee></marquee><marquee>w</marquee>",
       "w"},
      {"a long chain with a pair behind each joined tag",
       ChainOfJoins(300, "<mar", "<marquee></marquee>", "quee><marquee></marquee></marquee>"), "ab"},
  };
  testing::ExpectCases(marquee, [](Bytes d) { return DeleteMarqueeTag(d); });
}

TEST(ChainsOfJoinedTagsWithPairsBetween, AgreeWithTheLiteralLoop) {
  const std::string docs[] = {
      ChainOfJoins(40, "<mar", "<marquee></marquee>", "quee><marquee></marquee></marquee>"),
      ChainOfJoins(40, "<mar", "<marquee></marquee>", "quee x><marquee y></marquee><marquee></marquee></marquee>"),
      ChainOfJoins(40, "<mar", "<marquee></marquee>", "quee><marquee></marquee></marquee>") + "<marquee>x</marquee>",
      ChainOfJoins(40, "<mar", "<marquee></marquee>", "quee><marquee>t</marquee></marquee>"),
      ChainOfJoins(40, "<mar", "<marquee></marquee>", "quee><marquee><marquee></marquee></marquee></marquee>"),
      ChainOfJoins(40, "<tab", "<table></table>", "le><table></table></table>"),
      ChainOfJoins(40, "<sel", "<select></select>", "ect><select></select></select>"),
  };
  for (const std::string& doc : docs) ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
}

// ---- chains of joined tags with opening tags behind them --------------------

// A marquee chain of `links` joined tags: its end tags stand as strays in
// the first pass, one fewer in each pass after, so that what follows is
// read that many levels shallower in the first pass and one level less so
// in each pass after. Outputs worked out from the rules, a pass at a time.
TEST(ChainsThenOpeningTags, RemoveWhatEachPassRemoves) {
  using testing::DocumentCase;
  const std::string one = ChainOfJoins(1);
  const std::string two = ChainOfJoins(2);
  const DocumentCase marquee[] = {
      // Pass 1: the inner pair, read at depth 1 behind the stray; pass 2:
      // the joined pair and the outer one.
      {"two levels behind one link", one + "<marquee><marquee>x</marquee></marquee>", "abx"},
      // The inner pair goes in pass 1 though the tag around it never closes.
      {"a pair inside a tag that never closes, behind one link", one + "<marquee><marquee>x</marquee>",
       "ab<marquee>x"},
      // Pass 1 the third level, pass 2 the second, then the outer one never
      // closes.
      {"three levels behind two links, the outermost never closing",
       two + "<marquee>c<marquee>d<marquee>e</marquee>f</marquee>g", "ab<marquee>cdefg"},
      // Pass 1 the second level, pass 2 the first, pass 3 the third.
      {"three levels behind one link", one + "<marquee>c<marquee>d<marquee>e</marquee>f</marquee>g</marquee>",
       "abcdefg"},
      // The second level goes in pass 1; the third never reaches depth 1.
      {"three levels behind one link, the outermost never closing",
       one + "<marquee>c<marquee>d<marquee>e</marquee>f</marquee>g", "ab<marquee>cd<marquee>e</marquee>fg"},
      {"a stray end tag behind the chain: the pair behind it stays", one + "</marquee><marquee>x</marquee>",
       "ab</marquee><marquee>x</marquee>"},
      // Pass 1 the first core, pass 2 the first joined pair and the second
      // core, pass 3 the second joined pair.
      {"a chain behind a chain", one + one, "abab"},
      // Passes 1 to 3 the first chain, 3 to 5 the second (its empty pair
      // reaches depth 1 in pass 3), and the pair behind both in pass 5.
      {"two chains, then a pair", two + two + "<marquee>x</marquee>", "ababx"},
      // The second chain's empty pair, inside a marquee, is read at depth 1
      // in pass 1 behind the first chain's end tag.
      {"a chain inside a marquee behind a chain", one + "<marquee>c" + one + "</marquee>", "abcab"},
      {"a pair behind each joined tag, then a pair",
       ChainOfJoins(2, "<mar", "<marquee></marquee>", "quee><marquee></marquee></marquee>") + "<marquee>x</marquee>",
       "abx"},
  };
  testing::ExpectCases(marquee, [](Bytes d) { return DeleteMarqueeTag(d); });

  // A stray table end tag changes no depth: what follows a table chain goes
  // as it would without it.
  const std::string table = ChainOfJoins(1, "<tab", "<table></table>", "le></table>");
  const DocumentCase tables[] = {
      {"two levels behind one link", table + "<table border=0><table>x</table></table>", "abx"},
      {"a table that never closes behind one link", table + "<table><table>x</table>", "ab<table><table>x</table>"},
      {"a chain behind a chain", table + table, "abab"},
      {"a kept table around a selected one", table + "<table border=1><table>x</table></table>",
       "ab<table border=1>x</table>"},
  };
  testing::ExpectCases(tables, [](Bytes d) { return DeleteTableTag(d, 3); });
}

TEST(ChainsThenOpeningTags, AgreeWithTheLiteralLoop) {
  const std::string nests[] = {
      testing::Nested("<marquee>", "</marquee>", 60),
      testing::Nested("<marquee>x", "</marquee>", 30) + "</marquee>",
      testing::Nested("<marquee x>", "</marquee>", 30).substr(0, 11 * 30 + 20),
      "</marquee>" + testing::Nested("<MARQUEE>", "</marquee>", 20),
      testing::Nested("<table border=0>", "</table>", 30),
      testing::Nested("<table border=1><table>", "</table></table>", 20),
      testing::Nested("<table>", "</table>", 30).substr(0, 7 * 30 + 16),
  };
  const std::string chains[] = {
      ChainOfJoins(40),
      ChainOfJoins(10, "<mar", "<marquee></marquee>", "quee x=1></marquee>"),
      ChainOfJoins(10, "<mar", "<marquee></marquee>", "quee><marquee></marquee></marquee>"),
      ChainOfJoins(40, "<tab", "<table></table>", "le></table>"),
      ChainOfJoins(10, "<tab", "<table border=0></table>", "le border=0></table>"),
  };
  for (const std::string& chain : chains) {
    for (const std::string& nest : nests) {
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(chain + nest));
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(chain + nest + chain + nest));
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(nest + chain + "<mar" + nest + "quee>"));
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(chain + chain + nest + chain));
    }
  }
}

// ---- form controls: tags that hold two opening literals ---------------------

// A leading literal (<form) and a trailing one (<option) in one tag: the tag
// end belongs to the trailing one. Outputs worked out from the rules, a pass
// at a time.
TEST(FormTagsOfTwoLiterals, RemoveWhatEachPassRemoves) {
  using testing::DocumentCase;
  const DocumentCase every_kind[] = {
      // Pass 1: the outer form's record runs from 0 to 0 (its end was never
      // found), so byte 0 goes with the last </form>; the first <option> goes
      // with the last </option>. Pass 2 finds the second form at depth 1,
      // not at 0: only its end tag goes, and it stays open for good.
      {"a literal inside nested opening tags, from byte 0",
       testing::Nested("<form action=\"<option>\">", "</option></form>", 3),
       "form action=\"\"><form action=\"\"><form action=\"\">deep</form>"},
      {"a literal inside nested opening tags, behind text",
       std::string("x").append(testing::Nested("<form action=\"<option>\">", "</option></form>", 3)),
       "x<form action=\"\"><form action=\"\"><form action=\"\">deep</form></form>"},
      {"the same behind a kept tag, each level with text",
       std::string("<b>").append(testing::Nested("<select title=\"<option>\">t", "</option>u</select>", 2)),
       "<b><select title=\"\">t<select title=\"\">tdeepu</select>u"},
      // The trailing <form> lies inside the leading one's pair: byte 0 goes
      // in pass 1, the trailing form in pass 2, then the second leading one
      // loses only its end tag.
      {"a literal of the same kind inside nested opening tags",
       testing::Nested("<form action=\"<form>\">", "</form></form>", 2),
       "form action=\"\"><form action=\"<form>\">deep</form>"},
      // The option goes in pass 1; the inner select, outermost in pass 2,
      // then ends at the '>' behind the quote.
      {"the leading tag outlives its trailing literal",
       "<select><select title=\"<option>\">x</option></select></select>", "x"},
      {"the same with a form around it",
       "<form><form action=\"<option>\">a</option></form></form>", "a"},
      {"an input tag whose trailing literal goes: the input goes in the next pass",
       "<input value=\"<select>\">a</select>", "a"},
      {"an input tag inside an input tag", "<input a=\"<input>\">b", "b"},
      {"an input tag as the trailing literal, from byte 0", "<form<input>>c</form>", "form>c"},
      {"an input tag as the trailing literal, behind text", "x<form<input>>c</form>", "x<form>c"},
      {"a trailing literal that never closes keeps the leading one's tag whole",
       "x<select title=\"<option>\">a</select>", "x<select title=\"<option>\">a"},
      // The stray </form> and the <form> that never closes leave the depth
      // in front of the leading literal at 0: it is held as at byte 0 on.
      {"a stray end tag in front, made up for by a form that never closes",
       "</form><form>x<form action=\"<option>\">a</option></form>", "</form><form>x<form action=\"\">a"},
      // Pass 2 finds the leading tag's end behind the quote, and the stray
      // </form> brings the depth back to 0: that pair goes too.
      {"a stray end tag behind the leading tag's own closes it in the next pass",
       "x<form action=\"<option>\">a</option></form>b</form>", "xab"},
      // The form around the leading tag opens at depth 0 (behind a stray)
      // and stays; its end tag closes the leading tag in pass 2.
      {"a form that never goes around the leading tag closes it in the next pass",
       "</form><form><form action=\"<option>\">a</option></form>b</form>", "</form><form>ab"},
      // Three literals: the option's tag goes, the select and the button
      // lose their end tags (the button its '<' at 0 too); the select,
      // alone in its tag now, never closes.
      {"three literals in one tag", "<button <select <option>>x</option></select></button>", "button <select >x"},
  };
  testing::ExpectCases(every_kind, [](Bytes d) { return DeleteFormInfo(d, 0x3FF); });
  const DocumentCase forms_only[] = {
      {"an option not chosen is no literal: the form's tag ends at the option's '>'",
       "<form action=\"<option>\">a</option></form>", "\">a</option>"},
  };
  testing::ExpectCases(forms_only, [](Bytes d) { return DeleteFormInfo(d, 0x2); });
}

// Every filter in its fast form and with the literal loop on documents of
// such tags, nested and mixed with text, end tags and pieces of literals.
TEST(FormTagsOfTwoLiterals, AgreeWithTheLiteralLoop) {
  static const char* const kPieces[] = {
      "<form action=\"<option>\">", "<select title=\"<option>\">", "<form a=\"<form>\">", "<input value=\"<select>\">",
      "<option label=\"<input>\">", "<label for=\"<legend>\">", "<select <select>", "<input <input>", "<form<input>>",
      "<option a=<option> b>", "<select title=\"<option>\"<b>", "<form a=<se<option>lect>>", "\"", "\">", ">", "<",
      "x", " ", "</option>", "</form>", "</select>", "</legend>", "</label>", "<legend>", "<form>", "<select>",
      "<option>", "<input>", "<!--", "-->", "<fo", "rm>", "<b>", "</"};
  auto docs = testing::GeneratedDocumentsOf(kPieces, 3000, 40, 20261231u);
  // Every third one inside nested tags of two literals, every third
  // repeated in itself.
  for (std::size_t k = 0; k < docs.size(); k += 3) {
    docs[k] = testing::Nested("<select><form action=\"<option>\">", "</option></form></select>", 4) + docs[k];
  }
  for (std::size_t k = 1; k < docs.size(); k += 3) docs[k] = docs[k] + docs[k] + docs[k];
  for (const std::string& doc : docs) ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
}

// Form controls of every kind: the cases with the fast walks, and again
// with the literal scans and passes.
template <std::size_t N>
void ExpectFormCasesInBothForms(const testing::DocumentCase (&cases)[N]) {
  const auto forms = [](Bytes d) { return DeleteFormInfo(d, 0x3FF); };
  testing::ExpectCases(cases, forms);
  const testing::LiteralScansOn literal;
  testing::ExpectCases(cases, forms);
}

// A leading literal whose tag, once its trailing literal has gone, runs on
// over a comment: the tag ends where the comment's closer ends it, not at a
// '>' inside the comment. Outputs worked out from the rules, a pass at a
// time.
TEST(FormTagsThatRunOnOverAComment, RemoveWhatEachPassRemoves) {
  using testing::DocumentCase;
  const DocumentCase cases[] = {
      // Pass 1: the option goes, and the outer select with the last
      // </select>. Pass 2: the select, alone in its tag now, ends at the
      // '>' of "-->" and goes with its end tag.
      {"a comment behind the trailing literal",
       "<select><select title=\"<option>\"<!-- -->x</option></select></select>", "x"},
      {"a '>' inside the comment ends nothing",
       "x<select><select title=\"<option>\"<!-- > -->y</option></select></select>", "xy"},
      {"a literal inside the comment is no literal",
       "<select><select title=\"<option>\"<!-- <option> -->x</option></select></select>", "x"},
      {"the shortest comment", "<select><select title=\"<option>\"<!-->x</option></select></select>", "x"},
      // Pass 1 takes the select from the input's tag; pass 2 the input, up
      // to the comment's end.
      {"an input tag whose trailing literal goes",
       "<input value=\"<select>\"<!-- c -->a</select>", "a"},
      // The label, behind the option's tag, owns the tag end behind the
      // comment: pass 1 takes it with the option and the outer select; in
      // pass 2 the select's end is never found, and only byte 0 goes with
      // its end tag.
      {"a literal before the comment takes the tag end",
       "<select><select title=\"<option>\"<label <!-- -->x</label></option></select></select>",
       "select title=\"\"x"},
  };
  ExpectFormCasesInBothForms(cases);
}

// Every filter in its fast form and with the literal loop on documents of
// tags of two literals followed by comments, pieces of comments and
// literals, nested and mixed.
TEST(FormTagsThatRunOnOverAComment, AgreeWithTheLiteralLoop) {
  static const char* const kPieces[] = {
      "<select title=\"<option>\"", "<input value=\"<select>\"", "<form action=\"<form>\"", "<label for=\"<legend>\"",
      "<!--", "-->", "<!-->", "<!-- > -->", "\"<!-- -->", "<!-- <option> -->", "--", "-", "!", "<!", "<!-", ">",
      "<", "\"", "x", " ", "</option>", "</select>", "</form>", "</legend>", "</label>", "<label ", "<select>",
      "<option>", "<input>", "<form>", "<b>", "<sel", "ect>"};
  auto docs = testing::GeneratedDocumentsOf(kPieces, 3000, 40, 20261232u);
  for (std::size_t k = 0; k < docs.size(); k += 3) {
    docs[k] = testing::Nested("<select><select title=\"<option>\"<!-- > -->", "</option></select></select>", 4) +
              docs[k];
  }
  for (std::size_t k = 1; k < docs.size(); k += 3) docs[k] = docs[k] + docs[k] + docs[k];
  for (const std::string& doc : docs) ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
}

// A leading literal that loses only its end tag, with every byte in front
// of it deleted: by the passes before its own it stands at 0 then and loses
// its '<' too; by its own pass it is held open. Outputs worked out from the
// rules, a pass at a time.
TEST(FormTagsBehindDeletedBytes, RemoveWhatEachPassRemoves) {
  using testing::DocumentCase;
  const DocumentCase cases[] = {
      // Pass 1 deletes the input, the first option and the last </form>:
      // the first form's end is never found. Pass 2 finds it at 0, alone in
      // its tag, and at depth 1 up to the end: only the second option goes.
      {"deleted in the leading literal's own pass: held",
       "<input>" + testing::Nested("<form action=\"<option>\">", "</option></form>", 2),
       "<form action=\"\"><form action=\"\">deep</form>"},
      // Pass 1 deletes the outer form and option; pass 2 finds the leading
      // form at 0: it loses byte 0 with its end tag, and the option goes.
      {"deleted a pass before: it stands at 0 and loses its '<'",
       "<form><option><form action=\"<option>\">a</option></form></option></form>", "form action=\"\">a"},
      // The same, then a leading literal of the same shape: the first one's
      // bytes stay in front of it, and it is held.
      {"a leading literal behind one that lost its '<'",
       "<form><option><form action=\"<option>\">a</option></form></option></form>"
       "<form action=\"<option>\">b</option></form>",
       "form action=\"\">a<form action=\"\">b"},
      // Text between the deleted tags stays in front: held.
      {"a kept byte between the deleted tags",
       "<form>x<option><form action=\"<option>\">a</option></form></option></form>",
       "x<form action=\"\">a"},
  };
  ExpectFormCasesInBothForms(cases);
}

// Every filter in its fast form and with the literal loop on documents that
// begin with tags that go in the first passes, then tags of two literals.
TEST(FormTagsBehindDeletedBytes, AgreeWithTheLiteralLoop) {
  static const char* const kFronts[] = {"<input>", "<form>", "<option>", "<select>", "<form><option>", "<input x>",
                                        "<select></select>", "<form></form>", "x", "<b>", "</form>", "<!---->"};
  static const char* const kBacks[] = {"</option>", "</form>", "</select>", "a"};
  static const char* const kPieces[] = {
      "<form action=\"<option>\">", "<select title=\"<option>\">", "<form a=\"<form>\">", "<input value=\"<select>\">",
      "<option label=\"<input>\">", "<form<input>>", "\"", "\">", ">", "<", "x", " ", "</option>", "</form>",
      "</select>", "<form>", "<select>", "<option>", "<input>", "<!--", "-->", "<fo", "rm>", "<b>"};
  auto docs = testing::GeneratedDocumentsOf(kPieces, 3000, 30, 20261233u);
  std::mt19937 random(20261233u);
  for (std::size_t k = 0; k < docs.size(); ++k) {
    std::string front;
    for (int f = static_cast<int>(random() % 4); f > 0; --f) front += kFronts[random() % std::size(kFronts)];
    std::string back;
    for (int b = static_cast<int>(random() % 8); b > 0; --b) back += kBacks[random() % std::size(kBacks)];
    docs[k] = front + docs[k] + back;
  }
  for (const std::string& doc : docs) ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
}

// A leading literal held open by one of its kind in front of it, whose tag
// runs on, once its trailing literal has gone, over an end tag of its kind.
// Worked out a pass at a time: pass 1 deletes the outer label and legend,
// the first inner legend pair and the second trailing legend. In pass 2 the
// second label's tag runs on over the first </label>, which brings the
// depth back to 1 at its '>': that '>' ends the first label's record, which
// the last </label> closes, and everything but "e" goes.
TEST(FormTagsThatRunOnToALiteral, RemoveWhatEachPassRemoves) {
  const testing::DocumentCase cases[] = {
      {"an end tag of its kind behind the trailing literal",
       "e<label><legend><label<legend></legend></legend><label<legend></label></label></label></legend>", "e"},
  };
  ExpectFormCasesInBothForms(cases);
}

// Generated documents against the literal loop: every third one inside a
// nested shape (behind `front`, before `back`), every third repeated.
void ExpectGeneratedAsLiteral(std::vector<std::string> docs, const std::string& front, const std::string& back) {
  for (std::size_t k = 0; k < docs.size(); k += 3) docs[k] = front + docs[k] + back;
  for (std::size_t k = 1; k < docs.size(); k += 3) docs[k] = docs[k] + docs[k] + docs[k];
  for (const std::string& doc : docs) ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
}

// Opening tags that an end tag of another kind ends, nested as the
// pairs they close and deeper, among pieces that the tags run on over once
// those end tags have gone: text, tags of no literal, comments, literals and
// pieces of literals. Every filter in its fast form and with the literal
// loop.
TEST(FormTagsEndedByAnEndTagInside, AgreeWithTheLiteralLoop) {
  static const char* const kPieces[] = {
      "<option o=\"</select>\">", "<option o=\"</select>\"", "<input v=\"</form>\">", "<form a=\"</option>\">",
      "<label </legend>", "<select o=\"</select>\">", "<option", "<select", "<select>", "</select>", "<option>",
      "</option>", "<form>", "</form>", "<label>", "</label>", "<legend>", "</legend>", "<input>", "\"", "\">", ">",
      "<", "x", " ", "<b>", "<!--", "-->", "<!-- > -->", "<in", "put>", "<sel", "ect>", "<!-", "</", "<<"};
  // The option nested one level deeper than the select its end tag closes.
  ExpectGeneratedAsLiteral(testing::GeneratedDocumentsOf(kPieces, 3000, 40, 20261235u),
                           "<option>" + testing::Nested("<select><option o=\"</select>\">", "</option></select>", 5),
                           "</option>");
}

// Tags of three literals, of three kinds or not, with input or not,
// nested and mixed with the pairs they close in any order, and with what
// the tags run on over once their literals have gone: text, tags of no
// literal, comments, literals, pieces of literals. Every filter in its fast
// form and with the literal loop.
TEST(FormTagsOfThreeLiterals, AgreeWithTheLiteralLoop) {
  static const char* const kPieces[] = {
      "<button <select <option>>", "<button <select <option>", "<form <select <option>>", "<select <option <label>",
      "<label a=\"<legend b=\"<option>\">", "<button <select <se<option>lect>>", "<form <option <input>>",
      "<form <form <option>>", "<b <select <option>>", "<form <select <option>\"<label>",
      "<form <select <option>\"<!-- > -->", "<button <select <option <label>>", "<button>", "</button>", "<select>",
      "</select>", "<option>", "</option>", "<form>", "</form>", "<label>", "</label>", "<legend>", "</legend>",
      "<input>", "\"", "\">", ">", "<", "x", " ", "<b>", "<!--", "-->", "<sel", "ect>", "<!-", "</"};
  ExpectGeneratedAsLiteral(testing::GeneratedDocumentsOf(kPieces, 3000, 40, 20261236u),
                           "<select>" + testing::Nested("<button <select <option>>>", "</option></button></select>", 5),
                           "</select>");
}

// Chains of joined form tags whose joined tags hold attributes, or with
// empty pairs of the kind between a joined tag and its end tag. Outputs
// worked out from the rules, a pass at a time.
TEST(FormChainsOfJoinedTags, RemoveEveryLinkAsTheLiteralLoopDoes) {
  const testing::DocumentCase cases[] = {
      {"an attribute in each joined tag", "a<sel<sel<select></select>ect x=1></select>ect title=\"y\"></select>b", "ab"},
      {"a long chain of joined tags with attributes",
       ChainOfJoins(300, "<sel", "<select></select>", "ect x=1></select>"), "ab"},
      {"an option with a value", "<opt<option></option>ion value=1></option>q", "q"},
      {"an optgroup", "<optg<optgroup></optgroup>roup x></optgroup>r", "r"},
      // "<opt" and "group>" make an optgroup, which nothing closes; the
      // </option> behind it is a stray.
      {"the joined bytes make another kind", "<opt<option></option>group></option>", "<optgroup></option>"},
      {"a pair of another kind behind the chain", "<sel<select></select>ect x></select><form>w</form>", "w"},
      // Each pair between goes in the pass of the link in front of it.
      {"an empty pair behind each joined tag",
       "<sel<sel<select></select>ect><select></select></select>ect><select></select></select>z", "z"},
      {"a long chain with a pair behind each joined tag",
       ChainOfJoins(300, "<sel", "<select></select>", "ect><select></select></select>"), "ab"},
  };
  ExpectFormCasesInBothForms(cases);
}

// The same shapes and pieces of them, mixed, against the literal loop.
TEST(FormChainsOfJoinedTags, AgreeWithTheLiteralLoop) {
  std::vector<std::string> docs = {
      ChainOfJoins(40, "<sel", "<select></select>", "ect x=1></select>"),
      ChainOfJoins(40, "<SEL", "<select x></select>", "ECT\tx></SELECT>"),
      ChainOfJoins(40, "<sel", "<select></select>", "ect x><select y></select><select></select></select>"),
      ChainOfJoins(40, "<sel", "<select></select>", "ect><select>t</select></select>"),
      ChainOfJoins(40, "<sel", "<select></select>", "ect><select><select></select></select></select>"),
      ChainOfJoins(40, "<fo", "<form></form>", "rm action=x></form>") + "<form>x</form>",
      ChainOfJoins(40, "<opt", "<option></option>", "ion <!-- x></option>"),
      ChainOfJoins(40, "<l", "<label></label>", "abel><label></label></label>") + "</label>",
  };
  static const char* const kPieces[] = {
      "<sel", "ect>", "ect x=1>", "<select></select>", "</select>", "<select>", "ect><select></select></select>",
      "<opt", "ion>", "<option></option>", "</option>", "<form>", "</form>", "<input>", "<", ">", "x", " ", "<!--",
      "-->", "<select title=\"<option>\">", "group>"};
  for (std::string& doc : testing::GeneratedDocumentsOf(kPieces, 3000, 40, 20261234u)) docs.push_back(std::move(doc));
  for (const std::string& doc : docs) ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
}

// The marquee and table walks go 64 positions a step, each table start tag
// read byte by byte to its end: literals, comments and start tags that
// cross from one step into the next. Outputs worked out from the rules, a
// pass at a time.
TEST(RemovalInOneWalkByWindows, RemovesWhatEachPassRemoves) {
  using testing::DocumentCase;
  const std::string a40(40, 'a');
  const std::string a50(50, 'a');
  const DocumentCase marquee[] = {
      {"an opening tag across two steps", std::string(60, 'a') + "<marquee>x</marquee>", std::string(60, 'a') + "x"},
      {"a comment across two steps hides a literal",
       "<!--" + std::string(70, 'a') + "<marquee>--><marquee>y</marquee>", "<!--" + std::string(70, 'a') + "<marquee>-->y"},
      {"nested twenty deep", testing::Nested("<marquee>", "</marquee>", 20), "deep"},
      // The '>' in the comment ends nothing; the closer's '>' ends the
      // opening tag, and the '>' behind it stays.
      {"an opening tag that ends at a comment closer in the next step",
       "<marquee <!--" + std::string(60, 'a') + ">-->>z</marquee>", ">z"},
  };
  testing::ExpectCases(marquee, [](Bytes d) { return DeleteMarqueeTag(d); });
  const DocumentCase tables[] = {
      {"a start tag across two steps", std::string(58, 'a') + "<table border=0>z</table>", std::string(58, 'a') + "z"},
      {"a border read in the next step", "<table" + std::string(60, ' ') + "border = 0>r</table>", "r"},
      {"a long start tag of border 1 is kept", "<table " + std::string(60, 'b') + " border=1>q</table>",
       "<table " + std::string(60, 'b') + " border=1>q</table>"},
      // The border in the comment is not read, and the closer's '>' ends
      // the start tag: the table has no border.
      {"a start tag that ends at a comment closer", a50 + "<table <!-- border=1 --> x=0>w</table>", a50 + " x=0>w"},
      {"nested twenty deep", testing::Nested("<table border=0>", "</table>", 20), "deep"},
      {"a selected table inside a kept one, across steps",
       a40 + "<table border=1>" + std::string(30, 'a') + "<table>k</table></table>",
       a40 + "<table border=1>" + std::string(30, 'a') + "k</table>"},
  };
  testing::ExpectCases(tables, [](Bytes d) { return DeleteTableTag(d, 3); });
}

// The nesting documents made longer than a step, at every offset within
// one, against the literal loop.
TEST(RemovalInOneWalkByWindows, AgreesWithTheLiteralLoop) {
  const std::vector<std::string> docs = NestingDocuments();
  for (std::size_t k = 0; k < docs.size() && k < 3000; ++k) {
    std::string doc(k % 64, k % 2 == 0 ? 'a' : '>');
    while (doc.size() < 150 && !docs[k].empty()) doc += docs[k];
    ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
  }
}

// ---- form chains of joined tags with opening tags behind them ---------------

// A form chain's end tags are strays of its kind only: behind a chain of
// `links` joined tags, the pairs of that kind are read that many levels
// shallower in the first pass and one level less so in each pass after,
// and every other kind as if the chain were not there. Outputs worked out
// from the rules, a pass at a time.
TEST(FormChainsThenOpeningTags, RemoveWhatEachPassRemoves) {
  using testing::DocumentCase;
  const std::string one = ChainOfJoins(1, "<sel", "<select></select>", "ect></select>");
  const std::string two = ChainOfJoins(2, "<sel", "<select></select>", "ect></select>");
  const std::string option = ChainOfJoins(1, "<opt", "<option></option>", "ion></option>");
  const DocumentCase cases[] = {
      // Pass 1: the core and the inner pair, read at depth 1 behind the
      // stray; pass 2: the joined pair and the outer one.
      {"two levels behind one link", one + "<select><select>x</select></select>", "abx"},
      // Pass 1 the third level, pass 2 the second, then the outer one never
      // closes.
      {"three levels behind two links, the outermost never closing",
       two + "<select>c<select>d<select>e</select>f</select>g", "ab<select>cdefg"},
      // The same inside a form, which goes in pass 1 whatever the chain.
      {"three levels behind two links inside a form",
       "<form>" + two + "<select>c<select>d<select>e</select>f</select>g</form>", "ab<select>cdefg"},
      // Pass 1 the second level, pass 2 the first, pass 3 the third.
      {"three levels behind one link", one + "<select>c<select>d<select>e</select>f</select>g</select>", "abcdefg"},
      // An option chain shifts the options only: the select around them
      // goes in pass 1, the inner option too, the outer one in pass 2.
      {"another kind around nested pairs of the chain's kind",
       option + "<select><option><option>x</option></option></select>", "abx"},
      // The option chain behind a select chain begins in pass 1.
      {"a chain of another kind behind a chain", one + option + "<select><select>x</select></select>", "ababx"},
      // Pass 1 the first core, pass 2 the first joined pair and the second
      // core, pass 3 the second joined pair.
      {"a chain behind a chain of its kind", one + one, "abab"},
      {"a stray end tag behind the chain: the pair behind it stays", one + "</select><select>x</select>",
       "ab</select><select>x</select>"},
      {"a stray end tag behind the chain: a pair of another kind goes", one + "</select><form>x</form>",
       "ab</select>x"},
      {"an input behind the chain goes in pass 1", one + "<input x><select><select>y</select></select>", "aby"},
      // The inner chain's empty pair is read at depth 1 in pass 1 behind the
      // first chain's end tag.
      {"a chain inside a select behind a chain", one + "<select>c" + one + "</select>", "abcab"},
      {"a pair behind each joined tag, then a pair",
       ChainOfJoins(2, "<sel", "<select></select>", "ect><select></select></select>") + "<select>x</select>", "abx"},
      {"an attribute in each joined tag, then nested pairs",
       ChainOfJoins(2, "<sel", "<select></select>", "ect x=1></select>") + "<select><select><select>y</select></select></select>",
       "aby"},
  };
  ExpectFormCasesInBothForms(cases);
  // Options not chosen: the option chain stays whole and shifts nothing.
  const DocumentCase selects[] = {
      {"a chain of a kind not chosen", option + "<select><select>x</select></select>",
       "a<opt<option></option>ion></option>bx"},
      {"a chain, then pairs of a kind not chosen", one + "<option><select>x</select></option>",
       "ab<option>x</option>"},
  };
  testing::ExpectCases(selects, [](Bytes d) { return DeleteFormInfo(d, 0x10); });
}

// Form chains of each shape, followed by nestings of their kind and of
// others, chains, and pieces, against the literal loop.
TEST(FormChainsThenOpeningTags, AgreeWithTheLiteralLoop) {
  const std::string nests[] = {
      testing::Nested("<select>", "</select>", 30),
      testing::Nested("<select>x", "</select>", 20) + "</select>",
      testing::Nested("<select x>", "</select>", 20).substr(0, 10 * 20 + 20),
      "</select>" + testing::Nested("<SELECT>", "</select>", 12),
      testing::Nested("<form><select><option>", "</option></select></form>", 10),
      testing::Nested("<option><select>", "</select></option>", 10).substr(0, 16 * 10 + 30),
      testing::Nested("<label>", "</label>", 12) + "<input x>" + testing::Nested("<select>", "</select>", 6),
  };
  const std::string chains[] = {
      ChainOfJoins(30, "<sel", "<select></select>", "ect></select>"),
      ChainOfJoins(8, "<sel", "<select></select>", "ect x=1></select>"),
      ChainOfJoins(8, "<sel", "<select></select>", "ect><select></select></select>"),
      ChainOfJoins(20, "<opt", "<option></option>", "ion></option>"),
      ChainOfJoins(8, "<l", "<label></label>", "abel></label>"),
  };
  for (const std::string& chain : chains) {
    for (const std::string& nest : nests) {
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(chain + nest));
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(chain + nest + chain + nest));
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(nest + chain + "<sel" + nest + "ect>"));
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(chain + chains[3] + nest + chain));
      ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral("<form>" + chain + "<select>" + nest + chain + "</form>"));
    }
  }
  // Chains and opening tags of every kind mixed with strays and pieces.
  static const char* const kPieces[] = {
      "<sel", "ect>", "ect x=1>", "<select></select>", "</select>", "<select>", "<opt", "ion>", "<option></option>",
      "</option>", "<option>", "<form>", "</form>", "<input>", "<label>", "</label>", "<", ">", "x", " ",
      "<!--", "-->", "ect></select>", "ion></option>", "ect><select></select></select>"};
  for (const std::string& doc : testing::GeneratedDocumentsOf(kPieces, 3000, 60, 20261235u)) {
    ASSERT_NO_FATAL_FAILURE(ExpectOneWalkAsLiteral(doc));
  }
}

}  // namespace
}  // namespace vormik
