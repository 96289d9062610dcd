// The walk of a filter that reads nothing between its elements: from one
// start tag that can begin an element to the next, each comment passed over
// whole.
// Tested with the filters that use it (tests/link_tag_test.cpp,
// tests/img_tag_test.cpp) and against their literal scans by
// tests/fast_scans_test.cpp and the extraction and removal fuzz targets.
#pragma once

#include <cstdint>

#include "frame/byte_search.h"
#include "frame/scanner.h"

namespace vormik {

// Calls visit(i) at each '<' outside a comment that is followed by one of
// Seconds (a LiteralSeconds set, whose '!' lets the walk see the comment
// openers, which it takes itself; a "<!" that opens no comment is passed to
// visit like the others), and goes on from the position visit returns
// (i + 1 when it reads nothing more). A comment ends at the first closer
// "-->" behind its opener, which may begin on the opener's own dashes
// ("<!-->"); the '>' of the closer ends nothing that such a filter reads.
// A '<' stands at least two bytes before n.
template <class Seconds, class Visit>
void WalkStartTags(const std::uint8_t* doc, std::uint32_t n, Visit&& visit) {
  std::uint32_t i = 0;
  while (i < n) {
    i = FindTagEvent<ByteSet<>, Seconds, ByteSet<>>(doc, i, n);
    if (i >= n) break;
    if (IsCommentMarker(doc, i + 1, kCommentOpener)) {
      const std::uint32_t closer = NextCommentCloser(doc, i + 2, n);
      i = closer >= n ? n : closer + LiteralLength("-->");
      continue;
    }
    i = visit(i);
  }
}

}  // namespace vormik
