// The tag tracking of the declaration scans (character-set detection and the
// declaration check): it looks one byte ahead, so that a tag ends at the byte
// before its '>' and a comment at the byte before its closer.
#pragma once

#include <cstdint>

#include "frame/scanner.h"

namespace vormik {

enum class AheadStep {
  kOutside,  // not in a tag: the byte is not examined
  kTagEnds,  // the next byte is the tag's '>' (outside a comment): in-tag is now clear
  kExamine,  // in a tag, its '>' not next: the scan's tests run here
};

// At position i of doc[0..n), bytes past n reading as zero:
//   1. a '<' sets in-tag, and "!--" right behind it sets in-comment (a '<'
//      never clears it); elsewhere, with in-tag clear, kOutside;
//   2. a closer "-->" starting at i + 1 clears in-comment;
//   3. a '>' at i + 1 with in-comment clear ends the tag: kTagEnds.
// Inside a comment a '>' ends nothing, so the tags in it are examined.
struct OneAheadTagTracker {
  bool in_tag = false;
  bool in_comment = false;

  AheadStep Step(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i) {
    if (doc[i] == '<') {
      in_tag = true;
      if (IsCommentMarker(doc, i + 1, kCommentOpener)) in_comment = true;
    } else if (!in_tag) {
      return AheadStep::kOutside;
    }
    if (i + 1 >= n) return AheadStep::kExamine;
    if (IsCommentMarker(doc, i + 1, kCommentCloser)) in_comment = false;
    if (doc[i + 1] == '>' && !in_comment) {
      in_tag = false;
      return AheadStep::kTagEnds;
    }
    return AheadStep::kExamine;
  }
};

}  // namespace vormik
