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

// As CheckColSpan, in the literal form.
inline bool CheckColSpanLiteral(std::uint8_t* buffer, std::uint32_t length) {
  return RepairColSpans<ColSpanForm::kLiteral>(buffer, length);
}

}  // namespace vormik
