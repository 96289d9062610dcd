// The next position at which a scan with the one-ahead tracking
// (OneAheadTagTracker) has something to do, from masks of 64 positions
// that serve every hit in them: a scan whose tags and text are short
// returns to the search every few bytes, and a search that starts afresh at
// each hit tests the same blocks again.
// Tested by tests/ahead_cursor_test.cpp (against the plain loops), and with
// the scans that use it by tests/fast_scans_test.cpp and fuzz/cleanup_fuzzer.cpp.
#pragma once

#include <cstdint>
#include <utility>

#include "frame/byte_search.h"
#include "frame/tag_tracking.h"

namespace vormik {

namespace detail {
template <std::uint8_t... kBytes>
inline std::uint32_t FindAnyOfSet(ByteSet<kBytes...>, const std::uint8_t* doc, std::uint32_t from,
                                  std::uint32_t to) {
  return FindAnyOf<kBytes...>(doc, from, to);
}
}  // namespace detail

// The positions of a 64-byte window at which a search has a hit, kept for
// every later call whose position lies in the window: `lanes(p)` marks the
// hits among p..p+15, reading kBehind bytes behind them; Find is the search
// itself, for the end of the document where no window fits.
template <std::uint32_t kBehind, class Lanes, class Find>
class HitWindow {
 public:
  HitWindow(const std::uint8_t* doc, std::uint32_t n) : doc_(doc), n_(n) {}

  // The first hit at or after i, or n.
  std::uint32_t Next(std::uint32_t i) {
#if defined(VORMIK_HAVE_SSE2)
    for (;;) {
      if (!valid_ || i - base_ >= 64) {
        if (i >= n_ || n_ - i < 64 + kBehind) break;
        Load(i);
      }
      const std::uint64_t bits = hits_ >> (i - base_);
      if (bits != 0) return i + detail::LowestBit(bits);
      i = base_ + 64;
    }
#endif
    return Find{}(doc_, i, n_);
  }

 private:
#if defined(VORMIK_HAVE_SSE2)
  void Load(std::uint32_t at) {
    base_ = at;
    valid_ = true;
    const std::uint8_t* p = doc_ + at;
    const Lanes lanes;
    hits_ = detail::Bits64(lanes(p), lanes(p + 16), lanes(p + 32), lanes(p + 48));
  }

  std::uint32_t base_ = 0;
  bool valid_ = false;
  std::uint64_t hits_ = 0;
#endif
  const std::uint8_t* doc_;
  std::uint32_t n_;
};

// A '<' followed by a byte of each of Follows in turn (the first set at
// p + 1, the next at p + 2, ...): the test of one position p of doc[0..n),
// where a byte at n or behind it belongs to no set.
template <class... Follows>
inline bool IsOpenFollowedBy(const std::uint8_t* doc, std::uint32_t p, std::uint32_t n) {
  constexpr std::uint32_t kFollowing = sizeof...(Follows);
  return [&]<std::uint32_t... k>(std::integer_sequence<std::uint32_t, k...>) {
    return doc[p] == '<' && n - p > kFollowing && (detail::SetHas(Follows{}, doc[p + 1 + k]) && ...);
  }(std::make_integer_sequence<std::uint32_t, kFollowing>{});
}

#if defined(VORMIK_HAVE_SSE2)
namespace detail {
// The positions p..p+15 of IsOpenFollowedBy, from the 16 + sizeof...(Follows)
// bytes at p.
template <class... Follows>
inline __m128i OpenFollowedLanes(const std::uint8_t* p) {
  return [&]<std::uint32_t... k>(std::integer_sequence<std::uint32_t, k...>) {
    __m128i hit = _mm_cmpeq_epi8(Load16(p), _mm_set1_epi8('<'));
    ((hit = _mm_and_si128(hit, SetMatches(Follows{}, Load16(p + 1 + k)))), ...);
    return hit;
  }(std::make_integer_sequence<std::uint32_t, sizeof...(Follows)>{});
}
}  // namespace detail
#endif

// The first position p in [from, to) with IsOpenFollowedBy<Follows...>(doc,
// p, to), or `to`: the Portable form byte by byte, the other with SSE2 16 or
// 64 positions a step.
template <class... Follows>
inline std::uint32_t FindOpenFollowedByPortable(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
  if (from >= to) return to;
  while (from < to && !IsOpenFollowedBy<Follows...>(doc, from, to)) ++from;
  return from;
}

template <class... Follows>
inline std::uint32_t FindOpenFollowedBy(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
  if (from >= to) return to;
#if defined(VORMIK_HAVE_SSE2)
  from = detail::SearchBlocks<sizeof...(Follows)>(doc, from, to, [](const std::uint8_t* p) {
    return detail::OpenFollowedLanes<Follows...>(p);
  });
#endif
  return FindOpenFollowedByPortable<Follows...>(doc, from, to);
}

// The positions of a '<' followed by a byte of each of Follows in turn, 64
// at a time (HitWindow): for a scan to which nothing but such a '<' can
// matter, and which asks again a few bytes further on.
template <class... Follows>
class OpenFollowedWindow {
  static_assert(sizeof...(Follows) >= 1, "a '<' followed by at least one byte");

 public:
  OpenFollowedWindow(const std::uint8_t* doc, std::uint32_t n) : window_(doc, n) {}

  // The first such position at or after i, or n.
  std::uint32_t Next(std::uint32_t i) { return window_.Next(i); }

 private:
#if defined(VORMIK_HAVE_SSE2)
  struct Lanes {
    __m128i operator()(const std::uint8_t* p) const { return detail::OpenFollowedLanes<Follows...>(p); }
  };
#else
  struct Lanes {};
#endif
  // With SSE2 only the last 64 + sizeof...(Follows) bytes are searched here.
  struct Find {
    std::uint32_t operator()(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) const {
      return FindOpenFollowedByPortable<Follows...>(doc, i, n);
    }
  };
  HitWindow<sizeof...(Follows), Lanes, Find> window_;
};

// Outside a tag, the next byte of Outside; inside one, what
// NextAheadTagByte<At, Seconds> gives (n when none), for any position in any
// order. Each state keeps its own window, so that only the hits of the
// state the scan is in are sought.
template <class Outside, class At, class Seconds>
class AheadCursor {
 public:
  AheadCursor(const std::uint8_t* doc, std::uint32_t n) : outside_(doc, n), inside_(doc, n) {}

  std::uint32_t Next(std::uint32_t i, bool in_tag) { return in_tag ? inside_.Next(i) : outside_.Next(i); }

 private:
  using Ahead = ByteSet<'-', '>'>;
#if defined(VORMIK_HAVE_SSE2)
  struct OutsideLanes {
    __m128i operator()(const std::uint8_t* p) const { return detail::SetMatches(Outside{}, detail::Load16(p)); }
  };
  struct InsideLanes {
    __m128i operator()(const std::uint8_t* p) const { return detail::TagEvents<At, Seconds, Ahead>(p); }
  };
#else
  struct OutsideLanes {};
  struct InsideLanes {};
#endif
  struct FindOutside {
    std::uint32_t operator()(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) const {
      return detail::FindAnyOfSet(Outside{}, doc, i, n);
    }
  };
  struct FindInside {
    std::uint32_t operator()(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) const {
      return i >= n ? i : FindTagEvent<At, Seconds, Ahead>(doc, i, n);
    }
  };
  HitWindow<0, OutsideLanes, FindOutside> outside_;
  HitWindow<1, InsideLanes, FindInside> inside_;
};

}  // namespace vormik
