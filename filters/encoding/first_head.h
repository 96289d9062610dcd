// The first head tag of a document, for the declaration scans that follow
// the one-ahead tag tracking (OneAheadTagTracker) and have nothing to test
// before it. Used by charset.cpp ("<head") and charset_declaration.cpp
// ("<head>"); tested through them by tests/charset_test.cpp,
// tests/charset_declaration_test.cpp and tests/fast_scans_test.cpp.
#pragma once

#include <cstdint>

#include "frame/byte_search.h"
#include "frame/scanner.h"
#include "frame/tag_tracking.h"

namespace vormik {

// The first position of doc[0..n) at which `head` (a lower-case literal
// that begins with "<h", capitals folded) starts, n when there is none,
// and whether the one-ahead tracking is in a comment when it reaches it.
// Up to there no test of the scans can hold, and of the tracking's state
// only in-comment carries over: the '<' of the tag sets in-tag. A comment
// opens at a '<' followed by "!--", in a tag or not, and ends at the first
// closer "-->" behind its "!" (in-tag stays set through a comment, so every
// closer is seen); a head tag inside a comment counts too.
struct FirstHead {
  std::uint32_t at;
  bool in_comment;
};

inline FirstHead FindFirstHead(const std::uint8_t* doc, std::uint32_t n, const char* head) {
  std::uint32_t i = 0;
  while (i < n) {
    i = FindTagEvent<ByteSet<>, ByteSet<'h', 'H', '!'>, ByteSet<>>(doc, i, n);
    if (i >= n) break;
    if (MatchLiteral(doc, i, head)) return {i, false};
    if (!IsCommentMarker(doc, i + 1, kCommentOpener)) {
      ++i;
      continue;
    }
    // In the comment: one search for a '<' followed by 'h' or 'H' and for
    // the '>' of its closer. No '>' stands before i + 4 (the opener's
    // "--" does), so a '>' behind "--" ends the closer "-->" at k - 2,
    // which begins behind the '!'; a '<' found before that '>' stands
    // before the closer's first '-'.
    std::uint32_t k = i + 1;
    for (;; ++k) {
      k = FindTagEvent<ByteSet<'>'>, ByteSet<'h', 'H'>, ByteSet<>>(doc, k, n);
      if (k >= n) return {n, false};
      if (doc[k] != '>') {
        if (MatchLiteral(doc, k, head)) return {k, true};
      } else if (doc[k - 1] == '-' && doc[k - 2] == '-') {
        break;
      }
    }
    i = k - 2;
  }
  return {n, false};
}

}  // namespace vormik
