// The search for the next byte that can matter to a scan: many bytes at a
// time, with SSE2 where the target has it (x86-64, and 32-bit x86 built with
// SSE2) and a word-at-a-time form elsewhere. Every form gives the same
// answer as the plain loop `while (from < to && !IsOneOf(doc[from])) ++from`.
//
// Positions are 32-bit and a document may reach 0xFFFFFFFF bytes, so every
// bound is written as the room left (`to - from >= 16`, after from < to is
// known): `from + 16` would wrap near the top of the range and read behind
// the document.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VORMIK_HAVE_SSE2 1
#include <emmintrin.h>
#endif

namespace vormik {

namespace detail {

template <std::uint8_t... kBytes>
inline bool IsOneOf(std::uint8_t b) {
  return ((b == kBytes) || ...);
}

// Word-at-a-time: a byte of `word` equal to b shows as a set high bit.
inline std::uint64_t MatchMask(std::uint64_t word, std::uint8_t b) {
  constexpr std::uint64_t kLow = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t x = word ^ (kLow * b);
  return (x - kLow) & ~x & kHigh;
}

}  // namespace detail

// The word-at-a-time form, for targets without SSE2 (and as the test's
// second opinion on those that have it).
template <std::uint8_t... kBytes>
inline std::uint32_t FindAnyOfPortable(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
  if (from >= to) return from;
  while (to - from >= 8) {
    std::uint64_t word;
    std::memcpy(&word, doc + from, 8);
    // Only a hit's lowest set bit is exact (borrows run upward), so a word
    // with a hit is finished byte by byte.
    if ((detail::MatchMask(word, kBytes) | ...) != 0) break;
    from += 8;
  }
  while (from < to && !detail::IsOneOf<kBytes...>(doc[from])) ++from;
  return from;
}

#if defined(VORMIK_HAVE_SSE2)
namespace detail {

// 0xFF in each lane of `block` that holds one of kBytes.
template <std::uint8_t... kBytes>
inline __m128i Matches([[maybe_unused]] __m128i block) {
  __m128i hit = _mm_setzero_si128();
  ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kBytes))))), ...);
  return hit;
}

inline __m128i Load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline std::uint32_t Bits16(__m128i lanes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes)); }

// The lane masks of four consecutive blocks as one mask of 64 positions.
inline std::uint64_t Bits64(__m128i a, __m128i b, __m128i c, __m128i d) {
  return std::uint64_t{Bits16(a)} | (std::uint64_t{Bits16(b)} << 16) | (std::uint64_t{Bits16(c)} << 32) |
         (std::uint64_t{Bits16(d)} << 48);
}

inline std::uint32_t LowestBit(std::uint64_t bits) { return static_cast<std::uint32_t>(__builtin_ctzll(bits)); }

}  // namespace detail

// The blocks of a search: `lanes(p)` marks the positions p..p+15 that hold
// a hit, reading kBehind bytes behind them too. Sixteen positions a step,
// and sixty-four once the first sixteen hold no hit (hits are often near,
// and then often far apart): the four blocks of a long step are tested
// together, and only a step with a hit is turned into a mask of positions.
// Returns the first hit, or the position from which fewer than
// 16 + kBehind bytes are left; the caller's plain loop goes on from there
// (and stops at once on a hit).
namespace detail {
template <std::uint32_t kBehind, class Lanes>
inline std::uint32_t SearchBlocks(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to, Lanes lanes) {
  if (from >= to) return from;
  while (to - from >= 16 + kBehind) {
    const std::uint32_t bits = Bits16(lanes(doc + from));
    if (bits != 0) return from + LowestBit(bits);
    from += 16;
    while (to - from >= 64 + kBehind) {
      const std::uint8_t* p = doc + from;
      const __m128i a = lanes(p);
      const __m128i b = lanes(p + 16);
      const __m128i c = lanes(p + 32);
      const __m128i d = lanes(p + 48);
      if (Bits16(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
        return from + LowestBit(Bits64(a, b, c, d));
      }
      from += 64;
    }
  }
  return from;
}
}  // namespace detail

template <std::uint8_t... kBytes>
inline std::uint32_t FindAnyOfSse2(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
  from = detail::SearchBlocks<0>(doc, from, to, [](const std::uint8_t* p) { return detail::Matches<kBytes...>(detail::Load16(p)); });
  while (from < to && !detail::IsOneOf<kBytes...>(doc[from])) ++from;
  return from;
}
#endif

// First position in [from, to) whose byte is one of kBytes, or `to`.
template <std::uint8_t... kBytes>
inline std::uint32_t FindAnyOf(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
#if defined(VORMIK_HAVE_SSE2)
  return FindAnyOfSse2<kBytes...>(doc, from, to);
#else
  return FindAnyOfPortable<kBytes...>(doc, from, to);
#endif
}

// First position in [from, to) whose byte is kByte or lies in kLow..kHigh,
// or `to`.
template <std::uint8_t kByte, std::uint8_t kLow, std::uint8_t kHigh>
inline bool IsByteOrInRange(std::uint8_t b) {
  return b == kByte || (b >= kLow && b <= kHigh);
}

template <std::uint8_t kByte, std::uint8_t kLow, std::uint8_t kHigh>
inline std::uint32_t FindByteOrRange(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
#if defined(VORMIK_HAVE_SSE2)
  from = detail::SearchBlocks<0>(doc, from, to, [](const std::uint8_t* p) {
    const __m128i block = detail::Load16(p);
    // Unsigned bounds: the block equals its maximum with kLow and its
    // minimum with kHigh.
    const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(block, _mm_set1_epi8(static_cast<char>(kLow))), block);
    const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(static_cast<char>(kHigh))), block);
    return _mm_or_si128(_mm_and_si128(above, below), detail::Matches<kByte>(block));
  });
#endif
  while (from < to && !IsByteOrInRange<kByte, kLow, kHigh>(doc[from])) ++from;
  return from;
}

// A set of byte values, as a type, for FindTagEvent.
template <std::uint8_t... kBytes>
struct ByteSet {};

// The bytes b whose value with bit 0x20 set, b | 0x20, lies in
// kLow..kHigh (for letters given in lower case: both cases of each letter
// from kLow to kHigh, and the few other bytes that fold into the range),
// and the bytes kBytes themselves, as a set for FindTagEvent: a set of
// letters that a scan folds, taken as a range of them at a few compares.
template <std::uint8_t kLow, std::uint8_t kHigh, std::uint8_t... kBytes>
struct FoldedRangeSet {
  static_assert((kLow & 0x20) != 0 && (kHigh & 0x20) != 0 && kLow <= kHigh);
};

namespace detail {
template <std::uint8_t... kBytes>
inline bool SetHas(ByteSet<kBytes...>, std::uint8_t b) {
  return ((b == kBytes) || ...);
}
template <std::uint8_t kLow, std::uint8_t kHigh, std::uint8_t... kBytes>
inline bool SetHas(FoldedRangeSet<kLow, kHigh, kBytes...>, std::uint8_t b) {
  const auto folded = static_cast<std::uint8_t>(b | 0x20);
  return (folded >= kLow && folded <= kHigh) || SetHas(ByteSet<kBytes...>{}, b);
}
#if defined(VORMIK_HAVE_SSE2)
template <std::uint8_t... kBytes>
inline __m128i SetMatches(ByteSet<kBytes...>, __m128i block) {
  return Matches<kBytes...>(block);
}
template <std::uint8_t kLow, std::uint8_t kHigh, std::uint8_t... kBytes>
inline __m128i SetMatches(FoldedRangeSet<kLow, kHigh, kBytes...>, __m128i block) {
  // Folded, less kLow: in the range where that is kHigh - kLow or less,
  // unsigned (the minimum with it is itself).
  const __m128i from_low =
      _mm_sub_epi8(_mm_or_si128(block, _mm_set1_epi8(0x20)), _mm_set1_epi8(static_cast<char>(kLow)));
  const __m128i in_range =
      _mm_cmpeq_epi8(_mm_min_epu8(from_low, _mm_set1_epi8(static_cast<char>(kHigh - kLow))), from_low);
  return _mm_or_si128(in_range, Matches<kBytes...>(block));
}

// The positions p..p+15 at which a tag scan has something to do (see
// IsTagEvent), from the 17 bytes at p.
template <class At, class AfterOpen, class Ahead>
inline __m128i TagEvents(const std::uint8_t* p) {
  const __m128i here = Load16(p);
  const __m128i next = Load16(p + 1);
  const __m128i opens = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8('<')), SetMatches(AfterOpen{}, next));
  return _mm_or_si128(_mm_or_si128(SetMatches(At{}, here), opens), SetMatches(Ahead{}, next));
}
#endif
}  // namespace detail

// First position p in [from, to) at which a tag scan has something to do:
// the byte at p is one of At, or it is a '<' and the byte behind it is one
// of AfterOpen, or the byte behind p (inside [from, to)) is one of Ahead;
// `to` when there is none. A '<' at to - 1 has nothing behind it.
template <class At, class AfterOpen, class Ahead>
inline bool IsTagEvent(const std::uint8_t* doc, std::uint32_t p, std::uint32_t to) {
  const std::uint8_t b = doc[p];
  const bool has_next = p + 1 < to;
  return detail::SetHas(At{}, b) || (has_next && b == '<' && detail::SetHas(AfterOpen{}, doc[p + 1])) ||
         (has_next && detail::SetHas(Ahead{}, doc[p + 1]));
}

template <class At, class AfterOpen, class Ahead>
inline std::uint32_t FindTagEventPortable(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
  while (from < to && !IsTagEvent<At, AfterOpen, Ahead>(doc, from, to)) ++from;
  return from;
}

template <class At, class AfterOpen, class Ahead>
inline std::uint32_t FindTagEvent(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
#if defined(VORMIK_HAVE_SSE2)
  // Each position with the byte behind it.
  from = detail::SearchBlocks<1>(doc, from, to, [](const std::uint8_t* p) { return detail::TagEvents<At, AfterOpen, Ahead>(p); });
#endif
  return FindTagEventPortable<At, AfterOpen, Ahead>(doc, from, to);
}

// The positions base .. base + 63 that lie before `to` and at which a tag
// scan has something to do (IsTagEvent), one bit each, bit k for base + k:
// the form of FindTagEvent for a walk that visits every such position, 64
// at a time.
template <class At, class AfterOpen, class Ahead>
inline std::uint64_t TagEventBits(const std::uint8_t* doc, std::uint32_t base, std::uint32_t to) {
  if (base >= to) return 0;
#if defined(VORMIK_HAVE_SSE2)
  // Each position with the byte behind it: 65 bytes.
  if (to - base >= 65) {
    const std::uint8_t* p = doc + base;
    return detail::Bits64(detail::TagEvents<At, AfterOpen, Ahead>(p), detail::TagEvents<At, AfterOpen, Ahead>(p + 16),
                          detail::TagEvents<At, AfterOpen, Ahead>(p + 32), detail::TagEvents<At, AfterOpen, Ahead>(p + 48));
  }
#endif
  std::uint64_t bits = 0;
  const std::uint32_t end = to - base > 64 ? base + 64 : to;
  for (std::uint32_t p = base; p < end; ++p) {
    bits |= std::uint64_t{IsTagEvent<At, AfterOpen, Ahead>(doc, p, to)} << (p - base);
  }
  return bits;
}

// First position in [from, to) whose byte is not kByte, or `to`: the end
// of a run of one byte value, many bytes at a time.
template <std::uint8_t kByte>
inline std::uint32_t FindOtherThanPortable(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
  constexpr std::uint64_t kRun = 0x0101010101010101ull * kByte;
  if (from >= to) return from;
  while (to - from >= 8) {
    std::uint64_t word;
    std::memcpy(&word, doc + from, 8);
    if (word != kRun) break;
    from += 8;
  }
  while (from < to && doc[from] == kByte) ++from;
  return from;
}

template <std::uint8_t kByte>
inline std::uint32_t FindOtherThan(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
#if defined(VORMIK_HAVE_SSE2)
  if (from >= to) return from;
  while (to - from >= 16) {
    const std::uint32_t same = detail::Bits16(detail::Matches<kByte>(detail::Load16(doc + from)));
    if (same != 0xFFFF) return from + detail::LowestBit(~same & 0xFFFFu);
    from += 16;
  }
  while (from < to && doc[from] == kByte) ++from;
  return from;
#else
  return FindOtherThanPortable<kByte>(doc, from, to);
#endif
}

}  // namespace vormik
