// Office generator detection.
//
// Tells which office application produced a document from its generator
// meta tag, searching the document from its first byte up to the first
// "</head>": within one tag, in this order, "meta " (with its space),
// "name", '=', "generator", "content", '=' (the chain of the generator tag,
// each link a folded prefix match anywhere behind the one before), and then
// in the value, up to its second double quotation mark or the tag's end, the
// first position at which "word" (1), "excel" (2) or "powerpoint" (3)
// begins. Returns that VORMIK_OFFICE_ code, or 0 when no tag qualifies.
// Inside a comment the chain does not advance. Writes nothing.
// Cost: one forward walk that stops at "</head>" or at the first name found;
// no allocation.
// Tested by tests/office_app_test.cpp.
#include "filters/filters.h"
#include "frame/scanner.h"
#include "vormik.h"

namespace vormik {
namespace {

// The chain of the generator tag: the links found so far in the current
// tag, each tried only once the one before it is set; a tag end clears it.
struct GeneratorChain {
  bool meta_seen = false;
  bool name_seen = false;
  bool name_equals_seen = false;
  bool generator_seen = false;
  bool content_seen = false;
  bool content_equals_seen = false;
  std::uint32_t quotes = 0;  // double quotation marks of the value seen

  // Tries the first unset link at i, or, with all six set, the names in the
  // value. Returns a VORMIK_OFFICE_ code when the value names an application.
  std::int32_t Advance(const std::uint8_t* doc, std::uint32_t i) {
    const std::uint8_t ch = doc[i];
    if (!meta_seen) {
      meta_seen = MatchLiteral(doc, i, "meta ");
    } else if (!name_seen) {
      name_seen = MatchLiteral(doc, i, "name");
    } else if (!name_equals_seen) {
      name_equals_seen = ch == '=';
    } else if (!generator_seen) {
      generator_seen = MatchLiteral(doc, i, "generator");
    } else if (!content_seen) {
      content_seen = MatchLiteral(doc, i, "content");
    } else if (!content_equals_seen) {
      content_equals_seen = ch == '=';
    } else {
      if (ch == '"') ++quotes;
      if (quotes <= 1) {
        if (MatchLiteral(doc, i, "word")) return VORMIK_OFFICE_WORD;
        if (MatchLiteral(doc, i, "excel")) return VORMIK_OFFICE_EXCEL;
        if (MatchLiteral(doc, i, "powerpoint")) return VORMIK_OFFICE_POWERPOINT;
      }
    }
    return VORMIK_OFFICE_NONE;
  }
};

// The scan's tag tracking looks one byte ahead for the comment closer (a
// comment ends at the byte before it) but takes a tag's '>' where it stands.
std::int32_t ScanGenerator(const std::uint8_t* buffer, std::uint32_t length) {
  CloserAheadTagTracker tags;
  GeneratorChain chain;
  for (std::uint32_t i = 0; i < length; ++i) {
    // "</head>" ends the scan at any '<', inside a comment too (its '/'
    // opens no comment).
    if (buffer[i] == '<' && MatchLiteral(buffer, i, "</head>")) return VORMIK_OFFICE_NONE;
    const CloserAheadStep step = tags.Step(buffer, length, i);
    if (step == CloserAheadStep::kOutside || step == CloserAheadStep::kInComment) continue;
    if (step == CloserAheadStep::kTagEnds) {
      chain = GeneratorChain{};
      continue;
    }
    if (const std::int32_t code = chain.Advance(buffer, i); code != VORMIK_OFFICE_NONE) return code;
  }
  return VORMIK_OFFICE_NONE;
}

}  // namespace

FilterRun core::CheckOfficeApp(const Document& document) {
  return FilterRun::Found(ScanGenerator(document.text(), document.loaded()));
}

}  // namespace vormik
