// The declaration check: when a document counts as declaring its character
// set, the block that replaces each "<head>" tag, the charset argument, the
// sizing for many head tags, and the file export's failures.
#include <gtest/gtest.h>

#include <string>

#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_sweep.h"
#include "support/faults.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::View;
using namespace std::string_literals;

// The blocks, written out in full.
const std::string kSjisBlock = "<HEAD><META HTTP-EQUIV=Content-Type content=\"text/html; charset=SHIFT_JIS\">";
const std::string kJisBlock = "<HEAD><META HTTP-EQUIV=Content-Type content=\"text/html; charset=ISO-2022-JP\">";
const std::string kEucBlock = "<HEAD><META HTTP-EQUIV=Content-Type content=\"text/html; charset=EUC-JP\">";
const std::string kUtf8Block = "<HEAD><META HTTP-EQUIV=Content-Type content=\"text/html; charset=UTF-8\">";
const std::string kEmptyBlock = "<HEAD><META HTTP-EQUIV=Content-Type content=\"text/html; charset=\">";

TEST(CharsetDeclarationBlock, LengthsOfTheBlocks) {
  EXPECT_EQ(kSjisBlock.size(), 75u);
  EXPECT_EQ(kJisBlock.size(), 77u);
  EXPECT_EQ(kEucBlock.size(), 72u);
  EXPECT_EQ(kUtf8Block.size(), 71u);
  EXPECT_EQ(kEmptyBlock.size(), 66u);
}

Output Check(Bytes d, const testing::Arguments& a) { return CheckAndCharset(d, a.first); }

TEST(CharsetDeclarationCheck, WhenTheDocumentIsLeftUnchanged) {
  const testing::FilterCase cases[] = {
      {"a meta declaration in the head",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\"></head></html>",
       {0},
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\"></head></html>"},
      {"its value is not looked at", "<head><meta charset=bogus></head>", {3}, "<head><meta charset=bogus></head>"},
      {"a declaration inside a comment of the head counts",
       "<head><!-- <meta charset=x> --></head>",
       {1},
       "<head><!-- <meta charset=x> --></head>"},
      {"a head tag with attributes and no plain <head>",
       "<head profile=\"p\"><title>x</title></head>",
       {0},
       "<head profile=\"p\"><title>x</title></head>"},
      {"a space before the head tag's '>'", "<head ><p>x</p></head>", {0}, "<head ><p>x</p></head>"},
      {"no head tag at all", "<p>plain</p>", {2}, "<p>plain</p>"},
      {"an empty document", "", {0}, ""},
      {"the document's own trailing zero bytes are kept",
       "<head><meta charset=x></head>\0\0"s,
       {0},
       "<head><meta charset=x></head>\0\0"s},
  };
  testing::ExpectFilterCases(cases, Check);
}

TEST(CharsetDeclarationCheck, WhereTheBlockIsInserted) {
  const testing::FilterCase cases[] = {
      {"no meta charset: the head tag is replaced, the rest unchanged",
       "<html><head><title>T</title></head><body>x</body></html>",
       {0},
       "<html>" + kSjisBlock + "<title>T</title></head><body>x</body></html>"},
      {"a lower- or mixed-case head tag: the block begins with the upper-case tag",
       "<HeAd></HEAD>",
       {2},
       kEucBlock + "</HEAD>"},
      {"a declaration only after </head>",
       "<head></head><meta charset=utf-8>",
       {3},
       kUtf8Block + "</head><meta charset=utf-8>"},
      {"a declaration only before the head tag",
       "<meta charset=utf-8><head></head>",
       {3},
       "<meta charset=utf-8>" + kUtf8Block + "</head>"},
      {"a tab after the tag name meta",
       "<head><meta\tcharset=utf-8></head>",
       {1},
       kJisBlock + "<meta\tcharset=utf-8></head>"},
      {"charset in the text, not in the meta tag",
       "<head><meta name=x>charset</head>",
       {0},
       kSjisBlock + "<meta name=x>charset</head>"},
      {"only the first head is checked; every <head> is replaced, in comments too",
       "<head></head><!--<head>--><head><meta charset=utf-8></head>",
       {0},
       kSjisBlock + "</head><!--" + kSjisBlock + "-->" + kSjisBlock + "<meta charset=utf-8></head>"},
      {"charset -1: the empty name", "<head></head>", {-1}, kEmptyBlock + "</head>"},
      {"any other charset: the empty name", "<head></head>", {4}, kEmptyBlock + "</head>"},
      {"65537: its low 16 bits are 1", "<head></head>", {65537}, kJisBlock + "</head>"},
      {"0x1FFFF: its low 16 bits read as -1", "<head></head>", {0x1FFFF}, kEmptyBlock + "</head>"},
      {"the document's own trailing zero byte is kept", "<head>x\0"s, {3}, kUtf8Block + "x\0"s},
  };
  testing::ExpectFilterCases(cases, Check);
}

// Before the first "<head>" the check follows only the comments: in a
// comment a tag's '>' ends nothing, so a declaration split by one counts
// there and not outside. Both forms of the check are held to it.
TEST(CharsetDeclarationCheck, TheCommentAroundTheFirstHeadTag) {
  const testing::FilterCase cases[] = {
      {"outside a comment the '>' ends the meta tag",
       "<head> <meta x> charset",
       {3},
       kUtf8Block + " <meta x> charset"},
      {"inside a comment it does not",
       "<!-- <head> <meta x> charset -->",
       {3},
       "<!-- <head> <meta x> charset -->"},
      {"a comment closed before the head tag",
       "<!-- x --><head> <meta x> charset",
       {3},
       "<!-- x -->" + kUtf8Block + " <meta x> charset"},
      {"a comment closed at once", "<!--><head> <meta x> charset", {3}, "<!-->" + kUtf8Block + " <meta x> charset"},
      {"a closer of three dashes", "<!---><head> <meta x> charset", {3}, "<!--->" + kUtf8Block + " <meta x> charset"},
      {"the second comment stays open",
       "<!-- --><!-- <head> <meta x> charset",
       {3},
       "<!-- --><!-- <head> <meta x> charset"},
      {"'<!' opens no comment", "<!x><head> <meta x> charset", {3}, "<!x>" + kUtf8Block + " <meta x> charset"},
      {"a '<h' that is no head tag, in a comment",
       "<!-- <hr> --><head> <meta x> charset",
       {3},
       "<!-- <hr> -->" + kUtf8Block + " <meta x> charset"},
  };
  testing::ExpectFilterCasesInBothForms(cases, Check);
}

// More "<head>" tags than the doubled document has room for: every one is
// replaced.
TEST(CharsetDeclarationCheck, EveryOneOfManyHeadTagsIsReplaced) {
  std::string page;
  std::string expected;
  for (int k = 0; k < 2000; ++k) {
    page += "<head>";
    expected += kJisBlock;
  }
  page += "end";
  expected += "end";
  ASSERT_GT(expected.size(), 2 * (page.size() + 2) + 100);
  EXPECT_EQ(testing::ToString(CheckAndCharset(View(page), 1).bytes), expected);
}

class CharsetDeclarationFile : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
  std::string input = dir.File("in.html");
  std::string output = dir.File("out.html");
};

TEST_F(CharsetDeclarationFile, TheOutputMayBeTheInput) {
  testing::WriteFile(input, "<head></head>");
  EXPECT_EQ(fHtmlCheckAndCharset(input.c_str(), input.c_str(), 2, 0), 1);
  EXPECT_EQ(testing::ReadFile(input), testing::ToBytes(kEucBlock + "</head>"));
}

TEST_F(CharsetDeclarationFile, FailuresWriteNothingAndLeakNothing) {
  std::string page;
  for (int k = 0; k < 100; ++k) page += "<head>";
  testing::WriteFile(input, page);
  testing::ExpectCleanFailures(
      {
          {"the input cannot be opened", platform::Call::kOpen, 1},
          {"the input cannot be read", platform::Call::kRead, 1},
          {"the document buffers", platform::Call::kAllocate, 1},
          {"the buffer for the replaced tags", platform::Call::kAllocate, 3},
          {"the output cannot be opened", platform::Call::kOpen, 2},
      },
      [&] { return fHtmlCheckAndCharset(input.c_str(), output.c_str(), 0, 0); }, output);
  EXPECT_EQ(fHtmlCheckAndCharset(dir.File("missing.html").c_str(), output.c_str(), 0, 0), 0);
  EXPECT_EQ(fHtmlCheckAndCharset(input.c_str(), dir.File("no/such/dir.html").c_str(), 0, 0), 0);
}

}  // namespace
}  // namespace vormik

namespace vormik {
namespace {

// Every corpus page: unchanged, or longer by one block's growth (75 - 6
// bytes for SHIFT_JIS) per "<head>" in any case, and the file export writes
// the same bytes.
TEST(CharsetDeclarationCorpus, PagesGrowByOneBlockPerHeadTag) {
  testing::ScratchDir dir;
  const std::string output = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& path = page.path;
    const testing::ByteVector& bytes = page.bytes;
    const std::string lower = testing::Lowered(bytes);
    std::size_t heads = 0;
    for (std::size_t at = lower.find("<head>"); at != std::string::npos; at = lower.find("<head>", at + 6)) ++heads;
    const Output out = CheckAndCharset(Bytes(bytes.data(), bytes.size()), 0);
    ASSERT_TRUE(out.written);
    if (out.bytes != bytes) {
      EXPECT_EQ(out.bytes.size(), bytes.size() + heads * 69);
    }
    ASSERT_EQ(fHtmlCheckAndCharset(path.c_str(), output.c_str(), 0, 0), 1);
    EXPECT_EQ(testing::ReadFile(output), out.bytes);
  });
}

}  // namespace
}  // namespace vormik
