// The encoding guess and the conversion to UTF-8 on any bytes: the guess
// names codes of its range, a declared name and a first bad byte that lie
// inside the document, and a byte-order mark only where there is one; the
// conversion (from the guess, or from a name the first byte picks) either
// refuses at an offset inside the document, or writes valid UTF-8 that
// declares UTF-8 wherever the page still declares anything.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vormik.h"
#include "vormik.hpp"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "charset_guess_fuzzer: %s\n", what);
  std::abort();
}

bool IsUtf8(const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::uint8_t b = bytes[i];
    const std::size_t extra = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 9;
    if (extra == 9 || bytes.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vormik::Bytes document(data, size);
  const vormik::CharsetGuess g = vormik::GuessCharset(document);
  Require(g.encoding >= VORMIK_ENCODING_NONE && g.encoding <= VORMIK_ENCODING_OTHER, "encoding out of range");
  Require(g.declared >= VORMIK_ENCODING_NONE && g.declared <= VORMIK_ENCODING_OTHER, "declared out of range");
  Require(g.basis >= VORMIK_FOUND_DECLARED && g.basis <= VORMIK_FOUND_BYTE_ORDER_MARK, "basis out of range");
  Require(g.declared_at + g.declared_length <= size, "the declared name lies outside");
  Require(g.invalid == 0 || g.first_invalid < size, "the first bad byte lies outside");
  Require(g.basis != VORMIK_FOUND_BYTE_ORDER_MARK || (size >= 2 && (data[0] == 0xFF || data[0] == 0xFE || data[0] == 0xEF)),
          "a byte-order mark where there is none");
  Require((g.basis == VORMIK_FOUND_BYTES) == (g.declared == VORMIK_ENCODING_NONE) || g.basis == VORMIK_FOUND_BYTE_ORDER_MARK,
          "found from the bytes though declared, or contradicted though nothing is declared");

  static const char* const kNames[] = {"", "shift_jis", "euc-jp", "iso-2022-jp", "utf-8", "utf-16le"};
  const std::string from = size > 0 ? kNames[data[0] % 6] : "";
  const bool lossy = size > 1 && (data[1] & 1) != 0;
  const vormik::Utf8Conversion u = vormik::ConvertToUtf8(document, from, lossy);
  if (!u.ok) {
    Require(!u.bad_byte || u.bad_offset < size + 1, "a refusal at an offset outside");
    Require(!(lossy && u.bad_byte), "a lossy conversion refused a byte");
    return 0;
  }
  Require(IsUtf8(u.bytes), "the conversion wrote bytes that are not UTF-8");
  const vormik::CharsetGuess after = vormik::GuessCharset(u.bytes);
  Require(after.declared == VORMIK_ENCODING_NONE || after.declared == VORMIK_ENCODING_UTF_8,
          "the converted page declares another encoding");
  return 0;
}
