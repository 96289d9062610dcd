// Character-set detection.
//
// Returns the CharsetCode of the loaded document (VORMIK_CHARSET_*: 0
// Shift_JIS, 1 ISO-2022-JP, 2 EUC-JP, 3 UTF-8, -1 none) and writes nothing.
// First the declaration scan: after "<head", the first "charset" inside a
// "<meta" tag, then at each later '=' inside a tag, its value (past spaces
// and one quotation mark) tried against sixteen names in a fixed order; a
// prefix match decides, so "iso-2022-jp-2" gives 1. Without a "charset" the
// scan stops at "</head>". Failing a declaration, the byte heuristic: the
// first ESC '$' followed by '@', 'B' or '(' gives 1; the first byte in 0x80 to
// 0xA0 gives 0, or 3 when the whole document is valid UTF-8 (in which such
// bytes are continuation bytes); neither gives -1.
// Cost: at most two forward walks (the declaration scan, which up to the
// first "<head" follows only the comments, and the heuristic) and a UTF-8
// check; no allocation.
// Tested by tests/charset_test.cpp.
#include <cstddef>

#include <cstring>

#include "filters/encoding/first_head.h"
#include "filters/filters.h"
#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/scanner.h"
#include "vormik.h"

namespace vormik {
namespace {

struct AcceptedName {
  const char* name;
  std::int32_t code;
};

// Tried in this order at the start of a declared value; the first prefix
// match decides.
constexpr AcceptedName kAcceptedNames[] = {
    {"shift-jis", VORMIK_CHARSET_SHIFT_JIS},     {"x-sjis", VORMIK_CHARSET_SHIFT_JIS},
    {"shift_jis", VORMIK_CHARSET_SHIFT_JIS},     {"x_sjis", VORMIK_CHARSET_SHIFT_JIS},
    {"iso-2022-jp", VORMIK_CHARSET_ISO_2022_JP}, {"iso_2022_jp", VORMIK_CHARSET_ISO_2022_JP},
    {"iso-2022_jp", VORMIK_CHARSET_ISO_2022_JP}, {"iso_2022-jp", VORMIK_CHARSET_ISO_2022_JP},
    {"euc-jp", VORMIK_CHARSET_EUC_JP},           {"x-euc-jp", VORMIK_CHARSET_EUC_JP},
    {"euc_jp", VORMIK_CHARSET_EUC_JP},           {"x_euc_jp", VORMIK_CHARSET_EUC_JP},
    {"x_euc-jp", VORMIK_CHARSET_EUC_JP},         {"x-euc_jp", VORMIK_CHARSET_EUC_JP},
    {"utf-8", VORMIK_CHARSET_UTF_8},             {"utf_8", VORMIK_CHARSET_UTF_8},
};

// Head state of the declaration scan.
enum HeadState { kBeforeHead, kInHead, kHeadFinished };

// The next position at or behind i where the declaration scan can change a
// flag or begin a test. In a comment a '<' followed by '!' and a '-' or '>'
// behind a byte change nothing (in-tag and in-comment are already set, and
// no '>' ends the tag), so only the byte before the closer and the first
// bytes of the literals count; the closer is looked for once per comment and
// kept in closer.
std::uint32_t NextDeclarationByte(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n,
                                  const OneAheadTagTracker& tags, std::uint32_t& closer) {
  using At = ByteSet<'c', 'C', '='>;
  using Seconds = ByteSet<'h', 'H', 'm', 'M', '/'>;
  if (LiteralScans || i >= n || !tags.in_comment) {
    return NextAheadByte<At, LiteralSeconds<'h', 'H', 'm', 'M', '/'>>(doc, i, n, tags.in_tag);
  }
  if (closer < i + 1) closer = NextCommentCloser(doc, i + 1, n);
  const std::uint32_t closer_step = closer < n ? closer - 1 : n;
  return FindTagEvent<At, Seconds, ByteSet<>>(doc, i, closer_step);
}

// The declaration scan. Its tag tracking looks one byte ahead: the byte just
// before a tag's '>' is never tested, and the '>' lies outside the tag.
// Returns a code, or VORMIK_CHARSET_NONE when no accepted name is declared.
std::int32_t ScanDeclaration(const std::uint8_t* doc, std::uint32_t n) {
  OneAheadTagTracker tags;
  HeadState head = kBeforeHead;
  bool meta_seen = false;     // inside a tag opened by "<meta" and a delimiter
  bool charset_seen = false;  // "charset" seen in a meta tag of the head; never cleared
  // Every test begins at a '<', at the 'c' of "charset" or at the '=' of its
  // value: the bytes between the positions where the flags can change are
  // passed over.
  std::uint32_t closer = 0;  // in a comment: where its closer "-->" begins (n: none)
  // Before the first "<head" no test can hold and only in-comment carries
  // over: the scan starts there, and without one the answer is none.
  std::uint32_t start = 0;
  if (!LiteralScans) {
    const FirstHead first = FindFirstHead(doc, n, "<head");
    if (first.at >= n) return VORMIK_CHARSET_NONE;
    start = first.at;
    tags.in_comment = first.in_comment;
  }
  for (std::uint32_t i = start; i < n; i = NextDeclarationByte(doc, i + 1, n, tags, closer)) {
    const AheadStep step = tags.Step(doc, n, i);
    if (step == AheadStep::kOutside) continue;
    if (step == AheadStep::kTagEnds) {
      meta_seen = false;
      continue;
    }
    if (MatchLiteral(doc, i, "<head")) head = kInHead;
    if (head == kInHead) {
      if (MatchLiteral(doc, i, "</head>")) {
        head = kHeadFinished;
      } else if (!meta_seen) {
        meta_seen = MatchLiteral(doc, i, "<meta") && IsTagDelimiter(doc[i + LiteralLength("<meta")]);
      } else if (MatchLiteral(doc, i, "charset")) {
        charset_seen = true;
        head = kHeadFinished;
      }
    }
    if (!charset_seen) {
      if (head == kHeadFinished) return VORMIK_CHARSET_NONE;
      continue;
    }
    if (doc[i] != '=') continue;
    // The value: past spaces (not tabs) and one quotation mark.
    std::uint32_t j = i + 1;
    while (j < n && doc[j] == ' ') ++j;
    if (j < n && IsQuotationMark(doc[j])) ++j;
    if (j < n) {
      for (const AcceptedName& accepted : kAcceptedNames) {
        if (MatchLiteral(doc, j, accepted.name)) return accepted.code;
      }
    }
    // No name here: the scan goes on behind the byte at j.
    i = j;
  }
  return VORMIK_CHARSET_NONE;
}

// True when bytes[0..size) is well-formed UTF-8: no stray continuation byte,
// no overlong form, no surrogate, nothing above U+10FFFF, no cut sequence.
bool IsValidUtf8(const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      // ASCII comes in long runs: passed over eight bytes at a time.
      while (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
        i += 8;
      }
      continue;
    }
    std::size_t extra = 0;
    std::uint8_t low = 0x80;   // bounds of the first continuation byte
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
      if (lead == 0xED) high = 0x9F;  // surrogates U+D800..U+DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;   // overlong below U+10000
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;  // a continuation byte without a lead, 0xC0, 0xC1, 0xF5 and up
    }
    if (size - i <= extra) return false;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (std::size_t k = 2; k <= extra; ++k) {
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
    }
    i += extra + 1;
  }
  return true;
}

// The byte heuristic, over positions 0 to n - 4 (position 0 always): the
// first position that qualifies decides. The file's last byte lies behind
// that range whenever the file has two bytes or more.
std::int32_t GuessFromBytes(const std::uint8_t* doc, std::uint32_t n) {
  const auto at = [&](std::uint32_t k) -> std::uint8_t { return k < n ? doc[k] : 0; };
  const std::uint32_t last = n >= 4 ? n - 4 : 0;
  for (std::uint32_t j = 0; j <= last; ++j) {
    // Only an ESC or a byte in 0x80 to 0xA0 can decide.
    if (!LiteralScans) j = FindByteOrRange<0x1B, 0x80, 0xA0>(doc, j, last + 1);
    if (j > last) break;
    const std::uint8_t b = doc[j];
    if (b == 0x1B && at(j + 1) == '$' && (at(j + 2) == '@' || at(j + 2) == 'B' || at(j + 2) == '(')) {
      return VORMIK_CHARSET_ISO_2022_JP;
    }
    if (b >= 0x80 && b <= 0xA0) {
      return IsValidUtf8(doc, n - kClosingZeros) ? VORMIK_CHARSET_UTF_8 : VORMIK_CHARSET_SHIFT_JIS;
    }
  }
  return VORMIK_CHARSET_NONE;
}

}  // namespace

FilterRun core::GetCharset(const Document& document) {
  const std::int32_t declared = ScanDeclaration(document.text(), document.loaded());
  if (declared != VORMIK_CHARSET_NONE) return FilterRun::Found(declared);
  return FilterRun::Found(GuessFromBytes(document.text(), document.loaded()));
}

}  // namespace vormik
