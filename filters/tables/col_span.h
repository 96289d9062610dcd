// The column span repair in either of its two forms. CheckColSpan
// (filters.h) is the skipping form; the literal form makes every pass over
// the whole text, byte by byte, as the rules read, and is the reference the
// tests and the fuzz target hold the skipping form against.
#pragma once

#include <cstdint>

namespace vormik {

enum class ColSpanForm {
  kLiteral,   // every pass over every byte of the text
  kSkipping,  // passes that start at their table, skip by the table records and stop early
};

// Repairs the document in `buffer` (its bytes and two zero bytes, `length`
// bytes in all) in place, as CheckColSpan does. `stepped`, when given,
// receives the number of bytes the rule stepped, in the main scans and the
// row checks together: the measure of the form's work. Returns false when a
// working buffer cannot be allocated; the buffer is then unchanged.
template <ColSpanForm kForm>
bool RepairColSpans(std::uint8_t* buffer, std::uint32_t length, std::uint64_t* stepped = nullptr);

extern template bool RepairColSpans<ColSpanForm::kLiteral>(std::uint8_t*, std::uint32_t, std::uint64_t*);
extern template bool RepairColSpans<ColSpanForm::kSkipping>(std::uint8_t*, std::uint32_t, std::uint64_t*);

// The tag literals the repair reads at a '<', as bits: "<table",
// "<table" with a tag-name delimiter behind it (CR, LF, space or '>'),
// "<tr", "</tr" and "</table" each with a delimiter, "</table>", "<td" or
// "<th" with a delimiter, "</td" or "</th", and "<colgroup" or "<col" with
// a delimiter. Letters match in either case.
struct TagLiterals {
  static constexpr std::uint32_t kTableStart = 1u << 0;
  static constexpr std::uint32_t kTableStartName = 1u << 1;
  static constexpr std::uint32_t kRowStart = 1u << 2;
  static constexpr std::uint32_t kRowEnd = 1u << 3;
  static constexpr std::uint32_t kTableEndName = 1u << 4;
  static constexpr std::uint32_t kTableEnd = 1u << 5;
  static constexpr std::uint32_t kCellStart = 1u << 6;
  static constexpr std::uint32_t kCellEnd = 1u << 7;
  static constexpr std::uint32_t kColumnTag = 1u << 8;
};

// The TagLiterals bits at the '<' at p of `buffer` (as for RepairColSpans,
// `length` bytes with the two closing zero bytes; p < length - 2), as the
// form's passes find them: the literal form matches each literal in full,
// the skipping form reads each byte behind the '<' once.
std::uint32_t TagLiteralsAt(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t p, ColSpanForm form);

// As CheckColSpan, in the literal form.
inline bool CheckColSpanLiteral(std::uint8_t* buffer, std::uint32_t length) {
  return RepairColSpans<ColSpanForm::kLiteral>(buffer, length);
}

}  // namespace vormik
