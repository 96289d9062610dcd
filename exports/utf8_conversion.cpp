// Conversion to UTF-8 (native builds only: it decodes through the C
// library's iconv, which the Windows DLL does not have).
//
// The source encoding is the one named, else the one the guess finds; the
// Windows variants that Japanese pages are written in come first (CP932 for
// Shift_JIS, EUC-JP-MS for EUC-JP, ISO-2022-JP-3 for ISO-2022-JP so that
// its half-width katakana decode), the plain names where the C library lacks
// them. A byte that does not decode refuses the page with its offset, unless
// replacements are allowed: it is then written as U+FFFD and counted. A page
// in UTF-8 (or ASCII) keeps its bytes. Then the declared names become
// "UTF-8" and a page without a declaration gets one, as the declaration check
// inserts it (behind the html tag when there is no head tag).
// Tested by tests/utf8_conversion_test.cpp and tests/encoding_tool_test.sh.
#include <errno.h>
#include <iconv.h>

#include <new>
#include <string>
#include <string_view>

#include "filters/encoding/charset_guess.h"
#include "filters/encoding/declaration_rewrite.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

// The names to open for an encoding: the first, else the fallback.
struct IconvNames {
  const char* first;
  const char* fallback;
};
IconvNames NamesOf(std::int32_t encoding) {
  switch (encoding) {
    case kEncodingShiftJis: return {"CP932", "SHIFT_JIS"};
    case kEncodingEucJp: return {"EUC-JP-MS", "EUC-JP"};
    // The C library's plain ISO-2022-JP passes the half-width katakana's
    // escape through as a control byte; ISO-2022-JP-3 reads it.
    case kEncodingIso2022Jp: return {"ISO-2022-JP-3", "ISO-2022-JP"};
    case kEncodingUtf16Le: return {"UTF-16LE", nullptr};
    case kEncodingUtf16Be: return {"UTF-16BE", nullptr};
    case kEncodingAscii: return {"ASCII", nullptr};
    default: return {"UTF-8", nullptr};
  }
}

// Closes the descriptor on every path.
struct Decoder {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Decoder() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  bool Open(const char* from) {
    cd = iconv_open("UTF-8", from);
    return cd != reinterpret_cast<iconv_t>(-1);
  }
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The meta tag of the declaration check's block, for a page without a head tag.
constexpr std::string_view kUtf8Block = "<META HTTP-EQUIV=Content-Type content=\"text/html; charset=UTF-8\">";

void Refuse(Utf8Conversion& result, std::size_t offset) {
  result.bad_byte = true;
  result.bad_offset = offset;
  result.refusal = "the byte at offset " + std::to_string(offset) + " does not decode as " + result.from_name;
}

// Decodes `d` (after `skip` bytes of byte-order mark) into `out`. False, with
// the offset in `result`, at the first byte that does not decode when
// replacements are not allowed.
bool Decode(iconv_t cd, Bytes d, std::size_t skip, bool lossy, std::vector<std::uint8_t>& out,
            Utf8Conversion& result) {
  out.resize(d.size() * 2 + 16);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(d.data())) + skip;
  std::size_t in_left = d.size() - skip;
  char* to = reinterpret_cast<char*>(out.data());
  std::size_t to_left = out.size();
  const auto grow = [&] {
    const std::size_t used = out.size() - to_left;
    out.resize(out.size() * 2);
    to = reinterpret_cast<char*>(out.data()) + used;
    to_left = out.size() - used;
  };
  bool flushing = false;
  for (;;) {
    const std::size_t done = flushing ? iconv(cd, nullptr, nullptr, &to, &to_left) : iconv(cd, &in, &in_left, &to, &to_left);
    if (done != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // EILSEQ, or EINVAL for a character cut at the end: the byte at `in`.
    const std::size_t offset = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(in) - d.data());
    if (!lossy) {
      Refuse(result, offset);
      return false;
    }
    while (to_left < sizeof kReplacement) grow();
    for (std::size_t k = 0; k + 1 < sizeof kReplacement; ++k) *to++ = kReplacement[k], --to_left;
    ++result.replaced;
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a shift state starts over
  }
  out.resize(out.size() - to_left);
  return true;
}

// UTF-8 (and ASCII) are checked by their own grammar rather than by iconv,
// whose UTF-8 decoder lets some ill-formed sequences through. Same contract
// as Decode.
bool CheckUtf8(Bytes d, bool ascii, bool lossy, std::vector<std::uint8_t>& out, Utf8Conversion& result) {
  out.clear();
  for (std::size_t i = 0; i < d.size();) {
    const std::size_t length = ascii ? (d[i] < 0x80 ? 1 : 0) : Utf8SequenceLength(d.data(), i, d.size());
    if (length > 0) {
      out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(i),
                 d.begin() + static_cast<std::ptrdiff_t>(i + length));
      i += length;
      continue;
    }
    if (!lossy) {
      Refuse(result, i);
      return false;
    }
    out.insert(out.end(), kReplacement, kReplacement + 3);
    ++result.replaced;
    ++i;
  }
  return true;
}

}  // namespace

Utf8Conversion ConvertToUtf8(Bytes d, const std::string& from, bool lossy) {
  Utf8Conversion result;
  std::string other_name;
  if (!from.empty()) {
    result.from = EncodingOfName(reinterpret_cast<const std::uint8_t*>(from.data()), from.size());
    if (result.from == kEncodingOther) other_name = from;
  } else {
    const EncodingGuess guess = GuessEncoding(d.data(), d.size());
    result.from = guess.encoding;
    if (result.from == kEncodingOther)
      other_name.assign(reinterpret_cast<const char*>(d.data()) + guess.declared_at, guess.declared_length);
    if (result.from == kEncodingNone) {
      result.refusal = "its bytes fit no encoding the guess knows (name one with --from)";
      return result;
    }
  }
  // UTF-16 with a byte-order mark is read in the mark's byte order.
  std::size_t skip = 0;
  if ((result.from == kEncodingUtf16Le || result.from == kEncodingUtf16Be) && d.size() >= 2) {
    if (d[0] == 0xFF && d[1] == 0xFE) result.from = kEncodingUtf16Le, skip = 2;
    if (d[0] == 0xFE && d[1] == 0xFF) result.from = kEncodingUtf16Be, skip = 2;
  }
  try {
    Decoder decoder;
    if (!other_name.empty()) {
      result.from_name = other_name;
      decoder.Open(other_name.c_str());
    } else {
      const IconvNames names = NamesOf(result.from);
      result.from_name = names.first;
      if (!decoder.Open(names.first) && names.fallback != nullptr) {
        result.from_name = names.fallback;
        decoder.Open(names.fallback);
      }
    }
    if (decoder.cd == reinterpret_cast<iconv_t>(-1)) {
      result.refusal = "the C library cannot decode " + result.from_name;
      return result;
    }
    std::vector<std::uint8_t> decoded;
    const bool own_grammar = other_name.empty() && (result.from == kEncodingUtf8 || result.from == kEncodingAscii);
    if (own_grammar ? !CheckUtf8(d, result.from == kEncodingAscii, lossy, decoded, result)
                    : !Decode(decoder.cd, d, skip, lossy, decoded, result))
      return result;
    // UTF-8 and ASCII keep their own bytes when every one decoded.
    const bool keeps = (result.from == kEncodingUtf8 || result.from == kEncodingAscii) && result.replaced == 0;
    const Bytes text = keeps ? d : Bytes(decoded);
    const std::vector<std::uint8_t> renamed = RewriteDeclaredNames(text.data(), text.size(), "UTF-8");
    Output declared = CheckAndCharset(renamed, VORMIK_CHARSET_UTF_8);
    if (!declared.written) {
      result.refusal = "memory ran out, or the page is too large";
      return result;
    }
    result.bytes = DeclareBehindHtmlTag(declared.bytes.data(), declared.bytes.size(), kUtf8Block);
    result.ok = true;
  } catch (const std::bad_alloc&) {
    result = Utf8Conversion{};
    result.refusal = "memory ran out";
  }
  return result;
}

}  // namespace vormik
