// Small documents made of the pieces that the clean-up rules react to, for
// comparing a filter with the literal form of its rules.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vormik::testing {

// `count` documents of 0 to `most` pieces each, drawn from `pieces` (a
// piece "\0" stands for one zero byte), the same on every run for a seed.
template <std::size_t kPieceCount>
std::vector<std::string> GeneratedDocumentsOf(const char* const (&pieces)[kPieceCount], int count, int most,
                                              std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> length(0, most);
  std::uniform_int_distribution<int> piece(0, static_cast<int>(kPieceCount) - 1);
  std::vector<std::string> documents;
  for (int d = 0; d < count; ++d) {
    std::string doc;
    for (int k = length(random); k > 0; --k) {
      const char* p = pieces[piece(random)];
      doc += p[0] == '\0' ? std::string(1, '\0') : std::string(p);
    }
    documents.push_back(std::move(doc));
  }
  return documents;
}

// Documents made of the pieces that the table rules react to: table, row,
// cell and column tags in both cases, with and without their delimiters,
// colspan and span values, digits glued to tag names, comments, nesting
// and tables left open.
inline std::vector<std::string> GeneratedTableDocuments(int count, int most) {
  static const char* const kPieces[] = {
      "<table>", "<TABLE border=1>", "<table", "</table>", "</TABLE>", "</table >", "<tr>", "<TR ", "<tr",
      "</tr>", "</tr", "<td>", "<td ", "<TD", "<th>", "</td>", "</th>", "</TD>", " colspan=", " COLSPAN=\"",
      "colspan", " span=", "span", "<col>", "<col ", "<col/>", "<colgroup>", "<colgroup ", "</colgroup>", "0",
      "1", "2", "3", "10", "12", "99999999999", "\"", "'", ">", "<", "-", "<!--", "-->", " ", "x", "\r\n",
      "<p>", "\0"};
  return GeneratedDocumentsOf(kPieces, count, most, 20240611u);
}

// Documents made of the pieces that the removal, table, extraction and
// encoding rules react to, tags cut short and comments left open among them.
inline std::vector<std::string> GeneratedMarkupDocuments(int count, int most) {
  static const char* const kPieces[] = {
      "<marquee>", "<MARQUEE behavior=x>", "</marquee>", "</Marquee>", "<marquee", "<table>", "<table border=0>",
      "<TABLE BORDER=\"1\">", "<table border>", "</table>", "</TABLE", "<body>", "<BODY bgcolor=x>", "</body>",
      "<a href=\"u\">", "<A HREF='v'>", "<a\thref=w>", "</a>", "</A >", "<img src=\"i.gif\">", "<IMG SRC='j'",
      "<img\nsrc=k>", " src=\"", " href=\"", "<br>", "<BR/>", "<br />", "&nbsp;", "<head>", "</head>", "<meta charset=x>",
      "<META ", "charset=", "shift_jis", "utf-8", "\"euc-jp", "<br//>", "\x1b$B", "<input type=x>", "<INPUT", "<select>", "</select>", "<form>",
      "</FORM>", "<option>", "</option>", "<b>", "</b>", "</i>", "<p/>", "</p>", "/", "<html>", "</html>", "</HTML>", "<head", "<HEAD>", "<", ">", "!--", "-->", "--", "-", "<!--", "<!-->", "\"", "'", "=", " ",
      "\t", "\r\n", "\n", "x", "text ", "\x82\xa0", "\xe3\x81\x82", "0", "1", "\0"};
  return GeneratedDocumentsOf(kPieces, count, most, 20240617u);
}

// `count` documents of 0 to 40 pieces each, the same on every run.
inline std::vector<std::string> GeneratedDocuments(int count) {
  static const char* const kPieces[] = {
      "<",      ">",     "!--",    "-->",  "--",   "-",      "<!--",   "<br>",  "<BR/>", "<br />", "<br//>",
      "<br  />", "<br", " ",      "\t",   "\r\n", "\n",     "&nbsp;", "&NBSP", "&",     "A",      "b",
      "~",      "[",     "]",      "[[",   "]]",   "\x82\xa0", "p",    "<p title=A>", "</p>",   "\0"};
  return GeneratedDocumentsOf(kPieces, count, 40, 20240605u);
}

}  // namespace vormik::testing
