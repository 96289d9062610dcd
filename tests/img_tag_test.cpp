// Image tag removal: the three modes, the name list, the source value
// reader, the length rules of the arguments, the exports on files, and the
// corpus.
#include <gtest/gtest.h>

#include <string>

#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/removal_checks.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToBytes;
using testing::ToString;
using testing::View;

Output Delete(Bytes d, const testing::Arguments& a) { return DeleteImgTag(d, a.list.data(), a.list_length(), a.first); }

TEST(DeleteImgTag, ModeZeroDeletesEveryImageTag) {
  const testing::FilterCase cases[] = {
      {"tags with attributes go from '<' to '>'; text, links and other tags stay",
       "a<img src=\"x.gif\" alt=\"X\">b<a href=\"y\"><IMG SRC=y.png></a>c",
       {0, 0, 0, ""},
       "ab<a href=\"y\"></a>c"},
      {"any mode but 1 and 2 deletes all, the list unread",
       "<img src=\"x.gif\">-<img src='y'>",
       {7, 0, 0, "x.gif"},
       "-"},
      {"a name that merely begins with img counts", "<imgx>t", {0, 0, 0, ""}, "t"},
      {"a second <img inside a tag goes with the whole tag", "a<img x <img y>b", {0, 0, 0, ""}, "ab"},
      {"comments may close on their opener's own dashes", "<!--><img>a<!---><img>b", {0, 0, 0, ""}, "<!-->a<!--->b"},
      {"\"<!\" without two dashes opens no comment", "<!x><!-i <img>c -->", {0, 0, 0, ""}, "<!x><!-i c -->"},
      {"a comment that never closes keeps every tag behind it", "a<img>b<!-- <img> c", {0, 0, 0, ""}, "ab<!-- <img> c"},
      {"a zero byte of the document's own inside a tag left open goes with it",
       std::string("t<img \0x", 8),
       {0, 0, 0, ""},
       "t"},
      {"text behind the last tag stays, a zero byte of its own included",
       std::string("<img>a\0", 7),
       {0, 0, 0, ""},
       std::string("a\0", 2)},
      {"image tags inside a comment are not touched",
       "<!-- <img src=\"a\"> -->",
       {0, 0, 0, ""},
       "<!-- <img src=\"a\"> -->"},
      {"a comment inside an image tag goes with it", "<img <!-- > -->>t", {0, 0, 0, ""}, ">t"},
      {"a '>' inside a quoted value ends the tag there", "<img alt=\"a>b\">t", {0, 0, 0, ""}, "b\">t"},
      {"an image tag left open runs to the end of the document", "text<img src=\"a\"", {0, 0, 0, ""}, "text"},
      {"a document without images comes back byte for byte",
       "<p>plain \x82\xA0 text</p>\r\n",
       {0, 0, 0, ""},
       "<p>plain \x82\xA0 text</p>\r\n"},
      {"an empty document", "", {0, 0, 0, ""}, ""},
  };
  testing::ExpectFilterCases(cases, Delete);
}

TEST(DeleteImgTag, ListedNamesChooseTheTags) {
  const std::string page = "<img src=\"images/LOGO.gif\">|<img src=\"photo.jpg\">|<img alt=\"none\">";
  const testing::FilterCase cases[] = {
      {"mode 1: the tag whose value contains the name goes, without regard to case",
       page,
       {1, 0, 0, "logo.gif"},
       "|<img src=\"photo.jpg\">|<img alt=\"none\">"},
      {"mode 2: the reverse, and the tag without a source goes too",
       page,
       {2, 0, 0, "logo.gif"},
       "<img src=\"images/LOGO.gif\">||"},
      {"names of the list are cut at CR LF and tried in turn",
       page,
       {1, 0, 0, "nothing\r\nphoto.jpg"},
       "<img src=\"images/LOGO.gif\">||<img alt=\"none\">"},
      {"a capital letter in a name matches as well",
       page,
       {1, 0, 0, "PHOTO"},
       "<img src=\"images/LOGO.gif\">||<img alt=\"none\">"},
      {"a CR alone or an LF alone does not cut the list", page, {1, 0, 0, "logo.gif\rx"}, page},
      {"a name's bytes other than letters compare exactly", page, {1, 0, 0, "logo_gif"}, page},
      {"apostrophes quote a value as well", "<img src='a.gif'>t", {1, 0, 0, "a.gif"}, "t"},
      {"blanks before the quote are allowed", "<img src= \"a.gif\">t", {1, 0, 0, "a.gif"}, "t"},
      {"no name is tried at the other quote character inside a value",
       "<img src=\"a'b\">t",
       {1, 0, 0, "'b"},
       "<img src=\"a'b\">t"},
      {"but a name tried before it compares the quote as any byte", "<img src=\"a'b\">t", {1, 0, 0, "a'b"}, "t"},
      {"the value ends at its closing quote: a name behind it is not read",
       "<img src=\"x\" title=\"alt\">t",
       {1, 0, 0, "alt"},
       "<img src=\"x\" title=\"alt\">t"},
      {"a second source attribute of the tag is read too",
       "<img src=\"a.gif\" src=\"b.gif\">t",
       {1, 0, 0, "b.gif"},
       "t"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

// Lists of two names or more, in both forms (the literal form tries each
// name in turn): names that begin one another, capitals, bytes on either
// side of the letters, names that run on past the value's closing quote,
// the same name twice, an empty name among others.
std::string NumberedNames(std::size_t count, const std::string& last) {
  std::string list;
  for (std::size_t k = 0; k < count; ++k) list.append("n").append(std::to_string(k)).append("\r\n");
  return list + last;
}

TEST(DeleteImgTag, ListsOfManyNames) {
  const testing::FilterCase cases[] = {
      {"names that begin one another", "<img src=\"xabd\">t|<img src=\"xab\">u|<img src=\"xa\">v",
       {1, 0, 0, "abd\r\nab\r\nabc"}, "t|u|<img src=\"xa\">v"},
      {"a value that holds only the start of longer names", "<img src=\"xab\">t", {1, 0, 0, "abc\r\nabd"},
       "<img src=\"xab\">t"},
      {"capitals on both sides", "<img src=\"lOgO.gif\">t", {1, 0, 0, "zz\r\nLoGo"}, "t"},
      {"a capital name that only folded sorts behind a small one", "<img src=\"xzb\">t|<img src=\"xz\">u",
       {1, 0, 0, "Zb\r\nab"}, "t|<img src=\"xz\">u"},
      {"'[' and '_' lie between the capitals and the small letters", "<img src=\"Q_X\">t|<img src=\"Q[Y\">u",
       {1, 0, 0, "[x\r\nax\r\n_x\r\nAy"}, "t|<img src=\"Q[Y\">u"},
      {"bytes above the letters", "<img src=\"a\xe9\xff\">t|<img src=\"a\xe9\">u", {1, 0, 0, "\xe9\xff\r\n\xe8"},
       "t|<img src=\"a\xe9\">u"},
      {"a name that runs on past the closing quote", "<img src=\"xa\">t", {1, 0, 0, "q\r\na\">"}, "t"},
      {"a name that runs on past the tag", "<img src=\"xa\">t<img src=\"y\">u", {1, 0, 0, "q\r\na\">t<"},
       "t<img src=\"y\">u"},
      {"the same name twice", "<img src=\"zz\">t|<img src=\"z\">u", {1, 0, 0, "zz\r\nzz"}, "t|<img src=\"z\">u"},
      {"an empty name among others: every value with a byte", "<img src=\"q\">t|<img src=\"\">u",
       {1, 0, 0, "abc\r\n\r\nxyz"}, "t|<img src=\"\">u"},
      {"the match is the last of fifty names", "<img src=\"a.gif\">t|<img src=\"a.png\">u",
       {1, 0, 0, NumberedNames(49, "gif")}, "t|<img src=\"a.png\">u"},
      {"the match is the first of fifty names", "<img src=\"a.gif\">t|<img src=\"a.png\">u",
       {1, 0, 0, std::string("gif\r\n").append(NumberedNames(48, "n48"))}, "t|<img src=\"a.png\">u"},
      {"fifty names, none in the values", "<img src=\"a.gif\">t|<img src=\"n.png\">u",
       {1, 0, 0, NumberedNames(49, "n49")}, "<img src=\"a.gif\">t|<img src=\"n.png\">u"},
      {"mode 2: the tags whose value holds no name go", "<img src=\"a.png\">1<img src=\"b.GIF\">2<img src=\"c\">3",
       {2, 0, 0, "jpg\r\ngif"}, "1<img src=\"b.GIF\">23"},
  };
  testing::ExpectFilterCasesInBothForms(cases, Delete);
}

// Long runs inside a tag between the bytes that count, in both forms: the
// walk passes over them many at a time before the source attribute, between
// its '=' and the quote, in a value whose name has matched, and byte by
// byte in a comment or a value still read for names.
TEST(DeleteImgTag, LongRunsInsideATag) {
  const std::string run(100, 'x');
  const testing::FilterCase cases[] = {
      {"a long attribute before the source", "<img alt=\"" + run + "\" src=\"a.gif\">t", {1, 0, 0, "a.gif"}, "t"},
      {"a capital source name far in", "<img title=\"" + run + "\" SRC=\"b.gif\">u", {1, 0, 0, "b"}, "u"},
      {"an 's' far in that begins no attribute", "<img alt=\"" + run + "s" + run + "\" src=\"c\">v",
       {1, 0, 0, "c"}, "v"},
      {"mode 1: the name matches at once, the closing quote stands far behind",
       "<img src=\"k" + run + "\">w", {1, 0, 0, "k"}, "w"},
      {"mode 2: the same tag stays", "<img src=\"k" + run + "\">w", {2, 0, 0, "k"}, "<img src=\"k" + run + "\">w"},
      {"a long unquoted stretch before the value's quote", "<img src=" + run + "'d'>z", {1, 0, 0, "d"}, "z"},
      {"an unquoted value up to the tag's end holds no name", "<img src=" + run + ">z", {1, 0, 0, "x"},
       "<img src=" + run + ">z"},
      {"a '>' far in a value that matched ends the tag", "<img src=\"k" + run + ">tail\">r", {1, 0, 0, "k"},
       "tail\">r"},
      {"a '>' far in a value read for names ends the tag", "<img src=\"" + run + ">" + run + "\">r",
       {2, 0, 0, "y"}, run + "\">r"},
      {"a second \"<img\" far in: mode 1 deletes from it", "<img alt=" + run + " <img src=\"e\">y",
       {1, 0, 0, "e"}, "<img alt=" + run + " y"},
      {"mode 1: a source in a comment inside the tag counts, and its closer's '>' ends the tag",
       "<img alt=" + run + "<!--" + run + " src=\"f\" " + run + "-->q", {1, 0, 0, "f"}, "q"},
      {"mode 2: the same tag stays", "<img alt=" + run + "<!--" + run + " src=\"f\" " + run + "-->q",
       {2, 0, 0, "f"}, "<img alt=" + run + "<!--" + run + " src=\"f\" " + run + "-->q"},
      {"a tag left open stays in mode 1", "<img alt=" + run + " src=\"h", {1, 0, 0, "h"},
       "<img alt=" + run + " src=\"h"},
  };
  testing::ExpectFilterCasesInBothForms(cases, Delete);
}

TEST(DeleteImgTag, TheSourceAttributeMustStandAsTheRulesSay) {
  const testing::FilterCase cases[] = {
      {"an unquoted value is not read: the next quoted value of the tag is read in its place",
       "<img src=a.gif alt=\"x\">t",
       {1, 0, 0, "x"},
       "t"},
      {"an unquoted value with no quoted value after it is unlisted (mode 1 keeps it)",
       "<img src=a.gif>t",
       {1, 0, 0, "a.gif"},
       "<img src=a.gif>t"},
      {"an unquoted value with no quoted value after it is unlisted (mode 2 deletes it)",
       "<img src=a.gif>t",
       {2, 0, 0, "a.gif"},
       "t"},
      {"a blank before the '=' hides the attribute",
       "<img src =\"a.gif\">t",
       {1, 0, 0, "a.gif"},
       "<img src =\"a.gif\">t"},
      {"a name that merely ends in src is no source attribute",
       "<img data-src=\"a.gif\">t",
       {1, 0, 0, "a.gif"},
       "<img data-src=\"a.gif\">t"},
      {"a tab, CR or LF before the name serves as a blank", "<img\tSRC=\"a.gif\">t", {1, 0, 0, "a.gif"}, "t"},
      {"image tags inside a comment are not touched", "<!-- <img> -->", {2, 0, 0, ""}, "<!-- <img> -->"},
      {"an image tag left open stays in modes 1 and 2", "t<img src=\"a\"", {1, 0, 0, "a"}, "t<img src=\"a\""},
      {"an image tag left open stays in mode 2 as well", "t<img src=\"a\"", {2, 0, 0, "zzz"}, "t<img src=\"a\""},
      {"a second <img in a tag restarts it: only the part from there goes", "<img x <img>t", {2, 0, 0, ""}, "<img x t"},
      // 'b' begins "bands" first and "BANNER" after it.
      {"a name is found deep in a long value, after a near miss, in the other case",
       "<img alt=\"x\" src=\"/images/bands/2026/BANNER.gif\">t",
       {1, 0, 0, "banner"},
       "t"},
      // The comment opened at 11 closes at 16, so the '>' at 18 ends the tag.
      {"a comment inside a value ends at its closer, and the tag at the '>' behind it",
       "<img src=\"a<!--b-->c>d\">t",
       {2, 0, 0, "zz"},
       "c>d\">t"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

TEST(DeleteImgTag, EmptyNamesMatchEveryNonEmptyValue) {
  const std::string page = "<img src=\"a.gif\">|<img src=\"\">|<img>";
  const testing::FilterCase cases[] = {
      {"a list ending in CR LF holds an empty name: mode 1 deletes every tag with a non-empty value",
       page,
       {1, 0, 0, "zzz\r\n"},
       "|<img src=\"\">|<img>"},
      {"the same list in mode 2 keeps those tags and deletes the rest",
       page,
       {2, 0, 0, "zzz\r\n"},
       "<img src=\"a.gif\">||"},
      {"two pairs in a row give an empty name", page, {1, 0, 0, "zzz\r\n\r\nyyy"}, "|<img src=\"\">|<img>"},
      {"a list of length 0 is one empty name (mode 1)", page, {1, 0, 0, ""}, "|<img src=\"\">|<img>"},
      {"a list of length 0 is one empty name (mode 2)", page, {2, 0, 0, ""}, "<img src=\"a.gif\">||"},
  };
  testing::ExpectFilterCases(cases, Delete);
}

TEST(DeleteImgTag, ArgumentsAreReadInTheirLow16Bits) {
  const std::string page = "<img src=\"a.gif\">|<img src=\"b.gif\">";
  const std::string names = "b.gif\r\na.gif";
  // Length 0x10005 reads as 5: the list holds b.gif alone.
  const Output five = DeleteImgTag(View(page), names.data(), 0x10005, 1);
  EXPECT_EQ(ToString(five.bytes), "<img src=\"a.gif\">|");
  // Mode 0x10001 reads as mode 1.
  const Output mode_one = DeleteImgTag(View(page), names.data(), 5, 0x10001);
  EXPECT_EQ(ToString(mode_one.bytes), "<img src=\"a.gif\">|");
  // A mode whose low 16 bits are 0 deletes all.
  const Output all = DeleteImgTag(View(page), names.data(), 5, 0x20000);
  EXPECT_EQ(ToString(all.bytes), "|");
}

TEST(DeleteImgTag, ANegativeListLengthWritesNothingInModesOneAndTwo) {
  const std::string page = "<img src=\"a.gif\">t";
  const std::string names = "a.gif";
  for (const std::int32_t length : {-1, 0x8000, 0xFFFF, 0x18000}) {
    for (const std::int32_t mode : {1, 2}) {
      const Output out = DeleteImgTag(View(page), names.data(), length, mode);
      EXPECT_FALSE(out.written) << length << " " << mode;
      EXPECT_EQ(out.value, 0) << length << " " << mode;
    }
    // In the other modes the list is not read, nor its length.
    const Output all = DeleteImgTag(View(page), nullptr, length, 0);
    EXPECT_TRUE(all.written) << length;
    EXPECT_EQ(ToString(all.bytes), "t") << length;
  }

  // On files: the result is 0 and an existing output keeps its bytes.
  testing::ScratchDir dir;
  testing::WriteFile(dir.File("in.html"), page);
  testing::WriteFile(dir.File("out.html"), std::string("old"));
  EXPECT_EQ(fHtmlDeleteImgTag(dir.File("in.html").c_str(), dir.File("out.html").c_str(), names.data(), -1, 1, 0), 0);
  EXPECT_EQ(ToString(*testing::ReadFile(dir.File("out.html"))), "old");
  EXPECT_EQ(fHtmlDeleteImgTag(dir.File("in.html").c_str(), dir.File("new.html").c_str(), names.data(), 0x8000, 2, 0),
            0);
  EXPECT_FALSE(testing::ReadFile(dir.File("new.html")).has_value());
}

TEST(DeleteImgTag, WritesTheDocumentsOwnBytesExactly) {
  // A document that itself ends in zero bytes keeps them.
  const Output kept = DeleteImgTag(View(std::string("a<img>\0", 7)), nullptr, 0, 0);
  EXPECT_EQ(ToString(kept.bytes), std::string("a\0", 2));
  // An image tag left open takes the document's own zero bytes with it.
  const Output open = DeleteImgTag(View(std::string("a<img\0", 6)), nullptr, 0, 0);
  EXPECT_EQ(ToString(open.bytes), "a");
}

TEST(DeleteImgTag, TheExportOnFiles) {
  testing::ScratchDir dir;
  const std::string input = "x<img src=\"pics/Logo.GIF\">y<img src=\"z.png\">";
  const std::string names = "logo.gif";
  testing::ExpectExportMatches(
      dir, ToBytes(input), DeleteImgTag(View(input), names.data(), 8, 1),
      [&](const char* in, const char* out) { return fHtmlDeleteImgTag(in, out, names.data(), 8, 1, 0); },
      "mode 1");
  EXPECT_EQ(ToString(*testing::ReadFile(dir.File("out.html"))), "xy<img src=\"z.png\">");

  testing::ExpectMissingInputWritesNothing(
      dir, [](const char* in, const char* out) { return fHtmlDeleteImgTag(in, out, nullptr, 0, 0, 0); });
  testing::ExpectFailedWriteKeepsOldOutput(
      dir, "a<img>b", [](const char* in, const char* out) { return fHtmlDeleteImgTag(in, out, nullptr, 0, 0, 0); });
}

TEST(DeleteImgTag, AWorkingBufferThatCannotBeAllocatedGivesZeroAndNoOutput) {
  testing::ScratchDir dir;
  const std::string names = "a\r\nb";
  // The document's two buffers come first, then the name table (the walk
  // writes the result straight into the document's room).
  testing::ExpectAllocationFailuresWriteNothing(dir, "<img src=\"a\">", 3, 3, [&](const char* in, const char* out) {
    return fHtmlDeleteImgTag(in, out, names.data(), 4, 1, 0);
  });
}

TEST(DeleteImgTag, CorpusPagesLoseOnlyImageTags) {
  testing::ScratchDir dir;
  // A name that no page holds, and a short one that many values hold.
  const std::string absent = "\x01\x02\x03";
  const std::string common = ".gif\r\n.png\r\n.jpg";
  const auto size = [](const std::string& s) { return static_cast<std::int32_t>(s.size()); };
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& path = page.path;
    const auto& bytes = page.bytes;
    const Output all = DeleteImgTag(Bytes(bytes), nullptr, 0, 0);
    ASSERT_TRUE(all.written) << path;
    EXPECT_LE(all.bytes.size(), bytes.size()) << path;
    EXPECT_TRUE(testing::IsSubsequence(all.bytes, bytes)) << path;
    if (!testing::ContainsFolded(bytes, "<img")) {
      EXPECT_EQ(all.bytes, bytes) << path;
    }

    // Nothing is listed under a name that no page holds.
    EXPECT_EQ(DeleteImgTag(Bytes(bytes), absent.data(), size(absent), 1).bytes, bytes) << path;

    // Modes 1 and 2 share out the image tags: none goes in both, and
    // together they delete no more than mode 0.
    const Output listed = DeleteImgTag(Bytes(bytes), common.data(), size(common), 1);
    const Output unlisted = DeleteImgTag(Bytes(bytes), common.data(), size(common), 2);
    EXPECT_TRUE(testing::IsSubsequence(listed.bytes, bytes)) << path;
    EXPECT_TRUE(testing::IsSubsequence(unlisted.bytes, bytes)) << path;
    EXPECT_LE((bytes.size() - listed.bytes.size()) + (bytes.size() - unlisted.bytes.size()),
              bytes.size() - all.bytes.size())
        << path;

    testing::ExpectExportMatches(
        dir, bytes, listed,
        [&](const char* in, const char* o) { return fHtmlDeleteImgTag(in, o, common.data(), size(common), 1, 0); },
        path);
  });
}

}  // namespace
}  // namespace vormik
