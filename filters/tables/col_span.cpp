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
// Result: false only when the format buffer cannot be allocated; the
// document in the buffer is then unchanged.
//
// Cost: pass p analyses the tables from the (p + 1)-th table start tag on,
// so a document with T tables takes T + 1 passes over its whole length, and
// each compared row is read a second time by the row check: the work grows
// with tables times length. The pieces below (the pass loop, the table
// state, the row check, the value reader and the rewrite) are kept apart so
// that a faster form can be checked against this one byte for byte.
#include <cstdio>

#include "filters/filters.h"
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

 private:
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
    if (MatchLiteral(doc_, i, "<table")) TableStart();
    // Only the outermost processed table is analysed: cells of the tables
    // nested in it do not count for its rows.
    if (processing_ && depth_ == 1) {
      if (table_.row_count == 0) ColumnDefinitions(i);
      RowsAndCells(i);
    }
    if (depth_ > 0 && MatchLiteral(doc_, i, "</table>")) --depth_;
  }

  // A table start tag: passed over while the skip counter runs down,
  // otherwise taken for processing; depth counts processed tables only.
  void TableStart() {
    if (skip_ > 0) {
      --skip_;
      processing_ = false;
      return;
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
};

}  // namespace

bool CheckColSpan(std::uint8_t* buffer, std::uint32_t length) {
  auto* format = static_cast<char*>(platform::AllocateZeroed(kFormatSize));
  if (format == nullptr) return false;
  ColSpanRepair repair(buffer, length, format);
  repair.Run();
  platform::FreeMemory(format);
  return true;
}

}  // namespace vormik
