// Table tag removal.
//
// Deletes the start tag (from "<table" to its '>') and the end tag
// "</table>" of every table that the selection picks by its border setting,
// keeping everything between them. Bit 0 of the selection picks tables of
// border class zero, bit 1 tables of border class none; a table of class
// non-zero is never touched. One nesting level goes per pass: a pass decides
// only outermost tables, and a table nested in a deleted one is judged by
// its own border in the next pass. The pass that deletes nothing ends the
// loop. Result: 1 (the output is written). Cost: one walk of the document
// that matches every nesting level at once; where a deletion does join
// bytes into something new, two walks for each pass that makes a join (a
// chain of empty pairs, each joining the next selected start tag, costs one
// step a link within the walk); where a literal stands inside a table start
// tag, one walk per nesting level of selected tables.
// Tested by tests/table_tag_test.cpp.
#include "filters/filters.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// What the scan tests at a '<'.
constexpr const char* kTableTests[] = {"<table", "</table>", "<!--"};

// Border class of the start tag being read.
enum BorderClass : int {
  kBorderNone = 0,     // no "border", no '=' after it, or no digit after that '='
  kBorderZero = 1,     // the first digit after "border" and '=' is '0', and no '1'..'9' follows
  kBorderNonZero = 2,  // that digit, or any later digit of the start tag, is '1'..'9'
};

constexpr std::int32_t kSelectZero = 1;
constexpr std::int32_t kSelectNone = 2;

struct TableTagRemoval : WalkWithChains<TableTagRemoval, kTableTests> {
  // Plain passes between walks where joins come pass after pass.
  JoinBackOff back_off;
  std::int32_t selection = 0;

  TagRange record{};  // the outermost open table
  bool in_table_start_tag = false;
  bool border_seen = false;
  bool equals_seen = false;
  bool digit_seen = false;
  int border_class = kBorderNone;

  void ClearBorder() {
    border_seen = false;
    equals_seen = false;
    border_class = kBorderNone;
  }

  bool Selected() const {
    return ((selection & kSelectNone) != 0 && border_class == kBorderNone) ||
           ((selection & kSelectZero) != 0 && border_class == kBorderZero);
  }

  // At the '>' of a tag: an outermost table's start tag ends here, and the
  // table is either kept for deletion or let go (depth 0, so that its end
  // tag is ignored and the tables nested in it are judged in this pass).
  void TagEnds(std::uint32_t i) {
    if (in_table_start_tag && record.depth == 1) {
      if (Selected()) {
        record.openEnd = i;
      } else {
        ResetRange(record);
        ClearBorder();
      }
    }
    in_table_start_tag = false;
  }

  // "border", then '=', then digits, anywhere in the start tag; every digit
  // '1'..'9' after the first one makes the class non-zero. Returns the
  // index the scan continues from.
  std::uint32_t ReadBorder(const std::uint8_t* doc, std::uint32_t i) {
    const std::uint8_t b = doc[i];
    if (!border_seen) {
      if (MatchLiteral(doc, i, "border")) {
        border_seen = true;
        return i + 5;
      }
    } else if (!equals_seen) {
      if (b == '=') {
        equals_seen = true;
        digit_seen = false;
      }
    } else if (!digit_seen) {
      if (IsDigit(b)) {
        digit_seen = true;
        border_class = b == '0' ? kBorderZero : kBorderNonZero;
      }
    } else if (b >= '1' && b <= '9') {
      border_class = kBorderNonZero;
    }
    return i;
  }

  // The tests inside a tag; returns the index the scan continues from.
  std::uint32_t InsideTag(const std::uint8_t* doc, std::uint32_t i, RangeList& ranges) {
    if (MatchLiteral(doc, i, "<table")) {
      in_table_start_tag = true;
      if (record.depth == 0) record.openStart = i;
      ++record.depth;
      i += LiteralLength("<table") - 1;
    }
    if (in_table_start_tag) i = ReadBorder(doc, i);
    if (record.depth != 0 && MatchLiteral(doc, i, "</table>")) {
      --record.depth;
      if (record.depth == 0) {
        CommitBothTags(record, i, i + 7, ranges);
        in_table_start_tag = false;
        ClearBorder();
      }
    }
    return i;
  }

  // Whether a start tag whose bytes behind "<table" up to its '>' are
  // doc[from..to) (no '<' or '>' among them) is selected, read as a pass
  // reads a table start tag met with nothing open.
  bool JoinedTagSelected(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) const {
    TableTagRemoval reader;
    reader.selection = selection;
    for (std::uint32_t i = from; i < to; ++i) i = reader.ReadBorder(doc, i);
    return reader.Selected();
  }

  // Within a table start tag the border is read from the bytes that can
  // begin "border", its '=' and its digits; elsewhere only the tag bytes.
  std::uint32_t Next(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n, const TagTracker& tags) const {
    if (!in_table_start_tag || tags.in_comment || LiteralScans) return NextTagByte<TableStarts>(doc, i, n, tags);
    using BorderBytes = ByteSet<'>', 'b', 'B', '=', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'>;
    return FindTagEvent<BorderBytes, TableStarts, ByteSet<>>(doc, i, n);
  }

  // The '>' that ends a start tag whose bytes behind "<table" begin at
  // from, when no '<' stands before it; n when one does or none follows.
  static std::uint32_t StartTagEnd(const std::uint8_t* doc, std::uint32_t from, std::uint32_t n) {
    const std::uint32_t end = FindAnyOf<'<', '>'>(doc, from, n);
    return end < n && doc[end] == '>' ? end : n;
  }

  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    ResetRange(record);
    in_table_start_tag = false;
    digit_seen = false;
    ClearBorder();
    TagTracker tags;
    // Both literals begin with '<', and in_table_start_tag is only ever set
    // inside a tag; within a table start tag every byte is read for the
    // border.
    for (std::uint32_t i = NextTagByte<TableStarts>(doc, 0, n, tags); i < n; i = Next(doc, i + 1, n, tags)) {
      switch (tags.Step(doc, i)) {
        case TagStep::kTagEnds:
          TagEnds(i);
          break;
        case TagStep::kInsideTag:
          i = InsideTag(doc, i, ranges);
          break;
        case TagStep::kElsewhere:
          break;
      }
    }
  }

  // Every pass in one walk. A pass judges the tables that no selected table
  // around it holds (the others around it let go), each by its own start
  // tag, and deletes each selected one with the end tag that closes it,
  // counting every table inside. So a selected table goes in the pass given
  // by the selected tables around it plus one, once they have gone, and
  // never when one of them is left open; an end tag closes the innermost
  // table still open, and one with no table open closes nothing. That holds
  // while each deletion is a whole tag, from a '<' outside a comment to a
  // tag end, that joins nothing: then the bytes around it are read as
  // before (the border is read only between "<table" and its tag end), and
  // the later passes see the literals and tag ends of the first, less the
  // deleted ones. Where the bytes before a literal do join those behind its
  // tag once the walk's deletions are made (JoinPlaces), the walk gives the
  // passes before the join takes effect and walks again over their result
  // (WalkUpToJoins); it leaves the passes to the loop where a literal
  // stands inside a table start tag.
  // The walk deletes the chains of joined tags it meets in place
  // (DeleteJoinedChain: each joined start tag is read for its border as a
  // pass reads it, and only selected ones join the chain).
  using WalkWithChains::Walk;

  // The end tags of a chain are walked over once it is deleted: each is an
  // end tag with no table open, which closes nothing. A pass reads the same
  // behind a chain as the walk: the joined tag of its pass closes with the
  // first of those end tags, and a stray end tag changes no depth, so the
  // tables behind it go in the passes they would go in without it.
  WalkOutcome Walk(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges, std::uint32_t levels,
                   JoinPlaces* joins) {
    std::uint64_t chain_commits = 0;
    TagPairs pairs(levels);
    ResetRange(record);
    in_table_start_tag = false;
    // The start tag being read made a join place, whose pass is known at
    // its tag end.
    bool start_tag_noted = false;
    static constexpr WordLiteral kStart{"<table"};
    static constexpr WordLiteral kEnd{"</table>"};
    // Whether a '<' at i may be a join place: at byte 0 or right behind a
    // '>' it never is, and Note is not asked.
    const auto may_join = [&](std::uint32_t i) { return joins != nullptr && i != 0 && doc[i - 1] != '>'; };
    // The tests at position i, as the tracking reads it; false to leave the
    // passes to the loop. Moves i to the last byte they read as a whole.
    const auto at = [&](std::uint32_t& i, TagStep step) {
      switch (step) {
        case TagStep::kTagEnds:
          if (in_table_start_tag) {
            pairs.OpenEnds(i);
            if (Selected()) pairs.MakeRemovable();
            if (start_tag_noted) joins->SetLastLevel(pairs.InnermostLevel());
          }
          in_table_start_tag = false;
          start_tag_noted = false;
          break;
        case TagStep::kInsideTag:
          if (MatchWordLiteral(doc, n, i, kStart)) {
            if (in_table_start_tag) return false;
            start_tag_noted = may_join(i) && joins->Note(doc, i, kTableTests, 0);
            // Every table is judged as the pass that finds it outermost
            // judges it: from its own start tag alone.
            in_table_start_tag = true;
            digit_seen = false;
            ClearBorder();
            pairs.Open(i, false);
            i += kStart.size - 1;
          }
          if (in_table_start_tag) i = ReadBorder(doc, i);
          if (MatchWordLiteral(doc, n, i, kEnd)) {
            if (in_table_start_tag) return false;
            if (may_join(i)) joins->Note(doc, i, kTableTests, pairs.InnermostLevel());
            const bool may_chain = pairs.OpenCount() == 1 && pairs.InnermostLevel() == 1 &&
                                   pairs.InnermostEnd() + 1 == i;
            const std::uint32_t start = pairs.InnermostStart();
            pairs.Close(i, i + 7, ranges);
            if (may_chain) {
              DeleteJoinedChain(doc, n, start, i + 7, "<table", "</table>", kTableTests, levels, ranges, joins,
                                chain_commits, [this](const std::uint8_t* d, std::uint32_t from, std::uint32_t to) {
                                  return JoinedTagSelected(d, from, to);
                                });
            }
          }
          break;
        case TagStep::kElsewhere:
          break;
      }
      return true;
    };
    // Steps the tracking from a '<' that begins a table start tag (i, in a
    // tag and outside a comment) to the '>' that ends it, reading every byte
    // that Next gives; the position behind that '>' (n when none), or 0 to
    // leave the passes to the loop.
    const auto start_tag = [&](std::uint32_t i, TagTracker& tags) -> std::uint32_t {
      for (; i < n; i = Next(doc, i + 1, n, tags)) {
        if (!at(i, tags.Step(doc, i))) return 0;
        if (!in_table_start_tag) return i + 1;
      }
      return n;
    };
    if (LiteralScans) {
      TagTracker tags;
      for (std::uint32_t i = NextTagByte<TableStarts>(doc, 0, n, tags); i < n; i = Next(doc, i + 1, n, tags)) {
        if (!at(i, tags.Step(doc, i))) return WalkOutcome::kPasses;
      }
    } else {
      // Only at the '<' that begin a literal and the '>' outside comments,
      // 64 positions at a time, and each table start tag stepped through as
      // above: a '<' begins the same tests inside a tag as outside one, and
      // a '>' outside a tag finds no start tag being read. The '>' that ends
      // a start tag stands outside a comment, as the walk goes on. So the
      // walk meets no tag end within a start tag, and one elsewhere changes
      // nothing.
      const bool walked = VisitOutsideComments<TableStarts>(doc, n, [&](std::uint32_t i, bool tag_end) -> std::uint32_t {
        if (tag_end) return i + 1;
        // No start tag is being read here: a '<' that begins neither literal
        // leaves everything as it is.
        if (!MatchWordLiteral(doc, n, i, kStart) && !MatchWordLiteral(doc, n, i, kEnd)) return i + 1;
        std::uint32_t last = i;
        if (!at(last, TagStep::kInsideTag)) return 0;
        if (!in_table_start_tag) return i + 1;
        if (const std::uint32_t end = last + 1 < n ? StartTagEnd(doc, last + 1, n) : n; end < n) {
          // No '<' before its '>': the stepping would stop only at the bytes
          // that ReadBorder reads, so the border is read from them here. The
          // walk goes on in its window: the next position it visits is that
          // '>', which then ends no start tag.
          for (std::uint32_t x = last + 1; x < end; ++x) x = ReadBorder(doc, x);
          std::uint32_t tag_end = end;
          at(tag_end, TagStep::kTagEnds);
          return i + 1;
        }
        TagTracker tags;
        tags.in_tag = true;
        return last + 1 < n ? start_tag(Next(doc, last + 1, n, tags), tags) : n;
      });
      if (!walked) return WalkOutcome::kPasses;
    }
    return pairs.committed() + chain_commits <= ranges.capacity ? WalkOutcome::kFinal : WalkOutcome::kPasses;
  }
};

}  // namespace

FilterRun core::DeleteTableTag(Document& document, std::int32_t selection) {
  TableTagRemoval filter;
  filter.selection = selection;
  return RunRemovalPasses(document, filter);
}

}  // namespace vormik
