// Keeping of marker-delimited sections.
//
// Keeps only the sections, each from the first byte of a start marker through
// the last byte of the next end marker, written one right after the other
// with nothing between them; a section that does not close keeps everything
// to the end of the document. The markers are the caller's bytes, compared
// exactly; tags and comments play no part.
// Result: 1 (the output is written, empty when no section is found);
// failure without output when a marker is missing or its length, read in its
// low 16 bits as a signed number, is below 1.
// Cost: one forward walk of the document (a marker compared at each position
// that holds its first byte), no working buffer.
// Tested by tests/leave_select_comment_test.cpp.
#include "filters/cleanup/marker_sections.h"
#include "filters/filters.h"

namespace vormik {

FilterRun core::LeaveSelectCommentData(Document& document, const std::uint8_t* start, std::int32_t start_length,
                                       const std::uint8_t* end, std::int32_t end_length) {
  return CopySections(document, start, start_length, end, end_length, SectionBytes::kKept);
}

}  // namespace vormik
