// The tag and comment tracking rule and its look-ahead variants, position by
// position on hand-worked documents; the byte classes; the literal length.
#include "frame/tag_tracking.h"

#include "frame/scanner.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vormik {
namespace {

using testing::ForEachCase;

// A document as the loader leaves it: the text and two zero bytes.
std::vector<std::uint8_t> Doc(const std::string& text) {
  std::vector<std::uint8_t> d(text.begin(), text.end());
  d.push_back(0);
  d.push_back(0);
  return d;
}

struct StepCase {
  const char* text;
  const char* steps;  // one letter per byte of the text
  const char* why;
};

char Letter(TagStep step) {
  switch (step) {
    case TagStep::kTagEnds: return 'T';
    case TagStep::kInsideTag: return 'I';
    case TagStep::kElsewhere: return 'E';
  }
  return '?';
}

char Letter(AheadStep step) {
  switch (step) {
    case AheadStep::kOutside: return 'O';
    case AheadStep::kTagEnds: return 'T';
    case AheadStep::kExamine: return 'X';
  }
  return '?';
}

char Letter(CloserAheadStep step) {
  switch (step) {
    case CloserAheadStep::kOutside: return 'O';
    case CloserAheadStep::kInComment: return 'C';
    case CloserAheadStep::kTagEnds: return 'T';
    case CloserAheadStep::kExamine: return 'X';
  }
  return '?';
}

// The steps of one tracker over the text, bytes behind it reading as zero.
template <class Tracker>
std::string Steps(const std::string& text) {
  const auto d = Doc(text);
  const auto n = static_cast<std::uint32_t>(text.size());
  Tracker tags;
  std::string out;
  for (std::uint32_t i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<Tracker, TagTracker>) {
      out += Letter(tags.Step(d.data(), i));
    } else {
      out += Letter(tags.Step(d.data(), n, i));
    }
  }
  return out;
}

// E: text or comment, I: inside a tag, T: the tag ends here.
TEST(TagTracker, GivesTheRulesStepAtEachPosition) {
  const StepCase cases[] = {
      {"a<b>c", "EIITE", "a tag from its '<' to its '>'"},
      {"a<b>c<!-- > -->d", "EIITEEEEEEEEIITE",
       "a '>' in a comment ends nothing; the closer's first '-' is back in the tag"},
      {"<!-->x", "EEIITE", "\"<!-->\" is a whole comment: its \"-->\" closes it"},
      {"x-->y", "EEETE", "a closer outside a comment changes nothing; a '>' there ends a tag"},
      {"<a<!--b>c-->", "IIEEEEEEEIIT", "a '<' inside a tag can open a comment"},
      {"<a<b>", "IIIIT", "a '<' inside a tag is a tag byte; one '>' ends it"},
      {"x!--<", "EEEEI", "the opener counts only right behind a '<'"},
  };
  ForEachCase(cases, [](const StepCase& c) { EXPECT_EQ(Steps<TagTracker>(c.text), c.steps); });
}

// O: outside a tag, X: examined, T: the byte before the tag's '>'.
TEST(OneAheadTagTracker, EndsTagAndCommentOneByteEarly) {
  const StepCase cases[] = {
      {"a<b>c", "OXTOO", "the tag ends at the byte before its '>', which lies outside"},
      {"<!-- > -->d", "XXXXXXXXTOO",
       "in a comment a '>' ends nothing; the tag ends at the byte before the closer's '>'"},
      {"<<>", "XTO", "a second '<' in a tag keeps it open"},
      {"<>", "TO", "the '<' itself ends an empty tag"},
      {"ab<", "OOX", "the last byte has nothing behind it"},
      {"<!-->x", "XXXTOO", "\"<!-->\": the closer right behind the opener ends the comment"},
      {"x-->y", "OOOOO", "a closer outside a tag is not looked at"},
  };
  ForEachCase(cases, [](const StepCase& c) { EXPECT_EQ(Steps<OneAheadTagTracker>(c.text), c.steps); });
}

// O: outside a tag, C: in a comment, X: examined, T: the tag's '>'.
TEST(CloserAheadTagTracker, EndsCommentOneByteEarlyAndTagAtItsGreaterThan) {
  const StepCase cases[] = {
      {"<meta a>b", "XXXXXXXTO", "a tag from its '<' to the byte before its '>'; the '>' ends it"},
      {"<!-- a -->b", "CCCCCCXXXTO", "the byte before the closer is examined, then the closer"},
      {"<!-->x", "CXXXTO", "the closer right behind the opener"},
      {"x>y", "OOO", "a '>' outside a tag is outside"},
      {"<a<!-- > -->", "XXCCCCCCXXXT", "a '>' in a comment is in the comment"},
  };
  ForEachCase(cases, [](const StepCase& c) { EXPECT_EQ(Steps<CloserAheadTagTracker>(c.text), c.steps); });
}

// The line-break and nbsp tracking as the rule is written, one byte at a
// time, against the tracker, on random documents of the bytes that matter.
struct WrittenOneAhead {
  bool in_tag = false;
  bool in_comment = false;
  void Update(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i) {
    const bool at_open = doc[i] == '<';
    if (at_open) {
      in_tag = true;
      if (i + 1 < n && doc[i + 1] == '!' && doc[i + 2] == '-' && doc[i + 3] == '-') in_comment = true;
    }
    if ((at_open || in_tag) && i + 1 < n) {
      if (doc[i + 1] == '-' && doc[i + 2] == '-' && doc[i + 3] == '>') in_comment = false;
      if (doc[i + 1] == '>' && !in_comment) in_tag = false;
    }
  }
};

TEST(OneAheadTagTracker, AgreesWithTheRuleAsWrittenOnRandomDocuments) {
  std::mt19937 random(17);
  const char alphabet[] = "<>!-a ";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    const auto d = Doc(text);
    const auto n = static_cast<std::uint32_t>(d.size());
    OneAheadTagTracker tags;
    WrittenOneAhead written;
    for (std::uint32_t i = 0; i < n; ++i) {
      const bool reached_in_tag = tags.in_tag;
      const AheadStep step = tags.Step(d.data(), n, i);
      written.Update(d.data(), n, i);
      ASSERT_EQ(tags.in_tag, written.in_tag) << text << " at " << i;
      ASSERT_EQ(tags.in_comment, written.in_comment) << text << " at " << i;
      // Examined: the byte is a '<' or was reached in a tag, and the tag
      // goes on behind it.
      const bool examined = (d[i] == '<' || reached_in_tag) && written.in_tag;
      ASSERT_EQ(step == AheadStep::kExamine, examined) << text << " at " << i;
    }
  }
}

TEST(ByteClasses, HoldTheirBytesOnly) {
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<std::uint8_t>(b);
    const bool blank = b == 9 || b == 10 || b == 13 || b == 32;
    EXPECT_EQ(IsBlank(u), blank) << b;
    EXPECT_EQ(IsBlankOrTagEnd(u), blank || b == '>') << b;
    EXPECT_EQ(IsQuotationMark(u), b == 0x22 || b == 0x27) << b;
    EXPECT_EQ(IsTagDelimiter(u), (blank && b != 9) || b == '>' ? 1 : 0) << b;
    EXPECT_EQ(IsDigit(u), std::strchr("0123456789", b) != nullptr && b != 0) << b;
    const bool letter = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", b) != nullptr && b != 0;
    EXPECT_EQ(IsAsciiLetter(u), letter) << b;
  }
}

TEST(LiteralLength, CountsTheBytesWithoutTheNul) {
  static_assert(LiteralLength("") == 0);
  static_assert(LiteralLength("</marquee>") == 10);
  static_assert(LiteralLength("<colgroup") == 9);
  EXPECT_EQ(LiteralLength("&nbsp;"), 6u);
}

// The word-at-a-time match gives MatchLiteral's answer at every position,
// literals longer than a word and matches near the buffer's end included.
TEST(MatchWordLiteral, AgreesWithMatchLiteral) {
  static constexpr WordLiteral kLiterals[] = {WordLiteral{"<td"}, WordLiteral{"</table>"}, WordLiteral{"<colgroup"},
                                              WordLiteral{"colspan"}};
  std::mt19937 random(7);
  const char alphabet[] = "<>/tdTDablecolgrupsCOLGRUPS";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    if (round % 4 == 0) text += "<COLGROUP";
    const auto d = Doc(text);
    const auto length = static_cast<std::uint32_t>(d.size());
    for (std::uint32_t p = 0; p < length; ++p) {
      for (const WordLiteral& literal : kLiterals) {
        ASSERT_EQ(MatchWordLiteral(d.data(), length, p, literal), MatchLiteral(d.data(), p, literal.text) != 0)
            << text << " at " << p << " for " << literal.text;
      }
    }
  }
}

// The walk outside comments over the text: 'O' where it calls open (a '<'
// followed by 't', '/' or a '!' that opens no comment), 'T' where it calls
// tag_end, '.' elsewhere.
std::string Walked(const std::string& text) {
  const auto d = Doc(text);
  std::string out(text.size(), '.');
  WalkOutsideComments<LiteralSeconds<'t', '/'>>(
      d.data(), static_cast<std::uint32_t>(text.size()), [&](std::uint32_t i) { out[i] = 'O'; },
      [&](std::uint32_t i) { out[i] = 'T'; });
  return out;
}

TEST(WalkOutsideComments, VisitsTheTagBytesOutsideComments) {
  const StepCase cases[] = {
      {"<t>a<!--<t>-->", "O.T..........T", "a '<' and a '>' in a comment are passed over; the closer's '>' ends a tag"},
      {"<!-->x</b>", "....T.O..T", "\"<!-->\" is a whole comment"},
      {"<!--->", ".....T", "\"--->\" closes the comment at its last three bytes"},
      {"<a<tx>", "..O..T", "only a '<' followed by one of the bytes is visited"},
      {"<!x<!-", "O..O..", "a '!' that opens no comment is one of them, \"<!-\" too"},
      {"x>y-->", ".T...T", "outside a comment every '>' ends a tag"},
      {"<!-- -- > -->", "............T", "\"-- >\" is no closer"},
  };
  ForEachCase(cases, [](const StepCase& c) { EXPECT_EQ(Walked(c.text), c.steps); });
}

// The walk and the tracker agree on random documents, longer than 64 bytes:
// a '>' the tracker ends a tag at, and a '<' it steps outside a comment
// with 't', '/' or '!' behind it.
TEST(WalkOutsideComments, AgreesWithTheTrackerOnRandomDocuments) {
  std::mt19937 random(17);
  const char alphabet[] = "<>!-t/x";
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    const auto d = Doc(text);
    std::string expected(text.size(), '.');
    TagTracker tags;
    for (std::uint32_t i = 0; i < text.size(); ++i) {
      const TagStep step = tags.Step(d.data(), i);
      if (step == TagStep::kTagEnds) expected[i] = 'T';
      if (step == TagStep::kInsideTag && d[i] == '<' && (d[i + 1] == 't' || d[i + 1] == '/' || d[i + 1] == '!')) {
        expected[i] = 'O';
      }
    }
    ASSERT_EQ(Walked(text), expected) << text;
  }
}

// The closer is found through its '>': the first "-->" at or behind i.
TEST(NextCommentCloser, FindsTheFirstCloserAtOrBehindItsStart) {
  const auto d = Doc("a->--x-->-->");
  const auto n = static_cast<std::uint32_t>(d.size() - 2);
  EXPECT_EQ(NextCommentCloser(d.data(), 0, n), 6u);
  EXPECT_EQ(NextCommentCloser(d.data(), 6, n), 6u);
  EXPECT_EQ(NextCommentCloser(d.data(), 7, n), 9u);
  EXPECT_EQ(NextCommentCloser(d.data(), 10, n), n);
  EXPECT_EQ(NextCommentCloser(d.data(), 0, 8), 8u);  // its '>' stands at 8, outside [0, 8)
}

// VisitOutsideComments over the text with LiteralSeconds<'t', '/'>: 'O' at
// each '<' visited, 'T' at each '>', 'S' where the walk was stopped. A '<'
// followed by 't' goes on `skip` bytes behind itself, a "<//" stops the
// walk, and everything else goes on from the next byte. The letters, and
// whether the walk ran to the end.
std::pair<std::string, bool> Visited(const std::string& text, std::uint32_t skip) {
  const auto d = Doc(text);
  std::string out(text.size(), '.');
  const bool whole = VisitOutsideComments<LiteralSeconds<'t', '/'>>(
      d.data(), static_cast<std::uint32_t>(text.size()), [&](std::uint32_t i, bool tag_end) -> std::uint32_t {
        if (tag_end) {
          out[i] = 'T';
          return i + 1;
        }
        if (d[i + 1] == '/' && d[i + 2] == '/') {
          out[i] = 'S';
          return 0;
        }
        out[i] = 'O';
        return d[i + 1] == 't' ? i + skip : i + 1;
      });
  return {out, whole};
}

struct VisitCase {
  std::string text;
  std::uint32_t skip;
  std::string visits;
  bool whole;
  const char* why;
};

TEST(VisitOutsideComments, GoesOnWhereTheVisitSays) {
  const std::string pad(62, ' ');
  const VisitCase cases[] = {
      {"<t>>x>", 3, "O..T.T", true, "the bytes up to the position given are passed over"},
      {"<t<t>", 2, "O.O.T", true, "the position given is visited itself"},
      {"<t>x<//>y>", 1, "O.T.S.....", false, "a visit that gives 0 stops the walk"},
      {pad + "<t>" + std::string(70, ' '), 2, std::string(62, '.') + "O.T" + std::string(70, '.'), true,
       "a '<' at the end of one 64-byte step goes on in the next step"},
      {"<t" + std::string(63, ' ') + ">" + std::string(40, ' ') + ">", 70,
       "O." + std::string(63, '.') + "." + std::string(40, '.') + "T", true,
       "a '>' of the next step is passed over, and the walk goes on behind it"},
      {"<!--<t-->" + std::string(60, ' ') + "<t>", 1, std::string(8, '.') + "T" + std::string(60, '.') + "O.T", true,
       "the comment state stands across the steps"},
      {"<t" + std::string(100, ' '), 200, "O." + std::string(100, '.'), true, "a position past the end ends the walk"},
  };
  for (const VisitCase& c : cases) {
    const auto [visits, whole] = Visited(c.text, c.skip);
    EXPECT_EQ(visits, c.visits) << c.why;
    EXPECT_EQ(whole, c.whole) << c.why;
  }
}

// Going on from the next byte, it visits what WalkOutsideComments visits.
TEST(VisitOutsideComments, VisitsWhatWalkOutsideCommentsVisits) {
  std::mt19937 random(23);
  std::uniform_int_distribution<std::size_t> length(0, 299);
  std::uniform_int_distribution<int> letter(0, 6);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // No "<//": nothing stops the walk.
    for (std::size_t k = length(random); k > 0; --k) {
      text += "<>!-t/x"[letter(random)];
      if (text.ends_with("<//")) text.back() = 'x';
    }
    const auto [visits, whole] = Visited(text, 1);
    ASSERT_TRUE(whole) << text;
    ASSERT_EQ(visits, Walked(text)) << text;
  }
}

}  // namespace
}  // namespace vormik
