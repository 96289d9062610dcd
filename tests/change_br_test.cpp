// Line-break conversion: the marker choice, the caller's marker, run
// collapsing, which tags count, the result, and the export around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"
#include "support/literal_rules.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using namespace std::string_literals;
using testing::ToBytes;
using testing::ToString;
using testing::View;

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$%()*,./:?[]^_{}|~";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

Output Change(Bytes d, const testing::Arguments& a) { return ChangeBR(d, a.first, a.second, a.third); }

TEST(ChangeBRMarkerChoice, LowestCodeThatTheTextDoesNotUse) {
  testing::ExpectFilterCases(
      {
          {"only x in the text: 'A', code 0", "x<br>x<br/>x<br />x", {0, 0, 0}, "xAxAxAx", 1},
          {"capitals used: 'a'", "ABCDEFGHIJKLMNOPQRSTUVWXYZ<br>", {0, 0, 0}, "ABCDEFGHIJKLMNOPQRSTUVWXYZa", 27},
          {"every letter used: '0'", kLetters + "<br>"s, {0, 0, 0}, kLetters + "0"s, 53},
          {"all 81 used: the entity form", kAlphabet + "<br>"s, {0, 0, 0}, kAlphabet + "&#1;"s, -1},
          {"all but '~': code 80",
           std::string(kAlphabet, 80) + "<br>",
           {0, 0, 0},
           std::string(kAlphabet, 80) + "~",
           81},
          {"bytes outside the alphabet mark nothing",
           "\"#&'+-;=@\\`\x7f\xe3\x81\x82<br>",
           {0, 0, 0},
           "\"#&'+-;=@\\`\x7f\xe3\x81\x82"
           "A",
           1},
      },
      Change);
}

TEST(ChangeBRMarkerChoice, LettersOfTagsAndCommentsDoNotCount) {
  testing::ExpectFilterCases(
      {
          {"the byte before a tag's '>' is a tag byte", "<p title=A>B<br></p>", {0, 0, 0}, "<p title=A>BA</p>", 1},
          {"a one-letter tag name", "<A>B<br>", {0, 0, 0}, "<A>BA", 1},
          {"a '>' inside a comment ends no tag", "<!-- > A -->B<br>", {0, 0, 0}, "<!-- > A -->BA", 1},
          {"the letter right before the closer", "<!--A-->B<br>", {0, 0, 0}, "<!--A-->BA", 1},
          {"a stray '<' starts a tag up to the next '>'", "1 < 2 A > 0<br>", {0, 0, 0}, "1 < 2 A > 0A", 1},
          {"a letter right behind a tag's '>' is text", "<p>A</p>x<br>", {0, 0, 0}, "<p>A</p>xB", 2},
      },
      Change);
}

// The text between tags in short runs: each tag's '>' and the characters
// behind it up to the next '<' are text. The alphabet but one character
// (the marker then chosen), `chunk` characters to an "<i>...</i>", so that
// the runs are of chunk + 1 bytes and of one byte; `tail` stands behind the
// tag, at the document's end.
std::string ShortRuns(char omitted, std::size_t chunk, char tail) {
  std::string text;
  for (const char c : std::string(kAlphabet)) {
    if (c != omitted && c != tail) text += c;
  }
  std::string doc;
  for (std::size_t k = 0; k < text.size(); k += chunk) doc += "<i>" + text.substr(k, chunk) + "</i>";
  doc += "<br>";
  if (tail != 0) doc += tail;
  return doc;
}

std::string Replaced(std::string doc, char marker) {
  doc.replace(doc.find("<br>"), 4, 1, marker);
  return doc;
}

TEST(ChangeBRMarkerChoice, TextInShortRunsBetweenTags) {
  // Codes: 'A' 0, 'i' 34 and 'm' 38 (26 capitals, then 'a' 26 ...), '~' 80.
  // The 'i' of the tags is no text.
  const testing::FilterCase cases[] = {
      {"runs of two and one bytes, '~' left", ShortRuns('~', 1, 0), {0, 0, 0}, Replaced(ShortRuns('~', 1, 0), '~'), 81},
      {"runs of two and one bytes, 'A' left", ShortRuns('A', 1, 0), {0, 0, 0}, Replaced(ShortRuns('A', 1, 0), 'A'), 1},
      {"runs of three bytes, 'm' left", ShortRuns('m', 2, 0), {0, 0, 0}, Replaced(ShortRuns('m', 2, 0), 'm'), 39},
      {"runs of two and one bytes, 'i' left", ShortRuns('i', 1, 0), {0, 0, 0}, Replaced(ShortRuns('i', 1, 0), 'i'), 35},
      {"runs of five bytes, 'i' left", ShortRuns('i', 4, 0), {0, 0, 0}, Replaced(ShortRuns('i', 4, 0), 'i'), 35},
      {"runs of four bytes, '~' left", ShortRuns('~', 3, 0), {0, 0, 0}, Replaced(ShortRuns('~', 3, 0), '~'), 81},
      {"runs of five bytes, 'm' left", ShortRuns('m', 4, 0), {0, 0, 0}, Replaced(ShortRuns('m', 4, 0), 'm'), 39},
      {"runs of seventeen bytes, 'A' left", ShortRuns('A', 16, 0), {0, 0, 0},
       Replaced(ShortRuns('A', 16, 0), 'A'), 1},
      {"the last character used only in the byte at the end", ShortRuns('~', 1, 'A'), {0, 0, 0},
       Replaced(ShortRuns('~', 1, 'A'), '~'), 81},
      {"every character used, the last at the end", ShortRuns(0, 2, '~'), {0, 0, 0},
       ShortRuns(0, 2, '~').replace(ShortRuns(0, 2, '~').find("<br>"), 4, "&#1;"), -1},
  };
  testing::ExpectFilterCasesInBothForms(cases, Change);
}

// The alphabet without the characters of `left_out`, in its own order.
std::string AlphabetWithout(std::string_view left_out) {
  std::string text;
  for (const char c : std::string(kAlphabet)) {
    if (left_out.find(c) == std::string_view::npos) text += c;
  }
  return text;
}

std::string Times(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count; ++k) out += piece;
  return out;
}

// Text in runs of many bytes, where it is tested 64 positions at a time:
// the codes in front of the marker's '<' and behind it, the last of them in
// the last bytes of the document, among many bytes that are not codes or
// codes already used, and the text in short runs and in long ones mixed.
TEST(ChangeBRMarkerChoice, TextInLongRuns) {
  // Codes: capitals 0 to 25 ('X' 23, 'Z' 25), 'a' 26 ('q' 42), '0' 52,
  // '!' 62, '$' 63, '^' 75, '~' 80.
  const std::string all_but_q = AlphabetWithout("q");
  const std::string all_but_xyz = AlphabetWithout("XYZ");
  const std::string all_but_tilde = AlphabetWithout("~");
  const std::string all_but_caret_tilde = AlphabetWithout("^~");
  const std::string long_a(200, 'a');
  const testing::FilterCase cases[] = {
      {"one run of every code but 'q', four times over", Times(all_but_q, 4) + "<br>", {0, 0, 0},
       Times(all_but_q, 4) + "q", 43},
      {"'q' only in the run behind the marker: every code used", Times(all_but_q, 2) + "<br>" + long_a + "q" + long_a,
       {0, 0, 0}, Times(all_but_q, 2) + "&#1;" + long_a + "q" + long_a, -1},
      {"the last code used only in the last bytes", long_a + "<br>" + all_but_tilde, {0, 0, 0},
       long_a + "~" + all_but_tilde, 81},
      {"every code used, the last in the last bytes", long_a + "<br>" + all_but_tilde + "~", {0, 0, 0},
       long_a + "&#1;" + all_but_tilde + "~", -1},
      {"'Y' between the free 'X' and 'Z', many times over", all_but_xyz + Times("Y", 300) + "<br>", {0, 0, 0},
       all_but_xyz + Times("Y", 300) + "X", 24},
      {"'X' late behind many 'Y': 'Z' is free", all_but_xyz + Times("Y", 300) + "X<br>", {0, 0, 0},
       all_but_xyz + Times("Y", 300) + "XZ", 26},
      {"'Z' then 'X' late: the entity form", all_but_xyz + Times("Y", 300) + "Z" + Times("Y", 100) + "X<br>",
       {0, 0, 0}, all_but_xyz + Times("Y", 300) + "Z" + Times("Y", 100) + "X&#1;", -1},
      {"bytes that are no codes between those left, many times over",
       all_but_caret_tilde + Times("\"#&'+-;=@\\`", 40) + "<br>" + Times("&amp; }|{", 30), {0, 0, 0},
       all_but_caret_tilde + Times("\"#&'+-;=@\\`", 40) + "^" + Times("&amp; }|{", 30), 76},
      {"'^' in a short run between long ones: '~' is free",
       all_but_caret_tilde + "<i>" + long_a + "</i> ^ <i>" + long_a + "</i><br>", {0, 0, 0},
       all_but_caret_tilde + "<i>" + long_a + "</i> ^ <i>" + long_a + "</i>~", 81},
      {"a code in a tag and in a comment is no text", long_a + "<b title=\"^~\">" + all_but_caret_tilde +
       "</b><!--" + long_a + "^~-->" + long_a + "<br>", {0, 0, 0}, long_a + "<b title=\"^~\">" +
       all_but_caret_tilde + "</b><!--" + long_a + "^~-->" + long_a + "^", 76},
      {"codes met one at a time, each after many used ones",
       Times("bcdefghijklmnop", 20) + "A" + Times("bcdefghijklmnop", 20) + "B" + Times("bcdefghijklmnop", 20) +
           "<br>",
       {0, 0, 0},
       Times("bcdefghijklmnop", 20) + "A" + Times("bcdefghijklmnop", 20) + "B" + Times("bcdefghijklmnop", 20) + "C",
       3},
  };
  testing::ExpectFilterCasesInBothForms(cases, Change);
}

TEST(ChangeBRCallerMarker, TakenWhenInRangeAndAsked) {
  testing::ExpectFilterCases(
      {
          {"taken even though the text holds 'D'", "D<br>", {3, 1, 0}, "DD", 4},
          {"the highest code", "a<br>", {80, 1, 0}, "a~", 81},
          {"0xFFFF: the entity form", "a<br>b", {0xFFFF, 1, 0}, "a&#1;b", -1},
          {"read in its low 16 bits: 0xFFFF", "a<br>b", {-1, 1, 0}, "a&#1;b", -1},
          {"read in its low 16 bits: 3", "a<br>", {0x10003, 1, 0}, "aD", 4},
          {"81 is out of range: automatic choice", "A<br>", {81, 1, 0}, "AB", 2},
          {"0xFFFE is out of range: automatic choice", "A<br>", {0xFFFE, 1, 0}, "AB", 2},
          {"flag clear: automatic choice", "A<br>", {3, 0, 0}, "AB", 2},
          {"flag read in its low 16 bits: zero", "A<br>", {3, 0x10000, 0}, "AB", 2},
          {"flag read in its low 16 bits: nonzero", "A<br>", {3, 0x20001, 0}, "AD", 4},
      },
      Change);
}

TEST(ChangeBRTags, OnlyTheThreeFormsAreReplaced) {
  testing::ExpectFilterCases(
      {
          {"capitals fold", "<BR><Br /><bR/>", {0, 0, 0}, "AAA", 1},
          {"inside another tag", "<img alt='<br>'>", {0, 0, 0}, "<img alt='A'>", 1},
          {"inside a comment", "<!-- <br> -->", {0, 0, 0}, "<!-- A -->", 1},
          {"cut off by the end of the document", "x<br", {0, 0, 0}, "x<br", 0},
          {"the document's own zero byte is kept", "a<br>\0"s, {0, 0, 0}, "aA\0"s, 1},
          {"a document of zero bytes passes whole", "\0\0"s, {0, 0, 0}, "\0\0"s, 0},
          {"empty document", "", {0, 0, 0}, "", 0},
          {"nothing to replace: unchanged, result 0", "plain text", {0, 0, 0}, "plain text", 0},
      },
      Change);
  for (std::int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    testing::ExpectFilterCases(
        {
            {"attributes and double spaces stay", "<br clear=all>x<br  />", {0, 0, mode}, "<br clear=all>x<br  />", 0},
            {"an entity between two tags makes no run", "<br>&nbsp;<br>", {0, 0, mode}, "A&nbsp;A", 1},
            {"a tab before the slash is no line-break tag", "<BR\t/>", {0, 0, mode}, "<BR\t/>", 0},
        },
        Change);
  }
}

// Tags one right behind another out of tags and comments, and what stands
// right behind the last of them.
TEST(ChangeBRTags, OneBehindAnother) {
  const testing::FilterCase cases[] = {
      {"three forms in a row, then text", "<br><BR/><bR />x<br>", {0, 0, 0}, "AAAxA", 1},
      {"then a tag that is none", "<br><br><b>A</b>", {0, 0, 0}, "BB<b>A</b>", 2},
      {"then a comment with a tag in it", "<br><!--<br>--><br>", {0, 0, 0}, "A<!--A-->A", 1},
      {"then a tag cut off by the end", "<br><br", {0, 0, 0}, "A<br", 1},
      {"then an attribute's tag", "<br><p title='<br>'>", {0, 0, 0}, "A<p title='A'>", 1},
      {"an unknown run mode collapses nothing", "<br>\n<br><br>", {0, 0, 3}, "A\nAA", 1},
      {"the caller's marker", "<br><br>", {5, 1, 0}, "FF", 6},
      {"the caller's entity form", "<br><br/>", {0xFFFF, 1, 0}, "&#1;&#1;", -1},
      {"runs collapse in mode 1", "<br><br>x<br>", {0, 0, 1}, "AxA", 1},
  };
  testing::ExpectFilterCasesInBothForms(cases, Change);
}

// A comment is passed over up to its closer but for the tags in it, which
// are replaced there too: what lies in it and right behind it, in both forms
// of the scan.
TEST(ChangeBRTags, AroundAndInsideComments) {
  const testing::FilterCase cases[] = {
      {"in the comment and behind it", "<!-- <br> --><br>", {0, 0, 0}, "<!-- A -->A", 1},
      {"no run in a comment, one behind it", "<!--<br><br>--><br> <br>", {0, 0, 1}, "<!--AA-->A", 1},
      {"a tag right before the closer", "<!--<br>-->", {0, 0, 0}, "<!--A-->", 1},
      {"a '<b' right before the closer", "<!--<b-->x<br>", {0, 0, 0}, "<!--<b-->xA", 1},
      {"a comment that never closes", "<!--<br><br", {0, 0, 0}, "<!--A<br", 1},
      {"two comments", "<!--a--><br><!--b--><br>", {0, 0, 0}, "<!--a-->A<!--b-->A", 1},
      {"the text behind the closer counts for the choice", "<!--x-->A<br>", {0, 0, 0}, "<!--x-->AB", 2},
      {"a closer of four dashes", "<!---->A<br>", {0, 0, 0}, "<!---->AB", 2},
  };
  testing::ExpectFilterCasesInBothForms(cases, Change);
}

TEST(ChangeBRRuns, CollapsedInModesOneAndTwo) {
  testing::ExpectFilterCases(
      {
          {"a run across CR LF becomes one marker", "a<br>\r\n<BR/><br />b", {0, 0, 1}, "aAb", 1},
          {"mode 2: lone tag to marker, run to <br>", "a<br>b<br> <br>c", {0, 0, 2}, "aAb<br>c", 1},
          {"a separator behind a lone tag is no run", "a<br>\n", {0, 0, 1}, "aA\n", 1},
          {"separators behind the last tag stay", "a<br> <br> b", {0, 0, 1}, "aA b", 1},
          {"mode 0 forms no runs and keeps the separators", "a<br> <br>b", {0, 0, 0}, "aA Ab", 1},
          {"other modes form no runs", "a<br><br>b", {0, 0, 3}, "aAAb", 1},
          {"run mode read in its low 16 bits: 1", "a<br><br>b", {0, 0, 0x10001}, "aAb", 1},
          {"mode 2, runs only: result 0 though the output changed", "x<br><br>y", {0, 0, 2}, "x<br>y", 0},
          {"mode 2 turns an input <br//> into <br>", "<br//>", {0, 0, 2}, "<br>", 0},
          {"mode 1 leaves <br//> alone", "<br//>", {0, 0, 1}, "<br//>", 0},
          {"no run inside a comment", "<!-- <br><br> -->", {0, 0, 1}, "<!-- AA -->", 1},
          {"mode 2: tags in a comment become markers", "<!--<br><br>-->", {0, 0, 2}, "<!--AA-->", 1},
          {"the look-ahead stops at a comment", "<br> <!-- --><br>", {0, 0, 1}, "A <!-- -->A", 1},
          {"a run right behind a comment", "<!-- x --><br><br>", {0, 0, 1}, "<!-- x -->A", 1},
          {"a run up to the document's own zero byte", "<br><br><br>\0"s, {0xFFFF, 1, 1}, "&#1;\0"s, -1},
      },
      Change);
}

// The three phases as they are stated, one position at a time.
Output LiteralChangeBR(std::string_view input, std::int32_t code, std::int32_t use_marker, std::int32_t run_mode) {
  using namespace testing::literal;
  const auto line_break = [](const Doc& d, std::size_t p) -> std::size_t {
    if (Literal(d, p, "<br>")) return 4;
    if (Literal(d, p, "<br/>")) return 5;
    if (Literal(d, p, "<br />")) return 6;
    return 0;
  };
  Doc doc = Loaded(input);
  const auto mode = static_cast<std::uint16_t>(run_mode);
  if (mode == 1 || mode == 2) {
    Doc out;
    bool in_tag = false;
    bool in_comment = false;
    for (std::size_t i = 0; i < doc.size();) {
      TrackEarly(doc, i, in_tag, in_comment);
      if (!in_comment) {
        if (std::size_t first = line_break(doc, i); first != 0) {
          std::size_t j = i + first;
          std::size_t last_end = j;
          bool joined = false;
          for (;;) {
            while (std::string_view("\t\n\r ").find(static_cast<char>(At(doc, j))) != std::string_view::npos &&
                   At(doc, j) != 0) {
              ++j;
            }
            const std::size_t next = line_break(doc, j);
            if (next == 0) break;
            j += next;
            last_end = j;
            joined = true;
          }
          if (joined) {
            Append(out, mode == 1 ? "<br>" : "<br//>");
            i = last_end;
            continue;
          }
        }
      }
      out.push_back(doc[i++]);
    }
    doc = out;
  }

  int marker = 255;
  if (static_cast<std::uint16_t>(use_marker) != 0 &&
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(code) + 1) <= 81) {
    marker = static_cast<std::uint8_t>(code);
  } else {
    bool used[81] = {};
    bool in_tag = false;
    bool in_comment = false;
    for (std::size_t i = 0; i < doc.size(); ++i) {
      const bool text = !in_tag && doc[i] != '<';
      TrackEarly(doc, i, in_tag, in_comment);
      const std::size_t at = std::string_view(kAlphabet).find(static_cast<char>(doc[i]));
      if (text && at != std::string_view::npos) used[at] = true;
    }
    for (int c = 80; c >= 0; --c) {
      if (!used[c]) marker = c;
    }
  }

  Output out;
  out.written = true;
  bool replaced = false;
  for (std::size_t i = 0; i < doc.size();) {
    if (mode == 2 && Literal(doc, i, "<br//>")) {
      Append(out.bytes, "<br>");
      i += 6;
    } else if (const std::size_t tag = line_break(doc, i); tag != 0) {
      Append(out.bytes, marker == 255 ? std::string_view("&#1;") : std::string_view(&kAlphabet[marker], 1));
      i += tag;
      replaced = true;
    } else {
      out.bytes.push_back(doc[i++]);
    }
  }
  out.bytes.resize(out.bytes.size() - 2);
  out.value = !replaced ? 0 : marker == 255 ? -1 : marker + 1;
  return out;
}

void ExpectSameAsLiteral(std::string_view doc, std::int32_t code, std::int32_t use_marker, std::int32_t run_mode) {
  const Output literal = LiteralChangeBR(doc, code, use_marker, run_mode);
  const Output out = ChangeBR(View(doc), code, use_marker, run_mode);
  EXPECT_EQ(out.value, literal.value) << code << " " << use_marker << " " << run_mode;
  EXPECT_TRUE(out.bytes == literal.bytes) << code << " " << use_marker << " " << run_mode;
}

TEST(ChangeBRLiteralForm, AgreesOnGeneratedDocumentsAndPages) {
  for (const std::string& doc : testing::GeneratedDocuments(3000)) {
    SCOPED_TRACE(doc);
    for (std::int32_t mode : {0, 1, 2}) {
      ExpectSameAsLiteral(doc, 0, 0, mode);
      ExpectSameAsLiteral(doc, 0xFFFF, 1, mode);
    }
  }
  testing::ForEachCorpusPage([](const testing::CorpusPage& page) {
    const std::string_view doc(reinterpret_cast<const char*>(page.bytes.data()), page.bytes.size());
    ExpectSameAsLiteral(doc, 0, 0, 2);
  });
}

// Text that uses every character of the alphabet, in front of generated
// documents: every marker becomes the four bytes "&#1;", in each run mode,
// and a long text reaches the point where the choice is made before the
// end of the document.
TEST(ChangeBRLiteralForm, AgreesWhenTheTextUsesEveryCharacter) {
  const std::string every = kAlphabet + "<br> "s;
  std::string long_text;
  while (long_text.size() < 20000) long_text += "x<br>" + std::string(kAlphabet) + "\xe3\x81\x82 ";
  for (const std::string& doc : testing::GeneratedDocuments(600)) {
    SCOPED_TRACE(doc);
    for (std::int32_t mode : {0, 1, 2}) {
      ExpectSameAsLiteral(every + doc, 0, 0, mode);
      ExpectSameAsLiteral(doc + every, 0, 0, mode);
      ExpectSameAsLiteral(long_text + doc + "<br><br>", 0, 0, mode);
    }
  }
  // Worked out by hand: the text holds all 81, so each tag, and the run of
  // mode 1, becomes "&#1;".
  testing::ExpectFilterCases(
      {{"entity form, run collapsed", every + "a<br>b<br>\n<br/>", {0, 0, 1}, kAlphabet + "&#1; a&#1;b&#1;"s, -1},
       {"entity form in a comment", every + "<!--<br>-->", {0, 0, 2}, kAlphabet + "&#1; <!--&#1;-->"s, -1}},
      Change);
}

// The export around the same core: file in, file out, and the failures.
TEST(ChangeBRExport, WritesWhatTheCoreMakesAndReturnsItsValue) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  testing::WriteFile(in, std::string("A<br>b<br><br>"));
  testing::WriteFile(out, std::string(100, 'z'));
  EXPECT_EQ(fHtmlChangeBR(in.c_str(), out.c_str(), 0, 0, 1), 2);
  EXPECT_EQ(testing::ReadFile(out), ToBytes("ABbB"));

  // No tag: the output is still written; the result is 0.
  testing::WriteFile(in, std::string("none"));
  EXPECT_EQ(fHtmlChangeBR(in.c_str(), out.c_str(), 0, 0, 0), 0);
  EXPECT_EQ(testing::ReadFile(out), ToBytes("none"));

  // The output may be the input itself.
  testing::WriteFile(in, std::string("x<br>"));
  EXPECT_EQ(fHtmlChangeBR(in.c_str(), in.c_str(), 0xFFFF, 1, 0), -1);
  EXPECT_EQ(testing::ReadFile(in), ToBytes("x&#1;"));
}

TEST(ChangeBRExport, FailuresReturnZeroAndWriteNothing) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  EXPECT_EQ(fHtmlChangeBR(dir.File("missing.html").c_str(), out.c_str(), 0, 0, 0), 0);
  EXPECT_FALSE(testing::ReadFile(out).has_value());

  const std::string in = dir.File("in.html");
  testing::WriteFile(in, std::string("x<br>"));
  EXPECT_EQ(fHtmlChangeBR(in.c_str(), dir.File("no/such/dir/out.html").c_str(), 0, 0, 0), 0)
      << "markers were written, but the output cannot be opened";
}

// Properties over real pages; the export and the in-memory call agree.
TEST(ChangeBRCorpus, PropertiesHoldOnEveryPage) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const auto& bytes = page.bytes;
    for (std::int32_t mode : {0, 1, 2}) {
      const Output auto_marker = ChangeBR(page.View(), 0, 0, mode);
      ASSERT_TRUE(auto_marker.written);
      EXPECT_LE(auto_marker.bytes.size(), bytes.size());
      // Every code below the chosen one occurs somewhere in the page.
      if (auto_marker.value > 0) {
        for (int code = 0; code < auto_marker.value - 1; ++code) {
          EXPECT_NE(std::find(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(kAlphabet[code])), bytes.end());
        }
      }
      // Outside run mode 2 a page changes exactly when a marker was written.
      if (mode != 2) {
        EXPECT_EQ(auto_marker.value == 0, auto_marker.bytes == bytes);
      }

      const Output forced = ChangeBR(page.View(), 0xFFFF, 1, mode);
      EXPECT_TRUE(forced.value == -1 || forced.value == 0);
      EXPECT_EQ(forced.value == 0, auto_marker.value == 0) << "the marker choice changes nothing else";
    }
    const Output expected = ChangeBR(page.View(), 0, 0, 1);
    EXPECT_EQ(fHtmlChangeBR(page.path.c_str(), out.c_str(), 0, 0, 1), expected.value);
    EXPECT_EQ(testing::ReadFile(out), expected.bytes);
  });
}

}  // namespace
}  // namespace vormik
