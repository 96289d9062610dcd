// Document union.
//
// Joins a second document onto a first one: the second document from its
// "<head" (the first one at index 1 or above) up to, not including, its first
// "</html>" is placed where the first document's last "</html>" stands, and
// the joined text ends with the first document's closing html tag. What
// followed that tag in the first document is not part of the joined text.
// A first document without a closing html tag gets one built from its
// "<html" start tag ("</HTML>" when its 'h' is upper case or when there is
// none, "</html>" otherwise), and the second document is put at its end, in
// place of its last two bytes when they are CR LF.
//
// Result: the joined length, or -1 when nothing is to be written (a first
// document of 2 bytes or less, an empty second document, or one without a
// "<head" at index 1 or above). Cost: one backward and up to three forward
// searches and one copy, linear in the two lengths; each search visits only
// the '<' that can begin what it seeks ("</" or "<h"), 64 positions at a
// time.
// Tested by tests/union_html_test.cpp.
#include <bit>
#include <cstring>

#include "filters/filters.h"
#include "frame/byte_search.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

constexpr std::uint32_t kClosingTagSize = 7;  // "</html>"

// Where a literal can begin: a '<' followed by `Seconds` (the literal's
// second byte in both cases). Bit k of a window stands for base + k.
template <class Seconds>
std::uint64_t OpenBits(const std::uint8_t* doc, std::uint64_t base, std::uint32_t end) {
  return TagEventBits<ByteSet<>, Seconds, ByteSet<>>(doc, static_cast<std::uint32_t>(base), end);
}

using HeadSeconds = ByteSet<'h', 'H'>;
using EndSeconds = ByteSet<'/'>;

// The first occurrence of `literal` at or behind `from` in doc[0..end) (it
// may run into the zero bytes behind end, which it cannot match), or end.
// The literal forms step every byte; the others visit only the '<' followed
// by one of `Seconds`, 64 positions at a time (a '<' at end - 1 has only
// zero bytes behind it).
template <class Seconds>
std::uint32_t FindLiteral(const std::uint8_t* doc, std::uint32_t from, std::uint32_t end, const char* literal) {
  if (LiteralScans) {
    for (std::uint32_t k = from; k < end; ++k) {
      if (MatchLiteral(doc, k, literal)) return k;
    }
    return end;
  }
  for (std::uint64_t base = from; base < end; base += 64) {
    for (std::uint64_t bits = OpenBits<Seconds>(doc, base, end); bits != 0; bits &= bits - 1) {
      const auto k = static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(std::countr_zero(bits)));
      if (MatchLiteral(doc, k, literal)) return k;
    }
  }
  return end;
}

// Index of the first document's last "</html>" at index 1 or above, or -1.
// Every candidate lies inside the document (k + 7 <= s1); the fast form
// visits the "</" from the end back, 64 positions at a time.
std::int64_t FindLastClosingTag(const std::uint8_t* first, std::uint32_t s1) {
  if (s1 < kClosingTagSize + 1) return -1;
  const std::uint32_t last = s1 - kClosingTagSize;
  if (LiteralScans) {
    for (std::uint32_t k = last; k >= 1; --k) {
      if (MatchLiteral(first, k, "</html>")) return k;
    }
    return -1;
  }
  for (std::int64_t window = (last - 1) / 64; window >= 0; --window) {
    const std::uint64_t base = 1 + static_cast<std::uint64_t>(window) * 64;
    std::uint64_t bits = OpenBits<EndSeconds>(first, base, s1);
    if (last - base < 63) bits &= (std::uint64_t{2} << (last - base)) - 1;
    while (bits != 0) {
      const int top = 63 - std::countl_zero(bits);
      const auto k = static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(top));
      if (MatchLiteral(first, k, "</html>")) return k;
      bits &= ~(std::uint64_t{1} << top);
    }
  }
  return -1;
}

// The closing tag for a first document that has none, after the case of
// its "<html" start tag.
const char* BuiltClosingTag(const std::uint8_t* first, std::uint32_t s1) {
  const std::uint32_t k = FindLiteral<HeadSeconds>(first, 0, s1, "<html");
  if (k < s1) return first[k + 1] == 'H' ? "</HTML>" : "</html>";
  return "</HTML>";
}

// The first "</html>" at or behind `from` in doc[0..end), or end.
std::uint32_t FindClosingTag(const std::uint8_t* doc, std::uint32_t from, std::uint32_t end) {
  return FindLiteral<EndSeconds>(doc, from, end, "</html>");
}

// Index of the second document's first "<head" at index 1 or above, or -1.
std::int64_t FindHead(const std::uint8_t* second, std::uint32_t s2) {
  const std::uint32_t k = FindLiteral<HeadSeconds>(second, 1, s2, "<head");
  return k < s2 ? static_cast<std::int64_t>(k) : -1;
}

// The joined length, or -1 when nothing is to be written.
std::int64_t JoinInto(std::uint8_t* join, std::uint32_t s1, const std::uint8_t* second, std::uint32_t s2) {
  // The searches only read: the second document's head, without which
  // nothing is written whatever the first document holds, is sought first,
  // and a document that has none spares the first one's searches.
  if (s2 == 0) return -1;
  const std::int64_t head = FindHead(second, s2);
  if (head < 0) return -1;

  std::uint8_t closing_tag[kClosingTagSize];
  std::uint32_t insertion = 0;
  const std::int64_t own_tag = FindLastClosingTag(join, s1);
  if (own_tag >= 0) {
    insertion = static_cast<std::uint32_t>(own_tag);
    for (std::uint32_t k = 0; k < kClosingTagSize; ++k) closing_tag[k] = join[insertion + k];
  } else {
    if (s1 <= 2) return -1;
    const char* built = BuiltClosingTag(join, s1);
    for (std::uint32_t k = 0; k < kClosingTagSize; ++k) closing_tag[k] = static_cast<std::uint8_t>(built[k]);
    // Only a final line end gives way; every other byte of the document stays.
    insertion = (join[s1 - 2] == '\r' && join[s1 - 1] == '\n') ? s1 - 2 : s1;
  }

  std::uint32_t out = insertion;
  // The copy ends at the first "</html>" from the head on.
  const auto from = static_cast<std::uint32_t>(head);
  const std::uint32_t to = FindClosingTag(second, from, s2);
  std::memcpy(join + out, second + from, to - from);
  out += to - from;
  for (std::uint32_t k = 0; k < kClosingTagSize; ++k) join[out++] = closing_tag[k];
  return out;
}

}  // namespace

FilterRun core::UnionHtml(Document& first, const Document& second) {
  const std::int64_t joined = JoinInto(first.result(), first.own_length(), second.text(), second.own_length());
  return joined < 0 ? FilterRun::Refused() : FilterRun::Written(static_cast<std::uint32_t>(joined));
}

}  // namespace vormik
