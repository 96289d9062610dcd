// The byte rules of the clean-up filters as they are stated, one position at
// a time and with no shortcut, to compare the filters with. Bytes beyond the
// document read as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vormik::testing::literal {

using Doc = std::vector<std::uint8_t>;

// The document's bytes and the two zero bytes behind them.
inline Doc Loaded(std::string_view bytes) {
  Doc doc(bytes.begin(), bytes.end());
  doc.push_back(0);
  doc.push_back(0);
  return doc;
}

inline std::uint8_t At(const Doc& doc, std::size_t p) { return p < doc.size() ? doc[p] : 0; }

// The lower-case literal at p, the document's capitals folded.
inline bool Literal(const Doc& doc, std::size_t p, std::string_view literal) {
  for (std::size_t k = 0; k < literal.size(); ++k) {
    std::uint8_t b = At(doc, p + k);
    if (b >= 'A' && b <= 'Z') b = static_cast<std::uint8_t>(b + 32);
    if (b != static_cast<std::uint8_t>(literal[k])) return false;
  }
  return true;
}

inline void Append(Doc& out, std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// The tracking in which a tag's state ends at the byte before its '>'.
inline void TrackEarly(const Doc& doc, std::size_t i, bool& in_tag, bool& in_comment) {
  if (At(doc, i) == '<') {
    in_tag = true;
    if (At(doc, i + 1) == '!' && At(doc, i + 2) == '-' && At(doc, i + 3) == '-') in_comment = true;
  }
  if (At(doc, i) == '<' || in_tag) {
    if (At(doc, i + 1) == '-' && At(doc, i + 2) == '-' && At(doc, i + 3) == '>') in_comment = false;
    if (At(doc, i + 1) == '>' && !in_comment) in_tag = false;
  }
}

}  // namespace vormik::testing::literal
