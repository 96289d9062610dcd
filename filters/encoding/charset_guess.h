// The guess of a document's encoding: its declaration when the bytes agree
// with it, else a decision from the bytes among the encodings Japanese pages
// are written in. Not one of the exports: it reads the document's bytes where
// they lie and keeps nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vormik {

// The encodings the guess names (the values of VORMIK_ENCODING_*).
enum GuessEncoding : std::int32_t {
  kEncodingNone = 0,  // the bytes fit no candidate
  kEncodingAscii = 1,
  kEncodingUtf8 = 2,
  kEncodingShiftJis = 3,  // Windows-31J
  kEncodingEucJp = 4,
  kEncodingIso2022Jp = 5,
  kEncodingUtf16Le = 6,
  kEncodingUtf16Be = 7,
  kEncodingOther = 8,  // a declared name outside the candidates, taken as declared
};

// How the guess was found (the values of VORMIK_FOUND_*).
enum GuessBasis : std::int32_t {
  kFoundDeclared = 0,      // the declaration, and the bytes agree with it
  kFoundBytes = 1,         // the bytes; there is no declaration
  kFoundContradicted = 2,  // the bytes, which contradict the declaration
  kFoundByteOrderMark = 3,
};

struct EncodingGuess {
  std::int32_t encoding = kEncodingNone;
  std::int32_t basis = kFoundBytes;
  // The declared encoding (kEncodingNone when nothing is declared) and where
  // its name stands in the document.
  std::int32_t declared = kEncodingNone;
  std::size_t declared_at = 0;
  std::size_t declared_length = 0;
  // Bytes that begin no character of the encoding found (only a declared
  // encoding can have any), and the offset of the first.
  std::uint64_t invalid = 0;
  std::size_t first_invalid = 0;
};

EncodingGuess GuessEncoding(const std::uint8_t* doc, std::size_t n);

// The length of the well-formed UTF-8 character at doc[i] (i < n): 1 to 4,
// or 0 for a byte that begins none (a stray continuation byte, an overlong
// form, a surrogate, a value above U+10FFFF, a cut sequence).
std::size_t Utf8SequenceLength(const std::uint8_t* doc, std::size_t i, std::size_t n);

// Where a declared name stands: `length` bytes at `at`; length 0 for none.
struct NameSpan {
  std::size_t at = 0;
  std::size_t length = 0;
};
// The encoding name of an XML declaration at the start (behind a byte-order
// mark of `start` bytes and white space).
NameSpan XmlDeclaredName(const std::uint8_t* doc, std::size_t n, std::size_t start);
// The first "charset" value inside a meta tag before the body (comments
// passed over).
NameSpan MetaDeclaredName(const std::uint8_t* doc, std::size_t n);

// The encoding that a declared name stands for: kEncodingOther for a name
// outside the candidates, kEncodingNone for an empty one.
std::int32_t EncodingOfName(const std::uint8_t* name, std::size_t length);

// The lower-case name of an encoding, as the tool prints it and declares it
// ("none" and "other" for those two).
const char* GuessEncodingName(std::int32_t encoding);

}  // namespace vormik
