// The encoding guess: each decision on short documents (the declaration
// agreeing, contradicted, missing; each encoding; mixed and invalid bytes;
// empty and ASCII pages), declared names, the in-memory entry's packed value,
// and the guess of every Japanese page of the corpus against its folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/japanese_text.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using namespace testing;
using namespace std::string_literals;

// こんにちは and 日本語 in each encoding.
struct GuessCase {
  const char* why;
  std::string input;
  std::int32_t encoding;
  std::int32_t basis;
  std::int32_t declared;
};

constexpr std::int32_t kNone = VORMIK_ENCODING_NONE;
constexpr std::int32_t kAscii = VORMIK_ENCODING_ASCII;
constexpr std::int32_t kUtf8 = VORMIK_ENCODING_UTF_8;
constexpr std::int32_t kSjis = VORMIK_ENCODING_SHIFT_JIS;
constexpr std::int32_t kEuc = VORMIK_ENCODING_EUC_JP;
constexpr std::int32_t kJis = VORMIK_ENCODING_ISO_2022_JP;
constexpr std::int32_t kOther = VORMIK_ENCODING_OTHER;
constexpr std::int32_t kDeclared = VORMIK_FOUND_DECLARED;
constexpr std::int32_t kBytes = VORMIK_FOUND_BYTES;
constexpr std::int32_t kContradicted = VORMIK_FOUND_CONTRADICTED;
constexpr std::int32_t kMark = VORMIK_FOUND_BYTE_ORDER_MARK;

// The guess of each case: its encoding, basis and declared encoding.
void ExpectGuesses(std::initializer_list<GuessCase> cases) {
  ForEachCase(cases, [](const GuessCase& c) {
    const CharsetGuess g = GuessCharset(View(c.input));
    EXPECT_EQ(EncodingName(g.encoding), std::string(EncodingName(c.encoding)));
    EXPECT_EQ(g.basis, c.basis);
    EXPECT_EQ(EncodingName(g.declared), std::string(EncodingName(c.declared)));
  });
}

// A declared name and the encoding it stands for.
struct NameCase {
  const char* name;
  std::int32_t encoding;
};

std::string Why(const NameCase& c) { return c.name; }

TEST(CharsetGuess, FromTheBytesOfShortUndeclaredPages) {
  ExpectGuesses({
      {"an empty page", "", kAscii, kBytes, kNone},
      {"an ASCII page", ShortPage("Hello", "plain text"), kAscii, kBytes, kNone},
      {"Shift_JIS kana and kanji", ShortPage(kJapanSjis, kHelloSjis), kSjis, kBytes, kNone},
      {"EUC-JP kana and kanji", ShortPage(kJapanEuc, kHelloEuc), kEuc, kBytes, kNone},
      {"EUC-JP kana only, which also parse as Shift_JIS half-width kana", ShortPage("x", kHelloEuc), kEuc, kBytes,
       kNone},
      {"UTF-8 kana and kanji", ShortPage(kJapanUtf8, kHelloUtf8), kUtf8, kBytes, kNone},
      {"UTF-8 Latin text", ShortPage("caf\xC3\xA9", "na\xC3\xAFve"), kUtf8, kBytes, kNone},
      {"ISO-2022-JP: seven bits with its escapes", ShortPage(kJapanJis, kHelloJis), kJis, kBytes, kNone},
      {"ISO-2022-JP half-width katakana alone", ShortPage("x", "\x1B(I12\x1B(B"), kJis, kBytes, kNone},
      {"Shift_JIS half-width katakana alone (an odd count of bytes)", ShortPage("x", "\xB1\xB2\xB3\xB4\xB5"),
       kSjis, kBytes, kNone},
  });
}

TEST(CharsetGuess, ByteOrderMarks) {
  ExpectGuesses({
      {"UTF-16LE", "\xFF\xFE<\0h\0>\0"s, VORMIK_ENCODING_UTF_16LE, kMark, kNone},
      {"UTF-16BE", "\xFE\xFF\0<\0h\0>"s, VORMIK_ENCODING_UTF_16BE, kMark, kNone},
      {"UTF-8, whatever is declared", "\xEF\xBB\xBF" + ShortPage(kJapanUtf8, kHelloUtf8, Meta("Shift_JIS")), kUtf8,
       kMark, kSjis},
  });
}

TEST(CharsetGuess, DeclarationsThatTheBytesAgreeWith) {
  ExpectGuesses({
      {"http-equiv content type", ShortPage(kJapanSjis, kHelloSjis, Meta("Shift_JIS")), kSjis, kDeclared, kSjis},
      {"the short form, quoted", ShortPage(kJapanEuc, kHelloEuc, "<meta charset=\"euc-jp\">"), kEuc, kDeclared,
       kEuc},
      {"an alias of Windows-31J", ShortPage(kJapanSjis, kHelloSjis, Meta("Windows-31J")), kSjis, kDeclared, kSjis},
      {"the XML declaration", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<feed><title>" + kJapanEuc +
                                  "</title></feed>",
       kEuc, kDeclared, kEuc},
      {"UTF-8 declared on UTF-8", ShortPage(kJapanUtf8, kHelloUtf8, "<meta charset=utf-8>"), kUtf8, kDeclared,
       kUtf8},
      {"ISO-2022-JP declared on its escapes", ShortPage(kJapanJis, kHelloJis, Meta("ISO-2022-JP")), kJis,
       kDeclared, kJis},
      {"seven-bit bytes are ASCII in any declared encoding", ShortPage("Hello", "text", Meta("Shift_JIS")), kAscii,
       kDeclared, kSjis},
      {"a name the bytes cannot be checked against", ShortPage("caf\xE9", "text", Meta("windows-1252")), kOther,
       kDeclared, kOther},
  });
}

TEST(CharsetGuess, DeclarationsThatTheBytesContradict) {
  ExpectGuesses({
      {"Shift_JIS declared, EUC-JP kana (half-width soup as Shift_JIS)", ShortPage("x", kHelloEuc, Meta("Shift_JIS")),
       kEuc, kContradicted, kSjis},
      {"EUC-JP declared, UTF-8 bytes", ShortPage(kJapanUtf8, kHelloUtf8, Meta("EUC-JP")), kUtf8, kContradicted,
       kEuc},
      {"UTF-8 declared, Shift_JIS bytes", ShortPage(kJapanSjis, kHelloSjis, "<meta charset=\"utf-8\">"), kSjis,
       kContradicted, kUtf8},
      {"Shift_JIS declared, ISO-2022-JP escapes", ShortPage(kJapanJis, kHelloJis, Meta("Shift_JIS")), kJis,
       kContradicted, kSjis},
      {"UTF-16 declared on an 8-bit page", ShortPage("Hello", "text", "<meta charset=\"utf-16\">"), kAscii,
       kContradicted, VORMIK_ENCODING_UTF_16LE},
      {"windows-1252 declared, Japanese UTF-8", ShortPage(kJapanUtf8, kHelloUtf8, Meta("windows-1252")), kUtf8,
       kContradicted, kOther},
      {"UTF-8 declared, bytes that fit nothing", ShortPage("caf\xE9", "x", Meta("utf-8")), kNone, kContradicted,
       kUtf8},
  });
}

TEST(CharsetGuess, WhereADeclarationIsRead) {
  ExpectGuesses({
      {"inside a comment: none", ShortPage(kJapanUtf8, kHelloUtf8, "<!-- " + Meta("EUC-JP") + " -->"), kUtf8,
       kBytes, kNone},
      {"in the body: none", "<html><body>" + Meta("EUC-JP") + "<p>" + kHelloUtf8 + "</p></body></html>", kUtf8,
       kBytes, kNone},
      {"charset in another tag: none", "<head><link charset=\"euc-jp\" href=a.css></head><p>" + kHelloUtf8, kUtf8,
       kBytes, kNone},
      {"the first of two", ShortPage(kJapanSjis, kHelloSjis, Meta("Shift_JIS") + Meta("EUC-JP")), kSjis, kDeclared,
       kSjis},
  });
}

TEST(CharsetGuess, MixedAndInvalidBytes) {
  ExpectGuesses({
      {"Shift_JIS and UTF-8 text in one page", ShortPage(kJapanSjis, kJapanUtf8), kNone, kBytes, kNone},
      {"a lone 0x80", ShortPage("x", "\x80"), kNone, kBytes, kNone},
      {"a cut Shift_JIS character at the end", "<p>" + kHelloSjis + "\x82", kNone, kBytes, kNone},
      {"Latin-1 text", ShortPage("caf\xE9", "na\xEFve"), kNone, kBytes, kNone},
      {"a stray escape in ASCII", "<p>a\x1B[0mb</p>", kAscii, kBytes, kNone},
  });
}

TEST(CharsetGuess, ADeclaredEncodingThatNearlyFitsStandsAndCountsItsBadBytes) {
  // A binary header in front of a Shift_JIS page (as a resource fork
  // writes it): one byte 0xFF, then twenty words of kana.
  std::string page = "\xFF\x01" + ShortPage("x", "", Meta("Shift_JIS"));
  for (int k = 0; k < 20; ++k) page += kHelloSjis;
  const CharsetGuess g = GuessCharset(View(page));
  EXPECT_EQ(g.encoding, kSjis);
  EXPECT_EQ(g.basis, kDeclared);
  EXPECT_EQ(g.invalid, 1u);
  EXPECT_EQ(g.first_invalid, 0u);
  // Without the declaration nothing fits.
  std::string undeclared = "\xFF\x01<p>";
  for (int k = 0; k < 20; ++k) undeclared += kHelloSjis;
  EXPECT_EQ(GuessCharset(View(undeclared)).encoding, kNone);
}

TEST(CharsetGuess, DeclaredNamesAndWhereTheyStand) {
  const std::string page = "<head><meta charset=' EUC_jp '></head>";
  const CharsetGuess g = GuessCharset(View(page));
  EXPECT_EQ(g.declared, kEuc);
  EXPECT_EQ(page.substr(g.declared_at, g.declared_length), "EUC_jp");
  const NameCase names[] = {{"Shift_JIS", kSjis}, {"x-sjis", kSjis}, {"CP932", kSjis}, {"csShiftJIS", kSjis},
                            {"EUC-JP", kEuc}, {"x-euc-jp", kEuc}, {"iso-2022-jp-2", kJis}, {"UTF-8", kUtf8},
                            {"utf8", kUtf8}, {"us-ascii", kAscii}, {"windows-1252", kOther}, {"shift_jisx", kOther}};
  ForEachCase(names, [](const NameCase& c) {
    const std::string p = "<head><meta charset=\"" + std::string(c.name) + "\"></head>";
    EXPECT_EQ(GuessCharset(View(p)).declared, c.encoding);
  });
}

TEST(CharsetGuess, TheInMemoryEntryPacksTheThreeCodes) {
  const std::string page = ShortPage("x", kHelloEuc, Meta("Shift_JIS"));
  std::int32_t value = -1;
  std::uint8_t* output = nullptr;
  std::size_t length = 1;
  ASSERT_EQ(vormik_filter("GuessCharset", reinterpret_cast<const std::uint8_t*>(page.data()), page.size(), nullptr,
                          0, nullptr, nullptr, 0, &value, &output, &length),
            VORMIK_STATUS_OK);
  EXPECT_EQ(value, kEuc | kContradicted << 8 | kSjis << 16);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(length, 0u);
}

// Every Japanese page of the corpus, by the folder it sits in: its bytes
// say that encoding (or ASCII, which reads the same in every one).
TEST(CharsetGuess, JapaneseCorpusPagesByTheirFolder) {
  testing::ForEachCorpusPage(
      [](const testing::CorpusPage& page) {
        const std::string folder = page.Folder();
        const std::string found = EncodingName(GuessCharset(page.bytes).encoding);
        EXPECT_TRUE(found == folder || found == "ascii") << page.path << ": " << found;
      },
      "ja-web");
}

// Short pages (a title and a line) cut from the Japanese pages of the
// corpus: two whole lines of their text (a line end never falls inside a
// character in these encodings), undeclared. The guess names the folder's
// encoding on every one.
TEST(CharsetGuess, ShortPagesCutFromJapaneseCorpusPages) {
  int pages = 0;
  const bool walked = testing::ForEachCorpusPage(
      [&](const testing::CorpusPage& corpus_page) {
        const std::string& file = corpus_page.path;
        const std::string folder = corpus_page.Folder();
        const std::string text(corpus_page.bytes.begin(), corpus_page.bytes.end());
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
          const std::size_t end = std::min(text.find('\n', at), text.size());
          const std::string line = text.substr(at, end - at);
          at = end + 1;
          const bool japanese = std::any_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 || c == '\x1B';
          });
          if (japanese && line.size() <= 160) lines.push_back(line);
        }
        for (std::size_t k = 0; k + 1 < lines.size() && k < 3; ++k) {
          const std::string page = ShortPage(lines[k], lines[k + 1]);
          EXPECT_EQ(EncodingName(GuessCharset(View(page)).encoding), folder) << file << " lines " << k << ": " << page;
          ++pages;
        }
      },
      "ja-web");
  if (walked) {
    EXPECT_GT(pages, 250);
  }
}

// The white space of the declarations is the blanks and the form feed: a
// form feed may follow "<meta" and stand around the '=' and the value; a
// vertical tab is no space.
TEST(CharsetGuess, FormFeedsInDeclarations) {
  ExpectGuesses({
      {"a form feed behind <meta and around the value",
       ShortPage(kJapanEuc, kHelloEuc, "<meta\fcharset\f=\f\"\feuc-jp\">"), kEuc, kDeclared, kEuc},
      {"the XML declaration behind a form feed, with form feeds around its value",
       "\f<?xml version=\"1.0\" encoding\f=\f'EUC-JP'?>\n<feed><title>" + kJapanEuc + "</title></feed>", kEuc,
       kDeclared, kEuc},
      {"a vertical tab behind <meta: no meta tag, the bytes decide",
       ShortPage(kJapanEuc, kHelloEuc, "<meta\vcharset=shift_jis>"), kEuc, kBytes, kNone},
  });
}

}  // namespace
}  // namespace vormik
