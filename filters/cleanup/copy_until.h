// The fast path of the copy filters whose rules all begin at one kind of
// byte: the bytes before the next such byte are copied at once.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/byte_search.h"
#include "frame/scanner.h"

namespace vormik {

// Copies doc[i..stop) to out[o..) and moves i and o on by the count copied.
inline void CopyTo(const std::uint8_t* doc, std::uint32_t stop, std::uint32_t& i, std::uint8_t* out,
                   std::uint32_t& o) {
  std::memcpy(out + o, doc + i, stop - i);
  o += stop - i;
  i = stop;
}

// Copies doc[i..n) up to the first `byte` (not included) to out[o..), and
// moves i and o on by the count copied. Returns true when i stands at that
// byte, false when the copy reached n.
inline bool CopyUntil(const std::uint8_t* doc, std::uint32_t n, std::uint8_t byte, std::uint32_t& i,
                      std::uint8_t* out, std::uint32_t& o) {
  const void* hit = std::memchr(doc + i, byte, n - i);
  CopyTo(doc, hit == nullptr ? n : static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - doc), i, out, o);
  return hit != nullptr;
}

// Copies doc[i..n) up to the first '<' whose next byte is one of Seconds
// (the rules that begin there all begin with '<' and one of them), as
// CopyUntil does; with the literal scans on, up to the first '<'.
template <class Seconds>
inline bool CopyUntilOpen(const std::uint8_t* doc, std::uint32_t n, std::uint32_t& i, std::uint8_t* out,
                          std::uint32_t& o) {
  if (LiteralScans) return CopyUntil(doc, n, '<', i, out, o);
  CopyTo(doc, FindTagEvent<ByteSet<>, Seconds, ByteSet<>>(doc, i, n), i, out, o);
  return i < n;
}

}  // namespace vormik
