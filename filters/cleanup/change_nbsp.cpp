// Non-breaking-space replacement.
//
// Replaces every "&nbsp;" (capitals folded) whose '&' lies in the text by one
// space (0x20). Tags and comments are copied as they are: a tag from its '<'
// up to the byte before the '>' that ends it, a comment from "<!--" through
// the byte before its "-->"; a '<' that meets no '>' keeps everything behind
// it. No other entity is touched.
// Result: 1 (the output is written, whether or not anything was replaced).
// Cost: one forward walk of the document, no working buffer: the walk visits
// only the entities and the comment openers, 64 positions at a time, and
// passes over a comment in one search for its closer.
// Tested by tests/change_nbsp_test.cpp (the cursor by tests/ahead_cursor_test.cpp).
#include <cstring>

#include "filters/cleanup/copy_until.h"
#include "filters/filters.h"
#include "frame/ahead_cursor.h"
#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/scanner.h"
#include "frame/tag_tracking.h"

namespace vormik {
namespace {

// The one-ahead tracking (OneAheadTagTracker) as the rules state it, every
// byte stepped. Returns the output's length, the closing zeros included.
std::uint32_t ReplaceSteppingEveryByte(const std::uint8_t* doc, std::uint32_t loaded, std::uint8_t* out) {
  // A tag's state ends at the byte before its '>', a comment's at the byte
  // before its "-->".
  OneAheadTagTracker tags;
  std::uint32_t o = 0;
  std::uint32_t i = 0;
  // The output takes the document's bytes unchanged but for the entities:
  // the bytes from `copied` up to an entity are copied at once.
  std::uint32_t copied = 0;
  while (i < loaded) {
    // Outside a tag only a '<' changes the tracking and only a '&' can begin
    // the entity.
    if (!tags.in_tag) {
      while (i < loaded && doc[i] != '<' && doc[i] != '&') ++i;
    }
    if (i == loaded) break;
    // The entity is replaced only where its '&' lies outside tags and
    // comments: where the tracking examines nothing, or ends a tag at the
    // byte before its '>'.
    if (tags.Step(doc, loaded, i) != AheadStep::kExamine && MatchLiteral(doc, i, "&nbsp;")) {
      CopyTo(doc, i, copied, out, o);
      out[o++] = ' ';
      i += LiteralLength("&nbsp;");
      copied = i;
    } else {
      ++i;
    }
  }
  CopyTo(doc, loaded, copied, out, o);
  return o;
}

// The positions at which the fast walk has something to do: a '&' followed
// by 'n' or 'N', and a '<' followed by "!-" (which may open a comment). Each
// test reads two bytes behind its position; no entity or opener begins where
// those lie at n or beyond (the document ends in two zero bytes).
bool IsEntityOrOpener(const std::uint8_t* p) {
  return (p[0] == '&' && (p[1] | 0x20) == 'n') || (p[0] == '<' && p[1] == '!' && p[2] == '-');
}

#if defined(VORMIK_HAVE_SSE2)
struct EntityOrOpenerLanes {
  __m128i operator()(const std::uint8_t* p) const {
    const __m128i here = detail::Load16(p);
    const __m128i next = detail::Load16(p + 1);
    const __m128i after = detail::Load16(p + 2);
    const __m128i entity = _mm_and_si128(detail::Matches<'&'>(here), detail::Matches<'n'>(_mm_or_si128(next, _mm_set1_epi8(0x20))));
    const __m128i opener = _mm_and_si128(_mm_and_si128(detail::Matches<'<'>(here), detail::Matches<'!'>(next)), detail::Matches<'-'>(after));
    return _mm_or_si128(entity, opener);
  }
};
#else
struct EntityOrOpenerLanes {};
#endif

struct FindEntityOrOpener {
  std::uint32_t operator()(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) const {
    for (; i < n && n - i >= 3; ++i) {
      if (IsEntityOrOpener(doc + i)) return i;
    }
    return n;
  }
};

// CopyTo for the short runs of text between entities that lie close
// together: up to 16 bytes by two words, each read and written within the
// run (the second one ending where the run ends), so that no byte behind
// the run is touched.
inline void CopyRun(const std::uint8_t* doc, std::uint32_t stop, std::uint32_t& i, std::uint8_t* out,
                    std::uint32_t& o) {
  const std::uint32_t count = stop - i;
  if (count >= 8 && count <= 16) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, doc + i, 8);
    std::memcpy(&tail, doc + stop - 8, 8);
    std::memcpy(out + o, &head, 8);
    std::memcpy(out + o + count - 8, &tail, 8);
    o += count;
    i = stop;
    return;
  }
  CopyTo(doc, stop, i, out, o);
}

// The same output, from the entities and the comments alone. Outside
// comments the tracking's in-tag at a position is set by the last '<' before
// it and cleared by a '>' behind that '<' (the step before a '>' ends the
// tag), so at an entity it is read from the last '<' or '>' passed over. An
// entity is replaced only where in-tag is clear: where the tracking ends a
// tag its '&' stands right before a '>', and no entity begins there. A
// comment opener is stepped as the rules step it; the comment's bytes
// replace nothing, and behind its closer "-->" in-tag and in-comment are
// clear.
std::uint32_t ReplaceAtEntities(const std::uint8_t* doc, std::uint32_t loaded, std::uint8_t* out) {
  HitWindow<2, EntityOrOpenerLanes, FindEntityOrOpener> next(doc, loaded);
  bool in_tag = false;
  std::uint32_t o = 0;
  std::uint32_t copied = 0;
  // The tracking's state is known at `from`, and no comment is open there.
  std::uint32_t from = 0;
  while (from < loaded) {
    const std::uint32_t at = next.Next(from);
    if (at >= loaded) break;
    for (std::uint32_t k = at; k > from; --k) {
      if (doc[k - 1] == '<' || doc[k - 1] == '>') {
        in_tag = doc[k - 1] == '<';
        break;
      }
    }
    if (doc[at] == '<') {
      in_tag = true;
      from = at + 1;
      if (IsCommentMarker(doc, at + 1, kCommentOpener)) {
        // The closer can begin at the '!''s second byte behind it.
        const std::uint32_t closer = NextCommentCloser(doc, at + 2, loaded);
        if (closer >= loaded) break;
        in_tag = false;
        from = closer + LiteralLength("-->");
      }
      continue;
    }
    static constexpr WordLiteral kEntity{"&nbsp;"};
    if (!in_tag && MatchWordLiteral(doc, loaded, at, kEntity)) {
      CopyRun(doc, at, copied, out, o);
      out[o++] = ' ';
      copied = at + LiteralLength("&nbsp;");
      from = copied;
    } else {
      from = at + 1;
    }
  }
  CopyTo(doc, loaded, copied, out, o);
  return o;
}

}  // namespace

FilterRun core::ChangeNbsp(Document& document) {
  const std::uint32_t loaded = document.loaded();
  // The output is never longer than the document.
  std::uint8_t* out = document.Room(loaded);
  if (out == nullptr) return FilterRun::Refused();
  const std::uint8_t* doc = document.text();
  const std::uint32_t o = LiteralScans ? ReplaceSteppingEveryByte(doc, loaded, out) : ReplaceAtEntities(doc, loaded, out);
  // The two zero bytes behind the document are copied last; they are not
  // part of the output.
  return FilterRun::Written(o - kClosingZeros);
}

}  // namespace vormik
