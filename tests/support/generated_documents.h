// Small documents made of the pieces that the clean-up rules react to, for
// comparing a filter with the literal form of its rules.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vormik::testing {

// `count` documents of 0 to 40 pieces each, the same on every run.
inline std::vector<std::string> GeneratedDocuments(int count) {
  static const char* const kPieces[] = {
      "<",      ">",     "!--",    "-->",  "--",   "-",      "<!--",   "<br>",  "<BR/>", "<br />", "<br//>",
      "<br  />", "<br", " ",      "\t",   "\r\n", "\n",     "&nbsp;", "&NBSP", "&",     "A",      "b",
      "~",      "[",     "]",      "[[",   "]]",   "\x82\xa0", "p",    "<p title=A>", "</p>",   "\0"};
  constexpr int kPieceCount = static_cast<int>(sizeof(kPieces) / sizeof(kPieces[0]));
  std::mt19937 random(20240605u);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> piece(0, kPieceCount - 1);
  std::vector<std::string> documents;
  for (int d = 0; d < count; ++d) {
    std::string doc;
    for (int k = length(random); k > 0; --k) {
      const int p = piece(random);
      doc += p == kPieceCount - 1 ? std::string(1, '\0') : std::string(kPieces[p]);
    }
    documents.push_back(std::move(doc));
  }
  return documents;
}

}  // namespace vormik::testing
