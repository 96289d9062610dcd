// Character-set declaration check.
//
// Leaves a document unchanged when a meta tag between its first "<head>" and
// the "</head>" after it contains "charset", or when it holds no "<head>"
// (folded, the '>' included). Otherwise every "<head>" anywhere in the
// document (comments, scripts and attribute values included) is replaced by
// the declaration block
//   <HEAD><META HTTP-EQUIV=Content-Type content="text/html; charset=NAME">
// NAME chosen by the CharsetCode (read in its low 16 bits, as a signed
// number): SHIFT_JIS, ISO-2022-JP, EUC-JP, UTF-8, or empty for any other
// value. The result is sized from the count of "<head>" tags, so that every
// one is replaced. Result: 1.
// Cost: one check that stops at the first "</head>" or declaration (up to the
// first "<head>" it follows only the comments), one count of the "<head>"
// tags and one copying walk; a document without "<head>" is copied at once.
// Tested by tests/charset_declaration_test.cpp.
#include <cstring>

#include "filters/encoding/first_head.h"
#include "filters/filters.h"
#include "frame/ahead_cursor.h"
#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/scanner.h"
#include "vormik.h"

namespace vormik {
namespace {

constexpr char kBlockStart[] = "<HEAD><META HTTP-EQUIV=Content-Type content=\"text/html; charset=";
constexpr char kBlockEnd[] = "\">";
constexpr std::uint32_t kHeadTagLength = 6;  // "<head>"

const char* DeclaredName(std::int32_t charset) {
  switch (static_cast<std::int16_t>(charset)) {
    case VORMIK_CHARSET_SHIFT_JIS: return "SHIFT_JIS";
    case VORMIK_CHARSET_ISO_2022_JP: return "ISO-2022-JP";
    case VORMIK_CHARSET_EUC_JP: return "EUC-JP";
    case VORMIK_CHARSET_UTF_8: return "UTF-8";
    default: return "";
  }
}

// The check, with the one-ahead tag tracking, from `first` (the first
// byte, or the first "<head>" with the state the tracking has there). True
// when a declaration is present.
bool HasDeclaration(const std::uint8_t* doc, std::uint32_t n, FirstHead first, bool literal) {
  OneAheadTagTracker tags;
  bool in_head = false;
  bool meta_seen = false;
  std::uint32_t i = first.at;
  tags.in_comment = first.in_comment;
  // Every test begins at a '<' or, for "charset", at a 'c': the bytes
  // between the positions where the flags can change are passed over.
  AheadCursor<ByteSet<'<'>, ByteSet<'c', 'C'>, LiteralSeconds<'h', 'H', 'm', 'M', '/'>> cursor(doc, n);
  const auto next = [&](std::uint32_t from) { return literal ? from : cursor.Next(from, tags.in_tag); };
  for (; i < n; i = next(i + 1)) {
    const AheadStep step = tags.Step(doc, n, i);
    if (step == AheadStep::kOutside) continue;
    if (step == AheadStep::kTagEnds) {
      meta_seen = false;
      continue;
    }
    if (MatchLiteral(doc, i, "<head>")) in_head = true;
    if (!in_head) continue;
    if (MatchLiteral(doc, i, "</head>")) return false;
    if (MatchLiteral(doc, i, "<meta") && IsTagDelimiter(doc[i + LiteralLength("<meta")])) meta_seen = true;
    if (meta_seen && MatchLiteral(doc, i, "charset")) return true;
  }
  return false;
}

// Positions 0 to n - 1 at which "<head>" starts (such matches never overlap).
// The match may read into the two zero bytes behind them.
template <class OnHead>
void ForEachHeadTag(const std::uint8_t* doc, std::uint32_t n, OnHead&& on_head) {
  const std::uint8_t* p = doc;
  const std::uint8_t* end = doc + n;
  const bool literal = LiteralScans;  // a thread-local: read once
  // A '<' followed by an 'h' can begin the tag; the two zero bytes behind
  // the document stand behind every '<'.
  while (p < end) {
    auto at = static_cast<std::uint32_t>(p - doc);
    if (!literal) at = FindTagEvent<ByteSet<>, ByteSet<'h', 'H'>, ByteSet<>>(doc, at, n);
    const void* open = std::memchr(doc + at, '<', n - at);
    if (open == nullptr) break;
    p = static_cast<const std::uint8_t*>(open);
    const auto i = static_cast<std::uint32_t>(p - doc);
    if (MatchLiteral(doc, i, "<head>")) {
      on_head(i);
      p += kHeadTagLength;
    } else {
      ++p;
    }
    if (p >= end) break;
  }
}

}  // namespace

FilterRun core::CheckAndCharset(Document& document, std::int32_t charset) {
  const std::uint8_t* doc = document.text();
  const std::uint32_t own_bytes = document.own_length();  // the closing zeros are never written
  const std::uint32_t loaded = document.loaded();
  const bool literal = LiteralScans;  // a thread-local: read once
  const FirstHead first = literal ? FirstHead{0, false} : FindFirstHead(doc, loaded, "<head>");
  // A document without any "<head>" has nothing to replace either.
  if (HasDeclaration(doc, loaded, first, literal) || first.at == loaded) {
    std::memcpy(document.result(), doc, own_bytes);
    return FilterRun::Written(own_bytes);
  }

  const char* name = DeclaredName(charset);
  const std::size_t start_length = std::strlen(kBlockStart);
  const std::size_t name_length = std::strlen(name);
  const std::uint64_t growth = start_length + name_length + std::strlen(kBlockEnd) - kHeadTagLength;
  std::uint64_t heads = 0;
  ForEachHeadTag(doc, own_bytes, [&](std::uint32_t) { ++heads; });
  const std::uint64_t needed = own_bytes + heads * growth;
  std::uint8_t* out = document.Room(needed);
  if (out == nullptr) return FilterRun::Refused();
  // Copies the bytes between the "<head>" tags as they are and writes the
  // block for each tag.
  std::uint32_t from = 0;
  std::uint32_t written = 0;
  const auto copy = [&](const void* bytes, std::size_t count) {
    std::memcpy(out + written, bytes, count);
    written += static_cast<std::uint32_t>(count);
  };
  ForEachHeadTag(doc, own_bytes, [&](std::uint32_t head) {
    copy(doc + from, head - from);
    copy(kBlockStart, start_length);
    copy(name, name_length);
    copy(kBlockEnd, std::strlen(kBlockEnd));
    from = head + kHeadTagLength;
  });
  copy(doc + from, own_bytes - from);
  return FilterRun::Written(written);
}

}  // namespace vormik
