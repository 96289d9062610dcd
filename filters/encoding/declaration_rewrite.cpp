// The rewrite of the declared encoding names: the XML declaration's encoding
// and the first meta charset, each replaced in place by the new name; the
// rest of the document is copied as it is. And the insertion of a
// declaration behind the html tag (or a leading document type), for pages
// without a head tag.
// Cost: the two declaration scans of the guess and one copy.
// Tested by tests/utf8_conversion_test.cpp.
#include "filters/encoding/declaration_rewrite.h"

#include <algorithm>
#include <optional>

#include "filters/encoding/charset_guess.h"
#include "frame/scanner.h"

namespace vormik {

std::vector<std::uint8_t> RewriteDeclaredNames(const std::uint8_t* doc, std::size_t n, std::string_view name) {
  const std::size_t start = n >= 3 && doc[0] == 0xEF && doc[1] == 0xBB && doc[2] == 0xBF ? 3 : 0;
  NameSpan spans[2] = {XmlDeclaredName(doc, n, start), MetaDeclaredName(doc, n)};
  if (spans[1].at < spans[0].at) std::swap(spans[0], spans[1]);
  std::vector<std::uint8_t> out;
  out.reserve(n + 2 * name.size());
  std::size_t copied = 0;
  for (const NameSpan& span : spans) {
    // The meta scan can meet the XML declaration's own name only when it
    // stands in a meta tag, which an XML declaration is not.
    if (span.length == 0 || span.at < copied) continue;
    out.insert(out.end(), doc + copied, doc + span.at);
    out.insert(out.end(), name.begin(), name.end());
    copied = span.at + span.length;
  }
  out.insert(out.end(), doc + copied, doc + n);
  return out;
}

namespace {

// The position behind the first html tag's '>', else behind a leading
// document type's; none when there is neither.
std::optional<std::size_t> DeclarationPlace(const std::uint8_t* doc, std::size_t n) {
  std::size_t tag = n;
  for (std::size_t i = 0; i + 5 < n && tag == n; ++i) {
    const std::uint8_t after = doc[i + 5];
    if (MatchLiteralWithin(doc, n, i, "<html") &&
        IsBlankOrTagEnd(after))
      tag = i;
  }
  if (tag == n) {
    std::size_t i = 0;
    while (i < n && (doc[i] == ' ' || doc[i] == '\t' || doc[i] == '\r' || doc[i] == '\n')) ++i;
    if (MatchLiteralWithin(doc, n, i, "<!doctype")) tag = i;
  }
  if (tag == n) return std::nullopt;
  const auto gt = std::find(doc + tag, doc + n, '>');
  if (gt == doc + n) return std::nullopt;
  return static_cast<std::size_t>(gt - doc) + 1;
}

}  // namespace

std::vector<std::uint8_t> DeclareBehindHtmlTag(const std::uint8_t* doc, std::size_t n, std::string_view block) {
  std::vector<std::uint8_t> out(doc, doc + n);
  if (MetaDeclaredName(doc, n).length > 0 || XmlDeclaredName(doc, n, 0).length > 0) return out;
  if (const auto at = DeclarationPlace(doc, n))
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(*at), block.begin(), block.end());
  return out;
}

}  // namespace vormik
