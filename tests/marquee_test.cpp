// Marquee tag removal: the rules of the scan and the pass loop around it.
#include <gtest/gtest.h>

#include <string>

#include "support/cases.h"
#include "support/corpus_sweep.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToString;
using testing::View;

TEST(DeleteMarqueeTag, RulesOfTheScan) {
  const testing::DocumentCase cases[] = {
      {"opening tag with attributes and the end tag go, the text stays",
       "a<marquee behavior=\"alternate\">b</marquee>c", "abc"},
      {"capital letters anywhere in the names", "<MARQUEE>t</Marquee>", "t"},
      {"two marquees in a row", "<marquee>a</marquee>-<marquee>b</marquee>", "a-b"},
      {"nested marquees: outer tags in one pass, inner ones in the next", "<marquee>a<marquee>b</marquee>c</marquee>",
       "abc"},
      {"an end tag with a blank before its '>' is no end tag", "<marquee>a</marquee >", "<marquee>a</marquee >"},
      {"an opening tag without an end tag keeps the marquees after it nested in it", "<marquee>a<marquee>b</marquee>",
       "<marquee>a<marquee>b</marquee>"},
      {"a stray end tag sends the depth below zero, and the pair after it never completes",
       "</marquee><marquee>a</marquee>", "</marquee><marquee>a</marquee>"},
      {"marquee tags inside a comment are not touched", "<!-- <marquee>a</marquee> -->",
       "<!-- <marquee>a</marquee> -->"},
      {"a comment inside a marquee hides its end tag", "<marquee>a<!-- </marquee> -->b</marquee>",
       "a<!-- </marquee> -->b"},
      {"a name that merely begins with marquee opens one", "<marqueex>a</marquee>", "a"},
      {"an opening tag at position 0 without its '>': only its '<' goes", "<marquee</marquee>", "marquee"},
      {"elsewhere an opening tag without its '>' stays; the end tag goes", "x<marquee</marquee>", "x<marquee"},
      {"a '>' in a comment inside the opening tag does not end it; the closer's '>' does",
       "<marquee <!-- > -->>x</marquee>", ">x"},
      {"'<!-->' is a whole comment: what follows is scanned", "<!--><marquee>a</marquee>", "<!-->a"},
      {"a '>' inside a quoted value ends the opening tag there", "<marquee title=\"a>b\">c</marquee>", "b\">c"},
      {"no marquee: byte for byte", "<p>plain \x82\xA0 text</p>\r\n", "<p>plain \x82\xA0 text</p>\r\n"},
      {"an empty document", "", ""},
  };
  testing::ExpectCases(cases, [](Bytes d) { return DeleteMarqueeTag(d); });
}

TEST(DeleteMarqueeTag, DeepNestingTakesOnePassPerLevelAndKeepsAllText) {
  std::string input;
  std::string want;
  for (int i = 0; i < 200; ++i) input += "<marquee>" + std::to_string(i);
  for (int i = 0; i < 200; ++i) want += std::to_string(i);
  for (int i = 0; i < 200; ++i) input += "</marquee>";
  const Output out = DeleteMarqueeTag(View(input));
  EXPECT_EQ(ToString(out.bytes), want);
}

TEST(DeleteMarqueeTag, TheExportGivesTheSameBytesAsTheInMemoryCall) {
  testing::ScratchDir dir;
  const std::string input = "x<marquee scrollamount=3>moving</MARQUEE>y";
  testing::WriteFile(dir.File("in.html"), input);
  ASSERT_EQ(fHtmlDeleteMarqueeTag(dir.File("in.html").c_str(), dir.File("out.html").c_str(), 0, 0), 1);
  EXPECT_EQ(ToString(*testing::ReadFile(dir.File("out.html"))), "xmovingy");
}

TEST(DeleteMarqueeTag, CorpusPagesLoseOnlyMarqueeTags) {
  testing::ForEachCorpusPage([](const testing::CorpusPage& page) {
    const Output out = DeleteMarqueeTag(page.View());
    ASSERT_TRUE(out.written);
    ASSERT_LE(out.bytes.size(), page.bytes.size());
    if (testing::Lowered(page.bytes).find("<marquee") == std::string::npos) {
      EXPECT_EQ(out.bytes, page.bytes);
    }
    // Removal only leaves bytes out: every other byte keeps its order.
    EXPECT_TRUE(testing::IsSubsequence(out.bytes, page.bytes));
  });
}

}  // namespace
}  // namespace vormik
