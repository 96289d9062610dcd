// Tested by tests/delete_select_comment_test.cpp and tests/leave_select_comment_test.cpp.
#include "filters/cleanup/marker_sections.h"

#include <cstring>

#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/tag_tracking.h"

namespace vormik {
namespace {

struct Marker {
  const std::uint8_t* bytes;
  std::uint32_t length;
};

// The first position p >= from at which the marker occurs (p + length <= n),
// or n when it occurs nowhere behind `from`: the marker tested at every
// position in turn. This is the literal form; FindMarker gives the same.
std::uint32_t FindMarkerLiteral(const std::uint8_t* doc, std::uint32_t n, std::uint32_t from, Marker marker) {
  if (marker.length > n) return n;
  const std::uint32_t last = n - marker.length;
  for (std::uint32_t p = from; p <= last; ++p) {
    if (std::memcmp(doc + p, marker.bytes, marker.length) == 0) return p;
  }
  return n;
}

// FindMarkerLiteral's answer, with the positions that cannot hold the marker
// passed over many at a time: the next one that holds the marker's first
// byte is looked for, and the rest compared there. Where those first bytes
// lie close together (a run of '<' against "<!--", a line break every few
// bytes), a marker of two bytes or more is looked for 64 positions a step by
// its first two bytes and its last byte together (so that a run of bytes
// that agree with the marker's start, such as "<!--<!--" against
// "<!--cut-->", leaves no position to compare), for as long as each step
// holds two of its first bytes or more; sparser ones go back to the one-byte
// search.
std::uint32_t FindMarker(const std::uint8_t* doc, std::uint32_t n, std::uint32_t from, Marker marker) {
  if (marker.length > n) return n;
  const std::uint32_t last = n - marker.length;
  std::uint32_t p = from;
#if defined(VORMIK_HAVE_SSE2)
  std::uint32_t previous = from;
#endif
  while (p <= last) {
    const void* hit = std::memchr(doc + p, marker.bytes[0], last - p + 1);
    if (hit == nullptr) return n;
    p = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - doc);
    if (std::memcmp(doc + p + 1, marker.bytes + 1, marker.length - 1) == 0) return p;
    ++p;
#if defined(VORMIK_HAVE_SSE2)
    if (marker.length >= 2 && p - previous <= 64) {
      const __m128i first = _mm_set1_epi8(static_cast<char>(marker.bytes[0]));
      const __m128i second = _mm_set1_epi8(static_cast<char>(marker.bytes[1]));
      // The marker's last byte; for a marker of two bytes, its second again.
      const std::uint32_t back = marker.length - 1;
      const __m128i final_byte = _mm_set1_epi8(static_cast<char>(marker.bytes[back]));
      // A step's candidates p .. p + 63 lie before `last`, so each one's
      // marker fits in n, and the step reads no byte behind p + 63 + back,
      // the last byte of the last candidate's marker.
      while (p <= last && last - p >= 64) {
        const std::uint8_t* q = doc + p;
        const __m128i a = _mm_cmpeq_epi8(detail::Load16(q), first);
        const __m128i b = _mm_cmpeq_epi8(detail::Load16(q + 16), first);
        const __m128i c = _mm_cmpeq_epi8(detail::Load16(q + 32), first);
        const __m128i d = _mm_cmpeq_epi8(detail::Load16(q + 48), first);
        const std::uint64_t firsts = detail::Bits64(a, b, c, d);
        std::uint64_t pairs =
            firsts & detail::Bits64(_mm_cmpeq_epi8(detail::Load16(q + 1), second),
                                    _mm_cmpeq_epi8(detail::Load16(q + 17), second),
                                    _mm_cmpeq_epi8(detail::Load16(q + 33), second),
                                    _mm_cmpeq_epi8(detail::Load16(q + 49), second));
        // The last byte only where the first two agree.
        if (pairs != 0 && back >= 2) {
          pairs &= detail::Bits64(_mm_cmpeq_epi8(detail::Load16(q + back), final_byte),
                                  _mm_cmpeq_epi8(detail::Load16(q + back + 16), final_byte),
                                  _mm_cmpeq_epi8(detail::Load16(q + back + 32), final_byte),
                                  _mm_cmpeq_epi8(detail::Load16(q + back + 48), final_byte));
        }
        while (pairs != 0) {
          const std::uint32_t at = p + detail::LowestBit(pairs);
          if (std::memcmp(doc + at + 2, marker.bytes + 2, marker.length - 2) == 0) return at;
          pairs &= pairs - 1;
        }
        p += 64;
        if ((firsts & (firsts - 1)) == 0) break;
      }
    }
    previous = p;
#endif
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
  const auto find = LiteralScans ? FindMarkerLiteral : FindMarker;  // a thread-local: read once
  std::uint32_t i = 0;
  while (i < loaded) {
    // Outside a section: up to the next start marker.
    const std::uint32_t section_start = find(doc, loaded, i, start_marker);
    if (!keep_sections) copy(i, section_start);
    if (section_start == loaded) break;
    // Inside: up to the end of the next end marker, searched from the start
    // marker's first byte; a section that does not close runs to the end.
    const std::uint32_t close = find(doc, loaded, section_start, end_marker);
    const std::uint32_t section_end = close == loaded ? loaded : close + end_marker.length;
    if (keep_sections) copy(section_start, section_end);
    i = section_end;
  }

  // Bytes are copied in document order, so the zero bytes behind the
  // document, when copied, are the last ones written.
  return FilterRun::Written(own_written);
}

}  // namespace vormik
