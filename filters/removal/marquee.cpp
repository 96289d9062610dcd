// Marquee tag removal.
//
// Deletes the opening tag (from its '<' to its '>') and the end tag
// "</marquee>" of every marquee element, keeping what lies between them.
// One nesting level goes per pass: a pass records only outermost marquees
// whose end tag arrives, and the pass that records nothing ends the loop.
// Result: 1 (the output is written). Cost: one walk of the document that
// matches every nesting level at once; where a deletion does join bytes
// into something new, two walks for each pass that makes a join (a chain
// of empty pairs, each joining the next opening tag, costs one step a link
// within the walk); where a literal follows an opening literal before its
// tag end, one walk per nesting level.
// Tested by tests/marquee_test.cpp.
#include "filters/filters.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// The second bytes of "<marquee" and "</marquee>".
using MarqueeStarts = LiteralSeconds<'m', 'M', '/'>;

// What the scan tests at a '<'.
constexpr const char* kMarqueeTests[] = {"<marquee", "</marquee>", "<!--"};

struct MarqueeRemoval : WalkWithChains<MarqueeRemoval, kMarqueeTests> {
  // Plain passes between walks where joins come pass after pass.
  JoinBackOff back_off;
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
              CommitBothTags(record, i, i + LiteralLength("</marquee>") - 1, ranges);
            }
          }
          break;
        case TagStep::kElsewhere:
          break;
      }
    }
  }

  // Every pass in one walk. A pass deletes the pairs whose opening literal
  // raises its depth from 0 to 1, with the end tag that brings it back, so
  // a pair goes in the pass given by its depth in the loaded document, once
  // the pairs around it at depths 1 and up have gone, and never when one of
  // them is left open. That holds while each deletion is a whole tag, from
  // a '<' outside a comment to a tag end, that joins nothing: then the
  // bytes around it are read as before (inside a tag or not, every test
  // begins at a '<' and every '>' outside a comment ends a tag), and the
  // later passes see the same literals and tag ends as the first, less the
  // deleted ones. Where the bytes before a literal do join those behind its
  // tag once the walk's deletions are made (JoinPlaces), the walk gives the
  // passes before the join takes effect and walks again over their result
  // (WalkUpToJoins); it leaves the passes to the loop where an opening
  // literal is followed by another literal before its tag ends (the opening
  // tag's '>' would then not be the first tag end behind it in every pass).
  // Where the walk has deleted a chain of joined tags (DeleteJoinedChain),
  // the pairs behind it go in the passes that the chain's stray end tags
  // give them (TagPairs::FollowChain); a chain behind it begins in the pass
  // of its empty pair.
  using WalkWithChains::Walk;

  // DeleteJoinedChain for marquee: every opening tag goes, whatever it holds
  // behind its literal, and a stray end tag lowers the depth, so empty pairs
  // may stand between a joined tag and its end tag. Kept out of the walk's
  // loop, which it rarely enters.
  [[gnu::noinline]] static std::uint32_t DeleteChain(const std::uint8_t* doc, std::uint32_t n, std::uint32_t start,
                                                     std::uint32_t close_end, std::uint32_t levels, RangeList& ranges,
                                                     JoinPlaces* joins, std::uint64_t& commits,
                                                     std::uint32_t first_pass, std::uint32_t& links) {
    return DeleteJoinedChain(doc, n, start, close_end, "<marquee", "</marquee>", kMarqueeTests, levels, ranges, joins,
                             commits, [](const std::uint8_t*, std::uint32_t, std::uint32_t) { return true; }, true,
                             &links, first_pass);
  }

  // The literals of a chain are passed over once it is deleted: its end
  // tags are strays to the walk, which close nothing, and the pairs between
  // its tags go with it. The walk's depth behind it is the depth of the
  // passes after the chain's last.
  WalkOutcome Walk(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges, std::uint32_t levels,
                   JoinPlaces* joins) {
    TagPairs pairs(levels);
    std::int32_t depth = 0;
    bool opening = false;  // an opening literal waits for its tag end
    bool chained = false;  // a chain of joined tags was deleted
    std::uint32_t chain_end = 0;  // the last byte of the last end tag of the last one
    std::uint64_t chain_commits = 0;
    static constexpr WordLiteral kOpen{"<marquee"};
    static constexpr WordLiteral kClose{"</marquee>"};
    // At a tag end.
    const auto tag_ends = [&](std::uint32_t i) {
      if (opening) pairs.OpenEnds(i);
      opening = false;
    };
    // The tests at a '<' inside a tag and outside a comment; false to leave
    // the passes to the loop. Inlined into each walk: on deep nesting every
    // '<' the walk visits is a literal (about 9 % of the instructions were
    // the call).
    const auto at = [&](std::uint32_t i) __attribute__((always_inline)) {
      const bool opens = MatchWordLiteral(doc, n, i, kOpen);
      if (!opens && !MatchWordLiteral(doc, n, i, kClose)) return true;
      // The chain deleted what lies up to its last end tag.
      if (chained && i <= chain_end) return true;
      if (opening) return false;
      if (opens) {
        ++depth;
        pairs.Open(i, depth >= 1);
        opening = true;
      }
      // A '<' at byte 0 or right behind a '>' is no join place: no Note.
      if (joins != nullptr && i != 0 && doc[i - 1] != '>') joins->Note(doc, i, kMarqueeTests, pairs.InnermostLevel());
      if (!opens) {
        --depth;
        const std::uint32_t close_end = i + LiteralLength("</marquee>") - 1;
        // Nothing open: the pair goes in the pass after the chains before it.
        const bool may_chain = depth == 0 && pairs.OpenCount() == 1 &&
                               pairs.InnermostLevel() == pairs.ChainLinks() + 1 && pairs.InnermostEnd() + 1 == i;
        const std::uint32_t start = pairs.InnermostStart();
        pairs.Close(i, close_end, ranges);
        if (may_chain) {
          std::uint32_t links = 0;
          const std::uint32_t last = DeleteChain(doc, n, start, close_end, levels, ranges, joins, chain_commits,
                                                 pairs.ChainLinks() + 1, links);
          if (last != close_end) {
            chained = true;
            chain_end = last;
            pairs.FollowChain(pairs.ChainLinks() + links);
          }
        }
      }
      return true;
    };
    // Stepped as the passes step, or only at the '<' that begin a literal
    // and the '>' outside comments, 64 positions at a time: the tests at a
    // '<' begin alike inside a tag and outside one (every '<' sets in-tag),
    // and a '>' outside a tag finds no opening literal waiting (an opening
    // literal sets in-tag, which only a tag end clears).
    const bool walked =
        LiteralScans ? VisitTagSteps<MarqueeStarts>(doc, n,
                                                    [&](std::uint32_t i, TagStep step) {
                                                      if (step == TagStep::kTagEnds) tag_ends(i);
                                                      return step != TagStep::kInsideTag || at(i);
                                                    })
                     : VisitOutsideComments<MarqueeStarts>(doc, n, [&](std::uint32_t i, bool tag_end) -> std::uint32_t {
                         if (tag_end) {
                           tag_ends(i);
                           return i + 1;
                         }
                         return at(i) ? i + 1 : 0;
                       });
    return walked && pairs.committed() + chain_commits <= ranges.capacity ? WalkOutcome::kFinal
                                                                           : WalkOutcome::kPasses;
  }
};

}  // namespace

FilterRun core::DeleteMarqueeTag(Document& document) {
  MarqueeRemoval filter;
  return RunRemovalPasses(document, filter);
}

}  // namespace vormik
