// Marquee tag removal.
//
// Deletes the opening tag (from its '<' to its '>') and the end tag
// "</marquee>" of every marquee element, keeping what lies between them.
// One nesting level goes per pass: a pass records only outermost marquees
// whose end tag arrives, and the pass that records nothing ends the loop.
// Result: 1 (the output is written). Cost: one walk of the document per
// nesting level.
#include "filters/filters.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// The second bytes of "<marquee" and "</marquee>".
using MarqueeStarts = LiteralSeconds<'m', 'M', '/'>;

struct MarqueeRemoval {
  TagRange record{};
  // Set by an opening literal, cleared at the next tag end: the '>' that
  // ends the outermost opening tag gives openEnd.
  bool waiting_for_tag_end = false;

  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    ResetRange(record);
    waiting_for_tag_end = false;
    TagTracker tags;
    // Both literals begin with '<', and waiting_for_tag_end is only ever
    // set inside a tag.
    for (std::uint32_t i = NextTagByte<MarqueeStarts>(doc, 0, n, tags); i < n;
         i = NextTagByte<MarqueeStarts>(doc, i + 1, n, tags)) {
      switch (tags.Step(doc, i)) {
        case TagStep::kTagEnds:
          if (waiting_for_tag_end && record.depth == 1) record.openEnd = i;
          waiting_for_tag_end = false;
          break;
        case TagStep::kInsideTag:
          if (MatchLiteral(doc, i, "<marquee")) {
            if (record.depth == 0) record.openStart = i;
            ++record.depth;
            waiting_for_tag_end = true;
          }
          if (MatchLiteral(doc, i, "</marquee>")) {
            --record.depth;
            if (record.depth == 0) {
              CommitBothTags(record, i, i + 9, ranges);
            }
          }
          break;
        case TagStep::kElsewhere:
          break;
      }
    }
  }
};

}  // namespace

FilterRun DeleteMarqueeTag(std::uint32_t loaded) {
  MarqueeRemoval filter;
  return RunRemovalPasses(loaded, filter);
}

}  // namespace vormik
