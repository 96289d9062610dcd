// Conversion to UTF-8: short pages from each encoding with their declaration
// rewritten or inserted, refusals with their offset and the lossy form; on
// the corpus, round trips back to the source encoding and the same tags
// found by byte-level filters before and after conversion.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <utility>

#include "filters/encoding/declaration_rewrite.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/japanese_text.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using namespace testing;

const std::string kInsertedHead = "<HEAD><META HTTP-EQUIV=Content-Type content=\"text/html; charset=UTF-8\">";

// The conversion as a filter: written when it is not refused, its value the
// count of bytes written as U+FFFD; the list is the encoding named.
Output Convert(Bytes page, const testing::Arguments& a) {
  Utf8Conversion u = ConvertToUtf8(page, a.list, false);
  EXPECT_TRUE(u.ok) << u.refusal;
  Output out;
  out.written = u.ok;
  out.value = static_cast<std::int32_t>(u.replaced);
  out.bytes = std::move(u.bytes);
  return out;
}

TEST(Utf8Conversion, PagesFromEachEncodingDeclareUtf8) {
  const std::string utf8_page = ShortPage(kJapanUtf8, kHelloUtf8, Meta("UTF-8"));
  const testing::FilterCase cases[] = {
      {"Shift_JIS, declared", ShortPage(kJapanSjis, kHelloSjis, Meta("Shift_JIS")), {0, 0, 0, ""}, utf8_page, 0},
      {"EUC-JP, declared", ShortPage(kJapanEuc, kHelloEuc, Meta("EUC-JP")), {0, 0, 0, ""}, utf8_page, 0},
      {"ISO-2022-JP, declared", ShortPage(kJapanJis, kHelloJis, Meta("ISO-2022-JP")), {0, 0, 0, ""}, utf8_page, 0},
      {"UTF-8 declared as EUC-JP: only the name changes",
       ShortPage(kJapanUtf8, kHelloUtf8, Meta("EUC-JP")),
       {0, 0, 0, ""},
       utf8_page,
       0},
      {"ISO-2022-JP half-width katakana ｱｲ",
       "<p>" + kHelloJis + "\x1B(I12\x1B(B</p>",
       {0, 0, 0, ""},
       "<p>" + kHelloUtf8 + "\xEF\xBD\xB1\xEF\xBD\xB2</p>",
       0},
      {"Shift_JIS half-width katakana ｱｲ",
       ShortPage("\xB1\xB2", "a", Meta("x-sjis")),
       {0, 0, 0, ""},
       ShortPage("\xEF\xBD\xB1\xEF\xBD\xB2", "a", Meta("UTF-8")),
       0},
      {"undeclared EUC-JP: a declaration is inserted at the head",
       "<html><head><title>" + kJapanEuc + "</title></head><p>" + kHelloEuc + "</p></html>",
       {0, 0, 0, ""},
       "<html>" + kInsertedHead + "<title>" + kJapanUtf8 + "</title></head><p>" + kHelloUtf8 + "</p></html>",
       0},
      {"no head tag: behind the html tag",
       "<html><p>" + kHelloSjis + "</p></html>",
       {0, 0, 0, ""},
       "<html><META HTTP-EQUIV=Content-Type content=\"text/html; charset=UTF-8\"><p>" + kHelloUtf8 + "</p></html>",
       0},
      {"the XML declaration's encoding",
       "<?xml version=\"1.0\" encoding='EUC-JP'?>\n<feed>" + kJapanEuc + "</feed>",
       {0, 0, 0, ""},
       "<?xml version=\"1.0\" encoding='UTF-8'?>\n<feed>" + kJapanUtf8 + "</feed>",
       0},
      {"named with --from", "<p>" + kHelloEuc + "</p>", {0, 0, 0, "euc-jp"}, "<p>" + kHelloUtf8 + "</p>", 0},
      {"an ASCII page keeps its bytes", "<p>plain</p>", {0, 0, 0, ""}, "<p>plain</p>", 0},
      {"UTF-16LE by its byte-order mark",
       std::string("\xFF\xFE<\0p\0>\0\x53\x30", 10),
       {0, 0, 0, ""},
       "<p>\xE3\x81\x93",
       0},
      {"UTF-16 named, big-endian by its mark",
       std::string("\xFE\xFF\0<\0p\0>\x30\x53", 10),
       {0, 0, 0, "utf-16"},
       "<p>\xE3\x81\x93",
       0},
  };
  testing::ExpectFilterCases(cases, Convert);
}

TEST(Utf8Conversion, RefusesAByteThatDoesNotDecodeWithItsOffset) {
  // Shift_JIS named as UTF-8: 0x82 at offset 3 is a continuation byte
  // without a lead.
  Utf8Conversion u = ConvertToUtf8(View("<p>" + kHelloSjis), "utf-8", false);
  EXPECT_FALSE(u.ok);
  EXPECT_TRUE(u.bad_byte);
  EXPECT_EQ(u.bad_offset, 3u);
  EXPECT_NE(u.refusal.find("offset 3"), std::string::npos) << u.refusal;
  // A bad byte in UTF-8: refused, or with lossy written as U+FFFD.
  u = ConvertToUtf8(View("<p>a\xFF" "b\xC3</p>"), "utf-8", false);
  EXPECT_FALSE(u.ok);
  EXPECT_EQ(u.bad_offset, 4u);
  u = ConvertToUtf8(View("<p>a\xFF" "b\xC3</p>"), "utf-8", true);
  ASSERT_TRUE(u.ok);
  EXPECT_EQ(ToString(u.bytes), "<p>a\xEF\xBF\xBD" "b\xEF\xBF\xBD</p>");
  EXPECT_EQ(u.replaced, 2u);
  // Ill-formed UTF-8 that a lenient decoder would pass: a lead byte above
  // U+10FFFF's, a surrogate, an overlong form.
  for (const std::string bad : {"\xF5\xA4\xAB\xA4", "\xED\xA0\x80", "\xC0\xAF"}) {
    u = ConvertToUtf8(View("<p>" + bad + "</p>"), "utf-8", false);
    EXPECT_FALSE(u.ok);
    EXPECT_EQ(u.bad_offset, 3u);
  }
  // Bytes that fit no encoding, and a name the C library does not know.
  u = ConvertToUtf8(View("<p>caf\xE9</p>"), "", false);
  EXPECT_FALSE(u.ok);
  EXPECT_FALSE(u.bad_byte);
  u = ConvertToUtf8(View("<p>a</p>"), "no-such-encoding", false);
  EXPECT_FALSE(u.ok);
  EXPECT_FALSE(u.bad_byte);
}

TEST(Utf8Conversion, TheInMemoryEntryConvertsAndRefuses) {
  const std::string page = "<p>" + kHelloSjis;
  const std::string from = "utf-8";
  const std::int32_t strict = 0;
  const std::uint8_t* blobs[] = {reinterpret_cast<const std::uint8_t*>(from.data())};
  const std::size_t lengths[] = {from.size()};
  std::int32_t value = 0;
  std::uint8_t* output = nullptr;
  std::size_t length = 0;
  EXPECT_EQ(vormik_filter("ToUtf8", reinterpret_cast<const std::uint8_t*>(page.data()), page.size(), &strict, 1,
                          blobs, lengths, 1, &value, &output, &length),
            VORMIK_STATUS_NOT_WRITTEN);
  EXPECT_EQ(value, -2 - 3);
  const std::size_t guessed[] = {0};
  ASSERT_EQ(vormik_filter("ToUtf8", reinterpret_cast<const std::uint8_t*>(page.data()), page.size(), &strict, 1,
                          blobs, guessed, 1, &value, &output, &length),
            VORMIK_STATUS_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(output), length), "<p>" + kHelloUtf8);
  vormik_free(output);
}

// UTF-8 back to `to` through iconv; false when a character has no code there.
bool FromUtf8(const std::vector<std::uint8_t>& utf8, const std::string& to, std::vector<std::uint8_t>& out) {
  iconv_t cd = iconv_open(to.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(utf8.size() * 2 + 16, 0);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(utf8.data()));
  std::size_t in_left = utf8.size();
  char* o = reinterpret_cast<char*>(out.data());
  std::size_t o_left = out.size();
  const bool done = iconv(cd, &in, &in_left, &o, &o_left) != static_cast<std::size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &o, &o_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  out.resize(out.size() - o_left);
  return done;
}

// The declaration steps of the conversion, taken on the page's own bytes:
// markup is ASCII in Shift_JIS, EUC-JP and UTF-8, so they give the same
// bytes there.
std::vector<std::uint8_t> DeclaredUtf8(const std::vector<std::uint8_t>& page) {
  const auto renamed = RewriteDeclaredNames(page.data(), page.size(), "UTF-8");
  const Output inserted = CheckAndCharset(renamed, VORMIK_CHARSET_UTF_8);
  return DeclareBehindHtmlTag(inserted.bytes.data(), inserted.bytes.size(),
                              "<META HTTP-EQUIV=Content-Type content=\"text/html; charset=UTF-8\">");
}

// Windows-31J gives some characters two codes (NEC's row 13 and the IBM
// extensions, at lead bytes 0x87, 0xED, 0xEE and 0xFA to 0xFC); back from
// UTF-8 such a character takes the other code. Every other byte comes back.
bool SameButForTwinCodes(const std::vector<std::uint8_t>& back, const std::vector<std::uint8_t>& page,
                         bool shift_jis) {
  if (back.size() != page.size()) return false;
  const auto twin_lead = [](std::uint8_t b) { return b == 0x87 || b == 0xED || b == 0xEE || (b >= 0xFA && b <= 0xFC); };
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (back[i] == page[i]) continue;
    if (!shift_jis || !(twin_lead(page[i]) || (i > 0 && twin_lead(page[i - 1])))) return false;
  }
  return true;
}

bool ConvertsByteForByte(std::int32_t encoding) {
  return encoding == VORMIK_ENCODING_SHIFT_JIS || encoding == VORMIK_ENCODING_EUC_JP ||
         encoding == VORMIK_ENCODING_UTF_8;
}

TEST(Utf8Conversion, CorpusPagesGoBackToTheirOwnBytes) {
  int round_trips = 0;
  const bool walked = testing::ForEachCorpusPage(
      [&](const testing::CorpusPage& corpus_page) {
        const std::string& file = corpus_page.path;
        const auto* page = &corpus_page.bytes;
        const Utf8Conversion u = ConvertToUtf8(*page, "", false);
        ASSERT_TRUE(u.ok) << file << ": " << u.refusal;
        if (!ConvertsByteForByte(u.from)) return;
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(FromUtf8(u.bytes, u.from_name, back)) << file;
        EXPECT_TRUE(SameButForTwinCodes(back, DeclaredUtf8(*page), u.from == VORMIK_ENCODING_SHIFT_JIS)) << file;
        ++round_trips;
      },
      "ja-web");
  if (walked) {
    EXPECT_GT(round_trips, 100);
  }
}

// A byte-level filter finds the same tags in a page and in its UTF-8 form:
// what it writes from the UTF-8 form is what it writes from the page, in
// UTF-8.
TEST(Utf8Conversion, FiltersFindTheSameTagsBeforeAndAfter) {
  int pages = 0;
  const bool walked = testing::ForEachCorpusPage(
      [&](const testing::CorpusPage& corpus_page) {
        const std::string& file = corpus_page.path;
        const auto* page = &corpus_page.bytes;
        const Utf8Conversion u = ConvertToUtf8(*page, "", false);
        ASSERT_TRUE(u.ok) << file;
        if (!ConvertsByteForByte(u.from)) return;
        const auto declared = DeclaredUtf8(*page);
        for (const auto& filter : {+[](Bytes d) { return DeleteNothingEndTag(d); },
                                   +[](Bytes d) { return DeleteTableTag(d, 3); },
                                   +[](Bytes d) { return DeleteMarqueeTag(d); }}) {
          const Output before = filter(declared);
          const Output after = filter(u.bytes);
          ASSERT_TRUE(before.written && after.written) << file;
          const Utf8Conversion before_in_utf8 = ConvertToUtf8(before.bytes, u.from_name, false);
          ASSERT_TRUE(before_in_utf8.ok) << file;
          EXPECT_TRUE(before_in_utf8.bytes == after.bytes) << file;
        }
        ++pages;
      },
      "ja-web");
  if (walked) {
    EXPECT_GT(pages, 100);
  }
}

}  // namespace
}  // namespace vormik
