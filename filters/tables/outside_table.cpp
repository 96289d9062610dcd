// Removal of the tags of outermost tables.
//
// Deletes the start tag (from "<table" to its '>') and the end tag
// "</table>" of every table that is not nested in another table, wherever it
// stands, and keeps everything else: the tables' contents, the tags of nested
// tables, the text around them. A single pass: nested tables keep their tags
// and are not moved up a level. Comments are skipped. An outermost table
// without "</table>" keeps its tags, and so does every table after it, as
// they all count as nested in it. Result: 1 (the output is written).
// Cost: one walk of the document.
// Tested by tests/outside_table_test.cpp.
#include "filters/filters.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

struct OutSideTableRemoval {
  TagRange record{};  // the outermost open table; depth counts nesting
  bool in_table_start_tag = false;
  // The outermost table's start tag is waiting for its '>'.
  bool pending = false;

  // The tag ends at i (a '>' outside a comment).
  void TagEnds(std::uint32_t i) {
    if (in_table_start_tag && pending) {
      record.openEnd = i;
      pending = false;
    }
    in_table_start_tag = false;
  }

  // The tests at a '<' inside a tag and outside a comment, in a document of
  // n bytes; gives the last position they read as a whole literal (i itself
  // when none). kWords compares eight bytes at a time (MatchWordLiteral,
  // the same answer as MatchLiteral).
  template <bool kWords>
  std::uint32_t TagOpens(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i, RangeList& ranges) {
    static constexpr WordLiteral kStart{"<table"};
    static constexpr WordLiteral kEnd{"</table>"};
    const auto matches = [&](const WordLiteral& literal) {
      return kWords ? MatchWordLiteral(doc, n, i, literal) : MatchLiteral(doc, i, literal.text) != 0;
    };
    if constexpr (kWords) {
      // The letter that follows "<t" or "</t" in both literals, in either
      // case (0x20 set turns only 'A' into 'a'); each byte is read only
      // when the one before it is no zero byte.
      const auto a_at = [&](std::uint32_t p) { return (doc[p] | 0x20) == 'a'; };
      const std::uint8_t second = doc[i + 1];
      if ((second | 0x20) == 't') {
        if (!a_at(i + 2)) return i;
      } else if (record.depth == 0 || (doc[i + 2] | 0x20) != 't' || !a_at(i + 3)) {
        return i;  // a '/' (or a '!' of no comment): only "</table>" is tried
      }
    }
    if (matches(kStart)) {
      in_table_start_tag = true;
      if (record.depth == 0) {
        record.openStart = i;
        pending = true;
      }
      ++record.depth;
      // The bytes of the literal hold no '<' and no '>'.
      return i + kStart.size - 1;
    }
    if (record.depth > 0 && matches(kEnd)) {
      --record.depth;
      if (record.depth == 0) {
        CommitBothTags(record, i, i + kEnd.size - 1, ranges);
        in_table_start_tag = false;
      }
    }
    return i;
  }

  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    ResetRange(record);
    in_table_start_tag = false;
    pending = false;
    if (!LiteralScans) {
      // Only a '<' followed by a literal's second byte and a '>' outside
      // comments act, and a '<' acts alike inside a tag and outside one: a
      // '>' outside a tag finds in_table_start_tag clear.
      WalkOutsideComments<TableStarts>(
          doc, n, [&](std::uint32_t i) { TagOpens<true>(doc, n, i, ranges); }, [&](std::uint32_t i) { TagEnds(i); });
      return;
    }
    TagTracker tags;
    // Both literals begin with '<', and in_table_start_tag is only ever set
    // inside a tag.
    for (std::uint32_t i = NextTagByte<TableStarts>(doc, 0, n, tags); i < n;
         i = NextTagByte<TableStarts>(doc, i + 1, n, tags)) {
      switch (tags.Step(doc, i)) {
        case TagStep::kTagEnds:
          TagEnds(i);
          break;
        case TagStep::kInsideTag:
          i = TagOpens<false>(doc, n, i, ranges);
          break;
        case TagStep::kElsewhere:
          break;
      }
    }
  }
};

}  // namespace

FilterRun core::DeleteOutSideTableTag(Document& document) {
  OutSideTableRemoval filter;
  return RunRemovalPasses(document, filter, /*max_passes=*/1);
}

}  // namespace vormik
