// The byte classes and literal sets of the scans, the comment markers, and
// the tag and comment tracking rule with its look-ahead variants, each in
// one place.
//
// Every test reads forward from a position and stops at the first byte that
// differs from what it looks for. No literal contains a zero byte and every
// document ends with two zero bytes, so no comparison runs off the end of a
// document.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "frame/byte_search.h"
#include "frame/thread_state.h"

namespace vormik {

// ---- byte classes -----------------------------------------------------------

// 'A'-'Z' become 'a'-'z'; every other byte stays as it is.
inline std::uint8_t FoldCase(std::uint8_t b) { return (b >= 'A' && b <= 'Z') ? static_cast<std::uint8_t>(b + 32) : b; }

inline bool IsAsciiLetter(std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

inline bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Tab, LF, CR or space: the bytes that may stand before an attribute name,
// and that separate the line-break tags of a run.
inline bool IsBlank(std::uint8_t b) { return b == '\t' || b == '\n' || b == '\r' || b == ' '; }

// A blank or the form feed (0x0C): the white space of the declarations the
// encoding guess reads, where the form feed counts as space too.
inline bool IsBlankOrFormFeed(std::uint8_t b) { return IsBlank(b) || b == '\f'; }

// 0x22 or 0x27: the bytes that may enclose an attribute value.
inline bool IsQuotationMark(std::uint8_t b) { return b == '"' || b == '\''; }

// A blank or '>': the bytes that end the name of a link or an image tag.
inline bool IsBlankOrTagEnd(std::uint8_t b) { return IsBlank(b) || b == '>'; }

// 1 for LF, CR, space and '>' (the bytes that end a tag name); the tab is not one.
inline int IsTagDelimiter(std::uint8_t b) { return b == '\n' || b == '\r' || b == ' ' || b == '>'; }

// ---- literals ---------------------------------------------------------------

// The length of a literal, its NUL not counted: i + LiteralLength("</b>")
// is the position right behind the literal found at i.
template <std::size_t kSize>
constexpr std::uint32_t LiteralLength(const char (&)[kSize]) {
  static_assert(kSize >= 1);
  return static_cast<std::uint32_t>(kSize - 1);
}

// The second bytes of a scan's literals that begin with '<' (both cases
// written out), and the '!' of a comment opener: inside a tag, a '<'
// followed by any other byte changes no flag and begins no test.
template <std::uint8_t... kSeconds>
using LiteralSeconds = ByteSet<'!', kSeconds...>;

// Every '<' matters: the scan has a literal for any second byte.
struct EverySecondByte {};

// The second bytes of "<table" and "</table>".
using TableStarts = LiteralSeconds<'t', 'T', '/'>;

// The second bytes of "<img".
using ImageStarts = LiteralSeconds<'i', 'I'>;

// The second bytes of "<a" and "</a".
using LinkStarts = LiteralSeconds<'a', 'A', '/'>;

// The second bytes of the column span repair's literals: "<table",
// "<colgroup", "<col", "<tr", "<td", "<th" and their end tags.
using TableAndRowStarts = LiteralSeconds<'t', 'T', 'c', 'C', '/'>;

// ---- comment markers --------------------------------------------------------

enum CommentMarker : int { kCommentOpener = 0, kCommentCloser = 1 };

// Opener: "!--" at p (tested at the byte after a '<'). Closer: "-->" at p.
// Exact bytes, no folding. Any other `which` gives 0.
inline int IsCommentMarker(const std::uint8_t* doc, std::uint32_t p, int which) {
  if (which == kCommentOpener) return doc[p] == '!' && doc[p + 1] == '-' && doc[p + 2] == '-';
  if (which == kCommentCloser) return doc[p] == '-' && doc[p + 1] == '-' && doc[p + 2] == '>';
  return 0;
}

// On: the scans step every byte, as the rules read, instead of passing over
// the bytes that cannot change their state. The tests switch it on to hold
// the fast forms against the literal ones; it is off otherwise.
//
// A switch of the calling thread, read as a bool and set from one. The scans
// read it inside their loops, and a read of a thread-local variable in the
// shared library is a call into the dynamic linker: so the switch first reads
// how many threads have theirs on (a plain load, the same word for all), and
// reads the calling thread's own only when that count is not zero. A thread
// that ends with its switch on leaves the count up: the others then read
// their own switches, which are off, and see the same. The address of the
// switch (&LiteralScans) is that count's: the word that every read loads.
class LiteralScansSwitch {
 public:
  constexpr LiteralScansSwitch() = default;
  LiteralScansSwitch(const LiteralScansSwitch&) = delete;
  LiteralScansSwitch& operator=(const LiteralScansSwitch&) = delete;

  operator bool() const { return threads_on_.load(std::memory_order_relaxed) != 0 && on_; }
  LiteralScansSwitch& operator=(bool on) {
    if (on != on_) {
      on_ = on;
      if (on) {
        threads_on_.fetch_add(1, std::memory_order_relaxed);
      } else {
        threads_on_.fetch_sub(1, std::memory_order_relaxed);
      }
    }
    return *this;
  }
  const void* operator&() const { return &threads_on_; }

 private:
  bool on_ = false;
  static std::atomic<std::uint32_t> threads_on_;
};
VORMIK_OWN_TLS extern constinit thread_local LiteralScansSwitch LiteralScans;

// ---- the tracking rule ------------------------------------------------------

// What the tracking rule makes of one position, for the filter's own rules.
enum class TagStep {
  kTagEnds,    // a '>' outside a comment: the tag ends here (in-tag now clear)
  kInsideTag,  // in a tag and not in a comment: the filter's literal tests run here
  kElsewhere,  // text, or the inside of a comment: nothing for the filter
};

// The in-tag and in-comment flags of one pass, both clear at its start.
//   1. A '<' sets in-tag; "!--" right behind it also sets in-comment.
//   2. Otherwise, in a comment, a "-->" starting here clears in-comment.
//   3. A '>' outside a comment ends the tag (kTagEnds) and clears in-tag.
//   4. Otherwise, in a tag and outside a comment: kInsideTag.
// A '<' is itself a position inside a tag, so literals that begin with '<'
// are tried at every '<' outside a comment.
struct TagTracker {
  bool in_tag = false;
  bool in_comment = false;

  TagStep Step(const std::uint8_t* doc, std::uint32_t i) {
    const std::uint8_t b = doc[i];
    if (b == '<') {
      in_tag = true;
      if (IsCommentMarker(doc, i + 1, kCommentOpener)) in_comment = true;
    } else if (in_comment && IsCommentMarker(doc, i, kCommentCloser)) {
      in_comment = false;
    }
    if (b == '>' && !in_comment) {
      in_tag = false;
      return TagStep::kTagEnds;
    }
    if (in_tag && !in_comment) return TagStep::kInsideTag;
    return TagStep::kElsewhere;
  }
};

// Where the tracking rule next has something to tell a filter whose tests
// inside a tag all begin with '<', and whose tag-end actions do nothing
// outside a tag: in a comment the next '-' (a closer begins with it), inside
// a tag the next '>' or '<' (with Seconds, only a '<' followed by one of
// them), outside tags the next '<'. Every byte passed over is one that Step
// reports as text, comment or a tag byte that begins none of the filter's
// literals, and none of them changes the flags. A '<' stands at least two
// bytes before n: the document ends in two zero bytes.
template <class Seconds = EverySecondByte>
inline std::uint32_t NextTagByte(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n, const TagTracker& tags) {
  if (LiteralScans) return i;
  if (tags.in_comment) return FindAnyOf<'-'>(doc, i, n);
  if (!tags.in_tag) return FindAnyOf<'<'>(doc, i, n);
  if constexpr (std::is_same_v<Seconds, EverySecondByte>) {
    return FindAnyOf<'<', '>'>(doc, i, n);
  } else {
    return FindTagEvent<ByteSet<'>'>, Seconds, ByteSet<>>(doc, i, n);
  }
}

// ---- the tracking one byte ahead --------------------------------------------

// What the one-ahead tracking makes of one position.
enum class AheadStep {
  kOutside,  // not in a tag: the byte is not examined
  kTagEnds,  // the next byte is the tag's '>' (outside a comment): in-tag is now clear
  kExamine,  // in a tag, its '>' not next: the scan's tests run here
};

// The tracking of the line-break conversion, the non-breaking-space
// replacement and the declaration scans: the comment closer and the '>'
// that ends a tag are looked for one byte ahead, so that a tag's state ends
// at the byte before its '>' (which is met with in-tag clear), and a
// comment's at the byte before its "-->". At position i of doc[0..n), bytes
// at n and beyond reading as zero:
//   1. a '<' sets in-tag, and "!--" right behind it sets in-comment (a '<'
//      never clears it); elsewhere, with in-tag clear, kOutside;
//   2. a closer "-->" starting at i + 1 clears in-comment;
//   3. a '>' at i + 1 with in-comment clear ends the tag: kTagEnds.
// Inside a comment a '>' ends nothing, and in-tag stays set through it.
struct OneAheadTagTracker {
  bool in_tag = false;
  bool in_comment = false;

  AheadStep Step(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i) {
    if (doc[i] == '<') {
      in_tag = true;
      if (i + 1 < n && IsCommentMarker(doc, i + 1, kCommentOpener)) in_comment = true;
    } else if (!in_tag) {
      return AheadStep::kOutside;
    }
    // The last byte has nothing behind it to look at.
    if (i + 1 >= n) return AheadStep::kExamine;
    if (IsCommentMarker(doc, i + 1, kCommentCloser)) in_comment = false;
    if (doc[i + 1] == '>' && !in_comment) {
      in_tag = false;
      return AheadStep::kTagEnds;
    }
    return AheadStep::kExamine;
  }
};

// For the trackings that look one byte ahead: inside a tag, the next
// position p >= i at which the flags can change or a test can begin. The
// byte at p is one of At (the first bytes of the scan's literals that do
// not begin with '<'), or a '<' followed by one of Seconds, or the byte
// behind p is a '-' or a '>'. n when there is none before n (the last byte
// has nothing behind it to look at).
template <class At = ByteSet<>, class Seconds = LiteralSeconds<>>
inline std::uint32_t NextAheadTagByte(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) {
  if (LiteralScans || i >= n) return i;
  return FindTagEvent<At, Seconds, ByteSet<'-', '>'>>(doc, i, n);
}

// The same from any position: outside a tag only a '<' can change the
// flags or begin a test.
template <class At = ByteSet<>, class Seconds = LiteralSeconds<>>
inline std::uint32_t NextAheadByte(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n, bool in_tag) {
  if (in_tag) return NextAheadTagByte<At, Seconds>(doc, i, n);
  return LiteralScans || i >= n ? i : FindAnyOf<'<'>(doc, i, n);
}

// ---- the tracking with the closer one byte ahead ----------------------------

// What the closer-ahead tracking makes of one position.
enum class CloserAheadStep {
  kOutside,    // not in a tag
  kInComment,  // in a comment, its closer not next: nothing is examined
  kTagEnds,    // a '>' outside a comment: the tag ends here (in-tag now clear)
  kExamine,    // in a tag and outside a comment: the scan's tests run here
};

// The tracking of the office generator scan: the comment closer is looked
// for one byte ahead (a comment ends at the byte before its "-->", which is
// examined), while a tag's '>' is taken where it stands. At position i of
// doc[0..n), bytes at n and beyond reading as zero:
//   1. a '<' sets in-tag, and "!--" right behind it sets in-comment;
//      elsewhere, with in-tag clear, kOutside;
//   2. a closer "-->" starting at i + 1 clears in-comment; otherwise, in a
//      comment, kInComment;
//   3. a '>' here ends the tag: kTagEnds.
struct CloserAheadTagTracker {
  bool in_tag = false;
  bool in_comment = false;

  CloserAheadStep Step(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i) {
    const std::uint8_t b = doc[i];
    if (b == '<') {
      in_tag = true;
      if (IsCommentMarker(doc, i + 1, kCommentOpener)) in_comment = true;
    } else if (!in_tag) {
      return CloserAheadStep::kOutside;
    }
    if (i + 1 < n && IsCommentMarker(doc, i + 1, kCommentCloser)) {
      in_comment = false;
    } else if (in_comment) {
      return CloserAheadStep::kInComment;
    }
    if (b == '>') {
      in_tag = false;
      return CloserAheadStep::kTagEnds;
    }
    return CloserAheadStep::kExamine;
  }
};

// ---- the walk outside comments ----------------------------------------------

// In a comment: the first position at or behind i where a closer "-->"
// begins, n when there is none whose '>' stands before n. Found through its
// '>', which is rarer in comments than '-'.
inline std::uint32_t NextCommentCloser(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) {
  if (i >= n || n - i < 3) return n;
  for (std::uint32_t from = i + 2; from < n; ++from) {
    from = FindAnyOf<'>'>(doc, from, n);
    if (from >= n) break;
    if (doc[from - 1] == '-' && doc[from - 2] == '-') return from - 2;
  }
  return n;
}

// The walk of WalkOutsideComments (below) with one visit for both kinds of
// position, which can stop the walk or pass over bytes: visit(i, tag_end)
// at each '<' that the walk opens (tag_end false) and at each '>' outside a
// comment (tag_end true), giving the position the walk goes on from: i + 1,
// or a later one behind which no comment is open (the bytes passed over are
// not visited), or 0 to stop. False when a visit stopped the walk.
template <class Seconds, class Visit>
bool VisitOutsideComments(const std::uint8_t* doc, std::uint32_t n, Visit&& visit) {
  bool in_comment = false;
  std::uint32_t closer_from = 0;  // in a comment: where the '>' of its closer can stand first
  std::uint64_t base = 0;
  while (base < n) {
    std::uint64_t next_base = base + 64;
    for (std::uint64_t bits = TagEventBits<ByteSet<'>'>, Seconds, ByteSet<>>(doc, static_cast<std::uint32_t>(base), n);
         bits != 0; bits &= bits - 1) {
      const auto i = static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(std::countr_zero(bits)));
      const bool tag_end = doc[i] == '>';
      if (tag_end) {
        if (in_comment) {
          if (i < closer_from || doc[i - 1] != '-' || doc[i - 2] != '-') continue;
          in_comment = false;
        }
      } else {
        if (in_comment) continue;
        if (IsCommentMarker(doc, i + 1, kCommentOpener)) {
          in_comment = true;
          closer_from = i + 4;
          continue;
        }
      }
      const std::uint32_t next = visit(i, tag_end);
      if (next != i + 1) {
        if (next == 0) return false;
        next_base = next;
        break;
      }
    }
    base = next_base;
  }
  return true;
}

// The tracking rule over doc[0..n), for a walk that needs only the '<'
// that begin its literals and the end of every tag: open(i) at each '<'
// outside a comment followed by one of Seconds (a LiteralSeconds set: its
// '!' lets the walk see the comment openers, which it takes itself; a '<!'
// that opens no comment is passed to open like the others), and
// tag_end(i) at each '>' outside a comment, the closer's included. Only
// those '<' and '>' can matter, so the walk visits them alone, 64 positions
// at a time: in-tag plays no part (a '<' begins the same tests inside a tag
// as outside), and a comment ends at the first '>' behind its opener that
// follows "--". A '<' stands at least two bytes before n.
template <class Seconds, class Open, class TagEnd>
void WalkOutsideComments(const std::uint8_t* doc, std::uint32_t n, Open&& open, TagEnd&& tag_end) {
  VisitOutsideComments<Seconds>(doc, n, [&](std::uint32_t i, bool at_tag_end) -> std::uint32_t {
    if (at_tag_end) {
      tag_end(i);
    } else {
      open(i);
    }
    return i + 1;
  });
}

}  // namespace vormik
