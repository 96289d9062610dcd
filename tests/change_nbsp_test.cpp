// Non-breaking-space replacement: what it replaces, where it leaves the bytes
// alone, its result, and the export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/corpus_sweep.h"
#include "support/files.h"
#include "support/literal_rules.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using namespace std::string_literals;
using testing::ToBytes;
using testing::View;

Output Nbsp(Bytes d, const testing::Arguments&) { return ChangeNbsp(d); }

TEST(ChangeNbsp, ReplacesTheEntityOfTheText) {
  testing::ExpectFilterCases(
      {
          {"in the text", "a&nbsp;b", {}, "a b", 1},
          {"two in a row", "&nbsp;&nbsp;", {}, "  ", 1},
          {"capitals fold", "&Nbsp;&NBSP;", {}, "  ", 1},
          {"between two tags", "<p>&nbsp;</p>", {}, "<p> </p>", 1},
          {"right behind a tag's '>'", "<a href=x>&nbsp;", {}, "<a href=x> ", 1},
          {"behind an empty tag", "<>&nbsp;", {}, "<> ", 1},
          {"behind the shortest comment", "<!-->&nbsp;", {}, "<!--> ", 1},
          {"one ASCII space in any encoding", "\xe3\x81\x82&nbsp;\xe3\x81\x82", {}, "\xe3\x81\x82 \xe3\x81\x82", 1},
          {"the document's own zero byte is kept", "&nbsp;\0"s, {}, " \0"s, 1},
      },
      Nbsp);
}

TEST(ChangeNbsp, KeepsTagsCommentsAndOtherEntities) {
  testing::ExpectFilterCases(
      {
          {"inside a tag", "<td title='x&nbsp;y'>", {}, "<td title='x&nbsp;y'>", 1},
          {"right behind the '<'", "<&nbsp;>", {}, "<&nbsp;>", 1},
          {"inside a comment", "<!-- &nbsp; -->", {}, "<!-- &nbsp; -->", 1},
          {"a '>' in a comment ends nothing", "<!-- a > &nbsp; -->&nbsp;", {}, "<!-- a > &nbsp; --> ", 1},
          {"a stray '<' holds up to the next '>'", "1 < 2&nbsp;and 3 > 2", {}, "1 < 2&nbsp;and 3 > 2", 1},
          {"and only that far", "1 < 2&nbsp;and 3 > 2&nbsp;", {}, "1 < 2&nbsp;and 3 > 2 ", 1},
          {"a '<' that meets no '>' keeps the rest", "x <&nbsp;", {}, "x <&nbsp;", 1},
          {"no other entity, none without ';'", "&#160; &nbsp &nbsp:", {}, "&#160; &nbsp &nbsp:", 1},
          {"cut off by the end of the document", "a&nbsp", {}, "a&nbsp", 1},
          {"empty document: result 1 all the same", "", {}, "", 1},
      },
      Nbsp);
}

// A comment is passed over up to its closer: what lies in it and right
// behind it, in both forms of the scan.
TEST(ChangeNbsp, AroundAndInsideComments) {
  const testing::FilterCase cases[] = {
      {"behind the closer", "<!-- &nbsp; -->&nbsp;", {}, "<!-- &nbsp; --> ", 1},
      {"a comment that never closes", "<!-- &nbsp; -- > &nbsp;", {}, "<!-- &nbsp; -- > &nbsp;", 1},
      {"a closer of four dashes", "<!---->&nbsp;", {}, "<!----> ", 1},
      {"a tag inside the comment", "<!-- <b> --><b>&nbsp;</b>", {}, "<!-- <b> --><b> </b>", 1},
      {"right before the closer", "<!--&nbsp;-->x", {}, "<!--&nbsp;-->x", 1},
      {"two comments", "<!--a-->&nbsp;<!--b-->&nbsp;", {}, "<!--a--> <!--b--> ", 1},
      {"a closer before any comment", "--> <!-- x -->&nbsp;", {}, "--> <!-- x --> ", 1},
      {"'<!-' opens no comment, only a tag", "<!-&nbsp;->&nbsp;", {}, "<!-&nbsp;-> ", 1},
      {"an end tag right before", "</b>&nbsp;</b&nbsp;>", {}, "</b> </b&nbsp;>", 1},
  };
  testing::ExpectFilterCasesInBothForms(cases, Nbsp);
}

// Entities close together: the text between two of them is copied in one
// or two words when it is 8 to 16 bytes long, byte runs at either side of
// those lengths, and the entity compared as one word where eight bytes are
// left.
TEST(ChangeNbsp, RunsOfTextBetweenEntities) {
  const testing::FilterCase cases[] = {
      {"7 bytes between", "&nbsp;abcdefg&nbsp;", {}, " abcdefg ", 1},
      {"8 bytes between", "&nbsp;abcdefgh&nbsp;", {}, " abcdefgh ", 1},
      {"16 bytes between", "&nbsp;0123456789abcdef&nbsp;", {}, " 0123456789abcdef ", 1},
      {"17 bytes between", "&nbsp;0123456789abcdefg&nbsp;", {}, " 0123456789abcdefg ", 1},
      {"16 bytes of line breaks before each",
       "a<br><BR>\r\n<br/>&nbsp;a<br><BR>\r\n<br/>&nbsp;a<br><BR>\r\n<br/>&nbsp;",
       {},
       "a<br><BR>\r\n<br/> a<br><BR>\r\n<br/> a<br><BR>\r\n<br/> ",
       1},
      {"capitals mixed", "12345678&nBsP;12345678&NbSp;", {}, "12345678 12345678 ", 1},
      {"near misses in one word", "&nbsq;&nbsp;x&nbsp:&nbsp;", {}, "&nbsq; x&nbsp: ", 1},
      {"the entity in the last eight bytes", "abcdefghij&nbsp;", {}, "abcdefghij ", 1},
      {"a piece of it in the last bytes", "abcdefghij&nbs", {}, "abcdefghij&nbs", 1},
  };
  testing::ExpectFilterCasesInBothForms(cases, Nbsp);
}

// The filter as it is stated, one position at a time.
testing::ByteVector LiteralChangeNbsp(std::string_view input) {
  using namespace testing::literal;
  const Doc doc = Loaded(input);
  Doc out;
  bool in_tag = false;
  bool in_comment = false;
  for (std::size_t i = 0; i < doc.size();) {
    const bool reached_in_tag = in_tag;
    TrackEarly(doc, i, in_tag, in_comment);
    if ((doc[i] == '<' || reached_in_tag) && in_tag) {
      out.push_back(doc[i++]);
    } else if (Literal(doc, i, "&nbsp;")) {
      out.push_back(' ');
      i += 6;
    } else {
      out.push_back(doc[i++]);
    }
  }
  out.resize(out.size() - 2);
  return out;
}

TEST(ChangeNbspLiteralForm, AgreesOnGeneratedDocumentsAndPages) {
  testing::ForEachGeneratedDocumentAndPage(
      3000, [](std::string_view doc) { EXPECT_TRUE(ChangeNbsp(View(doc)).bytes == LiteralChangeNbsp(doc)); });
}

// The export around the same core: file in, file out, and the failures.
TEST(ChangeNbspExports, WriteWhatTheCoreMakes) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  testing::WriteFile(in, std::string("a<br>b&nbsp;c"));
  testing::WriteFile(out, std::string(100, 'z'));
  EXPECT_EQ(fHtmlChange_nbsp(in.c_str(), out.c_str(), 0, 0), 1);
  EXPECT_EQ(testing::ReadFile(out), ToBytes("a<br>b c"));

  // Nothing to replace: written unchanged, and the result is still 1.
  testing::WriteFile(in, std::string("none"));
  EXPECT_EQ(fHtmlChange_nbsp(in.c_str(), in.c_str(), 0, 0), 1);
  EXPECT_EQ(testing::ReadFile(in), ToBytes("none"));
}

TEST(ChangeNbspExports, FailuresReturnZeroAndWriteNothing) {
  testing::ScratchDir dir;
  const std::string missing = dir.File("missing.html");
  const std::string out = dir.File("out.html");
  EXPECT_EQ(fHtmlChange_nbsp(missing.c_str(), out.c_str(), 0, 0), 0);
  EXPECT_FALSE(testing::ReadFile(out).has_value());

  const std::string in = dir.File("in.html");
  testing::WriteFile(in, std::string("a<br>&nbsp;"));
  const std::string unreachable = dir.File("no/such/dir/out.html");
  EXPECT_EQ(fHtmlChange_nbsp(in.c_str(), unreachable.c_str(), 0, 0), 0);
}

// Properties over real pages; the export and the in-memory call agree.
TEST(ChangeNbspCorpus, PropertiesHoldOnEveryPage) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const auto& bytes = page.bytes;
    const Output spaced = ChangeNbsp(page.View());
    ASSERT_TRUE(spaced.written);
    EXPECT_EQ(spaced.value, 1);
    EXPECT_LE(spaced.bytes.size(), bytes.size());
    EXPECT_EQ((bytes.size() - spaced.bytes.size()) % 5, 0u) << "six bytes become one";
    EXPECT_EQ(fHtmlChange_nbsp(page.path.c_str(), out.c_str(), 0, 0), 1);
    EXPECT_EQ(testing::ReadFile(out), spaced.bytes);
  });
}

}  // namespace
}  // namespace vormik
