// Tested by tests/delete_select_comment_test.cpp and tests/leave_select_comment_test.cpp.
#include "filters/cleanup/marker_sections.h"

#include <cstring>

#include "frame/document.h"

namespace vormik {
namespace {

struct Marker {
  const std::uint8_t* bytes;
  std::uint32_t length;
};

// The first position p >= from at which the marker occurs (p + length <= n),
// or n when it occurs nowhere behind `from`. The same as testing the marker
// at every position in turn, with the positions whose byte differs from the
// marker's first one passed over at once.
std::uint32_t FindMarker(const std::uint8_t* doc, std::uint32_t n, std::uint32_t from, Marker marker) {
  if (marker.length > n) return n;
  const std::uint32_t last = n - marker.length;
  std::uint32_t p = from;
  while (p <= last) {
    const void* hit = std::memchr(doc + p, marker.bytes[0], last - p + 1);
    if (hit == nullptr) return n;
    p = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - doc);
    if (std::memcmp(doc + p + 1, marker.bytes + 1, marker.length - 1) == 0) return p;
    ++p;
  }
  return n;
}

// A marker length as the interface reads it: the low 16 bits, signed.
std::int32_t MarkerLength(std::int32_t length) { return static_cast<std::int16_t>(length); }

}  // namespace

FilterRun CopySections(Document& document, const std::uint8_t* start, std::int32_t start_length,
                       const std::uint8_t* end, std::int32_t end_length, SectionBytes sections) {
  // Every marker must move the scan forward: an empty or negative length,
  // or a missing marker, gives the failure result and no output.
  const std::int32_t start_count = MarkerLength(start_length);
  const std::int32_t end_count = MarkerLength(end_length);
  if (start == nullptr || end == nullptr || start_count <= 0 || end_count <= 0) return FilterRun::Refused();
  const std::uint32_t loaded = document.loaded();
  // Each byte of the document is copied at most once.
  std::uint8_t* const out = document.Room(loaded);
  if (out == nullptr) return FilterRun::Refused();

  const Marker start_marker{start, static_cast<std::uint32_t>(start_count)};
  const Marker end_marker{end, static_cast<std::uint32_t>(end_count)};
  const std::uint8_t* doc = document.text();
  // The document's own bytes; the two zero bytes behind them are scanned
  // (a marker may end in them) but never counted into the output.
  const std::uint32_t own = document.own_length();
  std::uint32_t o = 0;
  std::uint32_t own_written = 0;
  const auto copy = [&](std::uint32_t from, std::uint32_t to) {
    std::memcpy(out + o, doc + from, to - from);
    o += to - from;
    own_written += (to < own ? to : own) - (from < own ? from : own);
  };

  const bool keep_sections = sections == SectionBytes::kKept;
  std::uint32_t i = 0;
  while (i < loaded) {
    // Outside a section: up to the next start marker.
    const std::uint32_t section_start = FindMarker(doc, loaded, i, start_marker);
    if (!keep_sections) copy(i, section_start);
    if (section_start == loaded) break;
    // Inside: up to the end of the next end marker, searched from the start
    // marker's first byte; a section that does not close runs to the end.
    const std::uint32_t close = FindMarker(doc, loaded, section_start, end_marker);
    const std::uint32_t section_end = close == loaded ? loaded : close + end_marker.length;
    if (keep_sections) copy(section_start, section_end);
    i = section_end;
  }

  // Bytes are copied in document order, so the zero bytes behind the
  // document, when copied, are the last ones written.
  return FilterRun::Written(own_written);
}

}  // namespace vormik
