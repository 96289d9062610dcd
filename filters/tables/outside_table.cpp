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

  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    ResetRange(record);
    in_table_start_tag = false;
    pending = false;
    TagTracker tags;
    // Both literals begin with '<', and in_table_start_tag is only ever set
    // inside a tag.
    for (std::uint32_t i = NextTagByte<TableStarts>(doc, 0, n, tags); i < n;
         i = NextTagByte<TableStarts>(doc, i + 1, n, tags)) {
      switch (tags.Step(doc, i)) {
        case TagStep::kTagEnds:
          if (in_table_start_tag && pending) {
            record.openEnd = i;
            pending = false;
          }
          in_table_start_tag = false;
          break;
        case TagStep::kInsideTag:
          if (MatchLiteral(doc, i, "<table")) {
            in_table_start_tag = true;
            if (record.depth == 0) {
              record.openStart = i;
              pending = true;
            }
            ++record.depth;
            i += LiteralLength("<table") - 1;
          }
          if (record.depth > 0 && MatchLiteral(doc, i, "</table>")) {
            --record.depth;
            if (record.depth == 0) {
              CommitBothTags(record, i, i + 7, ranges);
              in_table_start_tag = false;
            }
          }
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
