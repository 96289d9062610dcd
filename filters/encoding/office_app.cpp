// Office generator detection.
//
// Tells which office application produced a document from its generator
// meta tag, searching the document from its first byte up to the first
// "</head>": within one tag, in this order, "meta " (with its space),
// "name", '=', "generator", "content", '=' (the chain of the generator tag,
// each link a folded prefix match anywhere behind the one before), and then
// in the value, up to its second double quotation mark or the tag's end, the
// first position at which "word" (1), "excel" (2) or "powerpoint" (3)
// begins. Returns that VORMIK_OFFICE_ code, or 0 when no tag qualifies.
// Inside a comment the chain does not advance. Writes nothing.
// Cost: one forward walk that stops at "</head>" or at the first name found,
// stepping only the positions at which a step can change something (found
// 64 bytes at a time); no allocation. CheckOfficeAppHead makes the walk over
// the first bytes of a document and says whether they decide it.
// Tested by tests/office_app_test.cpp.
#include <optional>

#include "filters/filters.h"
#include "frame/ahead_cursor.h"
#include "frame/byte_search.h"
#include "frame/scanner.h"
#include "vormik.h"

namespace vormik {
namespace {

// The chain of the generator tag: the links found so far in the current
// tag, each tried only once the one before it is set; a tag end clears it.
struct GeneratorChain {
  bool meta_seen = false;
  bool name_seen = false;
  bool name_equals_seen = false;
  bool generator_seen = false;
  bool content_seen = false;
  bool content_equals_seen = false;
  std::uint32_t quotes = 0;  // double quotation marks of the value seen

  // Tries the first unset link at i, or, with all six set, the names in the
  // value. Returns a VORMIK_OFFICE_ code when the value names an application.
  std::int32_t Advance(const std::uint8_t* doc, std::uint32_t i) {
    const std::uint8_t ch = doc[i];
    if (!meta_seen) {
      meta_seen = MatchLiteral(doc, i, "meta ");
    } else if (!name_seen) {
      name_seen = MatchLiteral(doc, i, "name");
    } else if (!name_equals_seen) {
      name_equals_seen = ch == '=';
    } else if (!generator_seen) {
      generator_seen = MatchLiteral(doc, i, "generator");
    } else if (!content_seen) {
      content_seen = MatchLiteral(doc, i, "content");
    } else if (!content_equals_seen) {
      content_equals_seen = ch == '=';
    } else {
      if (ch == '"') ++quotes;
      if (quotes <= 1) {
        if (MatchLiteral(doc, i, "word")) return VORMIK_OFFICE_WORD;
        if (MatchLiteral(doc, i, "excel")) return VORMIK_OFFICE_EXCEL;
        if (MatchLiteral(doc, i, "powerpoint")) return VORMIK_OFFICE_POWERPOINT;
      }
    }
    return VORMIK_OFFICE_NONE;
  }

  // The link tried next: 0 for "meta " up to 6 for the names in the value.
  int Stage() const {
    if (!meta_seen) return 0;
    if (!name_seen) return 1;
    if (!name_equals_seen) return 2;
    if (!generator_seen) return 3;
    if (!content_seen) return 4;
    if (!content_equals_seen) return 5;
    return 6;
  }
};

// The positions that the scan must step; at every other one a step changes
// nothing. "</head>" is tried at every '<', but only a '<' followed by "/h"
// can begin it, and only a '<' followed by "!-" can open a comment.
//   - In a comment, only the byte before a closer "-->" can change a flag
//     (in-tag stays set through a comment).
//   - In a tag with the chain started (a tag end clears the chain, so a
//     started chain means in-tag is set): the tag's '>', a '<' that can open
//     a comment, and the bytes that can begin the chain's next link. Any
//     other '<' only sets in-tag again.
//   - With the chain not started, a tag end clears nothing and a '<' that
//     opens no comment only sets in-tag: the scan needs only those '<' and
//     an "me" that can begin "meta ", and at such an 'm' in-tag is brought
//     up to date from the last '<' or '>' passed over (a '<' sets it, a '>'
//     clears it, whether or not in a tag).
// Each test reads at most two bytes behind its position, and a position
// whose bytes behind lie at n or beyond begins nothing (the document ends
// in two zero bytes).
class GeneratorCursor {
 public:
  GeneratorCursor(const std::uint8_t* doc, std::uint32_t n) : doc_(doc), n_(n), unstarted_(doc, n), comment_(doc, n) {}

  // The first position at or behind `from` to be stepped, the scan having
  // stepped from - 1 last (n when there is none).
  std::uint32_t Next(std::uint32_t from, CloserAheadTagTracker& tags, const GeneratorChain& chain) {
    if (tags.in_comment) return InComment(from);
    switch (chain.Stage()) {
      case 0: return Unstarted(from, tags);
      case 1: return InTag<'n', 'N'>(from);
      case 2: return InTag<'='>(from);
      case 3: return InTag<'g', 'G'>(from);
      case 4: return InTag<'c', 'C'>(from);
      case 5: return InTag<'='>(from);
      default: return InTag<'"', 'w', 'W', 'e', 'E', 'p', 'P'>(from);
    }
  }

 private:
  static bool Folded(std::uint8_t b, std::uint8_t lower) { return (b | 0x20) == lower; }
  // A '<' that can begin "</head>" or a comment opener.
  static bool HeadEndOrOpener(const std::uint8_t* p) {
    return p[0] == '<' && ((p[1] == '/' && Folded(p[2], 'h')) || (p[1] == '!' && p[2] == '-'));
  }
  static bool HeadEnd(const std::uint8_t* p) { return p[0] == '<' && p[1] == '/' && Folded(p[2], 'h'); }
  static bool MetaStart(const std::uint8_t* p) { return Folded(p[0], 'm') && Folded(p[1], 'e'); }
  static bool CloserStart(const std::uint8_t* p) { return p[0] == '-' && p[1] == '-' && p[2] == '>'; }

  // The closer that ends the comment begins at i + 1 of the position i
  // stepped, behind `from`.
  std::uint32_t InComment(std::uint32_t from) {
    for (std::uint32_t p = from;; ++p) {
      p = comment_.Next(p);
      if (p >= n_) return n_;
      if (doc_[p] == '<') return p;
      if (p > from) return p - 1;
    }
  }

  std::uint32_t Unstarted(std::uint32_t from, CloserAheadTagTracker& tags) {
    const std::uint32_t p = unstarted_.Next(from);
    if (p >= n_) return n_;
    for (std::uint32_t k = p; k > from; --k) {
      const std::uint8_t b = doc_[k - 1];
      if (b == '<' || b == '>') {
        tags.in_tag = b == '<';
        break;
      }
    }
    return p;
  }

  template <std::uint8_t... kFirst>
  std::uint32_t InTag(std::uint32_t from) const {
    return from >= n_ ? n_ : FindTagEvent<ByteSet<'>', kFirst...>, ByteSet<'/', '!'>, ByteSet<>>(doc_, from, n_);
  }

  // The plain search of a test, for the end of the document.
  template <bool (*kHit)(const std::uint8_t*)>
  struct Find {
    std::uint32_t operator()(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) const {
      for (; i < n && n - i >= 3; ++i) {
        if (kHit(doc + i)) return i;
      }
      return n;
    }
  };
  static bool UnstartedHit(const std::uint8_t* p) { return HeadEndOrOpener(p) || MetaStart(p); }
  static bool CommentHit(const std::uint8_t* p) { return HeadEnd(p) || CloserStart(p); }

#if defined(VORMIK_HAVE_SSE2)
  static __m128i Is(__m128i block, char b) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(b)); }
  static __m128i IsFolded(__m128i block, char lower) { return Is(_mm_or_si128(block, _mm_set1_epi8(0x20)), lower); }
  struct UnstartedLanes {
    __m128i operator()(const std::uint8_t* p) const {
      const __m128i here = detail::Load16(p);
      const __m128i next = detail::Load16(p + 1);
      const __m128i after = detail::Load16(p + 2);
      const __m128i head = _mm_and_si128(Is(next, '/'), IsFolded(after, 'h'));
      const __m128i opener = _mm_and_si128(Is(next, '!'), Is(after, '-'));
      const __m128i meta = _mm_and_si128(IsFolded(here, 'm'), IsFolded(next, 'e'));
      return _mm_or_si128(_mm_and_si128(Is(here, '<'), _mm_or_si128(head, opener)), meta);
    }
  };
  struct CommentLanes {
    __m128i operator()(const std::uint8_t* p) const {
      const __m128i here = detail::Load16(p);
      const __m128i next = detail::Load16(p + 1);
      const __m128i after = detail::Load16(p + 2);
      const __m128i head = _mm_and_si128(_mm_and_si128(Is(here, '<'), Is(next, '/')), IsFolded(after, 'h'));
      const __m128i closer = _mm_and_si128(_mm_and_si128(Is(here, '-'), Is(next, '-')), Is(after, '>'));
      return _mm_or_si128(head, closer);
    }
  };
#else
  struct UnstartedLanes {};
  struct CommentLanes {};
#endif

  const std::uint8_t* doc_;
  std::uint32_t n_;
  HitWindow<2, UnstartedLanes, Find<UnstartedHit>> unstarted_;
  HitWindow<2, CommentLanes, Find<CommentHit>> comment_;
};

// The scan's tag tracking looks one byte ahead for the comment closer (a
// comment ends at the byte before it) but takes a tag's '>' where it stands.
// *decided_at receives the position of the step that gave the answer:
// "</head>" or the name's first byte, or `length` when the scan ran to the
// end.
std::int32_t ScanGenerator(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t* decided_at) {
  CloserAheadTagTracker tags;
  GeneratorChain chain;
  GeneratorCursor cursor(buffer, length);
  // With the literal scans every position is stepped.
  const bool literal = LiteralScans;  // a thread-local: read once
  const auto next = [&](std::uint32_t from) { return literal ? from : cursor.Next(from, tags, chain); };
  for (std::uint32_t i = next(0); i < length; i = next(i + 1)) {
    *decided_at = i;
    // "</head>" ends the scan at any '<', inside a comment too (its '/'
    // opens no comment).
    if (buffer[i] == '<' && MatchLiteral(buffer, i, "</head>")) return VORMIK_OFFICE_NONE;
    const CloserAheadStep step = tags.Step(buffer, length, i);
    if (step == CloserAheadStep::kOutside || step == CloserAheadStep::kInComment) continue;
    if (step == CloserAheadStep::kTagEnds) {
      chain = GeneratorChain{};
      continue;
    }
    if (const std::int32_t code = chain.Advance(buffer, i); code != VORMIK_OFFICE_NONE) return code;
  }
  *decided_at = length;
  return VORMIK_OFFICE_NONE;
}

// A step at i reads no byte behind i + 9 (the ten bytes of "powerpoint"),
// and the search for the next position to step none behind i + 2.
constexpr std::uint32_t kHeadMargin = 16;

}  // namespace

FilterRun core::CheckOfficeApp(const Document& document) {
  std::uint32_t decided_at = 0;
  return FilterRun::Found(ScanGenerator(document.text(), document.loaded(), &decided_at));
}

// Every step up to the deciding one, and every search for the next, read
// only bytes of the head's own when the deciding step lies kHeadMargin bytes
// or more before their end: over a longer document that begins with them,
// the scan makes the same steps and gives the same answer.
std::optional<std::int32_t> core::CheckOfficeAppHead(const Document& head) {
  std::uint32_t decided_at = 0;
  const std::int32_t code = ScanGenerator(head.text(), head.loaded(), &decided_at);
  const std::uint32_t own = head.own_length();
  if (decided_at < own && own - decided_at >= kHeadMargin) return code;
  return std::nullopt;
}

}  // namespace vormik
