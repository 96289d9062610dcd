// Short Japanese texts in each encoding, for the tests of the encoding guess
// and the conversion to UTF-8, and the short pages they stand in.
//
// The bytes are written out from the JIS X 0208 code of each character:
// こんにちは is 0x2433 0x2473 0x244B 0x2441 0x244F, 日本語 0x467C 0x4B5C
// 0x386C. EUC-JP adds 0x8080; Shift_JIS folds two rows into one lead byte;
// UTF-8 encodes the characters' Unicode values (U+3053 U+3093 U+306B U+3061
// U+306F, U+65E5 U+672C U+8A9E); ISO-2022-JP writes the codes themselves
// between ESC $ B and ESC ( B.
#pragma once

#include <string>

namespace vormik::testing {

inline const std::string kHelloSjis = "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD";
inline const std::string kJapanSjis = "\x93\xFA\x96\x7B\x8C\xEA";
inline const std::string kHelloEuc = "\xA4\xB3\xA4\xF3\xA4\xCB\xA4\xC1\xA4\xCF";
inline const std::string kJapanEuc = "\xC6\xFC\xCB\xDC\xB8\xEC";
inline const std::string kHelloUtf8 = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF";
inline const std::string kJapanUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
inline const std::string kJapanJis = "\x1B$BF|K\\8l\x1B(B";
inline const std::string kHelloJis = "\x1B$B$3$s$K$A$O\x1B(B";

// A short page: a title and a line, `head` before the title.
inline std::string ShortPage(const std::string& title, const std::string& line, const std::string& head = "") {
  return "<html><head>" + head + "<title>" + title + "</title></head><body><p>" + line + "</p></body></html>\n";
}

// The declaration of an http-equiv meta tag.
inline std::string Meta(const std::string& name) {
  return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + name + "\">";
}

}  // namespace vormik::testing
