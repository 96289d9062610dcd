// Column span repair.
//
// Finds table rows that are wider than their table and lowers the first
// "colspan" value of each such row by the excess. A table's width comes from
// its column definitions ("<colgroup" and "<col" tags, with their "span"
// values) when it has any before its first row, and otherwise from its first
// row; a row's width is the sum of its cells, a cell with a "colspan"
// counting as that value and any other as 1 at its end tag. Only rows that
// hold a "colspan" are repaired; rows that are too narrow stay. The digits
// are rewritten in place and padded with spaces (a minus sign, too, becomes
// a space), so the document keeps its length exactly: nothing is inserted or
// deleted. All counts are 32-bit and wrap around.
//
// Result: false only when a working buffer (the format buffer, the table
// index) cannot be allocated; the document in the buffer is then unchanged.
//
// Passes: pass p analyses the tables from the (p + 1)-th table start tag
// on, so a document with T tables takes T + 1 passes, and each compared row
// is read a second time by the row check. The rule of one byte lives in one
// class, ColSpanRepair; two drivers run it, chosen by a template parameter:
//  - the literal passes make every pass over the whole text, byte by byte:
//    the reference, cost T times the document;
//  - the skipping passes give the same bytes from an index of the table
//    tags, built in one walk over the text: pass p starts at its table,
//    goes over a nested table from its start tag straight to its end tag
//    (only the depth and the column-tag flags change in between), goes from
//    the end of a table straight to the next table start, goes over a
//    checked row that is not too wide straight to its end tag, where its
//    row check ended (unless a row start or table start stands in it), and
//    stops at a table start where it meets one of the last two passes that
//    went on from there in the same state, when neither wrote anything from
//    there on (passes can meet a table in two states by turns: with an
//    excess carried on from the table before, or without). Every byte is
//    thus read by the pass of its innermost table and by the few passes
//    that run on into the tables behind it; a row check goes over a nested table through the
//    index of "</table" tags. A row check reads on to its row's end, which
//    can lie far behind the rows after it (rows without end tags, tables
//    nested through a start tag that the check does not take for a nested
//    table, such as "<table\t>"): once the checks have stepped more than
//    twice the text, the text is cut into blocks of 1024 bytes, each with
//    what it does to a check from each of its 11 states (the colspan value
//    and the width change as value * f + a), in a binary tree of blocks, so
//    that a check goes from its first block to its row's end in log(blocks)
//    steps; a rewrite marks its blocks, which are renewed with the nodes
//    above them when a check next goes over them. In its first block a
//    check goes from '<' to '<' and, at the first one where a check of the
//    same code has been before, takes the move kept there to the block's
//    end (at a '<' outside a comment every check has the same tag state);
//    a block's moves are made so too, each code stepped until it meets one
//    stepped before. Both the main scan and the row checks tell the tag
//    literals at a '<' apart by the bytes behind it, each read once; the
//    row checks, and the main scan in a first row that gives the width,
//    take the digits of a colspan value under way in one go (up to a digit
//    that a '>' follows, where the value ends). Cost: linear in the
//    document for any nesting, log T more per nested table and
//    log(length / 1024) more per row check and per renewed block once the
//    tree is built. An excess that no "colspan" of its own table takes (its
//    colspans stand in a table nested through "<table\t>", which the row
//    counts and the rewrite passes over) is carried to the next value the
//    rewrite meets, in a table behind it; when each table carries one so
//    and that value ends inside its tag (a space behind its digits), every
//    pass writes in every table behind its own, and no pass meets an
//    earlier one clean. Where such values are read by nothing but their
//    rewrite, a pass that meets a table start in the state in which the
//    last pass went on from there to make only such lowerings, one a table
//    to the end of the text, is not run on: it adds a lowering owed to each
//    of those values, written when a pass comes near the value (enters its
//    stretch of text, or checks a row over it) and at the end
//    (CarriedLowerings). Elsewhere (values that a first row, a column tag
//    or a row check reads, or that would go below zero) every pass is run,
//    and the shape stays quadratic. Memory: the
//    index takes about 8 bytes per table start tag (6 bytes of text at the
//    least), 4 per "</table" and 24 per table start that follows a table
//    end tag (while the walk collects the tags, in arrays that double as
//    they fill, up to twice the first two): at most about 2.6 times a page
//    of nothing but empty tables, a few per cent of a real page; the tree
//    of blocks, where it is built, 0.7 to 1.3 bytes per byte of text and
//    some 67 KB for the kept moves; the owed lowerings, once a pass carries
//    an excess into a table start, about 90 bytes per table start that can
//    stand at depth 0, and never more than the text (beyond that every
//    pass is run).
//
// Tested by tests/col_span_test.cpp (cases), tests/col_span_fast_test.cpp
// (the two forms on the corpus and generated documents) and
// fuzz/col_span_fuzzer.cpp (the two forms on random documents).
#include "filters/tables/col_span.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

#include "filters/filters.h"
#include "frame/byte_search.h"
#include "frame/platform.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// Values, widths and the excess are 32-bit two's-complement numbers that
// wrap: they are kept unsigned (where wrapping is defined) and compared and
// formatted as signed.
using Count = std::uint32_t;
inline bool IsGreater(Count a, Count b) { return static_cast<std::int32_t>(a) > static_cast<std::int32_t>(b); }

// Room for a 32-bit signed value in decimal and its NUL.
constexpr std::size_t kFormatSize = 12;

constexpr WordLiteral kTableStart{"<table"};
constexpr WordLiteral kTableEnd{"</table>"};
constexpr WordLiteral kTableEndName{"</table"};
constexpr WordLiteral kColumnGroup{"<colgroup"};
constexpr WordLiteral kColumn{"<col"};
constexpr WordLiteral kSpan{"span"};
constexpr WordLiteral kColspan{"colspan"};
constexpr WordLiteral kRowStart{"<tr"};
constexpr WordLiteral kRowEnd{"</tr"};
constexpr WordLiteral kCellStart{"<td"};
constexpr WordLiteral kHeadCellStart{"<th"};
constexpr WordLiteral kCellEnd{"</td"};
constexpr WordLiteral kHeadCellEnd{"</th"};

// The literal at p, followed by a byte that ends a tag name (CR, LF, space
// or '>'). A match ends before the two zero bytes, so the byte behind it is
// inside the buffer.
inline bool MatchTagName(const std::uint8_t* doc, std::uint32_t length, std::uint32_t p, const WordLiteral& literal) {
  return MatchWordLiteral(doc, length, p, literal) && IsTagDelimiter(doc[p + literal.size]) != 0;
}
inline bool IsCellStart(const std::uint8_t* doc, std::uint32_t length, std::uint32_t p) {
  return MatchTagName(doc, length, p, kCellStart) || MatchTagName(doc, length, p, kHeadCellStart);
}
// "</td" or "</th" as prefixes: the end tag of a table head counts too.
inline bool IsCellEnd(const std::uint8_t* doc, std::uint32_t length, std::uint32_t p) {
  return MatchWordLiteral(doc, length, p, kCellEnd) || MatchWordLiteral(doc, length, p, kHeadCellEnd);
}

// Which of the tag literals the repair reads begin at a '<' (the bits of
// TagLiterals), by a full match of each literal.
std::uint32_t TagLiteralsMatched(const std::uint8_t* doc, std::uint32_t length, std::uint32_t p) {
  std::uint32_t bits = 0;
  if (MatchWordLiteral(doc, length, p, kTableStart)) bits |= TagLiterals::kTableStart;
  if (MatchTagName(doc, length, p, kTableStart)) bits |= TagLiterals::kTableStartName;
  if (MatchTagName(doc, length, p, kRowStart)) bits |= TagLiterals::kRowStart;
  if (MatchTagName(doc, length, p, kRowEnd)) bits |= TagLiterals::kRowEnd;
  if (MatchTagName(doc, length, p, kTableEndName)) bits |= TagLiterals::kTableEndName;
  if (MatchWordLiteral(doc, length, p, kTableEnd)) bits |= TagLiterals::kTableEnd;
  if (IsCellStart(doc, length, p)) bits |= TagLiterals::kCellStart;
  if (IsCellEnd(doc, length, p)) bits |= TagLiterals::kCellEnd;
  if (MatchTagName(doc, length, p, kColumnGroup) || MatchTagName(doc, length, p, kColumn)) {
    bits |= TagLiterals::kColumnTag;
  }
  return bits;
}

// The same bits from the bytes behind the '<', each read once: the second
// byte ('t', '/' or 'c') leaves at most three literals open, and the third
// or fourth byte one. A byte is read only behind bytes that matched a
// letter or '/', so never past the first of the two closing zero bytes.
std::uint32_t TagLiteralsDispatched(const std::uint8_t* doc, std::uint32_t p) {
  const auto at = [&](std::uint32_t k) { return FoldCase(doc[p + k]); };
  const auto rest_is = [&](std::uint32_t k, const char* letters) {
    for (; *letters != '\0'; ++letters, ++k) {
      if (at(k) != static_cast<std::uint8_t>(*letters)) return false;
    }
    return true;
  };
  switch (at(1)) {
    case 't': {
      const std::uint8_t third = at(2);
      if (third == 'r') return IsTagDelimiter(doc[p + 3]) != 0 ? TagLiterals::kRowStart : 0u;
      if (third == 'd' || third == 'h') return IsTagDelimiter(doc[p + 3]) != 0 ? TagLiterals::kCellStart : 0u;
      if (third != 'a' || !rest_is(3, "ble")) return 0;
      return IsTagDelimiter(doc[p + 6]) != 0 ? TagLiterals::kTableStart | TagLiterals::kTableStartName
                                             : TagLiterals::kTableStart;
    }
    case '/': {
      if (at(2) != 't') return 0;
      const std::uint8_t fourth = at(3);
      if (fourth == 'd' || fourth == 'h') return TagLiterals::kCellEnd;
      if (fourth == 'r') return IsTagDelimiter(doc[p + 4]) != 0 ? TagLiterals::kRowEnd : 0u;
      if (fourth != 'a' || !rest_is(4, "ble")) return 0;
      if (doc[p + 7] == '>') return TagLiterals::kTableEndName | TagLiterals::kTableEnd;
      return IsTagDelimiter(doc[p + 7]) != 0 ? TagLiterals::kTableEndName : 0u;
    }
    case 'c': {
      if (!rest_is(2, "ol")) return 0;
      if (IsTagDelimiter(doc[p + 4]) != 0) return TagLiterals::kColumnTag;
      return rest_is(4, "group") && IsTagDelimiter(doc[p + 9]) != 0 ? TagLiterals::kColumnTag : 0u;
    }
    default:
      return 0;
  }
}

// Reader of a "span" or "colspan" value. It starts at the first letter of
// the matched name and is fed the bytes that a scan examines (inside tags,
// outside comments), one at a time, until the value has ended: digits
// accumulate, any other byte before the first digit is passed over (the
// name's letters, '=', blanks, quotes), the first other byte after a digit
// ends the value, and so does a '>' right behind the byte (the tag's '>' is
// never fed itself). A value ends once.
struct ValueReader {
  bool seen = false;
  bool digit_seen = false;
  bool ended = false;
  Count value = 0;

  void Reset() { *this = ValueReader{}; }
  bool Reading() const { return seen && !ended; }

  // Feeds the byte at i; true when the value ends here. Beyond the buffer
  // the byte behind i reads as zero.
  bool Feed(const std::uint8_t* doc, std::uint32_t length, std::uint32_t i) {
    const std::uint8_t b = doc[i];
    if (IsDigit(b)) {
      value = value * 10 + (b - '0');
      digit_seen = true;
    } else if (digit_seen) {
      ended = true;
      return true;
    }
    const std::uint8_t next = i + 1 < length ? doc[i + 1] : 0;
    if (next == '>') {
      ended = true;
      return true;
    }
    return false;
  }
};

// The '<', '>', 'c' and 'C' of the text, 64 positions at a time, kept for
// the next search: in rows dense with tags, where the main scan and the
// row checks stop every few bytes, most stops are found in the positions
// of the last search. Outside a tag they look for the next '<', inside a
// tag (reading no value, outside a column tag) for the next '>', 'c', 'C'
// or '<' that can begin a literal, and each of those is one of these. A
// rewrite turns digits into digits or spaces, none of the four, so the
// positions found hold for the whole repair.
class RowStopWindow {
 public:
  // The first position p in [from, to) whose byte is one of the four and
  // for which accept(p) holds, or `to`; `length` bytes of `doc` can be
  // read.
  template <class Accept>
  std::uint32_t Next(const std::uint8_t* doc, std::uint32_t length, std::uint32_t from, std::uint32_t to,
                     Accept accept) {
    for (std::uint64_t base = from & ~std::uint64_t{63}; base < to; base += 64) {
      if (base != base_) {
        base_ = base;
        bits_ = TagEventBits<ByteSet<'<', '>', 'c', 'C'>, ByteSet<>, ByteSet<>>(doc, static_cast<std::uint32_t>(base),
                                                                                length);
      }
      std::uint64_t bits = bits_;
      if (base < from) bits &= ~std::uint64_t{0} << (from - base);
      for (; bits != 0; bits &= bits - 1) {
        const std::uint64_t p = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        if (p >= to) return to;
        if (accept(static_cast<std::uint32_t>(p))) return static_cast<std::uint32_t>(p);
      }
    }
    return to;
  }

 private:
  std::uint64_t base_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t bits_ = 0;
};

// A row check in progress: its own tag state, whether it is inside a
// nested table, its colspan reader and the row's width so far.
struct RowCheck {
  TagTracker tags;
  bool in_nested_table = false;
  bool ended = false;
  bool has_colspan = false;
  ValueReader colspan;
  Count width = 0;
  // What one more in the colspan value at a chosen earlier point would
  // have made of the value and the width by now (each byte acts on them as
  // value * f + a, so the two say the f of the bytes since that point).
  Count value_scale = 1;
  Count width_scale = 0;
  // For the main scan: where the row starts and ends (their '<'), whether
  // the check went byte by byte from one to the other, whether it passed a
  // '<' behind the start at which the main scan acts in a row it has
  // checked (a table start, taken or not for a nested table, or a row
  // start), and a tag's end outside a comment.
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool stepped_whole = false;
  bool met_scan_tag = false;
  bool met_tag_end = false;
};

// A row check's state, apart from its tag state, its colspan value and its
// width, as one of a few codes: the nested-table flag with the reader's
// three flags, or the row's end, which no byte changes.
constexpr std::uint8_t kRowEnded = 16;
constexpr std::uint32_t kRowCodes = 17;

inline std::uint8_t RowCode(const RowCheck& row) {
  if (row.ended) return kRowEnded;
  return static_cast<std::uint8_t>(row.in_nested_table << 3 | row.colspan.ended << 2 | row.colspan.digit_seen << 1 |
                                   row.colspan.seen);
}

inline void SetRowCode(RowCheck& row, std::uint8_t code) {
  row.ended = code == kRowEnded;
  row.in_nested_table = (code >> 3) & 1;
  row.colspan.ended = (code >> 2) & 1;
  row.colspan.digit_seen = (code >> 1) & 1;
  row.colspan.seen = code & 1;
}

// What a stretch of text does to a row check that enters it with a given
// code: the code it leaves with, whether it met a "colspan" of the row, and
// the colspan value and the width as they leave, which the bytes make
// (wrapping) from those that enter: value * factor + add, and width +
// value * factor + add.
struct RowMove {
  Count value_factor = 1;
  Count value_add = 0;
  Count width_factor = 0;
  Count width_add = 0;
  std::uint8_t code = 0;
  bool has_colspan = false;

  static RowMove Still(std::uint8_t code) {
    RowMove m;
    m.code = code;
    return m;
  }

  // This move, then `next` (the move of the stretch behind, for this
  // move's code).
  RowMove Then(const RowMove& next) const {
    RowMove c;
    c.code = next.code;
    c.has_colspan = has_colspan || next.has_colspan;
    c.value_factor = next.value_factor * value_factor;
    c.value_add = next.value_factor * value_add + next.value_add;
    c.width_factor = width_factor + next.width_factor * value_factor;
    c.width_add = width_add + next.width_factor * value_add + next.width_add;
    return c;
  }

  void Apply(RowCheck& row) const;
};

// The moves of one stretch for every code. A row check that goes over two
// stretches one after the other moves as the first, then the second.
struct RowMoves {
  RowMove of[kRowCodes];

  static RowMoves Identity() {
    RowMoves m;
    for (std::uint32_t code = 0; code < kRowCodes; ++code) m.of[code].code = static_cast<std::uint8_t>(code);
    return m;
  }

  void Apply(RowCheck& row) const { of[RowCode(row)].Apply(row); }

  RowMoves Then(const RowMoves& next) const {
    RowMoves m;
    for (std::uint32_t code = 0; code < kRowCodes; ++code) m.of[code] = of[code].Then(next.of[of[code].code]);
    return m;
  }
};

inline void RowMove::Apply(RowCheck& row) const {
  const Count value = row.colspan.value;
  row.colspan.value = value * value_factor + value_add;
  row.width += value * width_factor + width_add;
  row.has_colspan = row.has_colspan || has_colspan;
  SetRowCode(row, code);
}

// The text in blocks of kRowBlock bytes, with the tag state the tracking
// rule has at the start of each (every row check that has begun before a
// block has that state there: the rule's two flags are the same for every
// start once it has stepped a '<' outside a comment, and a row starts at
// one) and the row moves of each block, in a binary tree whose nodes hold
// the moves of their two halves one after the other. A row check goes from
// a block to the end of the text through about two nodes per level; a
// rewrite of a value renews the blocks of its bytes and their nodes above.
constexpr std::uint32_t kRowBlock = 1024;

// The row checks step this many bytes beyond twice the text before the row
// moves are built. The checks of a real page step a fraction of it (at
// most twice a small page, a third of a large one, in the corpus).
constexpr std::uint64_t kRowStepAllowance = 4096;

// The moves of one block from some of its '<' on to the block's end, each
// for one code: those the row checks of the block went over lately. A row
// check reaches a '<' outside a comment with the tag state of every other
// check there (in a tag, and in a comment when "!--" follows), so from a
// '<' its way to the block's end depends on its code alone: a check that
// meets a kept move of its code there takes it instead of stepping on. A
// rewrite of bytes that a kept move read (from its '<' up to seven bytes
// behind the block's end) drops it: the moves in front of `valid_from`.
constexpr std::uint8_t kNoMove = 0xFF;

struct KeptRowMoves {
  std::uint32_t block = 0;
  std::uint32_t valid_from = kRowBlock;  // block offset of the first move that holds; none until taken
  std::uint8_t code[kRowBlock];          // the code of the move kept at each offset, or kNoMove
  RowMove move[kRowBlock];

  void Take(std::uint32_t b) {
    block = b;
    valid_from = 0;
    std::memset(code, kNoMove, sizeof code);
  }
  const RowMove* Find(std::uint32_t offset, std::uint8_t row_code) const {
    return offset >= valid_from && code[offset] == row_code ? &move[offset] : nullptr;
  }
  // The bytes first..last were rewritten.
  void Forget(std::uint32_t first, std::uint32_t last) {
    const std::uint64_t start = std::uint64_t{block} * kRowBlock;
    if (last < start || first >= start + kRowBlock + 7) return;
    const std::uint64_t behind = std::min<std::uint64_t>(std::uint64_t{last} + 1 - start, kRowBlock);
    valid_from = std::max(valid_from, static_cast<std::uint32_t>(behind));
  }
};

// A check's way through a block in stretches, from '<' to '<': the move of
// each stretch, the block offset of the '<' it starts from (kNoStart for a
// stretch that starts elsewhere) and the code it starts with.
constexpr std::uint32_t kNoStart = std::numeric_limits<std::uint32_t>::max();

struct RowStretches {
  std::uint32_t count = 0;
  std::uint32_t from[kRowBlock + 1];
  std::uint8_t code[kRowBlock + 1];
  RowMove move[kRowBlock + 1];
};

struct RowMoveTree {
  std::uint32_t blocks = 0;
  std::uint32_t leaves = 0;     // a power of two, blocks at the most; the rest stand still
  RowMoves* nodes = nullptr;    // 2 * leaves: the root at 1, the block b at leaves + b
  TagTracker* tags_at = nullptr;
  std::uint64_t* stale = nullptr;        // a bit per block: rewritten since its moves were made
  std::uint64_t* stale_words = nullptr;  // a bit per word of `stale` that is not zero
  KeptRowMoves* checks_kept = nullptr;   // kept from the row checks
  KeptRowMoves* blocks_kept = nullptr;   // kept while one block's moves are made
  RowStretches* stretches = nullptr;
  void* block = nullptr;

  RowMoveTree() = default;
  RowMoveTree(const RowMoveTree&) = delete;
  RowMoveTree& operator=(const RowMoveTree&) = delete;
  ~RowMoveTree() { platform::FreeMemory(block); }

  bool Built() const { return nodes != nullptr; }

  // Moves the row check on from the start of block `from` to the end of
  // the text, or to the row's end.
  void Apply(RowCheck& row, std::uint32_t from) const {
    for (std::uint32_t l = from + leaves, r = 2 * leaves; l < r; l >>= 1, r >>= 1) {
      if ((l & 1) == 0) continue;
      nodes[l++].Apply(row);
      if (row.ended) return;
    }
  }

  // A rewrite in block b: its moves are renewed when a row check next goes
  // over it (the checks of a pass mostly begin behind the rewrites of the
  // passes before).
  void MarkStale(std::uint32_t b) {
    stale[b >> 6] |= std::uint64_t{1} << (b & 63);
    stale_words[b >> 12] |= std::uint64_t{1} << ((b >> 6) & 63);
  }

  // Renews the stale blocks from block `from` on, with their nodes above.
  template <class BlockMoves>
  void RenewFrom(std::uint32_t from, BlockMoves moves_of) {
    const std::uint32_t words = (blocks + 63) / 64;
    for (std::uint32_t top = from >> 12; top < (words + 63) / 64; ++top) {
      std::uint64_t tops = stale_words[top];
      if (top == from >> 12) tops &= ~std::uint64_t{0} << ((from >> 6) & 63);
      for (; tops != 0; tops &= tops - 1) {
        const std::uint32_t w = top * 64 + static_cast<std::uint32_t>(std::countr_zero(tops));
        const std::uint64_t at_or_behind = w == from >> 6 ? ~std::uint64_t{0} << (from & 63) : ~std::uint64_t{0};
        const std::uint64_t renewed = stale[w] & at_or_behind;
        for (std::uint64_t bits = renewed; bits != 0; bits &= bits - 1) {
          Renew(w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits)), moves_of);
        }
        stale[w] &= ~renewed;
        if (stale[w] == 0) stale_words[top] &= ~(std::uint64_t{1} << (w & 63));
      }
    }
  }

 private:
  template <class BlockMoves>
  void Renew(std::uint32_t b, BlockMoves& moves_of) {
    std::uint32_t node = leaves + b;
    nodes[node] = moves_of(b);
    for (node >>= 1; node >= 1; node >>= 1) nodes[node] = nodes[2 * node].Then(nodes[2 * node + 1]);
  }
};

// What is known of the outermost processed table; cleared when it starts.
struct TableState {
  Count row_count = 0;
  Count column_count = 0;
  bool definitions_present = false;
};

// What a pass carries into a table start at depth 0 that can still change
// what the pass does from there on. The rest of the scan state is cleared or
// overwritten at that byte before it is read: the table state and the span
// value by the table start, the expected width by the column definitions of
// the same byte, the first-row width by the row start that precedes its use.
// The digit indices of a rewrite under way are not kept: a table start met
// in the middle of one is never compared.
struct LiveState {
  Count excess = 0;
  Count colspan_value = 0;
  std::uint8_t flags = 0;  // the reader and column-tag flags, one bit each

  bool operator==(const LiveState&) const = default;
};

// What one pass met at a table start that can stand at depth 0 in a pass
// (the table start before it has its end tag in front of it).
struct TableVisit {
  LiveState state;
  std::uint32_t writes_before = 0;  // value rewrites of all passes before it met the table start
  bool comparable = false;          // the state was kept (no rewrite under way)
  bool clean = false;               // that pass wrote nothing from the table start on
};

// The visits of the last two passes that met such a table start there and
// went on from it: passes can meet a table in two states by turns (an
// excess carried on from the table before, or none).
struct TableRecord {
  TableVisit last;
  TableVisit before;
};

constexpr std::uint32_t kNeverClosed = std::numeric_limits<std::uint32_t>::max();

// The table tags of the document, which no pass changes (a rewrite turns
// digits into digits or spaces only, and neither a table start "<table", a
// table end tag "</table>" nor the tracking of tags and comments reads a
// digit). Positions are those of the tags' '<'.
struct TableIndex {
  std::uint32_t table_count = 0;       // table start tags
  std::uint32_t end_prefix_count = 0;  // "</table" tags, with or without their '>'
  std::uint32_t record_count = 0;

  std::uint32_t* starts = nullptr;        // table starts, in order
  std::uint32_t* closes = nullptr;        // per table start: its end tag, or kNeverClosed
  std::uint64_t* tag_end_inside = nullptr;  // per table start: a tag's '>' before its end tag
  std::uint64_t* can_be_top = nullptr;    // per table start: it has a record
  std::uint32_t* top_rank = nullptr;      // per 64 table starts: records in front of them
  std::uint32_t* end_prefixes = nullptr;  // every "</table", in order
  std::uint32_t* visited = nullptr;       // records met in the current pass
  TableRecord* records = nullptr;

  // Zero-filled blocks: the tags, and the records with their visits.
  void* tag_block = nullptr;
  void* record_block = nullptr;

  TableIndex() = default;
  TableIndex(const TableIndex&) = delete;
  TableIndex& operator=(const TableIndex&) = delete;
  ~TableIndex() {
    platform::FreeMemory(record_block);
    platform::FreeMemory(tag_block);
  }

  static bool Bit(const std::uint64_t* bits, std::uint32_t k) { return (bits[k >> 6] >> (k & 63)) & 1; }
  static void SetBit(std::uint64_t* bits, std::uint32_t k) { bits[k >> 6] |= std::uint64_t{1} << (k & 63); }

  bool CanBeTop(std::uint32_t k) const { return Bit(can_be_top, k); }
  TableRecord& RecordOf(std::uint32_t k) const {
    const std::uint64_t below = can_be_top[k >> 6] & ((std::uint64_t{1} << (k & 63)) - 1);
    return records[top_rank[k >> 6] + CountBits(below)];
  }
  // The bits set in x, in a few word operations: the build targets every
  // x86-64 and i686, where std::popcount is a call into the compiler's
  // runtime library.
  static std::uint32_t CountBits(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::uint32_t>((x * 0x0101010101010101ull) >> 56);
  }
  // The first table start behind position p, from the k-th on.
  std::uint32_t FirstStartBehind(std::uint32_t p, std::uint32_t k) const {
    return static_cast<std::uint32_t>(std::upper_bound(starts + k, starts + table_count, p) - starts);
  }
};

// The table start tags and "</table" tags of the text: visit.Start(i) and
// visit.EndPrefix(i, closes) at each '<' outside a comment that begins
// them, in order. Only a '<' followed by '!', 't', 'T' or '/' can begin
// one or open a comment, so the walk visits those alone, 64 positions at a
// time; in a comment it goes to the comment's closer, the first "--"
// followed by '>' from the fourth byte behind its "<!--" on.
template <class Visitor>
void WalkTableTags(const std::uint8_t* doc, std::uint32_t length, Visitor& visit) {
  std::uint64_t base = 0;
  while (base < length) {
    std::uint64_t next_base = base + 64;
    for (std::uint64_t bits = TagEventBits<ByteSet<>, TableStarts, ByteSet<>>(doc, static_cast<std::uint32_t>(base), length);
         bits != 0; bits &= bits - 1) {
      const auto i = static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(std::countr_zero(bits)));
      const std::uint8_t second = FoldCase(doc[i + 1]);
      if (second == 't' && MatchWordLiteral(doc, length, i, kTableStart)) visit.Start(i);
      if (second == '/' && MatchWordLiteral(doc, length, i, kTableEndName)) {
        visit.EndPrefix(i, doc[i + kTableEndName.size] == '>');
      }
      if (second == '!' && IsCommentMarker(doc, i + 1, kCommentOpener)) {
        const std::uint32_t closer = NextCommentCloser(doc, i + 2, length);
        if (closer >= length) return;
        next_base = std::uint64_t{closer} + 3;
        break;
      }
    }
    base = next_base;
  }
}

inline void* AllocateBytes(std::uint64_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max()) return nullptr;
  return platform::AllocateZeroed(static_cast<std::size_t>(bytes));
}

// An array that doubles its zero-filled block as it fills; once a block
// cannot be had it stays as it was and says so.
template <class T>
struct GrowingArray {
  T* items = nullptr;
  std::uint32_t size = 0;
  std::uint32_t capacity = 0;
  bool failed = false;

  GrowingArray() = default;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() { platform::FreeMemory(items); }

  // Room for element k; false when there is none.
  bool Reach(std::uint32_t k) {
    if (k < capacity) return true;
    if (failed) return false;
    const std::uint64_t grown = std::max<std::uint64_t>(std::uint64_t{capacity} * 2, std::max<std::uint32_t>(k + 1, 256));
    const std::uint64_t count = std::min<std::uint64_t>(grown, std::numeric_limits<std::uint32_t>::max());
    auto* more = static_cast<T*>(AllocateBytes(count * sizeof(T)));
    if (more == nullptr) {
      failed = true;
      return false;
    }
    if (capacity != 0) std::memcpy(more, items, std::size_t{capacity} * sizeof(T));
    platform::FreeMemory(items);
    items = more;
    capacity = static_cast<std::uint32_t>(count);
    return true;
  }
  void Push(T value) {
    if (!Reach(size)) return;
    items[size++] = value;
  }
};

// Collects the table tags in one walk. Each table end tag closes the
// innermost open table: the open tables form a stack, linked through
// `closes` until they close. A "</table" in front of the first table start
// is left out: no row check searches there.
struct TableTagCollector {
  GrowingArray<std::uint32_t> starts;
  GrowingArray<std::uint32_t> closes;
  GrowingArray<std::uint32_t> end_prefixes;
  GrowingArray<std::uint64_t> tag_end_inside;
  std::uint32_t innermost_open = kNeverClosed;
  // The last '>' in front of `gt_known_to`, or 0 when there is none there.
  const std::uint8_t* doc = nullptr;
  std::uint32_t last_gt = 0;
  std::uint32_t gt_known_to = 0;

  bool Failed() const { return starts.failed || closes.failed || end_prefixes.failed || tag_end_inside.failed; }

  void Start(std::uint32_t i) {
    if (Failed() || !tag_end_inside.Reach(starts.size >> 6)) return;
    closes.Push(innermost_open);
    innermost_open = starts.size;
    starts.Push(i);
  }
  void EndPrefix(std::uint32_t i, bool closes_table) {
    if (starts.size == 0 || Failed()) return;
    end_prefixes.Push(i);
    if (!closes_table || innermost_open == kNeverClosed) return;
    const std::uint32_t k = innermost_open;
    innermost_open = closes.items[k];
    closes.items[k] = i;
    if (LastTagEndBefore(i) > starts.items[k]) TableIndex::SetBit(tag_end_inside.items, k);
  }

  // The last '>' outside a comment in front of the '<' at i, which stands
  // outside a comment; 0 when there is none. That is the last '>' of all in
  // front of i: a comment in front of i has closed there, and the '>' of
  // its closer stands behind every '>' in it. Each byte is looked at once
  // over the walk: the positions i come in order.
  std::uint32_t LastTagEndBefore(std::uint32_t i) {
    for (std::uint32_t p = i; p > gt_known_to;) {
      if (doc[--p] == '>') {
        last_gt = p;
        break;
      }
    }
    gt_known_to = i;
    return last_gt;
  }
};

// Makes the index from the collected tags: their arrays moved into one
// block, and the table starts that can have a record.
struct TableTagFiller {
  TableIndex& index;
  std::uint32_t innermost_open = kNeverClosed;

  void Finish() {
    while (innermost_open != kNeverClosed) {
      const std::uint32_t k = innermost_open;
      innermost_open = index.closes[k];
      index.closes[k] = kNeverClosed;
    }
    // A table start can stand at depth 0 only in a pass where every table
    // start from the pass's own on has closed before it: the one right in
    // front of it first of all.
    std::uint32_t records = 0;
    for (std::uint32_t k = 0; k < index.table_count; ++k) {
      if ((k & 63) == 0) index.top_rank[k >> 6] = records;
      if (k > 0 && index.closes[k - 1] < index.starts[k]) {
        TableIndex::SetBit(index.can_be_top, k);
        ++records;
      }
    }
    index.record_count = records;
  }
};

// Collects the table tags in one walk and moves them into the index's tag
// block, which it fills; false when a block cannot be had. A document
// without tables needs none. The collected arrays are given back before the
// records are made.
bool MoveTableTags(const std::uint8_t* doc, std::uint32_t length, TableIndex& index) {
  TableTagCollector tags;
  tags.doc = doc;
  WalkTableTags(doc, length, tags);
  if (tags.Failed()) return false;
  if (tags.starts.size == 0) return true;
  index.table_count = tags.starts.size;
  index.end_prefix_count = tags.end_prefixes.size;
  const std::uint64_t words = (std::uint64_t{index.table_count} + 63) / 64;
  index.tag_block =
      AllocateBytes(words * 8 * 2 + (2ull * index.table_count + words + index.end_prefix_count) * 4);
  if (index.tag_block == nullptr) return false;
  auto* words_at = static_cast<std::uint64_t*>(index.tag_block);
  index.tag_end_inside = words_at;
  index.can_be_top = words_at + words;
  auto* u32 = reinterpret_cast<std::uint32_t*>(words_at + 2 * words);
  index.starts = u32;
  index.closes = u32 + index.table_count;
  index.top_rank = u32 + 2ull * index.table_count;
  index.end_prefixes = index.top_rank + words;
  std::memcpy(index.starts, tags.starts.items, std::size_t{index.table_count} * 4);
  std::memcpy(index.closes, tags.closes.items, std::size_t{index.table_count} * 4);
  std::memcpy(index.tag_end_inside, tags.tag_end_inside.items, static_cast<std::size_t>(words) * 8);
  if (index.end_prefix_count != 0) {
    std::memcpy(index.end_prefixes, tags.end_prefixes.items, std::size_t{index.end_prefix_count} * 4);
  }
  TableTagFiller fill{index, tags.innermost_open};
  fill.Finish();
  return true;
}

// Fills the index; false when a block cannot be had.
bool BuildTableIndex(const std::uint8_t* doc, std::uint32_t length, TableIndex& index) {
  if (!MoveTableTags(doc, length, index)) return false;
  // A record needs a table end tag between its table start and the one
  // before: nested tables have none.
  if (index.record_count == 0) return true;
  index.record_block = AllocateBytes(std::uint64_t{index.record_count} * (sizeof(TableRecord) + 4));
  if (index.record_block == nullptr) return false;
  index.records = static_cast<TableRecord*>(index.record_block);
  index.visited = reinterpret_cast<std::uint32_t*>(index.records + index.record_count);
  return true;
}

// Excesses carried from table to table and written in every pass. Where a
// pass meets a table start at depth 0 in a state in which the last pass
// that met it so lowered one value of its table by the carried excess, did
// nothing else there and met the next table start in the state its own
// last pass met that one in, and so on to the end of the text, the pass
// would do the same again: lower each of those values once more and
// nothing else. It is not run on from there: each value keeps a count of
// such lowerings still owed, written when a pass next reads bytes near the
// value, and at the end. A value qualifies only where nothing but its own
// rewrite reads its digits (before the table's first row, outside a column
// tag, its digits unbroken, at most nine of them, and large enough that no
// lowering of any later pass takes it below zero, so that its first byte
// stays a digit and the rest digits or spaces): the row checks and the
// readers of the later passes then see it only where they come near it,
// and there it is brought up to date first.
struct CarriedLink {
  LiveState state;    // the state a pass meets the table start in
  LiveState arrival;  // the state it met the next table start in
  std::uint32_t first = 0;  // the value's digits
  std::uint32_t last = 0;
  Count lower = 0;  // the excess each lowering takes off
  bool valid = false;
  bool terminal = false;  // the pass went on to its end without meeting another table start
};

// The links of the table starts that can stand at depth 0 (by their rank
// among them, in text order), and the lowerings owed to their values.
struct CarriedLowerings {
  std::uint32_t count = 0;
  std::uint32_t leaves = 0;             // of the owed-lowerings tree, a power of two
  std::uint32_t* starts = nullptr;      // positions, by rank
  CarriedLink* links = nullptr;
  std::uint32_t* last_visit = nullptr;  // pass + 1 that last met it and kept its visit
  std::uint8_t* chained = nullptr;      // the link holds and leads on to the end of the text
  std::uint32_t* chained_sums = nullptr;   // a Fenwick tree of `chained`
  std::uint32_t* skipped_since = nullptr;  // a Fenwick tree of the latest pass + 1 not run on from a rank
  std::uint32_t* owed_max = nullptr;       // owed lowerings: a tree of maxima, with
  std::uint32_t* owed_add = nullptr;       // the count each node adds to all below it
  void* block = nullptr;
  std::uint32_t skips = 0;  // passes not run on
  bool refused = false;

  CarriedLowerings() = default;
  CarriedLowerings(const CarriedLowerings&) = delete;
  CarriedLowerings& operator=(const CarriedLowerings&) = delete;
  ~CarriedLowerings() { platform::FreeMemory(block); }

  bool Ready() const { return block != nullptr; }
  // Whether any pass has not been run on (until then nothing is owed).
  bool Owing() const { return skips != 0; }

  // Takes its block on first use; false when it cannot be had, or would be
  // larger than the text (then the passes are all run, as without it).
  bool Prepare(const TableIndex& index, std::uint32_t length) {
    if (Ready()) return true;
    if (refused || index.record_count == 0) return false;
    const std::uint32_t records = index.record_count;
    std::uint32_t tree_leaves = 1;
    while (tree_leaves < records) tree_leaves *= 2;
    const std::uint64_t bytes = std::uint64_t{records} * (sizeof(CarriedLink) + 2 * sizeof(std::uint32_t) + 1) +
                                (std::uint64_t{records} + 1) * 2 * sizeof(std::uint32_t) +
                                std::uint64_t{tree_leaves} * 4 * sizeof(std::uint32_t) + 8 * sizeof(std::uint32_t);
    block = bytes <= length ? platform::AllocateZeroed(static_cast<std::size_t>(bytes)) : nullptr;
    if (block == nullptr) {
      refused = true;
      return false;
    }
    count = records;
    leaves = tree_leaves;
    links = static_cast<CarriedLink*>(block);
    for (std::uint32_t r = 0; r < count; ++r) links[r] = CarriedLink{};
    auto* words = reinterpret_cast<std::uint32_t*>(links + count);
    starts = words;
    last_visit = starts + count;
    chained_sums = last_visit + count;
    skipped_since = chained_sums + count + 1;
    owed_max = skipped_since + count + 1;
    owed_add = owed_max + 2 * leaves;
    chained = reinterpret_cast<std::uint8_t*>(owed_add + 2 * leaves);
    for (std::uint32_t k = 0, r = 0; k < index.table_count; ++k) {
      if (index.CanBeTop(k)) starts[r++] = index.starts[k];
    }
    return true;
  }

  // The rank of the table start at or in front of position p whose
  // stretch of text (up to the next one) holds p; count when there is none.
  std::uint32_t RankAt(std::uint32_t p) const {
    const auto r = static_cast<std::uint32_t>(std::upper_bound(starts, starts + count, p) - starts);
    return r == 0 ? count : r - 1;
  }
  // Where the stretch of rank r ends: the next table start that can stand
  // at depth 0, or the end of the text.
  std::uint32_t StretchEnd(std::uint32_t r, std::uint32_t length) const { return r + 1 < count ? starts[r + 1] : length; }

  void SetLink(std::uint32_t r, const CarriedLink& link) {
    links[r] = link;
    Rechain(r);
    if (r > 0) Rechain(r - 1);
  }
  void Break(std::uint32_t r) {
    if (r >= count || !links[r].valid) return;
    links[r].valid = false;
    Rechain(r);
    if (r > 0) Rechain(r - 1);
  }
  // Every link from rank r on holds and leads to the next, up to the end.
  bool ChainedFrom(std::uint32_t r) const { return ChainedBefore(count) - ChainedBefore(r) == count - r; }

  // A pass that is not run on from rank r owes one lowering to every value
  // from r on.
  void Skip(std::uint32_t r, std::uint32_t pass) {
    ++skips;
    AddOwed(r, count, 1, 1, 0, leaves);
    for (std::uint32_t k = r + 1; k <= count; k += k & (0 - k)) skipped_since[k] = std::max(skipped_since[k], pass);
  }
  // The latest pass + 1 not run on from a rank in front of r (0: none).
  std::uint32_t SkippedBefore(std::uint32_t r) const {
    std::uint32_t latest = 0;
    for (std::uint32_t k = r; k > 0; k -= k & (0 - k)) latest = std::max(latest, skipped_since[k]);
    return latest;
  }

  std::uint32_t Owed(std::uint32_t r) const {
    std::uint32_t owed = 0;
    for (std::uint32_t node = r + leaves; node > 0; node >>= 1) owed += owed_add[node];
    return owed;
  }
  void Paid(std::uint32_t r, std::uint32_t lowerings) {
    std::uint32_t node = r + leaves;
    owed_add[node] -= lowerings;
    owed_max[node] = owed_add[node];
    for (node >>= 1; node > 0; node >>= 1) {
      owed_max[node] = std::max(owed_max[2 * node], owed_max[2 * node + 1]) + owed_add[node];
    }
  }
  // Whether a value of rank from .. to (inclusive) is owed a lowering.
  bool OwedIn(std::uint32_t from, std::uint32_t to) const { return MaxOwed(from, to + 1, 1, 0, leaves) != 0; }

 private:
  void Rechain(std::uint32_t r) {
    const CarriedLink& link = links[r];
    bool holds = link.valid;
    if (r + 1 == count) {
      holds = holds && link.terminal;
    } else {
      holds = holds && !link.terminal && links[r + 1].valid && link.arrival == links[r + 1].state;
    }
    const auto now = static_cast<std::uint8_t>(holds);
    if (now == chained[r]) return;
    for (std::uint32_t k = r + 1; k <= count; k += k & (0 - k)) chained_sums[k] += now ? 1u : 0u - 1u;
    chained[r] = now;
  }
  std::uint32_t ChainedBefore(std::uint32_t r) const {
    std::uint32_t sum = 0;
    for (std::uint32_t k = r; k > 0; k -= k & (0 - k)) sum += chained_sums[k];
    return sum;
  }
  // Node `node` covers ranks [lo, hi).
  void AddOwed(std::uint32_t from, std::uint32_t to, std::uint32_t add, std::uint32_t node, std::uint32_t lo,
               std::uint32_t hi) {
    if (to <= lo || hi <= from) return;
    if (from <= lo && hi <= to) {
      owed_add[node] += add;
      owed_max[node] += add;
      return;
    }
    const std::uint32_t mid = lo + (hi - lo) / 2;
    AddOwed(from, to, add, 2 * node, lo, mid);
    AddOwed(from, to, add, 2 * node + 1, mid, hi);
    owed_max[node] = std::max(owed_max[2 * node], owed_max[2 * node + 1]) + owed_add[node];
  }
  std::uint32_t MaxOwed(std::uint32_t from, std::uint32_t to, std::uint32_t node, std::uint32_t lo,
                        std::uint32_t hi) const {
    if (to <= lo || hi <= from) return 0;
    if (from <= lo && hi <= to) return owed_max[node];
    const std::uint32_t mid = lo + (hi - lo) / 2;
    return std::max(MaxOwed(from, to, 2 * node, lo, mid), MaxOwed(from, to, 2 * node + 1, mid, hi)) + owed_add[node];
  }
};

// The rule of one byte and the state it keeps, with its two drivers.
template <ColSpanForm kForm>
class ColSpanRepair {
  static constexpr bool kSkipping = kForm == ColSpanForm::kSkipping;

 public:
  ColSpanRepair(std::uint8_t* doc, std::uint32_t length, char* format)
      : doc_(doc), length_(length), format_(format) {}

  std::uint64_t Stepped() const { return stepped_; }

  // Pass p skips the first p table start tags; the pass that takes no table
  // for processing is the last.
  void LiteralPasses() {
    for (std::uint32_t pass = 0;; ++pass) {
      StartPass(pass);
      for (std::uint32_t i = 0; i < length_; ++i) ScanByte(i);
      if (!processed_in_pass_) break;
    }
  }

  // The same bytes as LiteralPasses. Pass p starts at its table start,
  // where the literal pass arrives with a cleared state (its skipped tables
  // change nothing). The pass after the last table start takes no table and
  // changes nothing.
  void SkippingPasses(const TableIndex& index) {
    index_ = &index;
    for (std::uint32_t pass = 0; pass < index.table_count; ++pass) {
      StartPass(0);
      ordinal_ = pass;
      visited_count_ = 0;
      stop_ = false;
      pass_visit_ = pass + 1;
      carry_rank_ = kNoCarry;
      if (carried_.Owing()) PayOwedAt(carried_.RankAt(index.starts[pass]));
      ScanFrom(index.starts[pass]);
      if (!stop_) EndCarry(kNoCarry, LiveState{}, false);
      // Records met in this pass: clean when the pass wrote nothing after them.
      for (std::uint32_t v = 0; v < visited_count_; ++v) {
        TableVisit& visit = index.records[index.visited[v]].last;
        visit.clean = visit.writes_before == writes_;
      }
    }
    for (std::uint32_t r = 0; r < carried_.count; ++r) PayOwedAt(r);
  }

 private:
  // One skipping pass from its table start: byte by byte inside the analysed
  // table (past bytes that cannot change the state), and by the index
  // elsewhere. It ends at the end of the text, at a table start where it
  // meets an earlier pass, or inside a table that never closes (the depth
  // then never comes back to 1, so nothing is analysed or written).
  void ScanFrom(std::uint32_t i) {
    const TableIndex& index = *index_;
    while (i < length_) {
      ScanByte(i);
      if (stop_) return;
      if (depth_ == 1) {
        if (resume_at_ != kNoResume) {
          // The '<' at the row's end is stepped in the state a '<' outside
          // a comment leaves whatever came before it.
          if (resume_tag_end_) EndColumnTag();
          i = resume_at_;
          resume_at_ = kNoResume;
          tags_ = TagTracker{};
          continue;
        }
        i = NextScanStop(PassFirstRowDigits(i) + 1);
        continue;
      }
      if (depth_ == 0) {
        // At the '<' of the end tag of the analysed table: the rest of the
        // tag clears the column-tag flags at its '>'; up to the next table
        // start nothing else can change the state.
        EndColumnTag();
        if (ordinal_ >= index.table_count) return;
        i = index.starts[ordinal_];
        tags_ = TagTracker{};
        continue;
      }
      // At a table start inside the analysed table (depth 2): up to its end
      // tag only the depth changes, and the column-tag flags at the first '>'.
      const std::uint32_t nested = ordinal_ - 1;
      const std::uint32_t close = index.closes[nested];
      if (close == kNeverClosed) return;
      if (TableIndex::Bit(index.tag_end_inside, nested)) EndColumnTag();
      ordinal_ = index.FirstStartBehind(close, ordinal_);
      i = close;
      tags_ = TagTracker{};
    }
  }

  // The next byte at or behind i whose scan can change the state: outside a
  // tag a '<', or a '>' while it can clear the column-tag flags; in a comment
  // its closer; inside a tag a '<' that begins a literal, a '>' or the first
  // letter of "colspan" where a colspan is taken, or of "span" in a column
  // tag. While a value reader reads, a digit and a byte followed by '>'
  // matter too, and once it has a digit, every byte.
  std::uint32_t NextByteThatMatters(std::uint32_t i) const {
    if (i >= length_) return i;
    if (tags_.in_comment) return NextCommentCloser(doc_, i, length_);
    if (!tags_.in_tag) {
      if (in_column_tag_ || span_.seen) return FindAnyOf<'<', '>'>(doc_, i, length_);
      return FindAnyOf<'<'>(doc_, i, length_);
    }
    if (!span_.Reading() && !colspan_.Reading()) {
      // With no reader reading, a "colspan" is taken only by the first row
      // of a table without column definitions and by a rewrite under way, a
      // "span" only inside a column tag; elsewhere their letters change
      // nothing, and the scan goes on to the next '<' or '>'.
      const bool colspan_taken = (table_.row_count == 1 && !table_.definitions_present) || excess_ != 0;
      if (in_column_tag_) {
        if (colspan_taken) return FindTagEvent<ByteSet<'>', 'c', 'C', 's', 'S'>, TableAndRowStarts, ByteSet<>>(doc_, i, length_);
        return FindTagEvent<ByteSet<'>', 's', 'S'>, TableAndRowStarts, ByteSet<>>(doc_, i, length_);
      }
      if (colspan_taken) return FindTagEvent<ByteSet<'>', 'c', 'C'>, TableAndRowStarts, ByteSet<>>(doc_, i, length_);
      return FindTagEvent<ByteSet<'>'>, TableAndRowStarts, ByteSet<>>(doc_, i, length_);
    }
    if ((span_.Reading() && span_.digit_seen) || (colspan_.Reading() && colspan_.digit_seen)) return i;
    // A span reader reads only inside a column tag (its name is taken
    // there alone, and the tag's end clears both).
    if (!in_column_tag_) {
      return FindTagEvent<ByteSet<'>', 'c', 'C', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'>, TableAndRowStarts,
                          ByteSet<'>'>>(doc_, i, length_);
    }
    return FindTagEvent<ByteSet<'>', 'c', 'C', 's', 'S', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'>,
                        TableAndRowStarts, ByteSet<'>'>>(doc_, i, length_);
  }

  // After the main scan stepped the byte at i in the analysed table: while
  // the colspan reader of a first row that gives the table's width has
  // digits, the digits behind i up to one followed by '>' do nothing but go
  // into the value (no literal begins with a digit, and a digit inside a
  // tag leaves the tag state as it is), so they are taken in one go.
  // Returns the last byte taken.
  std::uint32_t PassFirstRowDigits(std::uint32_t i) {
    if (!IsDigit(doc_[i]) || !processing_ || table_.row_count != 1 || table_.definitions_present ||
        !colspan_.Reading() || !colspan_.digit_seen || !tags_.in_tag || tags_.in_comment) {
      return i;
    }
    std::uint32_t k = i + 1;
    for (; IsDigit(doc_[k]) && doc_[k + 1] != '>'; ++k) colspan_.value = colspan_.value * 10 + (doc_[k] - '0');
    stepped_ += k - (i + 1);
    return k - 1;
  }

  LiveState CaptureLiveState() const {
    LiveState s;
    s.excess = excess_;
    s.colspan_value = colspan_.value;
    s.flags = static_cast<std::uint8_t>(colspan_.seen | colspan_.digit_seen << 1 | colspan_.ended << 2 |
                                        in_column_tag_ << 3 | span_.seen << 4 | span_.digit_seen << 5 |
                                        span_.ended << 6);
    return s;
  }

  // At a table start taken for processing at depth 0 that has a record:
  // stops the pass when an earlier pass met it in the same state and wrote
  // nothing from it on, nor did any pass that met it since (the rest of
  // this pass would read the same bytes in the same state and write
  // nothing either); otherwise keeps this pass's state for the passes after
  // it. A pass that stopped in front of a table start did what an earlier
  // pass did from there on and wrote nothing from there on, and a pass that
  // passed over it inside its own table ran before any pass that met it at
  // depth 0 (such a pass starts inside that table), so the passes that
  // could have changed a byte behind it since a visit are those that went
  // on from it later: the visit of the last one stands for every pass
  // since, and that of the one before it when the last one wrote nothing
  // from there. A pass not run on from a table start in front
  // (CarriedLowerings) that came later than the last visit kept here met
  // this one in the state of its link and wrote behind it: that visit
  // stands for it. Where the link here leads on to the end of the text and
  // the pass meets it in the link's state, the pass is not run on; where
  // it goes on, the lowerings owed to the value of the stretch it enters
  // are written first.
  void MeetTableStart() {
    const TableIndex& index = *index_;
    if (depth_ != 0) return;
    if (!index.CanBeTop(ordinal_)) {
      // The pass goes on in the stretch of the table start in front.
      if (carried_.Owing()) PayOwedAt(carried_.RankAt(index.starts[ordinal_]));
      return;
    }
    TableRecord& record = index.RecordOf(ordinal_);
    const auto rank = static_cast<std::uint32_t>(&record - index.records);
    const LiveState now = CaptureLiveState();
    const bool comparable = excess_ == 0 || !colspan_.digit_seen;
    EndCarry(rank, now, comparable);
    if (carried_.Owing() && carried_.SkippedBefore(rank) > carried_.last_visit[rank]) {
      // Passes not run on from a table start in front met this one, in the
      // state of its link, after the last visit kept here, and wrote behind.
      record.last = TableVisit{carried_.links[rank].state, 0, true, false};
    }
    const auto same_and_clean = [&](const TableVisit& v) { return v.comparable && v.clean && v.state == now; };
    if (comparable && (same_and_clean(record.last) || (record.last.clean && same_and_clean(record.before)))) {
      stop_ = true;
      return;
    }
    record.before = record.last;
    record.last.state = now;
    record.last.comparable = comparable;
    record.last.writes_before = writes_;
    record.last.clean = false;
    index.visited[visited_count_++] = rank;
    if (!carried_.Ready()) {
      BeginCarry(rank, now, comparable);
      return;
    }
    carried_.last_visit[rank] = pass_visit_;
    if (comparable && carried_.links[rank].valid && carried_.links[rank].state == now && carried_.ChainedFrom(rank)) {
      // The rest of the pass is the lowerings its link chain makes.
      carried_.Skip(rank, pass_visit_);
      ++writes_;
      stop_ = true;
      return;
    }
    PayOwedAt(rank);
    BeginCarry(rank, now, comparable);
  }

  // A pass that goes on from the table start of rank `rank` in a state
  // with an excess carried in and no reader under way may give its link.
  void BeginCarry(std::uint32_t rank, const LiveState& now, bool comparable) {
    carry_rank_ = kNoCarry;
    if (!comparable || now.flags != 0 || static_cast<std::int32_t>(now.excess) <= 0) return;
    if (!carried_.Prepare(*index_, length_)) return;
    carry_rank_ = rank;
    carry_state_ = now;
    carry_writes_ = 0;
    carry_fits_ = true;
  }

  // The pass has gone on from the table start of its carry to the next
  // one that can stand at depth 0, of rank `rank`, met in `now`, or to its
  // end (kNoCarry): the link holds when it wrote one value there and
  // nothing else, and met that table start comparably or ended at the end
  // of the text with no table start of the kind behind.
  void EndCarry(std::uint32_t rank, const LiveState& now, bool comparable) {
    if (carry_rank_ == kNoCarry) return;
    const std::uint32_t from = carry_rank_;
    carry_rank_ = kNoCarry;
    const bool ends = rank == kNoCarry;
    if (!carry_fits_ || carry_writes_ != 1 || (ends ? from + 1 != carried_.count : rank != from + 1 || !comparable)) {
      carried_.Break(from);
      return;
    }
    CarriedLink link;
    link.state = carry_state_;
    link.arrival = ends ? LiveState{} : now;
    link.first = carry_first_;
    link.last = carry_last_;
    link.lower = carry_state_.excess;
    link.valid = true;
    link.terminal = ends;
    carried_.SetLink(from, link);
  }

  // Before a value is rewritten at first_digit_..last_digit_ from the
  // value read, colspan_.value: the one write a link may hold, or a write
  // that breaks the link of its stretch.
  void NoteWrite() {
    if (!carried_.Ready()) return;
    if (carry_rank_ != kNoCarry && carry_writes_++ == 0 && CarriedWriteFits()) {
      carry_first_ = first_digit_;
      carry_last_ = last_digit_;
      return;
    }
    carry_fits_ = false;
    carried_.Break(carried_.RankAt(first_digit_));
  }

  // The carried excess lowers a value that only its rewrite reads: in the
  // stretch of the carry, before the table's first row, outside a column
  // tag, of at most nine unbroken digits that are all of the value read,
  // and large enough for a lowering by every pass still to come.
  bool CarriedWriteFits() const {
    if (depth_ != 1 || table_.row_count != 0 || in_column_tag_ || span_.Reading()) return false;
    if (excess_ != carry_state_.excess || last_digit_ - first_digit_ >= 9) return false;
    if (first_digit_ < carried_.starts[carry_rank_] || last_digit_ >= carried_.StretchEnd(carry_rank_, length_)) {
      return false;
    }
    Count digits = 0;
    for (std::uint32_t k = first_digit_; k <= last_digit_; ++k) {
      if (!IsDigit(doc_[k])) return false;
      digits = digits * 10 + (doc_[k] - '0');
    }
    return digits == colspan_.value &&
           std::uint64_t{digits} >= std::uint64_t{excess_} * (std::uint64_t{index_->table_count} + 2);
  }

  // Writes the lowerings owed to the value of rank r.
  void PayOwedAt(std::uint32_t r) {
    if (!carried_.Owing() || r >= carried_.count) return;
    const std::uint32_t owed = carried_.Owed(r);
    if (owed == 0) return;
    const CarriedLink& link = carried_.links[r];
    std::uint64_t value = 0;
    for (std::uint32_t k = link.first; k <= link.last && IsDigit(doc_[k]); ++k) value = value * 10 + (doc_[k] - '0');
    WriteDigits(link.first, link.last, static_cast<Count>(value - std::uint64_t{owed} * link.lower));
    carried_.Paid(r, owed);
  }

  // The row check at s, on the bytes as the passes before left them: when
  // it came near a value owed lowerings, they are written and the row is
  // checked again. A carry holds only rows that end in its stretch.
  void CheckRowNearOwed(std::uint32_t s) {
    if constexpr (kSkipping) {
      if (carried_.Owing()) {
        const ValueReader reader = colspan_;
        CheckRow(s);
        const std::uint32_t at = carried_.RankAt(s);
        const std::uint32_t from = at == carried_.count ? 0 : at;
        const std::uint32_t to = carried_.RankAt(std::min(row_reach_, length_ - 1));
        if (to < carried_.count && carried_.OwedIn(from, to)) {
          for (std::uint32_t r = from; r <= to; ++r) PayOwedAt(r);
          colspan_ = reader;
          resume_at_ = kNoResume;
          CheckRow(s);
        }
        NoteRowReach();
        return;
      }
    }
    CheckRow(s);
    if constexpr (kSkipping) NoteRowReach();
  }

  // A carry holds only rows that end in its stretch.
  void NoteRowReach() {
    if (carry_rank_ != kNoCarry && carry_rank_ + 1 < carried_.count && row_reach_ > carried_.starts[carry_rank_ + 1]) {
      carry_fits_ = false;
    }
  }

  void StartPass(std::uint32_t pass) {
    skip_ = pass;
    processed_in_pass_ = false;
    tags_ = TagTracker{};
    processing_ = false;
    depth_ = 0;
    table_ = TableState{};
    in_column_tag_ = false;
    span_.Reset();
    expected_width_ = 0;
    row_width_ = 0;
    colspan_.Reset();
    excess_ = 0;
    first_digit_ = 0;
    last_digit_ = 0;
  }

  // A '>' outside a comment ends the tag: a column definition ends with it.
  void EndColumnTag() {
    in_column_tag_ = false;
    span_.seen = false;
  }

  // One byte of the main scan.
  void ScanByte(std::uint32_t i) {
    ++stepped_;
    switch (tags_.Step(doc_, i)) {
      case TagStep::kTagEnds:
        EndColumnTag();
        return;
      case TagStep::kElsewhere:
        return;
      case TagStep::kInsideTag:
        break;
    }
    // The byte at i, folded, decides which literals can begin at it: those
    // of tags at a '<' (found once for the byte: no write of the byte's
    // steps reaches the bytes they read), "colspan" at a 'c', "span" at an
    // 's'.
    const std::uint8_t b = FoldCase(doc_[i]);
    const std::uint32_t tag = b == '<' ? TagsAt(i) : 0;
    if ((tag & TagLiterals::kTableStart) != 0) {
      TableStart();
      if (stop_) return;
    }
    // Only the outermost processed table is analysed: cells of the tables
    // nested in it do not count for its rows.
    if (processing_ && depth_ == 1) {
      if (table_.row_count == 0) ColumnDefinitions(i, b, tag);
      RowsAndCells(i, b, tag);
    }
    if ((tag & TagLiterals::kTableEnd) != 0 && depth_ > 0) --depth_;
  }

  // The TagLiterals bits at the '<' at i: the literal passes match each
  // literal in full.
  std::uint32_t TagsAt(std::uint32_t i) const {
    if constexpr (kSkipping) {
      return TagLiteralsDispatched(doc_, i);
    } else {
      return TagLiteralsMatched(doc_, length_, i);
    }
  }

  // A table start tag: passed over while the skip counter runs down,
  // otherwise taken for processing; depth counts processed tables only.
  void TableStart() {
    if (skip_ > 0) {
      --skip_;
      processing_ = false;
      return;
    }
    if constexpr (kSkipping) {
      MeetTableStart();
      if (stop_) return;
      ++ordinal_;
    }
    processed_in_pass_ = true;
    processing_ = true;
    if (depth_ == 0) {
      table_ = TableState{};
      span_.value = 0;
    }
    ++depth_;
  }

  // "<colgroup" and "<col" tags before the first row: each counts one
  // column, and a "span" value v in it adds v - 1 more.
  void ColumnDefinitions(std::uint32_t i, std::uint8_t b, std::uint32_t tag) {
    if ((tag & TagLiterals::kColumnTag) != 0) {
      ++table_.column_count;
      in_column_tag_ = true;
      span_.ended = false;
    }
    if (in_column_tag_) {
      table_.definitions_present = true;
      if (b == 's' && MatchWordLiteral(doc_, length_, i, kSpan)) {
        span_.seen = true;
        span_.value = 0;
        span_.digit_seen = false;
      }
      if (span_.Reading() && span_.Feed(doc_, length_, i)) table_.column_count += span_.value - 1;
    }
    expected_width_ = table_.column_count;
  }

  void RowsAndCells(std::uint32_t i, std::uint8_t b, std::uint32_t tag) {
    bool row_start = false;
    if ((tag & TagLiterals::kRowStart) != 0) {
      ++table_.row_count;
      row_width_ = 0;
      row_start = true;
    }
    if ((tag & TagLiterals::kCellStart) != 0) colspan_.Reset();
    if (table_.row_count == 1 && !table_.definitions_present) {
      FirstRowWidth(i, b, tag);
      return;
    }
    if (row_start) CheckRowNearOwed(i);
    if (excess_ != 0) Rewrite(i, b);
  }

  // The first row of a table without column definitions gives the width;
  // it is never compared or repaired itself.
  void FirstRowWidth(std::uint32_t i, std::uint8_t b, std::uint32_t tag) {
    if (b == 'c' && MatchWordLiteral(doc_, length_, i, kColspan)) {
      colspan_.seen = true;
      colspan_.value = 0;
    }
    if (colspan_.Reading()) {
      if (colspan_.Feed(doc_, length_, i)) row_width_ += colspan_.value;
    } else if (!colspan_.seen && (tag & TagLiterals::kCellEnd) != 0) {
      ++row_width_;
    }
    expected_width_ = row_width_;
  }

  // Reads the row that starts at s with a tag and comment state of its own
  // and sets the excess: how much wider than the table it is, when it holds
  // a "colspan"; otherwise 0. The row ends at "</tr" or "</table" (each
  // followed by a tag-name delimiter) outside a nested table, or at the end
  // of the text: a row without an end tag counts on into the rows after it.
  // A nested table is skipped up to the first "</table" behind it (nesting
  // is not counted there).
  void CheckRow(std::uint32_t s) {
    excess_ = 0;
    RowCheck row;
    row.colspan = colspan_;
    row.start = s;
    if constexpr (kSkipping) {
      CheckRowByJumps(row, s);
    } else {
      for (std::uint32_t j = s; j < length_ && !row.ended; ++j) {
        ++stepped_;
        if (row.tags.Step(doc_, j) == TagStep::kInsideTag) RowByte(row, j);
      }
    }
    if (row.has_colspan && IsGreater(row.width, expected_width_)) excess_ = row.width - expected_width_;
    colspan_.Reset();
    if constexpr (kSkipping) {
      if (row.stepped_whole) KeepRowEnd(row);
      row_reach_ = row.ended && row.end > s ? row.end + 8 : length_;
    }
  }

  // The row check's rule at a position inside a tag (outside a comment).
  void RowByte(RowCheck& row, std::uint32_t j) const {
    const std::uint8_t b = FoldCase(doc_[j]);
    const std::uint32_t tag = b == '<' ? TagsAt(j) : 0;
    if (row.in_nested_table) {
      if ((tag & TagLiterals::kTableEndName) != 0) row.in_nested_table = false;
      return;
    }
    if (b == '<') {
      if (j != row.start && (tag & (TagLiterals::kTableStart | TagLiterals::kRowStart)) != 0) row.met_scan_tag = true;
      if ((tag & TagLiterals::kTableStartName) != 0) {
        row.in_nested_table = true;
        return;
      }
      if ((tag & (TagLiterals::kRowEnd | TagLiterals::kTableEndName)) != 0) {
        row.ended = true;
        row.end = j;
        return;
      }
      if ((tag & TagLiterals::kCellStart) != 0) {
        row.colspan.Reset();
        row.value_scale = 0;
      }
    }
    if (b == 'c' && MatchWordLiteral(doc_, length_, j, kColspan)) {
      row.colspan.seen = true;
      row.has_colspan = true;
      row.colspan.value = 0;
      row.value_scale = 0;
    }
    if (row.colspan.Reading()) {
      if (IsDigit(b)) row.value_scale *= 10;
      if (row.colspan.Feed(doc_, length_, j)) {
        row.width += row.colspan.value;
        row.width_scale += row.value_scale;
      }
    } else if (!row.colspan.seen && (tag & TagLiterals::kCellEnd) != 0) {
      ++row.width;
    }
  }

  // The row check from s, stepping only the bytes that can matter. Rows
  // that run on over many others (rows without end tags, tables whose
  // start tag the check does not take for a nested table) would make the
  // checks read the same text again and again: once the checks have read
  // more than a few times the text, they go on from the end of the block of
  // s by the row moves instead.
  void CheckRowByJumps(RowCheck& row, std::uint32_t s) {
    if (!moves_.Built() && stepped_in_rows_ > 2ull * length_ + kRowStepAllowance) {
      if (!BuildRowMoves()) stepped_in_rows_ = 0;  // no room: go on stepping, and try again later
    }
    const std::uint64_t before = stepped_;
    if (!moves_.Built()) {
      StepRow<true>(row, s, length_);
      row.stepped_whole = true;
    } else {
      const std::uint32_t block = s / kRowBlock;
      KeptRowMoves& kept = *moves_.checks_kept;
      if (kept.block != block || kept.valid_from == kRowBlock) kept.Take(block);
      StepThroughBlock(row, s, block, kept);
      if (!row.ended) {
        moves_.RenewFrom(block + 1, [this](std::uint32_t b) { return BlockMoves(b); });
        moves_.Apply(row, block + 1);
      }
    }
    stepped_in_rows_ += stepped_ - before;
  }

  // A checked row that is not too wide, of a table's later rows, at depth
  // 1: from its start tag to its end the main scan changes nothing but the
  // tag state and, at a tag's end, the column-tag flags, unless a table
  // start or a row start stands in between. Every other byte it would act
  // on takes the "colspan" of the first row or of a rewrite (neither is
  // under way), a column definition (there are none after the first row) or
  // resets the colspan reader (reset already). The row check went over the
  // same bytes in the same tag state (both step the row's '<' outside a
  // comment), so the main scan goes on at the row's end, or stops at the
  // end of the text when the row never ends. A rewrite under way, or a row
  // check that went over a nested table, leaves the main scan to step.
  void KeepRowEnd(const RowCheck& row) {
    if (excess_ != 0 || row.met_scan_tag || depth_ != 1) return;
    resume_at_ = row.ended ? row.end : length_;
    resume_tag_end_ = row.met_tag_end;
  }

  // Steps the row check over [j, to), or up to the row's end. The bytes
  // behind `to` that the rule reads are read as they stand; the tag state
  // is then no longer kept (a caller that goes on at `to` takes the one
  // the block starts with). kToTheEnd: `to` is the end of the text.
  template <bool kToTheEnd>
  void StepRow(RowCheck& row, std::uint32_t j, std::uint32_t bound) {
    const std::uint32_t to = kToTheEnd ? length_ : bound;
    for (; j < to && !row.ended; ++j) {
      j = NextRowStop<kToTheEnd>(row, j, to);
      if (j >= to) break;
      ++stepped_;
      const TagStep step = row.tags.Step(doc_, j);
      if (step == TagStep::kInsideTag) {
        RowByte(row, j);
        j = PassValueDigits(row, j, to);
      }
      if (step == TagStep::kTagEnds) row.met_tag_end = true;
    }
  }

  // After the row check stepped the byte at j: while its colspan reader has
  // digits, the digits behind j up to one followed by '>' (or up to `to`)
  // do nothing but go into the value, and take no tag or comment state, so
  // they are taken in one go. Returns the last byte taken.
  std::uint32_t PassValueDigits(RowCheck& row, std::uint32_t j, std::uint32_t to) {
    if (!IsDigit(doc_[j]) || row.in_nested_table || !row.colspan.Reading() || !row.colspan.digit_seen) return j;
    std::uint32_t k = j + 1;
    for (; k < to && IsDigit(doc_[k]) && doc_[k + 1] != '>'; ++k) {
      row.colspan.value = row.colspan.value * 10 + (doc_[k] - '0');
      row.value_scale *= 10;
    }
    stepped_ += k - (j + 1);
    return k - 1;
  }

  // As NextByteThatMatters, for the row check, in [j, to) (to when there is
  // none there): outside a tag only a '<' matters, and inside a nested table
  // only the next "</table" followed by a delimiter (the delimiter is read
  // now: a rewrite can turn a digit behind "</table" into a space; each
  // one passed over counts as a byte stepped); while the colspan reader
  // reads, a digit and a byte followed by '>' matter too, and once it has a
  // digit, every byte. The searches look past `to` as far as a byte in
  // front of it needs.
  template <bool kToTheEnd>
  std::uint32_t NextRowByteThatMatters(RowCheck& row, std::uint32_t j, std::uint32_t to) {
    if (row.tags.in_comment) return NextCommentCloser(doc_, j, Reach<kToTheEnd>(to));
    if (row.in_nested_table) {
      const TableIndex& index = *index_;
      const std::uint32_t* first = index.end_prefixes;
      const std::uint32_t* end = first + index.end_prefix_count;
      for (const std::uint32_t* e = std::lower_bound(first, end, j); e != end && (kToTheEnd || *e < to); ++e) {
        ++stepped_;
        if (IsTagDelimiter(doc_[*e + 7]) != 0) {
          row.tags = TagTracker{};
          return *e;
        }
      }
      return to;
    }
    if (!row.tags.in_tag) return FindAnyOf<'<'>(doc_, j, to);
    if (!row.colspan.Reading()) {
      return FindTagEvent<ByteSet<'>', 'c', 'C'>, TableAndRowStarts, ByteSet<>>(doc_, j, Reach<kToTheEnd>(to));
    }
    if (row.colspan.digit_seen) return j;
    return FindTagEvent<ByteSet<'>', 'c', 'C', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'>, TableAndRowStarts,
                        ByteSet<'>'>>(doc_, j, Reach<kToTheEnd>(to));
  }

  // A '<' at p followed, in front of `reach`, by a second byte of one of
  // the literals or of a comment opener (TableAndRowStarts).
  bool OpensLiteral(std::uint32_t p, std::uint32_t reach) const {
    if (p + 1 >= reach) return false;
    const std::uint8_t second = doc_[p + 1];
    return second == '!' || second == 't' || second == 'T' || second == 'c' || second == 'C' || second == '/';
  }

  // NextRowByteThatMatters, with the positions of the last search kept in
  // row_window_: outside a tag, and inside one while no value is read, the
  // position is found there.
  template <bool kToTheEnd>
  std::uint32_t NextRowStop(RowCheck& row, std::uint32_t j, std::uint32_t to) {
    if (row.tags.in_comment || row.in_nested_table || (row.tags.in_tag && row.colspan.Reading())) {
      return NextRowByteThatMatters<kToTheEnd>(row, j, to);
    }
    if (!row.tags.in_tag) {
      return row_window_.Next(doc_, length_, j, to, [&](std::uint32_t p) { return doc_[p] == '<'; });
    }
    const std::uint32_t reach = Reach<kToTheEnd>(to);
    return row_window_.Next(doc_, length_, j, reach,
                            [&](std::uint32_t p) { return doc_[p] != '<' || OpensLiteral(p, reach); });
  }

  // NextByteThatMatters, with the positions of the last search kept in
  // scan_window_: outside a tag and a column tag, and inside a tag while no
  // value is read and no column tag is open, the position is found there.
  std::uint32_t NextScanStop(std::uint32_t i) {
    if (i >= length_ || tags_.in_comment || in_column_tag_ || span_.Reading() || colspan_.Reading()) {
      return NextByteThatMatters(i);
    }
    if (!tags_.in_tag) {
      if (span_.seen) return NextByteThatMatters(i);
      return scan_window_.Next(doc_, length_, i, length_, [&](std::uint32_t p) { return doc_[p] == '<'; });
    }
    const bool colspan_taken = (table_.row_count == 1 && !table_.definitions_present) || excess_ != 0;
    return scan_window_.Next(doc_, length_, i, length_, [&](std::uint32_t p) {
      const std::uint8_t b = doc_[p];
      if (b == '>') return true;
      if (b == '<') return OpensLiteral(p, length_);
      return colspan_taken;
    });
  }

  // Steps the row check from j over the rest of `block`, or up to its row's
  // end, as StepRow does, and returns what that did to it: its move from j.
  // At each '<' outside a comment the check takes the move kept there for
  // its code, when there is one; from the '<' it stepped over it keeps
  // theirs. The bytes behind the block that the rule reads are read as
  // they stand, and the tag state is no longer kept.
  RowMove StepThroughBlock(RowCheck& row, std::uint32_t j, std::uint32_t block, KeptRowMoves& kept) {
    RowStretches& way = *moves_.stretches;
    const std::uint32_t start = block * kRowBlock;
    const std::uint32_t to = BlockEnd(block);
    const bool had_colspan = row.has_colspan;
    // The stretch under way: where it began and the check as it was there.
    way.count = 0;
    std::uint32_t from = kNoStart;
    std::uint8_t from_code = RowCode(row);
    Count from_value = row.colspan.value;
    Count from_width = row.width;
    row.value_scale = 1;
    row.width_scale = 0;
    row.has_colspan = false;
    const auto end_stretch = [&] {
      RowMove& m = way.move[way.count];
      m.value_factor = row.value_scale;
      m.value_add = row.colspan.value - row.value_scale * from_value;
      m.width_factor = row.width_scale;
      m.width_add = row.width - from_width - row.width_scale * from_value;
      m.code = RowCode(row);
      m.has_colspan = row.has_colspan;
      way.from[way.count] = from;
      way.code[way.count] = from_code;
      ++way.count;
    };
    const RowMove* rest = nullptr;
    for (; j < to && !row.ended; ++j) {
      j = NextRowStop<false>(row, j, to);
      if (j >= to) break;
      if (doc_[j] == '<' && !row.tags.in_comment) {
        const std::uint8_t code = RowCode(row);
        rest = kept.Find(j - start, code);
        end_stretch();
        if (rest != nullptr) break;
        from = j - start;
        from_code = code;
        from_value = row.colspan.value;
        from_width = row.width;
        row.value_scale = 1;
        row.width_scale = 0;
        row.has_colspan = false;
      }
      ++stepped_;
      if (row.tags.Step(doc_, j) == TagStep::kInsideTag) {
        RowByte(row, j);
        j = PassValueDigits(row, j, to);
      }
    }
    RowMove after;
    if (rest != nullptr) {
      after = *rest;
      after.Apply(row);
    } else {
      end_stretch();
      after = RowMove::Still(RowCode(row));
    }
    // The moves from each stretch's '<' on, from the last stretch back.
    for (std::uint32_t k = way.count; k-- > 0;) {
      after = way.move[k].Then(after);
      if (way.from[k] != kNoStart) {
        kept.code[way.from[k]] = way.code[k];
        kept.move[way.from[k]] = after;
      }
    }
    row.has_colspan = had_colspan || after.has_colspan;
    return after;
  }

  // How far a search for the positions in front of `to` reads: two bytes
  // more (a comment closer's '>', the byte behind a '<').
  template <bool kToTheEnd>
  std::uint32_t Reach(std::uint32_t to) const {
    if constexpr (kToTheEnd) return length_;
    return length_ - to >= 2 ? to + 2 : length_;
  }

  std::uint32_t BlockEnd(std::uint32_t block) const {
    const std::uint64_t end = (std::uint64_t{block} + 1) * kRowBlock;
    return end < length_ ? static_cast<std::uint32_t>(end) : length_;
  }

  // Fills the row move tree; false when its block cannot be had.
  bool BuildRowMoves() {
    RowMoveTree& tree = moves_;
    const std::uint32_t blocks = length_ / kRowBlock + (length_ % kRowBlock != 0 ? 1 : 0);
    if (blocks == 0) return false;
    const std::uint64_t leaves = std::bit_ceil(std::uint64_t{blocks});
    const std::uint64_t words = (std::uint64_t{blocks} + 63) / 64;
    const std::uint64_t top_words = (words + 63) / 64;
    static_assert(2 * sizeof(RowMoves) % 8 == 0 && sizeof(KeptRowMoves) % 8 == 0 && sizeof(RowStretches) % 8 == 0);
    tree.block = AllocateBytes(2 * leaves * sizeof(RowMoves) + 2 * sizeof(KeptRowMoves) + sizeof(RowStretches) +
                               (words + top_words) * 8 + std::uint64_t{blocks} * sizeof(TagTracker));
    if (tree.block == nullptr) return false;
    tree.blocks = blocks;
    tree.leaves = static_cast<std::uint32_t>(leaves);
    tree.nodes = static_cast<RowMoves*>(tree.block);
    tree.checks_kept = reinterpret_cast<KeptRowMoves*>(tree.nodes + 2 * leaves);
    tree.blocks_kept = tree.checks_kept + 1;
    tree.stretches = reinterpret_cast<RowStretches*>(tree.blocks_kept + 1);
    tree.checks_kept->valid_from = kRowBlock;
    tree.stale = reinterpret_cast<std::uint64_t*>(tree.stretches + 1);
    tree.stale_words = tree.stale + words;
    tree.tags_at = reinterpret_cast<TagTracker*>(tree.stale_words + top_words);
    TagTracker tags;
    std::uint32_t i = 0;
    for (std::uint32_t b = 0; b < blocks; ++b) {
      tree.tags_at[b] = tags;
      for (const std::uint32_t end = BlockEnd(b); i < end; ++i) {
        i = NextTagByte(doc_, i, end, tags);
        if (i >= end) break;
        ++stepped_;
        tags.Step(doc_, i);
      }
    }
    for (std::uint32_t b = 0; b < tree.leaves; ++b) tree.nodes[tree.leaves + b] = b < blocks ? BlockMoves(b) : RowMoves::Identity();
    for (std::uint32_t node = tree.leaves - 1; node >= 1; --node) {
      tree.nodes[node] = tree.nodes[2 * node].Then(tree.nodes[2 * node + 1]);
    }
    return true;
  }

  // The row moves of block b, from the bytes as they are now: the check is
  // stepped over the block from every code (what a byte does to the value
  // and the width is of the form value * f + a). The ways of the codes
  // soon meet at a '<' in the same code, and go on from there by the
  // moves the first one kept.
  RowMoves BlockMoves(std::uint32_t b) {
    RowMoves moves = RowMoves::Identity();
    KeptRowMoves& kept = *moves_.blocks_kept;
    kept.Take(b);
    for (std::uint8_t code = 0; code < kRowEnded; ++code) {
      // A reader that has seen no name has neither digits nor an end.
      if ((code & 1) == 0 && (code & 6) != 0) continue;
      RowCheck row;
      row.tags = moves_.tags_at[b];
      SetRowCode(row, code);
      moves.of[code] = StepThroughBlock(row, b * kRowBlock, b, kept);
    }
    return moves;
  }

  // After a rewrite of the bytes first..last: every block whose rule reads
  // one of them (a tag name's delimiter stands up to seven bytes behind its
  // '<') is to be renewed.
  void RenewRowMoves(std::uint32_t first, std::uint32_t last) {
    if (!moves_.Built()) return;
    moves_.checks_kept->Forget(first, last);
    const std::uint32_t from = (first >= 7 ? first - 7 : 0) / kRowBlock;
    for (std::uint32_t b = from; b <= last / kRowBlock; ++b) moves_.MarkStale(b);
  }

  // Finds the next "colspan" value of the row and lowers it by the excess.
  // There is no '>' test here: digits that run up to the tag's '>' end at
  // the first byte of the next tag.
  void Rewrite(std::uint32_t i, std::uint8_t b) {
    if (b == 'c' && MatchWordLiteral(doc_, length_, i, kColspan)) colspan_.seen = true;
    if (!colspan_.Reading()) return;
    if (IsDigit(b)) {
      colspan_.value = colspan_.value * 10 + (b - '0');
      if (!colspan_.digit_seen) first_digit_ = i;
      last_digit_ = i;
      colspan_.digit_seen = true;
    } else if (colspan_.digit_seen) {
      colspan_.ended = true;
      WriteValue(colspan_.value - excess_);
      excess_ = 0;
    }
  }

  // Overwrites the digits first_digit_..last_digit_ with the decimal form of
  // `value` ("%d" of the signed number): digits as they are, any other
  // character as a space, and spaces behind the end of the text.
  void WriteValue(Count value) {
    ++writes_;
    if constexpr (kSkipping) NoteWrite();
    WriteDigits(first_digit_, last_digit_, value);
  }

  // The bytes first..last become the decimal form of `value`, as
  // WriteValue writes it.
  void WriteDigits(std::uint32_t first, std::uint32_t last, Count value) {
    const int size = std::snprintf(format_, kFormatSize, "%d", static_cast<std::int32_t>(value));
    const std::uint32_t text_length = size < 0 ? 0 : static_cast<std::uint32_t>(size);
    for (std::uint32_t k = first; k <= last; ++k) {
      const std::uint32_t at = k - first;
      const auto c = at < text_length ? static_cast<std::uint8_t>(format_[at]) : std::uint8_t{' '};
      doc_[k] = IsDigit(c) ? c : std::uint8_t{' '};
    }
    if constexpr (kSkipping) RenewRowMoves(first, last);
  }

  std::uint8_t* const doc_;
  const std::uint32_t length_;
  char* const format_;

  // Pass state.
  std::uint32_t skip_ = 0;
  bool processed_in_pass_ = false;

  // Scan state, cleared at the start of every pass.
  TagTracker tags_;
  bool processing_ = false;
  std::int32_t depth_ = 0;
  TableState table_;
  bool in_column_tag_ = false;
  ValueReader span_;
  Count expected_width_ = 0;
  Count row_width_ = 0;
  ValueReader colspan_;
  Count excess_ = 0;
  std::uint32_t first_digit_ = 0;
  std::uint32_t last_digit_ = 0;

  // Work done, and value rewrites of all passes so far.
  std::uint64_t stepped_ = 0;
  std::uint32_t writes_ = 0;

  // The skipping passes' own state.
  const TableIndex* index_ = nullptr;
  std::uint32_t ordinal_ = 0;  // table starts met so far in the pass, skipped ones counted
  std::uint32_t visited_count_ = 0;
  bool stop_ = false;
  std::uint64_t stepped_in_rows_ = 0;  // bytes the row checks stepped before the row moves were built
  static constexpr std::uint32_t kNoResume = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t resume_at_ = kNoResume;  // where the main scan goes on after the row just checked
  bool resume_tag_end_ = false;
  RowMoveTree moves_;
  RowStopWindow row_window_;
  RowStopWindow scan_window_;
  std::uint32_t row_reach_ = 0;  // the last row check read no byte behind this (but "<table")

  // Carried lowerings: the links and what is owed, and the carry of this
  // pass (the table start it went on from in a state that can give a link).
  static constexpr std::uint32_t kNoCarry = std::numeric_limits<std::uint32_t>::max();
  CarriedLowerings carried_;
  std::uint32_t pass_visit_ = 0;  // this pass + 1
  std::uint32_t carry_rank_ = kNoCarry;
  LiveState carry_state_;
  std::uint32_t carry_writes_ = 0;
  bool carry_fits_ = false;
  std::uint32_t carry_first_ = 0;
  std::uint32_t carry_last_ = 0;
};

}  // namespace

std::uint32_t TagLiteralsAt(const std::uint8_t* doc, std::uint32_t length, std::uint32_t p, ColSpanForm form) {
  return form == ColSpanForm::kLiteral ? TagLiteralsMatched(doc, length, p) : TagLiteralsDispatched(doc, p);
}

template <ColSpanForm kForm>
bool RepairColSpans(std::uint8_t* buffer, std::uint32_t length, std::uint64_t* stepped) {
  auto* format = static_cast<char*>(platform::AllocateZeroed(kFormatSize));
  if (format == nullptr) return false;
  ColSpanRepair<kForm> repair(buffer, length, format);
  if constexpr (kForm == ColSpanForm::kLiteral) {
    repair.LiteralPasses();
  } else {
    TableIndex index;
    if (!BuildTableIndex(buffer, length, index)) {
      platform::FreeMemory(format);
      return false;
    }
    repair.SkippingPasses(index);
  }
  if (stepped != nullptr) *stepped = repair.Stepped();
  platform::FreeMemory(format);
  return true;
}

template bool RepairColSpans<ColSpanForm::kLiteral>(std::uint8_t*, std::uint32_t, std::uint64_t*);
template bool RepairColSpans<ColSpanForm::kSkipping>(std::uint8_t*, std::uint32_t, std::uint64_t*);

FilterRun core::CheckColSpan(Document& document) {
  if (!RepairColSpans<ColSpanForm::kSkipping>(document.text(), document.loaded())) return FilterRun::Refused();
  return FilterRun::Written(document.own_length());
}

}  // namespace vormik
