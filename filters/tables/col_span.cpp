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
// records) cannot be allocated; the document in the buffer is then
// unchanged.
//
// Passes: pass p analyses the tables from the (p + 1)-th table start tag
// on, so a document with T tables takes T + 1 passes, and each compared row
// is read a second time by the row check. Run() makes every pass over the
// whole text byte by byte: the literal form, the reference of the fast one.
//
// The fast form (RunFast) gives the same bytes with far less work:
//  - Before the (p + 1)-th table start, pass p only counts table starts
//    down: it starts right there, with the state that the skip leaves.
//  - Pass p stops at a table start that both it and the pass before took at
//    depth 0 with the same live state, when the pass before wrote nothing
//    from there on: the rest of pass p would read the same bytes with the
//    same state as the pass before did, and write nothing either. The passes
//    of a page of many closed tables thus cost about one table each.
//  - Bytes that cannot change the state are passed over many at a time
//    (text up to the next '<' or '>', a comment up to its next '-', inside
//    a tag up to the next byte that begins a literal or ends the tag).
// Documents whose tables start so densely that the per-table records would
// outgrow twice the document get the byte-skipping passes without the stop.
#include <cstdio>
#include <cstring>

#include "filters/filters.h"
#include "filters/tables/col_span.h"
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

inline bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// The second bytes of every literal that begins with '<' ("<table",
// "</table>", "<colgroup", "<col", "<tr", "<td", "<th" and their end tags):
// inside a tag, a '<' followed by any other byte (but the '!' of a comment
// opener) changes nothing. A '<' stands at least two bytes before the end.
using TableSeconds = LiteralSeconds<'t', 'T', 'c', 'C', '/'>;

// The literal at p, followed by a byte that ends a tag name (CR, LF, space
// or '>'). A match ends before the two zero bytes, so the byte behind it is
// inside the buffer.
inline bool MatchTagName(const std::uint8_t* doc, std::uint32_t p, const char* literal, std::uint32_t size) {
  return MatchLiteral(doc, p, literal) != 0 && IsTagDelimiter(doc[p + size]) != 0;
}
inline bool IsCellStart(const std::uint8_t* doc, std::uint32_t p) {
  return MatchTagName(doc, p, "<td", 3) || MatchTagName(doc, p, "<th", 3);
}
// "</td" or "</th" as prefixes: the end tag of a table head counts too.
inline bool IsCellEnd(const std::uint8_t* doc, std::uint32_t p) {
  return MatchLiteral(doc, p, "</td") != 0 || MatchLiteral(doc, p, "</th") != 0;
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
// the same byte, the first-row width by the row start that precedes its use,
// the digit indices by the first digit of a rewrite (unless a rewrite is
// under way).
struct LiveState {
  Count excess = 0;
  std::uint32_t first_digit = 0;
  std::uint32_t last_digit = 0;
  Count colspan_value = 0;
  std::uint8_t flags = 0;  // the reader and column-tag flags, one bit each

  bool operator==(const LiveState&) const = default;
};

// One table start of the pass before: its live state there, whether it was
// at depth 0 in that pass, and whether that pass wrote nothing from there on.
struct TableRecord {
  std::uint32_t position = 0;       // the '<' of the table start
  std::uint32_t closes_before = 0;  // table end tags in front of it
  LiveState state;
  std::uint32_t writes_before = 0;  // writes of the pass before this table start
  bool top_level = false;
  bool clean = false;
};

class ColSpanRepair {
 public:
  ColSpanRepair(std::uint8_t* doc, std::uint32_t length, char* format)
      : doc_(doc), length_(length), format_(format) {}

  // Pass p skips the first p table start tags; the pass that takes no table
  // for processing is the last.
  void Run() {
    for (std::uint32_t pass = 0;; ++pass) {
      StartPass(pass);
      for (std::uint32_t i = 0; i < length_; ++i) ScanByte(i);
      if (!processed_in_pass_) break;
    }
  }

  // The same bytes as Run(). `records` has room for `tables` records (the
  // table starts of the document) and `close_positions` for the positions of
  // the table end tags (as CountTableStarts counted them), or both are null.
  void RunFast(TableRecord* records, std::uint32_t tables, std::uint32_t* close_positions) {
    records_ = records;
    table_count_ = tables;
    close_positions_ = close_positions;
    std::uint32_t closes_before = 0;
    std::uint32_t start = records_ != nullptr ? 0 : FindTableStart(0, closes_before);
    if (records_ != nullptr) {
      std::uint32_t closes = 0;
      std::uint32_t i = FindTableStart(0, closes, close_positions_);
      for (std::uint32_t k = 0; k < tables; ++k, i = FindTableStart(i + 1, closes, close_positions_)) {
        records_[k].position = i;
        records_[k].closes_before = closes;
      }
    }
    // Pass `tables` takes no table and ends the passes; it changes nothing.
    for (std::uint32_t pass = 0; pass < tables; ++pass) {
      if (records_ != nullptr) {
        start = records_[pass].position;
        closes_before = records_[pass].closes_before;
      }
      StartPass(0);
      ordinal_ = pass;
      closes_after_ = table_closes_ - closes_before;
      ScanFast(start);
      if (records_ != nullptr) {
        for (std::uint32_t k = pass; k < ordinal_ && k < table_count_; ++k) {
          records_[k].clean = records_[k].writes_before == writes_;
        }
      }
      if (records_ == nullptr) start = FindTableStart(start + 1, closes_before);
    }
  }

  // Counts the table start tags (a '<' inside a tag and outside a comment
  // that begins "<table") and the table end tags ("</table>" likewise).
  std::uint32_t CountTableStarts(std::uint32_t& closes) {
    std::uint32_t count = 0;
    table_closes_ = 0;
    for (std::uint32_t i = FindTableStart(0, table_closes_); i < length_; i = FindTableStart(i + 1, table_closes_)) {
      ++count;
    }
    closes = table_closes_;
    return count;
  }

 private:
  // The first table start at or behind `from`, which is 0 or right behind a
  // table start (so that a '<' before it has set in-tag and no comment is
  // open); length_ when there is none. Adds the table end tags passed over
  // to `closes`.
  std::uint32_t FindTableStart(std::uint32_t from, std::uint32_t& closes,
                               std::uint32_t* close_positions = nullptr) const {
    // The tracking rule, reduced to what decides a table start or end tag:
    // outside a tag only a '<' changes the flags, inside a tag a '<' or a
    // '>', inside a comment only the '-' that begins its closer.
    bool in_tag = from != 0;
    bool in_comment = false;
    for (std::uint32_t i = from; i < length_; ++i) {
      if (in_comment) {
        i = FindAnyOf<'-'>(doc_, i, length_);
        if (i < length_ && IsCommentMarker(doc_, i, kCommentCloser)) in_comment = false;
        continue;
      }
      i = in_tag ? FindTagEvent<ByteSet<'>'>, TableSeconds, ByteSet<>>(doc_, i, length_) : FindAnyOf<'<'>(doc_, i, length_);
      if (i >= length_) break;
      if (doc_[i] == '>') {
        in_tag = false;
        continue;
      }
      in_tag = true;
      if (IsCommentMarker(doc_, i + 1, kCommentOpener)) {
        in_comment = true;
        continue;
      }
      const std::uint8_t next = FoldCase(doc_[i + 1]);
      if (next == 't' && MatchLiteral(doc_, i, "<table")) return i;
      if (next == '/' && MatchLiteral(doc_, i, "</table>")) {
        if (close_positions != nullptr) close_positions[closes] = i;
        ++closes;
      }
    }
    return length_;
  }

  // Pass from `start` (a table start, with the tracking flags that any
  // table start has before its '<') to the end, to the table start where it
  // meets an earlier pass, or to the point from which the depth can no
  // longer come down to 1: below two the table end tags still to come
  // cannot take it, so nothing is analysed or rewritten any more.
  // Outside the analysed table (depth other than 1), once a '>' has
  // cleared the column-tag flags, only table start and end tags can change
  // the state (an end tag only the depth, and only above 0): with the
  // records at hand the scan goes straight to the next of them.
  void ScanFast(std::uint32_t start) {
    stop_ = false;
    std::uint32_t i = start;
    while (i < length_) {
      ScanByte(i);
      if (stop_) return;
      if (depth_ >= 2 && static_cast<std::uint32_t>(depth_ - 2) >= closes_after_) return;
      if (records_ != nullptr && depth_ != 1 && !in_column_tag_ && !span_.seen) {
        i = NextTableTag();
        tags_ = TagTracker{};
        continue;
      }
      ++i;
      i = NextByteThatMatters(i);
    }
  }

  // The next table start, or at a depth above 0 the next table end tag when
  // it comes first; length_ when neither is left. Sets the count of end
  // tags from there on.
  std::uint32_t NextTableTag() {
    const std::uint32_t next_start = ordinal_ < table_count_ ? records_[ordinal_].position : length_;
    const std::uint32_t next_close_index = table_closes_ - closes_after_;
    if (depth_ > 0 && next_close_index < table_closes_ && close_positions_[next_close_index] < next_start) {
      return close_positions_[next_close_index];
    }
    if (ordinal_ < table_count_) closes_after_ = table_closes_ - records_[ordinal_].closes_before;
    return next_start;
  }

  // The next byte at or behind i whose scan can change the state: outside a
  // tag a '<', or a '>' while it can clear the column-tag flags; in a comment a
  // '-', inside a tag a '<', a '>' or the first letter of "colspan" or
  // "span". While a value reader reads, every byte matters.
  std::uint32_t NextByteThatMatters(std::uint32_t i) const {
    if (tags_.in_comment) return FindAnyOf<'-'>(doc_, i, length_);
    if (!tags_.in_tag) {
      if (in_column_tag_ || span_.seen) return FindAnyOf<'<', '>'>(doc_, i, length_);
      return FindAnyOf<'<'>(doc_, i, length_);
    }
    if (span_.Reading() || colspan_.Reading()) return i;
    if (LiteralScans) return i;
    return FindTagEvent<ByteSet<'>', 'c', 'C', 's', 'S'>, TableSeconds, ByteSet<>>(doc_, i, length_);
  }

  LiveState CaptureLiveState() const {
    LiveState s;
    s.excess = excess_;
    if (excess_ != 0 && colspan_.digit_seen) {
      s.first_digit = first_digit_;
      s.last_digit = last_digit_;
    }
    s.colspan_value = colspan_.value;
    s.flags = static_cast<std::uint8_t>(colspan_.seen | colspan_.digit_seen << 1 | colspan_.ended << 2 |
                                        in_column_tag_ << 3 | span_.seen << 4 | span_.digit_seen << 5 |
                                        span_.ended << 6);
    return s;
  }

  // At a table start taken for processing: at depth 0, stops the pass when
  // the pass before met this table start in the same state and wrote
  // nothing from it on; otherwise records it for the next pass.
  void MeetTableStart() {
    if (records_ == nullptr || ordinal_ >= table_count_) return;
    TableRecord& record = records_[ordinal_];
    if (depth_ != 0) {
      record.top_level = false;
      return;
    }
    const LiveState now = CaptureLiveState();
    if (record.top_level && record.clean && record.state == now) {
      stop_ = true;
      return;
    }
    record.state = now;
    record.top_level = true;
    record.writes_before = writes_;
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

  // One byte of the main scan.
  void ScanByte(std::uint32_t i) {
    switch (tags_.Step(doc_, i)) {
      case TagStep::kTagEnds:
        in_column_tag_ = false;
        span_.seen = false;
        return;
      case TagStep::kElsewhere:
        return;
      case TagStep::kInsideTag:
        break;
    }
    if (MatchLiteral(doc_, i, "<table")) {
      TableStart();
      if (stop_) return;
    }
    // Only the outermost processed table is analysed: cells of the tables
    // nested in it do not count for its rows.
    if (processing_ && depth_ == 1) {
      if (table_.row_count == 0) ColumnDefinitions(i);
      RowsAndCells(i);
    }
    if (MatchLiteral(doc_, i, "</table>")) {
      --closes_after_;
      if (depth_ > 0) --depth_;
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
    MeetTableStart();
    if (stop_) return;
    ++ordinal_;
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
  void ColumnDefinitions(std::uint32_t i) {
    if (MatchTagName(doc_, i, "<colgroup", 9) || MatchTagName(doc_, i, "<col", 4)) {
      ++table_.column_count;
      in_column_tag_ = true;
      span_.ended = false;
    }
    if (in_column_tag_) {
      table_.definitions_present = true;
      if (MatchLiteral(doc_, i, "span")) {
        span_.seen = true;
        span_.value = 0;
        span_.digit_seen = false;
      }
      if (span_.Reading() && span_.Feed(doc_, length_, i)) table_.column_count += span_.value - 1;
    }
    expected_width_ = table_.column_count;
  }

  void RowsAndCells(std::uint32_t i) {
    bool row_start = false;
    if (MatchTagName(doc_, i, "<tr", 3)) {
      ++table_.row_count;
      row_width_ = 0;
      row_start = true;
    }
    if (IsCellStart(doc_, i)) colspan_.Reset();
    if (table_.row_count == 1 && !table_.definitions_present) {
      FirstRowWidth(i);
      return;
    }
    if (row_start) CheckRow(i);
    if (excess_ != 0) Rewrite(i);
  }

  // The first row of a table without column definitions gives the width;
  // it is never compared or repaired itself.
  void FirstRowWidth(std::uint32_t i) {
    if (MatchLiteral(doc_, i, "colspan")) {
      colspan_.seen = true;
      colspan_.value = 0;
    }
    if (colspan_.Reading()) {
      if (colspan_.Feed(doc_, length_, i)) row_width_ += colspan_.value;
    } else if (!colspan_.seen && IsCellEnd(doc_, i)) {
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
    TagTracker tags;
    bool in_nested_table = false;
    bool row_ended = false;
    Count width = 0;
    bool row_has_colspan = false;
    for (std::uint32_t j = s; j < length_ && !row_ended; ++j) {
      if (fast_) j = NextRowByteThatMatters(tags, in_nested_table, j);
      if (j >= length_) break;
      if (tags.Step(doc_, j) != TagStep::kInsideTag) continue;
      if (in_nested_table) {
        if (MatchTagName(doc_, j, "</table", 7)) in_nested_table = false;
        continue;
      }
      if (MatchTagName(doc_, j, "<table", 6)) {
        in_nested_table = true;
        continue;
      }
      if (MatchTagName(doc_, j, "</tr", 4) || MatchTagName(doc_, j, "</table", 7)) {
        row_ended = true;
        continue;
      }
      if (IsCellStart(doc_, j)) colspan_.Reset();
      if (MatchLiteral(doc_, j, "colspan")) {
        colspan_.seen = true;
        row_has_colspan = true;
        colspan_.value = 0;
      }
      if (colspan_.Reading()) {
        if (colspan_.Feed(doc_, length_, j)) width += colspan_.value;
      } else if (!colspan_.seen && IsCellEnd(doc_, j)) {
        ++width;
      }
    }
    if (row_has_colspan && IsGreater(width, expected_width_)) excess_ = width - expected_width_;
    colspan_.Reset();
  }

  // As NextByteThatMatters, for the row check: outside a tag only a '<'
  // matters, and inside a nested table only a '<' or '>'.
  std::uint32_t NextRowByteThatMatters(const TagTracker& tags, bool in_nested_table, std::uint32_t j) const {
    if (tags.in_comment) return FindAnyOf<'-'>(doc_, j, length_);
    if (!tags.in_tag) return FindAnyOf<'<'>(doc_, j, length_);
    if (in_nested_table) return FindAnyOf<'<', '>'>(doc_, j, length_);
    if (colspan_.Reading()) return j;
    if (LiteralScans) return j;
    return FindTagEvent<ByteSet<'>', 'c', 'C'>, TableSeconds, ByteSet<>>(doc_, j, length_);
  }

  // Finds the next "colspan" value of the row and lowers it by the excess.
  // There is no '>' test here: digits that run up to the tag's '>' end at
  // the first byte of the next tag.
  void Rewrite(std::uint32_t i) {
    if (MatchLiteral(doc_, i, "colspan")) colspan_.seen = true;
    if (!colspan_.Reading()) return;
    const std::uint8_t b = doc_[i];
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
    const int size = std::snprintf(format_, kFormatSize, "%d", static_cast<std::int32_t>(value));
    const std::uint32_t text_length = size < 0 ? 0 : static_cast<std::uint32_t>(size);
    for (std::uint32_t k = first_digit_; k <= last_digit_; ++k) {
      const std::uint32_t at = k - first_digit_;
      const auto c = at < text_length ? static_cast<std::uint8_t>(format_[at]) : std::uint8_t{' '};
      doc_[k] = IsDigit(c) ? c : std::uint8_t{' '};
    }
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

  // The fast form's own state.
  bool fast_ = false;
  TableRecord* records_ = nullptr;
  std::uint32_t* close_positions_ = nullptr;
  std::uint32_t table_count_ = 0;
  std::uint32_t ordinal_ = 0;  // table starts seen so far, skipped ones counted
  std::uint32_t writes_ = 0;   // value rewrites of all passes so far
  std::uint32_t table_closes_ = 0;  // table end tags of the document
  std::uint32_t closes_after_ = 0;  // table end tags from the scan position on
  bool stop_ = false;

 public:
  void UseFastRowCheck() { fast_ = true; }
};

}  // namespace

bool CheckColSpan(std::uint8_t* buffer, std::uint32_t length) {
  auto* format = static_cast<char*>(platform::AllocateZeroed(kFormatSize));
  if (format == nullptr) return false;
  ColSpanRepair repair(buffer, length, format);
  repair.UseFastRowCheck();
  std::uint32_t closes = 0;
  const std::uint32_t tables = repair.CountTableStarts(closes);
  // The records stay within twice the document; without them (too many
  // tables) every pass goes on byte by byte. Like every working buffer,
  // a record buffer that cannot be allocated fails the call.
  TableRecord* records = nullptr;
  std::uint32_t* close_positions = nullptr;
  const std::uint64_t record_bytes = std::uint64_t{tables} * sizeof(TableRecord) + std::uint64_t{closes} * 4;
  if (tables != 0 && record_bytes <= 2ull * length) {
    records = static_cast<TableRecord*>(platform::AllocateZeroed(tables * sizeof(TableRecord)));
    close_positions = static_cast<std::uint32_t*>(platform::AllocateZeroed(closes * 4 + 4));
    if (records == nullptr || close_positions == nullptr) {
      platform::FreeMemory(records);
      platform::FreeMemory(close_positions);
      platform::FreeMemory(format);
      return false;
    }
  }
  repair.RunFast(records, tables, close_positions);
  platform::FreeMemory(close_positions);
  platform::FreeMemory(records);
  platform::FreeMemory(format);
  return true;
}

bool CheckColSpanLiteral(std::uint8_t* buffer, std::uint32_t length) {
  auto* format = static_cast<char*>(platform::AllocateZeroed(kFormatSize));
  if (format == nullptr) return false;
  ColSpanRepair repair(buffer, length, format);
  repair.Run();
  platform::FreeMemory(format);
  return true;
}

}  // namespace vormik
