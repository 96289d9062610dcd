// The guess of a document's encoding.
//
// First the declaration: the encoding of an XML declaration at the start,
// else the first "charset" value in a meta tag before the body (the short
// form and the content type of http-equiv alike; comments passed over).
// Then the bytes: a byte-order mark decides at once; seven-bit bytes are
// ASCII, or ISO-2022-JP where its escape sequences designate a two-byte set;
// otherwise each multi-byte candidate's grammar is checked over the whole
// document (UTF-8; Shift_JIS as Windows-31J; EUC-JP with its single shifts),
// and among those that every byte fits, the one whose characters read most
// like Japanese text wins: kana and the common kanji count most, half-width
// kana and rarely used rows least, every UTF-8 character as much as kana (text
// in another encoding is hardly ever valid UTF-8). No fit: none.
// A declaration stands when its encoding fits the bytes and no other reads
// more than twice as well (for Shift_JIS against EUC-JP and back, only one
// with kana overrules it), or, where nothing fits every byte, when it fits
// all but one byte in sixteen characters (a binary header before the page);
// otherwise the bytes decide and the declaration is reported as contradicted.
// A name outside the candidates stands unless the bytes are plainly
// Japanese or valid UTF-8.
// Cost: one walk for the declaration (from '<' to '<', ending at the body),
// one walk per multi-byte candidate from the first byte above 0x7F, ASCII
// passed over eight bytes at a time; a candidate's walk gives up once its
// bad bytes pass eight and one in sixteen of its characters. No allocation.
// Tested by tests/charset_guess_test.cpp.
#include "filters/encoding/charset_guess.h"

#include <cstring>
#include <initializer_list>

#include "frame/scanner.h"

namespace vormik {
namespace {

bool IsNameByte(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
         b == '.' || b == ':';
}

// ---- the declaration -----------------------------------------------------------

// The value behind `key` at doc[i..end): spaces, '=', spaces, one quotation
// mark and spaces, then the name. Its length is 0 when there is no '=' or no name.
NameSpan ValueAfter(const std::uint8_t* doc, std::size_t end, std::size_t i) {
  NameSpan value;
  while (i < end && IsBlankOrFormFeed(doc[i])) ++i;
  if (i >= end || doc[i] != '=') return value;
  ++i;
  while (i < end && IsBlankOrFormFeed(doc[i])) ++i;
  if (i < end && IsQuotationMark(doc[i])) ++i;
  while (i < end && IsBlankOrFormFeed(doc[i])) ++i;
  value.at = i;
  while (i < end && IsNameByte(doc[i])) ++i;
  value.length = i - value.at;
  return value;
}

// The XML declaration's encoding: "<?xml" at the start (behind a byte-order
// mark and white space), its "encoding" value before "?>".
NameSpan XmlName(const std::uint8_t* doc, std::size_t n, std::size_t start) {
  while (start < n && IsBlankOrFormFeed(doc[start])) ++start;
  if (!MatchLiteralWithin(doc, n, start, "<?xml")) return {};
  const void* close = std::memchr(doc + start, '>', n - start);
  const std::size_t end = close ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - doc) : n;
  const std::size_t key = FindFolded(doc, start, end, "encoding");
  return key == end ? NameSpan{} : ValueAfter(doc, end, key + 8);
}

// The first "charset" value inside a meta tag, ending at the body (or the end
// of the head). Comments are passed over whole.
NameSpan MetaName(const std::uint8_t* doc, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const void* lt = std::memchr(doc + i, '<', n - i);
    if (lt == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lt) - doc);
    if (MatchLiteralWithin(doc, n, i, "<!--")) {
      const std::size_t close = FindFolded(doc, i + 4, n, "-->");
      i = close + 3;
      continue;
    }
    if (MatchLiteralWithin(doc, n, i, "<body") || MatchLiteralWithin(doc, n, i, "</head")) break;
    const std::size_t behind = i + LiteralLength("<meta");
    if (MatchLiteralWithin(doc, n, i, "<meta") &&
        (behind == n || IsBlankOrFormFeed(doc[behind]) || doc[behind] == '/')) {
      const void* gt = std::memchr(doc + i, '>', n - i);
      const std::size_t end = gt ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(gt) - doc) : n;
      for (std::size_t key = FindFolded(doc, i + 5, end, "charset"); key < end;
           key = FindFolded(doc, key + 7, end, "charset")) {
        const NameSpan value = ValueAfter(doc, end, key + 7);
        if (value.length > 0) return value;
      }
      i = end;
      continue;
    }
    ++i;
  }
  return {};
}

// ---- the bytes -------------------------------------------------------------------

// What a candidate's walk found: whether every byte fits its grammar, and
// how much the characters read like Japanese text.
struct Reading {
  bool fits = true;
  std::uint64_t errors = 0;      // bytes that begin no character of the encoding
  std::size_t first_error = 0;
  std::uint64_t score = 0;
  std::uint64_t kana = 0;        // hiragana and katakana, full width
  std::uint64_t characters = 0;  // multi-byte characters
};

// Weights of a character by what it is in Japanese text.
constexpr std::uint64_t kKana = 4;       // hiragana, katakana
constexpr std::uint64_t kCommon = 2;     // punctuation, full-width forms, first-level kanji
constexpr std::uint64_t kKanji = 1;      // other kanji
constexpr std::uint64_t kRare = 0;       // half-width kana, symbols, extensions, other scripts

// The first position at or after i holding a byte above 0x7F, or n.
std::size_t SkipAscii(const std::uint8_t* doc, std::size_t i, std::size_t n) {
  // In Japanese text one multi-byte character mostly follows another.
  if (i < n && doc[i] >= 0x80) return i;
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, doc + i, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
    i += 8;
  }
  while (i < n && doc[i] < 0x80) ++i;
  return i;
}

// A byte that begins no character: counted, and the walk goes on behind it.
// Returns false once the errors are too many for the encoding to be meant,
// or at the first when only a fit of every byte can matter (`strict`).
bool Miss(Reading& r, std::size_t at, bool strict) {
  if (r.errors++ == 0) r.first_error = at;
  r.fits = false;
  return !strict && (r.errors <= 8 || r.errors * 16 <= r.characters);
}

void Count(Reading& r, std::uint64_t weight, bool kana) {
  r.score += weight;
  r.kana += kana ? 1 : 0;
  ++r.characters;
}

// UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// above U+10FFFF, no cut sequence. A document that is valid UTF-8 is hardly
// ever anything else, so every character counts as much as kana.
Reading ReadUtf8(const std::uint8_t* doc, std::size_t i, std::size_t n, bool strict) {
  Reading r;
  for (i = SkipAscii(doc, i, n); i < n; i = SkipAscii(doc, i, n)) {
    const std::size_t length = Utf8SequenceLength(doc, i, n);
    if (length == 0) {
      if (!Miss(r, i, strict)) return r;
      ++i;
      continue;
    }
    const std::uint8_t lead = doc[i];
    const bool kana = lead == 0xE3 && (doc[i + 1] == 0x81 || doc[i + 1] == 0x82 || doc[i + 1] == 0x83);
    Count(r, kKana, kana);
    i += length;
  }
  return r;
}

// Shift_JIS as Windows-31J: one byte for ASCII and the half-width kana 0xA1
// to 0xDF; two bytes for the lead bytes 0x81 to 0x9F and 0xE0 to 0xFC, with a
// second byte in 0x40 to 0x7E or 0x80 to 0xFC. 0x80, 0xA0 and 0xFD to 0xFF
// stand for no character.
Reading ReadShiftJis(const std::uint8_t* doc, std::size_t i, std::size_t n, bool strict) {
  Reading r;
  for (i = SkipAscii(doc, i, n); i < n; i = SkipAscii(doc, i, n)) {
    const std::uint8_t lead = doc[i];
    if (lead >= 0xA1 && lead <= 0xDF) {
      Count(r, kRare, false);
      ++i;
      continue;
    }
    const std::uint8_t trail = n - i >= 2 ? doc[i + 1] : 0;
    if (lead == 0x80 || lead == 0xA0 || lead >= 0xFD || trail < 0x40 || trail == 0x7F || trail > 0xFC) {
      if (!Miss(r, i, strict)) return r;
      ++i;
      continue;
    }
    i += 2;
    if ((lead == 0x82 && trail >= 0x9F && trail <= 0xF1) || (lead == 0x83 && trail >= 0x40 && trail <= 0x96)) {
      Count(r, kKana, true);
    } else if (lead == 0x81 || (lead == 0x82 && trail < 0x9F) || (lead >= 0x88 && lead <= 0x97) ||
               (lead == 0x98 && trail <= 0x72)) {
      Count(r, kCommon, false);
    } else if (lead >= 0x98 && lead <= 0xEA) {
      Count(r, kKanji, false);
    } else {
      Count(r, kRare, false);
    }
  }
  return r;
}

// EUC-JP: two bytes in 0xA1 to 0xFE; 0x8E and a half-width kana 0xA1 to
// 0xDF; 0x8F and two bytes in 0xA1 to 0xFE. Every other byte above 0x7F
// stands for no character.
Reading ReadEucJp(const std::uint8_t* doc, std::size_t i, std::size_t n, bool strict) {
  Reading r;
  const auto in_row = [&](std::size_t k) { return k < n && doc[k] >= 0xA1 && doc[k] <= 0xFE; };
  for (i = SkipAscii(doc, i, n); i < n; i = SkipAscii(doc, i, n)) {
    const std::uint8_t lead = doc[i];
    std::size_t length = 2;
    bool whole;
    if (lead == 0x8E) {
      whole = i + 1 < n && doc[i + 1] >= 0xA1 && doc[i + 1] <= 0xDF;
    } else if (lead == 0x8F) {
      length = 3;
      whole = in_row(i + 1) && in_row(i + 2);
    } else {
      whole = in_row(i) && in_row(i + 1);
    }
    if (!whole) {
      if (!Miss(r, i, strict)) return r;
      ++i;
      continue;
    }
    const std::uint8_t trail = doc[i + 1];
    i += length;
    if ((lead == 0xA4 && trail <= 0xF3) || (lead == 0xA5 && trail <= 0xF6)) {
      Count(r, kKana, true);
    } else if (lead == 0xA1 || lead == 0xA3 || (lead >= 0xB0 && lead <= 0xCF)) {
      Count(r, kCommon, false);
    } else if (lead >= 0xD0 && lead <= 0xF4) {
      Count(r, kKanji, false);
    } else {
      Count(r, kRare, false);  // half-width kana, the supplementary set, symbols, extensions
    }
  }
  return r;
}

// ISO-2022-JP over a seven-bit document: every ESC begins a designation of
// ASCII, JIS X 0201 or JIS X 0208/0212/0213; inside a two-byte set, the
// characters are pairs of bytes 0x21 to 0x7E. Fits only with at least one
// designation of a Japanese set (two-byte, or the half-width katakana).
Reading ReadIso2022Jp(const std::uint8_t* doc, std::size_t n) {
  Reading r;
  bool two_bytes = false, designated = false;
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t b = doc[i];
    if (b == 0x1B) {
      const std::uint8_t b1 = i + 1 < n ? doc[i + 1] : 0, b2 = i + 2 < n ? doc[i + 2] : 0;
      const std::uint8_t b3 = i + 3 < n ? doc[i + 3] : 0;
      if (b1 == '(' && (b2 == 'B' || b2 == 'J' || b2 == 'I')) {
        two_bytes = false;
        designated = designated || b2 == 'I';  // the half-width katakana
        i += 3;
      } else if (b1 == '$' && (b2 == '@' || b2 == 'B')) {
        two_bytes = designated = true;
        i += 3;
      } else if (b1 == '$' && b2 == '(' && (b3 == 'D' || b3 == 'O' || b3 == 'P' || b3 == 'Q')) {
        two_bytes = designated = true;
        i += 4;
      } else {
        r.fits = false;
        return r;
      }
      continue;
    }
    if (two_bytes && b >= 0x21 && b <= 0x7E) {
      if (i + 1 >= n || doc[i + 1] < 0x21 || doc[i + 1] > 0x7E) {
        r.fits = false;
        return r;
      }
      const std::uint8_t row = b;
      Count(r, row == 0x24 || row == 0x25 ? kKana : (row == 0x21 || (row >= 0x30 && row <= 0x4F)) ? kCommon : kKanji,
            row == 0x24 || row == 0x25);
      i += 2;
      continue;
    }
    ++i;
  }
  r.fits = designated;
  return r;
}

struct ByteDecision {
  std::int32_t encoding = kEncodingNone;
  Reading readings[kEncodingOther];  // by encoding; only the candidates are filled
};

bool Fits(const ByteDecision& d, std::int32_t encoding) {
  return encoding > kEncodingNone && encoding < kEncodingOther && d.readings[encoding].fits;
}

ByteDecision DecideFromBytes(const std::uint8_t* doc, std::size_t n) {
  ByteDecision d;
  for (Reading& r : d.readings) r.fits = false;
  const std::size_t first_high = SkipAscii(doc, 0, n);
  if (first_high == n) {
    d.readings[kEncodingAscii].fits = true;
    d.readings[kEncodingUtf8].fits = true;
    d.readings[kEncodingShiftJis].fits = true;
    d.readings[kEncodingEucJp].fits = true;
    d.readings[kEncodingIso2022Jp] = ReadIso2022Jp(doc, n);
    d.encoding = d.readings[kEncodingIso2022Jp].fits ? kEncodingIso2022Jp : kEncodingAscii;
    // ASCII bytes are the ASCII part of every candidate; an escape sequence
    // of ISO-2022-JP is read as such.
    d.readings[kEncodingIso2022Jp].fits = true;
    return d;
  }
  // A candidate that nearly fits matters only where none fits every byte:
  // once one does, the walks that follow end at their first bad byte.
  d.readings[kEncodingUtf8] = ReadUtf8(doc, first_high, n, false);
  d.readings[kEncodingShiftJis] = ReadShiftJis(doc, first_high, n, d.readings[kEncodingUtf8].fits);
  d.readings[kEncodingEucJp] =
      ReadEucJp(doc, first_high, n, d.readings[kEncodingUtf8].fits || d.readings[kEncodingShiftJis].fits);
  // Ties go to the earlier: UTF-8, then Shift_JIS, then EUC-JP.
  for (const std::int32_t candidate : {kEncodingUtf8, kEncodingShiftJis, kEncodingEucJp}) {
    const Reading& r = d.readings[candidate];
    if (r.fits && (d.encoding == kEncodingNone || r.score > d.readings[d.encoding].score)) d.encoding = candidate;
  }
  return d;
}

// A few bytes of the encoding do not decode (a binary header, a cut
// character), and the rest reads as it.
bool NearlyFits(const Reading& r) { return !r.fits && r.errors * 16 <= r.characters; }

// Whether the bytes agree with the declared encoding. Where no candidate fits
// every byte, a declared encoding that nearly fits stands.
bool Agrees(const ByteDecision& d, std::int32_t declared) {
  if (d.encoding == kEncodingNone && declared > kEncodingNone && declared < kEncodingOther &&
      NearlyFits(d.readings[declared]))
    return true;
  if (declared == kEncodingOther) {
    // A name the bytes cannot be checked against stands, unless the bytes
    // are plainly Japanese: escape sequences, or text of which a tenth of
    // the characters are kana.
    if (d.encoding == kEncodingIso2022Jp) return false;
    if (d.encoding == kEncodingNone || d.encoding == kEncodingAscii) return true;
    // Text in another encoding is hardly ever valid UTF-8.
    if (d.encoding == kEncodingUtf8) return false;
    const Reading& best = d.readings[d.encoding];
    return best.kana * 10 < best.characters;
  }
  if (!Fits(d, declared)) return false;
  if (d.encoding == declared || d.encoding == kEncodingAscii) return true;
  // Another encoding overrules the declaration only when its reading is at
  // least twice as good, and, for Shift_JIS and EUC-JP (which parse much of
  // each other's bytes), holds kana: valid UTF-8 is evidence enough.
  const Reading& best = d.readings[d.encoding];
  if (d.encoding != kEncodingUtf8 && best.kana == 0) return true;
  return d.readings[declared].score * 2 >= best.score;
}

struct KnownName {
  const char* name;
  std::int32_t encoding;
};

// Declared names, folded to lower case with '_' read as '-'; a name that
// begins with one ending in '*' matches it.
constexpr KnownName kKnownNames[] = {
    {"shift-jis", kEncodingShiftJis}, {"shiftjis", kEncodingShiftJis}, {"sjis", kEncodingShiftJis},
    {"x-sjis", kEncodingShiftJis},    {"ms-kanji", kEncodingShiftJis}, {"csshiftjis", kEncodingShiftJis},
    {"windows-31j", kEncodingShiftJis}, {"cswindows31j", kEncodingShiftJis}, {"cp932", kEncodingShiftJis},
    {"ms932", kEncodingShiftJis},     {"x-ms-cp932", kEncodingShiftJis}, {"euc-jp", kEncodingEucJp},
    {"x-euc-jp", kEncodingEucJp},     {"eucjp", kEncodingEucJp},        {"eucjp-ms", kEncodingEucJp},
    {"euc-jp-ms", kEncodingEucJp},    {"ujis", kEncodingEucJp},         {"cseucpkdfmtjapanese", kEncodingEucJp},
    {"iso-2022-jp*", kEncodingIso2022Jp}, {"csiso2022jp", kEncodingIso2022Jp}, {"utf-8", kEncodingUtf8},
    {"utf8", kEncodingUtf8},          {"unicode-1-1-utf-8", kEncodingUtf8}, {"us-ascii", kEncodingAscii},
    {"ascii", kEncodingAscii},        {"utf-16le", kEncodingUtf16Le},   {"utf-16be", kEncodingUtf16Be},
    {"utf-16", kEncodingUtf16Le},
};

}  // namespace

std::size_t Utf8SequenceLength(const std::uint8_t* doc, std::size_t i, std::size_t n) {
  const std::uint8_t lead = doc[i];
  if (lead < 0x80) return 1;
  std::size_t extra = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // bounds of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (n - i <= extra || doc[i + 1] < low || doc[i + 1] > high) return 0;
  for (std::size_t k = 2; k <= extra; ++k)
    if ((doc[i + k] & 0xC0) != 0x80) return 0;
  return extra + 1;
}

NameSpan XmlDeclaredName(const std::uint8_t* doc, std::size_t n, std::size_t start) { return XmlName(doc, n, start); }
NameSpan MetaDeclaredName(const std::uint8_t* doc, std::size_t n) { return MetaName(doc, n); }

std::int32_t EncodingOfName(const std::uint8_t* name, std::size_t length) {
  if (length == 0) return kEncodingNone;
  for (const KnownName& known : kKnownNames) {
    std::size_t k = 0;
    for (; known.name[k] != '\0' && known.name[k] != '*'; ++k) {
      if (k == length) break;
      const std::uint8_t b = name[k] == '_' ? '-' : FoldCase(name[k]);
      if (b != static_cast<std::uint8_t>(known.name[k])) break;
    }
    if (known.name[k] == '*' || (known.name[k] == '\0' && k == length)) return known.encoding;
  }
  return kEncodingOther;
}

const char* GuessEncodingName(std::int32_t encoding) {
  switch (encoding) {
    case kEncodingAscii: return "ascii";
    case kEncodingUtf8: return "utf-8";
    case kEncodingShiftJis: return "shift_jis";
    case kEncodingEucJp: return "euc-jp";
    case kEncodingIso2022Jp: return "iso-2022-jp";
    case kEncodingUtf16Le: return "utf-16le";
    case kEncodingUtf16Be: return "utf-16be";
    case kEncodingOther: return "other";
    default: return "none";
  }
}

EncodingGuess GuessEncoding(const std::uint8_t* doc, std::size_t n) {
  EncodingGuess guess;
  std::size_t start = 0;
  if (n >= 2 && doc[0] == 0xFF && doc[1] == 0xFE) {
    guess.encoding = kEncodingUtf16Le;
    guess.basis = kFoundByteOrderMark;
    return guess;
  }
  if (n >= 2 && doc[0] == 0xFE && doc[1] == 0xFF) {
    guess.encoding = kEncodingUtf16Be;
    guess.basis = kFoundByteOrderMark;
    return guess;
  }
  const bool utf8_mark = n >= 3 && doc[0] == 0xEF && doc[1] == 0xBB && doc[2] == 0xBF;
  if (utf8_mark) start = 3;

  NameSpan declaration = XmlName(doc, n, start);
  if (declaration.length == 0) declaration = MetaName(doc, n);
  guess.declared = EncodingOfName(doc + declaration.at, declaration.length);
  guess.declared_at = declaration.at;
  guess.declared_length = declaration.length;

  const ByteDecision d = DecideFromBytes(doc, n);
  if (utf8_mark && d.readings[kEncodingUtf8].fits) {
    guess.encoding = kEncodingUtf8;
    guess.basis = kFoundByteOrderMark;
    return guess;
  }
  if (guess.declared != kEncodingNone && Agrees(d, guess.declared)) {
    // Seven-bit bytes read the same in every declared encoding but UTF-16
    // and ISO-2022-JP with its escapes: they are named as what they are.
    guess.encoding = d.encoding == kEncodingAscii ? kEncodingAscii : guess.declared;
    guess.basis = kFoundDeclared;
  } else {
    guess.encoding = d.encoding;
    guess.basis = guess.declared == kEncodingNone ? kFoundBytes : kFoundContradicted;
  }
  if (guess.encoding > kEncodingNone && guess.encoding < kEncodingOther) {
    guess.invalid = d.readings[guess.encoding].errors;
    guess.first_invalid = d.readings[guess.encoding].first_error;
  }
  return guess;
}

}  // namespace vormik
