// The scan shared by the two marker-section filters.
//
// A section runs from the first byte of a start marker through the last byte
// of the next end marker; the end marker is looked for from the start
// marker's first byte on, so one that lies inside the start marker closes
// the section at once. Sections do not nest, and the search for the next
// start marker resumes right behind an end marker. Markers are any bytes,
// compared exactly; a marker occurs at i only when it fits in the L bytes of
// the loaded document.
#pragma once

#include <cstdint>

#include "frame/document.h"
#include "frame/filter_run.h"

namespace vormik {

enum class SectionBytes { kDropped, kKept };

// Copies the loaded document to its result room, keeping either the bytes
// outside every section (kDropped) or the bytes of the sections, markers
// included (kKept). The lengths are read in their low
// 16 bits as signed numbers and must be 1 or more, and both markers must be
// there; otherwise nothing is written. The output counts the document's own
// bytes only, never the two zero bytes behind it.
FilterRun CopySections(Document& document, const std::uint8_t* start, std::int32_t start_length,
                       const std::uint8_t* end, std::int32_t end_length, SectionBytes sections);

}  // namespace vormik
