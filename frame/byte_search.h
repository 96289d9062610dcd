// The search for the next byte that can matter to a scan: many bytes at a
// time, with SSE2 where the target has it (x86-64, and 32-bit x86 built with
// SSE2) and a word-at-a-time form elsewhere. Every form gives the same
// answer as the plain loop `while (from < to && !IsOneOf(doc[from])) ++from`.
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
  while (from + 8 <= to) {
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
template <std::uint8_t... kBytes>
inline std::uint32_t FindAnyOfSse2(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
  while (from + 16 <= to) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(doc + from));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kBytes))))), ...);
    const int bits = _mm_movemask_epi8(hit);
    if (bits != 0) return from + static_cast<std::uint32_t>(__builtin_ctz(static_cast<unsigned>(bits)));
    from += 16;
  }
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

// A set of byte values, as a type, for FindTagEvent.
template <std::uint8_t... kBytes>
struct ByteSet {};

namespace detail {
template <std::uint8_t... kBytes>
inline bool SetHas(ByteSet<kBytes...>, std::uint8_t b) {
  return ((b == kBytes) || ...);
}
#if defined(VORMIK_HAVE_SSE2)
template <std::uint8_t... kBytes>
inline __m128i SetMatches(ByteSet<kBytes...>, [[maybe_unused]] __m128i block) {
  __m128i hit = _mm_setzero_si128();
  ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(kBytes))))), ...);
  return hit;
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
  // Sixteen positions at a time, each with the byte behind it.
  while (from + 17 <= to) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(doc + from));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(doc + from + 1));
    const __m128i opens = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8('<')), detail::SetMatches(AfterOpen{}, next));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(detail::SetMatches(At{}, here), opens), detail::SetMatches(Ahead{}, next));
    const int bits = _mm_movemask_epi8(hit);
    if (bits != 0) return from + static_cast<std::uint32_t>(__builtin_ctz(static_cast<unsigned>(bits)));
    from += 16;
  }
#endif
  return FindTagEventPortable<At, AfterOpen, Ahead>(doc, from, to);
}

// First position in [from, to) whose byte is not kByte, or `to`: the end
// of a run of one byte value, many bytes at a time.
template <std::uint8_t kByte>
inline std::uint32_t FindOtherThanPortable(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to) {
  constexpr std::uint64_t kRun = 0x0101010101010101ull * kByte;
  while (from + 8 <= to) {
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
  const __m128i run = _mm_set1_epi8(static_cast<char>(kByte));
  while (from + 16 <= to) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(doc + from));
    const int same = _mm_movemask_epi8(_mm_cmpeq_epi8(block, run));
    if (same != 0xFFFF) return from + static_cast<std::uint32_t>(__builtin_ctz(static_cast<unsigned>(~same)));
    from += 16;
  }
  while (from < to && doc[from] == kByte) ++from;
  return from;
#else
  return FindOtherThanPortable<kByte>(doc, from, to);
#endif
}

}  // namespace vormik
