// Form control removal.
//
// Deletes the tags of the form controls that the kind flags choose (bits 0
// to 9, VORMIK_FORM_ in vormik.h; other bits are ignored). An input tag goes
// whole, from its '<' to the first '>' after it outside a comment; every
// other kind loses the opening tag and the end tag of each outermost
// occurrence whose end tag arrives, and keeps what lies between them. The
// ten kinds have a scan record each and are tracked in the same passes; one
// nesting level of a kind goes per pass, and the pass that records nothing
// ends the loop. Flags 0 write the document back unchanged.
// Result: 1 (the output is written). Cost: one walk of the document that
// matches every nesting level at once; where a deletion does join bytes
// into something new, two walks for each pass that makes a join (a chain
// of empty pairs, each joining the next opening tag, costs one step a link
// within the walk); where a tag holds two opening literals (as in
// <form action="<option>">), a second walk that keeps every opening tag and
// its end tag (the same walk takes a tag of three opening literals of three
// kinds other than input, as in <button <select <option>>, and an opening
// tag that an end tag of another kind ends, as in <option o="</select>">);
// where a tag holds four literals or more, or three of other kinds, or an
// end tag behind two opening literals, or comes to hold another literal
// once its trailing one or its end tag has gone, one walk per nesting level
// of the most deeply nested chosen kind.
// Tested by tests/form_info_test.cpp.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "filters/filters.h"
#include "frame/scanner.h"
#include "vormik.h"

namespace vormik {
namespace {

// The second bytes of the opening and end-tag literals of the ten kinds
// ('b' to 't' folded, and '/'), and the '!' of a comment opener (a
// LiteralSeconds set). The letters between and the few other bytes that
// fold into that range come with them; they begin no literal.
using FormStarts = FoldedRangeSet<'b', 't', '!', '/'>;

struct FormKind {
  std::uint32_t flag;
  const char* opening;  // prefix test: whatever follows the name matches
  const char* end_tag;  // exact bytes, '>' included; null for input
};

// In the order in which the opening literals are tried; index k is bit k and
// owns scan record k.
constexpr FormKind kKinds[] = {
    {VORMIK_FORM_INPUT, "<input", nullptr},
    {VORMIK_FORM_FORM, "<form", "</form>"},
    {VORMIK_FORM_BUTTON, "<button", "</button>"},
    {VORMIK_FORM_TEXTAREA, "<textarea", "</textarea>"},
    {VORMIK_FORM_SELECT, "<select", "</select>"},
    {VORMIK_FORM_OPTION, "<option", "</option>"},
    {VORMIK_FORM_OPTGROUP, "<optgroup", "</optgroup>"},
    {VORMIK_FORM_LABEL, "<label", "</label>"},
    {VORMIK_FORM_FIELDSET, "<fieldset", "</fieldset>"},
    {VORMIK_FORM_LEGEND, "<legend", "</legend>"},
};
constexpr int kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);
constexpr int kInput = 0;
constexpr int kNoKind = -1;
static_assert(kKindCount == 10);
static_assert([] {
  for (int k = 0; k < kKindCount; ++k) {
    if (kKinds[k].flag != 1u << k) return false;
  }
  return true;
}());

// What the scan tests at a '<': the opening and end-tag literals and the
// comment opener.
constexpr auto kFormTests = [] {
  std::array<const char*, 2 * kKindCount> tests{};
  std::size_t t = 0;
  for (const FormKind& kind : kKinds) {
    tests[t++] = kind.opening;
    if (kind.end_tag != nullptr) tests[t++] = kind.end_tag;
  }
  tests[t] = "<!--";
  return tests;
}();

// The kinds (bit k for kind k) whose opening literals, or end tags, hold
// the given byte at `at`, folded.
constexpr std::array<std::uint16_t, 256> KindsByByte(bool end_tags, std::size_t at) {
  std::array<std::uint16_t, 256> kinds{};
  for (int k = end_tags ? kInput + 1 : 0; k < kKindCount; ++k) {
    kinds[static_cast<std::uint8_t>((end_tags ? kKinds[k].end_tag : kKinds[k].opening)[at])] |= 1u << k;
  }
  return kinds;
}
// A literal can match only where each of these finds its kind.
constexpr auto kOpeningsBySecond = KindsByByte(false, 1);
constexpr auto kOpeningsByThird = KindsByByte(false, 2);
constexpr auto kEndTagsByThird = KindsByByte(true, 2);
constexpr auto kEndTagsByFourth = KindsByByte(true, 3);

// The opening and end-tag literals as words (MatchWordLiteral); input's end
// tag is empty and never tried.
template <std::size_t... kIndex>
constexpr std::array<WordLiteral, kKindCount> KindWords(bool end_tags, std::index_sequence<kIndex...>) {
  return {WordLiteral(!end_tags ? kKinds[kIndex].opening
                                : kKinds[kIndex].end_tag != nullptr ? kKinds[kIndex].end_tag : "")...};
}
constexpr auto kOpeningWords = KindWords(false, std::make_index_sequence<kKindCount>{});
constexpr auto kEndTagWords = KindWords(true, std::make_index_sequence<kKindCount>{});

// Every kind, for the end tags that the passes try whatever the flags.
constexpr std::uint32_t kEveryKind = (1u << kKindCount) - 1;

// The first kind of `candidates` (bit k for kind k) whose literal in `words`
// matches at i, or kNoKind: MatchLiteral byte by byte, or with kWords the
// same answer from the eight bytes at i read and folded once for all of
// them, where doc[0..n) holds them.
template <bool kWords>
[[gnu::always_inline]] inline int FirstMatchingKind(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i, std::uint32_t candidates,
                      const std::array<WordLiteral, kKindCount>& words) {
  if (candidates == 0) return kNoKind;
  if constexpr (kWords && std::endian::native == std::endian::little) {
    if (std::uint64_t{i} + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, doc + i, 8);
      word = FoldWord(word);
      for (std::uint32_t m = candidates; m != 0; m &= m - 1) {
        const int k = std::countr_zero(m);
        const WordLiteral& literal = words[static_cast<std::size_t>(k)];
        if (((word ^ literal.word) & literal.mask) != 0) continue;
        if (literal.size <= 8 || MatchLiteral(doc, i + 8, literal.text + 8) != 0) return k;
      }
      return kNoKind;
    }
  }
  for (std::uint32_t m = candidates; m != 0; m &= m - 1) {
    const int k = std::countr_zero(m);
    if (MatchLiteral(doc, i, words[static_cast<std::size_t>(k)].text) != 0) return k;
  }
  return kNoKind;
}

// The literal that matches at the '<' at i: the opening literal of a kind
// of `openings` (open_kind), or else the end tag of a kind of `end_tags`
// (end_kind); kNoKind for none. The literals exclude each other.
struct LiteralAt {
  int open_kind = kNoKind;
  int end_kind = kNoKind;
};

template <bool kWords>
[[gnu::always_inline]] inline LiteralAt FormLiteralAt(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i, std::uint32_t openings,
                        std::uint32_t end_tags) {
  if (doc[i + 1] != '/') {
    const std::uint32_t candidates =
        kOpeningsBySecond[FoldCase(doc[i + 1])] & kOpeningsByThird[FoldCase(doc[i + 2])] & openings;
    return LiteralAt{FirstMatchingKind<kWords>(doc, n, i, candidates, kOpeningWords), kNoKind};
  }
  const std::uint32_t candidates =
      kEndTagsByThird[FoldCase(doc[i + 2])] & kEndTagsByFourth[FoldCase(doc[i + 3])] & end_tags;
  return LiteralAt{kNoKind, FirstMatchingKind<kWords>(doc, n, i, candidates, kEndTagWords)};
}

// The visits of a form walk or pass: visit(i, kTagEnds, kNoKind, kNoKind)
// at a tag end, and visit(i, kInsideTag, open_kind, end_kind) at a '<'
// inside a tag and outside a comment where one of the literals of
// FormLiteralAt matches; false from visit stops the walk (false then).
// With LiteralScans on, it steps as the passes step (VisitTagSteps) and
// compares byte by byte. Otherwise it reads only the '<' outside a comment
// followed by one of FormStarts and the '>' outside a comment, 64 positions
// at a time (VisitOutsideComments, which takes the comment openers itself),
// compares words, and visits a tag end only behind a literal visited since
// the last one. That leaves out only the visits that act on nothing, as
// long as the walk's actions at a tag end depend only on what the literal
// visits since the last tag end left: every '<' outside a comment is read
// inside a tag, every '>' outside a comment ends a tag (one outside a tag
// finds nothing left), and a '<' that no literal matches at changes nothing.
template <class Visit>
bool VisitFormLiterals(const std::uint8_t* doc, std::uint32_t n, std::uint32_t openings, std::uint32_t end_tags,
                       Visit&& visit) {
  if (LiteralScans) {
    return VisitTagSteps<FormStarts>(doc, n, [&](std::uint32_t i, TagStep step) {
      if (step == TagStep::kTagEnds) return visit(i, step, kNoKind, kNoKind);
      if (step != TagStep::kInsideTag || doc[i] != '<') return true;
      const LiteralAt at = FormLiteralAt<false>(doc, n, i, openings, end_tags);
      return (at.open_kind == kNoKind && at.end_kind == kNoKind) || visit(i, step, at.open_kind, at.end_kind);
    });
  }
  bool literal_seen = false;  // a literal was visited since the last tag end
  return VisitOutsideComments<FormStarts>(doc, n, [&](std::uint32_t i, bool tag_end) -> std::uint32_t {
    if (tag_end) {
      if (!literal_seen) return i + 1;
      literal_seen = false;
      return visit(i, TagStep::kTagEnds, kNoKind, kNoKind) ? i + 1 : 0;
    }
    const LiteralAt at = FormLiteralAt<true>(doc, n, i, openings, end_tags);
    if (at.open_kind == kNoKind && at.end_kind == kNoKind) return i + 1;
    literal_seen = true;
    return visit(i, TagStep::kInsideTag, at.open_kind, at.end_kind) ? i + 1 : 0;
  });
}

// For DeleteJoinedChain: every opening tag of a kind goes whatever it holds
// behind its literal (no other literal can match at its '<', and the tag's
// other bytes hold no '<').
struct AnyJoinedTag {
  bool operator()(const std::uint8_t*, std::uint32_t, std::uint32_t) const { return true; }
};

struct FormInfoRemoval : WalkWithChains<FormInfoRemoval, kFormTests> {
  // Plain passes between walks where joins come pass after pass.
  JoinBackOff back_off;
  std::uint32_t kinds = 0;
  TagRange records[kKindCount]{};
  // The kind whose opening literal matched last, until the next tag end.
  int pending_kind = kNoKind;
  // The last walk met a literal behind an opening literal in one tag.
  bool literal_after_opening = false;

  void Commit(TagRange& record, RangeList& ranges) {
    ranges.Commit(record);
    ResetRange(record);
  }

  // At a tag end: an input tag is complete; another kind's outermost opening
  // tag ends here.
  void TagEnds(std::uint32_t i, RangeList& ranges) {
    if (pending_kind == kInput) {
      TagRange& input = records[kInput];
      input.openEnd = i;
      input.dropOpen = 1;
      Commit(input, ranges);
    } else if (pending_kind != kNoKind && records[pending_kind].depth == 1) {
      records[pending_kind].openEnd = i;
    }
    pending_kind = kNoKind;
  }

  // Whether the walks act at i: an opening literal of a chosen kind
  // (open_kind) or an end tag of one (end_kind), inside a tag. The end tag
  // of a kind that is not chosen answers kNoKind too.
  bool WalkedLiteral(const std::uint8_t* doc, std::uint32_t i, TagStep step, int& open_kind, int& end_kind) const {
    if (step != TagStep::kInsideTag || doc[i] != '<') return false;
    // No literal reads past the two zero bytes behind the document.
    const LiteralAt at = FormLiteralAt<false>(doc, 0, i, kinds, kinds);
    open_kind = at.open_kind;
    end_kind = at.end_kind;
    return open_kind != kNoKind || end_kind != kNoKind;
  }

  static std::uint32_t EndTagLength(int k) { return kEndTagWords[static_cast<std::size_t>(k)].size; }

  // The opening literal of chosen kind k at i.
  void OpeningLiterals(int k, std::uint32_t i) {
    TagRange& record = records[k];
    if (k == kInput) {
      ++record.depth;
      record.openStart = i;
    } else {
      if (record.depth == 0) record.openStart = i;
      ++record.depth;
    }
    pending_kind = k;
  }

  // The end tag of kind k at i. Tried whatever the flags: an end tag of a
  // kind that is not chosen only lowers its depth below 0 and completes
  // nothing.
  void EndTagLiterals(int k, std::uint32_t i, RangeList& ranges) {
    TagRange& record = records[k];
    --record.depth;
    if (record.depth == 0) CommitBothTags(record, i, i + EndTagLength(k) - 1, ranges);
  }

  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    for (TagRange& record : records) ResetRange(record);
    pending_kind = kNoKind;
    // Every literal begins with '<', and a kind is pending only inside a
    // tag, from its opening literal to the next tag end.
    VisitFormLiterals(doc, n, kinds, kEveryKind, [&](std::uint32_t i, TagStep step, int open_kind, int end_kind) {
      if (step == TagStep::kTagEnds) {
        TagEnds(i, ranges);
      } else if (open_kind != kNoKind) {
        OpeningLiterals(open_kind, i);
      } else {
        EndTagLiterals(end_kind, i, ranges);
      }
      return true;
    });
  }

  // Every pass in one walk. Each kind is matched on its own, as the passes
  // track it: a pair goes in the pass given by its depth among the tags of
  // its kind, once the pairs of that kind around it at depths 1 and up have
  // gone, and never when one of them is left open; an input tag goes in the
  // first pass. That holds while each deletion is a whole tag, from a '<'
  // outside a comment to a tag end, that joins nothing, so that the bytes
  // around it are read as before and later passes see the literals and tag
  // ends of the first, less the deleted ones. Where the bytes before a
  // literal of a chosen kind do join those behind its tag once the walk's
  // deletions are made (JoinPlaces), the walk gives the passes before the
  // join takes effect and walks again over their result (WalkUpToJoins);
  // where a literal follows an opening literal before that tag's end, it
  // takes the tags of two literals apart (WalkTwoLiteralTags). An end tag of
  // a kind that is not chosen deletes nothing and changes no chosen kind: it
  // is passed over.
  using WalkWithChains::Walk;

  // The walk with the pairs of the first `levels` passes only; notes the
  // places where a deletion may join in `joins`. Where a literal follows an
  // opening literal before that tag's end, it walks again with the tags of
  // two literals (WalkTwoLiteralTags).
  WalkOutcome Walk(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges, std::uint32_t levels,
                   JoinPlaces* joins) {
    literal_after_opening = false;
    const WalkOutcome outcome = WalkPairs(doc, n, ranges, levels, joins);
    if (outcome != WalkOutcome::kPasses || !literal_after_opening) return outcome;
    // The mask is filled afresh at the first commit.
    ranges.count = 0;
    ranges.held = 0;
    if (joins != nullptr) joins->Clear();
    return WalkTwoLiteralTags(doc, n, ranges, levels, joins);
  }

  // The literals of a chain are passed over once it is deleted
  // (DeleteJoinedChain): its end tags are strays of its kind, which close
  // nothing, and the pairs between its tags went with it. Stray end tags
  // lower the depth of their own kind only, so behind a chain the pairs of
  // its kind go in the passes that its end tags give them
  // (TagPairs::FollowChain, on that kind's pairs only), a chain of that kind
  // behind it begins in the pass of its empty pair, and the other kinds are
  // read as if it were not there.
  WalkOutcome WalkPairs(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges, std::uint32_t levels,
                        JoinPlaces* joins) {
    // Where a chain of joined tags was deleted, the last byte of its last end
    // tag (never 0); 0 while none was.
    std::uint32_t chain_end = 0;
    std::uint64_t chain_commits = 0;
    TagPairs pairs[kKindCount];
    for (TagPairs& kind : pairs) kind = TagPairs(levels);
    std::int32_t depths[kKindCount]{};
    std::uint32_t input_start = 0;
    std::uint64_t inputs = 0;
    int opening = kNoKind;  // the kind whose opening literal waits for its tag end
    const bool walked = VisitFormLiterals(doc, n, kinds, kinds, [&](std::uint32_t i, TagStep step, int open_kind,
                                                                  int end_kind) {
      if (step == TagStep::kTagEnds) {
        if (opening == kInput) {
          ranges.Commit(TagRange{0, input_start, i, 0, 0, 1, 0});
          ++inputs;
        } else if (opening != kNoKind) {
          pairs[opening].OpenEnds(i);
        }
        opening = kNoKind;
        return true;
      }
      // The chain deleted what lies up to its last end tag: only tags of its
      // kind, whose end tags are strays to the walk and whose pairs between
      // went with it.
      if (chain_end != 0 && i <= chain_end) return true;
      if (opening != kNoKind) {
        literal_after_opening = true;
        return false;
      }
      if (open_kind == kInput) {
        input_start = i;
        if (joins != nullptr) joins->Note(doc, i, kFormTests, 1);
      } else if (open_kind != kNoKind) {
        ++depths[open_kind];
        pairs[open_kind].Open(i, depths[open_kind] >= 1);
        if (joins != nullptr) joins->Note(doc, i, kFormTests, pairs[open_kind].InnermostLevel());
      } else {
        --depths[end_kind];
        if (joins != nullptr) joins->Note(doc, i, kFormTests, pairs[end_kind].InnermostLevel());
        TagPairs& kind = pairs[end_kind];
        const std::uint32_t close_end = i + EndTagLength(end_kind) - 1;
        // Nothing of the kind open: the pair goes in the pass after the
        // chains of its kind before it.
        const bool may_chain = depths[end_kind] == 0 && kind.OpenCount() == 1 &&
                               kind.InnermostLevel() == kind.ChainLinks() + 1 && kind.InnermostEnd() + 1 == i;
        const std::uint32_t start = kind.InnermostStart();
        kind.Close(i, close_end, ranges);
        if (may_chain) {
          // A stray end tag lowers its kind's depth: pairs of the kind may
          // stand between a joined tag and its end tag, and what follows the
          // chain is read shallower by its links in that kind alone.
          std::uint32_t links = 0;
          const std::uint32_t last = DeleteJoinedChain(doc, n, start, close_end, kKinds[end_kind].opening,
                                                       kKinds[end_kind].end_tag, kFormTests, levels, ranges, joins,
                                                       chain_commits, AnyJoinedTag{}, true, &links,
                                                       kind.ChainLinks() + 1);
          if (last != close_end) {
            chain_end = last;
            kind.FollowChain(kind.ChainLinks() + links);
          }
        }
      }
      opening = open_kind;
      return true;
    });
    std::uint64_t committed = inputs + chain_commits;
    for (const TagPairs& kind : pairs) committed += kind.committed();
    return walked && committed <= ranges.capacity ? WalkOutcome::kFinal : WalkOutcome::kPasses;
  }

  // ---- tags of two literals ----
  //
  // A tag may hold two opening literals of chosen kinds: the leading one L
  // and, behind it, the trailing one T, which the tag end belongs to (as in
  // <form action="<option>">). T is read as any opening tag, from its '<' to
  // the tag end. L is read by the passes as follows:
  //   - While T stands, no pass finds L's end: when its pair goes, in the
  //     pass p of its level, only its end tag goes (its record's open half
  //     runs from L to 0), and L stays, open, for good. In every later pass
  //     the depth of its kind stays at 1 or more from L on, so no pair of the
  //     kind after L goes any more: they are held at the passes up to p.
  //     That holds where every end tag of the kind behind L's closes an
  //     opening tag behind it or one of the pairs around L, which have gone
  //     before pass p: the literal depth never falls below its value in
  //     front of L less those pairs; where it does, a later pass could close
  //     L there.
  //     That open half is byte 0 alone where L stands at the start of the
  //     pass's document, as where the passes before p have deleted every
  //     byte in front of it (GoneBefore): L loses its '<', and with it its
  //     literal, so that its pair is gone as any other. The rest of its
  //     literal stays, as L's '<' stays where it is held: a leading literal
  //     behind the first one that these rules reach never stands at 0.
  //   - Once T has gone, L's tag runs on to the next tag end (NextTagEnd:
  //     the next '>', or the end of a comment that opens on the way): a
  //     pair of L in a later pass goes from L to that '>', and an input tag
  //     at L goes in the pass after T's; where a literal the walks act on
  //     comes first, the passes are left to the loop. Where the bytes in
  //     front of T begin a literal that T's deletion may complete, that tag
  //     would cover the place the walk checks: the passes are left to the
  //     loop.
  // A tag of three literals of three kinds, none of them input, is read
  // from the back as two such tags in turn (ThreeLiteralTag). An end tag of
  // another kind behind a lone opening literal ends its tag until it goes
  // (EndTagInside). A tag of more literals, or of three otherwise, or with
  // an end tag behind a trailing literal or of the opening's own kind,
  // leaves the passes to the loop.
  struct Opening {
    std::uint32_t start;        // its '<'
    std::uint32_t end;          // the end of its opening tag; 0 while none is known
    std::uint32_t close_start;  // the '<' of its end tag, once closed
    std::uint32_t level;        // the pass of its pair; 0: not removable (then: the pass that deletes it)
    std::int32_t depth_before;  // the literal depth of its kind in front of it
    std::int8_t kind;
    bool leads;      // a trailing literal follows in its tag (the next opening)
    bool committed;  // closed, and so is every removable opening around it
    // An end tag of another kind that ends its opening tag (EndTagInside):
    // its '<' (0: none), and the opening it closes (kClosesNone: none).
    std::uint32_t end_inside = 0;
    std::uint32_t closed_inside = kClosesNone;
  };
  static constexpr std::uint32_t kClosesNone = 0xFFFFFFFFu;

  // The pass of a pair found with the pair walk, or 0: held where a leading
  // literal of its kind before it went open at an earlier pass (`held_after`).
  static std::uint32_t PairPass(const Opening& o, const std::uint32_t* held_after) {
    if (o.kind == kInput) return o.end != 0 ? 1 : 0;
    return o.committed && o.level != 0 && o.level <= held_after[o.kind] ? o.level : 0;
  }

  // The tag end that ends a tag once the bytes up to `end` (a tag end) are
  // gone from it, when no literal the walks act on comes before it; 0
  // otherwise. Behind `end` the tracking is out of a tag and out of a
  // comment; with those bytes gone it is in the tag. The two readings differ
  // only up to the first '<' or '>': a '>' ends the tag, and a '<' puts
  // either reading in a tag (and, where "!--" follows, in a comment), from
  // where they step alike up to the next tag end. Every '<' on the way is
  // read inside a tag either way, so that only a literal the walks act on
  // there would change a pass.
  std::uint32_t NextTagEnd(const std::uint8_t* doc, std::uint32_t n, std::uint32_t end) const {
    TagTracker tags;
    tags.in_tag = true;
    for (std::uint32_t x = end + 1; x < n; ++x) {
      const TagStep step = tags.Step(doc, x);
      if (step == TagStep::kTagEnds) return x;
      int open_kind = kNoKind;
      int end_kind = kNoKind;
      if (WalkedLiteral(doc, x, step, open_kind, end_kind)) return 0;
    }
    return 0;
  }

  // One kind's opening tags and end tags in the walk of two-literal tags.
  struct KindPairs {
    std::vector<std::uint32_t> open;  // openings still open, innermost last
    std::vector<std::uint32_t> held;  // closed inside a removable opening still open
    std::uint32_t removable_open = 0;
    std::int32_t depth = 0;           // the literal depth
    // Each end tag's '<' and the literal depth behind it; then, from the
    // back, the least depth from each on (HeldAtTheirDepth).
    std::vector<std::pair<std::uint32_t, std::int32_t>> closes;
  };

  // Whether the literal depth of each held leading literal's kind stays, from
  // it on, at its depth in front of it less the pairs around it (one per
  // level above its own) or above (`held` in document order). Turns each
  // kind's list of end tags into the least depth from each on.
  static bool HeldAtTheirDepth(const std::vector<Opening>& openings, const std::vector<std::uint32_t>& held,
                               KindPairs* pairs) {
    bool least_made[kKindCount]{};
    std::size_t next_close[kKindCount]{};
    for (const std::uint32_t a : held) {
      const Opening& o = openings[a];
      auto& closes = pairs[o.kind].closes;
      if (!least_made[o.kind]) {
        for (std::size_t c = closes.size(); c-- > 1;) closes[c - 1].second = std::min(closes[c - 1].second, closes[c].second);
        least_made[o.kind] = true;
      }
      std::size_t& c = next_close[o.kind];
      while (c < closes.size() && closes[c].first < o.start) ++c;
      const auto around = static_cast<std::int32_t>(o.level - 1);
      if (c < closes.size() && closes[c].second < o.depth_before - around) return false;
    }
    return true;
  }

  // Whether the passes before `pass` delete every byte in front of opening
  // a, each opening in front of it with its pass (and the end of its opening
  // tag) known: then it stands at 0 in that pass. What goes in front of it
  // is whole tags of those openings, each in front of it or behind it.
  static bool GoneBefore(const std::vector<Opening>& openings, std::size_t a, std::uint32_t pass) {
    const std::uint32_t front = openings[a].start;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gone;  // first and last byte
    for (std::size_t b = 0; b < a; ++b) {
      const Opening& o = openings[b];
      if (o.level == 0 || o.level >= pass) continue;
      if (o.start <= o.end && o.start < front) gone.emplace_back(o.start, o.end);
      if (o.kind != kInput && o.close_start < front) {
        gone.emplace_back(o.close_start, o.close_start + EndTagLength(o.kind) - 1);
      }
    }
    std::sort(gone.begin(), gone.end());
    std::uint32_t covered = 0;  // bytes from 0 that go
    for (const auto& [first, last] : gone) {
      if (first > covered) return false;
      covered = std::max(covered, last + 1);
    }
    return covered >= front;
  }

  // A literal behind the opening literal `pending` in its tag (the walk of
  // two-literal tags): a trailing opening literal; a third one where the
  // three are of three kinds, none of them input (ThreeLiteralTag); or an
  // end tag of another kind behind a lone opening literal, which ends the
  // tag at its own '>'. False where the tag is left to the loop: a fourth
  // literal, a third of a kind already in the tag or of input, an end tag
  // behind a trailing literal, or one of the opening's own kind (which
  // would close it before its tag end is read).
  static bool BehindOpening(std::vector<Opening>& openings, std::size_t pending, std::uint32_t i, int open_kind,
                            int end_kind, const KindPairs* pairs, bool& trailing) {
    Opening& o = openings[pending];
    if (trailing) {
      // The literal in front of the trailing one leads it; a literal in
      // front of that one leads too where the tag holds three already.
      if (open_kind == kNoKind || open_kind == kInput || (pending >= 2 && openings[pending - 2].leads)) return false;
      const Opening& first = openings[pending - 1];
      if (first.kind == kInput || o.kind == kInput || first.kind == o.kind || open_kind == first.kind ||
          open_kind == o.kind) {
        return false;
      }
      o.leads = true;
      return true;
    }
    if (open_kind != kNoKind) {
      o.leads = true;
      trailing = true;
      return true;
    }
    if (end_kind == o.kind) return false;
    const KindPairs& kind = pairs[end_kind];
    o.end_inside = i;
    o.closed_inside = kind.open.empty() ? kClosesNone : kind.open.back();
    return true;
  }

  // An opening tag that an end tag E of another kind ends (as in
  // <option o="</select>">), its pass known: while E stands the tag ends at
  // E's '>', and once E has gone with the pair it closes, in pass q, the tag
  // runs on to the next tag end (NextTagEnd), as a tag does once its
  // trailing literal has gone. The opening's own deletion takes E with it:
  // where it comes before pass q, or E closes no pair that goes, it would
  // change the pairs of E's kind, and the passes are left to the loop. In
  // pass q itself the tag still ends at E's '>'. Behind pass q it goes up to
  // the tag end it has run on to; then E's deletion must join nothing in
  // front of E, since that piece would lie inside the deleted tag, where the
  // check over the walk's result does not see it. An opening that never
  // goes runs on as well once E has gone, and its kind is pending at the tag
  // end it reaches: a literal on the way (an end tag of its kind that brings
  // the depth back to 1 there, so that the outermost opening of the kind
  // around it would end there) leaves it to the loop. False: left to the
  // loop.
  bool EndTagInside(const std::uint8_t* doc, std::uint32_t n, const std::vector<Opening>& openings,
                    Opening& o, std::uint32_t levels) const {
    const std::uint32_t q = o.closed_inside == kClosesNone ? 0 : openings[o.closed_inside].level;
    if (o.level == 0) return q == 0 || q > levels || NextTagEnd(doc, n, o.end) != 0;
    if (q == 0 || o.level < q) return false;
    if (o.level == q) return true;
    if (JoinPlaceBefore(doc, o.end_inside, kFormTests) != o.end_inside) return false;
    o.end = NextTagEnd(doc, n, o.end);
    return o.end != 0;
  }

  // A tag of three opening literals of three kinds, none of them input
  // (as in <button <select <option>>), from openings[a] on, each with the
  // pass of its pair: the last one owns the tag end and goes as any opening
  // tag. Each of the other two is read as a leading literal whose trailing
  // literal is the one behind it: where that one goes with its tag in an
  // earlier pass, the tag runs on to the next tag end, and this literal's
  // pair takes it up to there; otherwise it loses only its end tag, and
  // stays, open, for good (the first one its '<' as well where it stands at
  // 0 then), and so does every literal in front of it in the tag. The rules
  // and the cases left to the loop are those of two literals, taken from
  // the back of the tag. False: the passes are left to the loop.
  bool ThreeLiteralTag(const std::uint8_t* doc, std::uint32_t n, std::vector<Opening>& openings, std::size_t a,
                       std::uint32_t levels, std::uint32_t* held_after, bool& front_kept,
                       std::vector<std::uint32_t>& held) const {
    std::uint32_t pass[3];
    for (std::size_t j = 0; j < 3; ++j) pass[j] = PairPass(openings[a + j], held_after);
    openings[a + 2].level = pass[2];
    // The pass that deletes the literal behind, up to `end`, the tag end
    // that its tag then reaches; 0: it stays.
    std::uint32_t gone = pass[2];
    std::uint32_t end = openings[a + 2].end;
    for (std::size_t j = 2; j-- > 0;) {
      Opening& o = openings[a + j];
      const std::uint32_t behind = openings[a + j + 1].start;
      const std::uint32_t run_on = gone != 0 ? NextTagEnd(doc, n, end) : 0;
      // Once the literal behind has gone, this one is pending at the tag
      // end it runs on to: a literal on the way leaves it to the loop.
      if (gone != 0 && gone <= levels && run_on == 0) return false;
      o.level = pass[j];
      if (pass[j] != 0 && gone != 0 && gone < pass[j]) {
        // A deletion behind may join the piece of a literal in front of it,
        // which this tag would then cover.
        if (JoinPlaceBefore(doc, behind, kFormTests) != behind) return false;
        o.end = run_on;
        gone = pass[j];
        end = run_on;
        continue;
      }
      o.end = 0;
      gone = 0;
      if (pass[j] != 0 && pass[j] <= levels) {
        if (j == 0 && !front_kept && GoneBefore(openings, a, pass[j])) {
          o.end = o.start;
        } else {
          held_after[o.kind] = std::min(held_after[o.kind], pass[j]);
          held.push_back(static_cast<std::uint32_t>(a + j));
        }
      }
      if (j == 0) front_kept = true;
    }
    return true;
  }

  WalkOutcome WalkTwoLiteralTags(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges, std::uint32_t levels,
                                 JoinPlaces* joins) const {
    std::vector<Opening> openings;
    KindPairs pairs[kKindCount];
    std::size_t pending = SIZE_MAX;  // the opening that the next tag end belongs to
    bool trailing = false;           // the tag holds a trailing literal already
    const bool walked = VisitFormLiterals(doc, n, kinds, kinds, [&](std::uint32_t i, TagStep step, int open_kind,
                                                                  int end_kind) {
      if (step == TagStep::kTagEnds) {
        if (pending != SIZE_MAX) openings[pending].end = i;
        pending = SIZE_MAX;
        trailing = false;
        return true;
      }
      if (pending != SIZE_MAX && !BehindOpening(openings, pending, i, open_kind, end_kind, pairs, trailing)) {
        return false;
      }
      if (open_kind != kNoKind) {
        Opening o{i, 0, 0, 0, 0, static_cast<std::int8_t>(open_kind), false, false};
        if (open_kind != kInput) {
          KindPairs& kind = pairs[open_kind];
          o.depth_before = kind.depth;
          if (++kind.depth >= 1) o.level = ++kind.removable_open;
          kind.open.push_back(static_cast<std::uint32_t>(openings.size()));
        }
        pending = openings.size();
        openings.push_back(o);
        return true;
      }
      KindPairs& kind = pairs[end_kind];
      kind.closes.emplace_back(i, --kind.depth);
      if (kind.open.empty()) return true;
      const std::uint32_t closed = kind.open.back();
      kind.open.pop_back();
      openings[closed].close_start = i;
      if (openings[closed].level == 0) return true;
      if (--kind.removable_open != 0) {
        kind.held.push_back(closed);
        return true;
      }
      for (const std::uint32_t inner : kind.held) openings[inner].committed = true;
      kind.held.clear();
      openings[closed].committed = true;
      return true;
    });
    if (!walked) return WalkOutcome::kPasses;

    // Each opening's pass (0: none) and the end of what goes of its opening
    // tag, in document order, so that a leading literal's hold on the later
    // pairs of its kind is known before them.
    std::uint32_t held_after[kKindCount];
    for (std::uint32_t& h : held_after) h = 0xFFFFFFFFu;
    // A byte in front of the next leading literal stays in every pass.
    bool front_kept = false;
    std::vector<std::uint32_t> held;  // the leading literals that stay open
    for (std::size_t a = 0; a < openings.size(); ++a) {
      Opening& o = openings[a];
      if (!o.leads) {
        o.level = PairPass(o, held_after);
        if (o.end_inside != 0 && !EndTagInside(doc, n, openings, o, levels)) {
          return WalkOutcome::kPasses;
        }
        continue;
      }
      if (openings[a + 1].leads) {
        if (!ThreeLiteralTag(doc, n, openings, a, levels, held_after, front_kept, held)) return WalkOutcome::kPasses;
        a += 2;
        continue;
      }
      Opening& t = openings[a + 1];
      const bool same_kind = t.kind == o.kind && o.kind != kInput;  // T then lies inside L's pair
      const std::uint32_t lead_pass = o.kind == kInput ? 0 : PairPass(o, held_after);
      std::uint32_t trail_pass = same_kind ? 0 : PairPass(t, held_after);
      // A deletion of T may join the piece of a literal in front of it (a
      // place checked after the walk), which L's tag would then cover.
      const std::uint32_t end_behind =
          trail_pass != 0 && JoinPlaceBefore(doc, t.start, kFormTests) == t.start ? NextTagEnd(doc, n, t.end) : 0;
      if (o.kind == kInput) {
        if (trail_pass != 0 && end_behind == 0) return WalkOutcome::kPasses;
        o.level = trail_pass != 0 ? trail_pass + 1 : 0;
        o.end = end_behind;
      } else if (lead_pass != 0 && trail_pass != 0 && trail_pass < lead_pass) {
        if (end_behind == 0) return WalkOutcome::kPasses;
        o.level = lead_pass;
        o.end = end_behind;
      } else {
        // Only its end tag goes, and its '<' where it stands at the start of
        // that pass's document.
        o.level = lead_pass;
        o.end = 0;
        if (lead_pass != 0 && lead_pass <= levels) {
          if (!front_kept && GoneBefore(openings, a, lead_pass)) {
            o.end = o.start;
          } else {
            held_after[o.kind] = std::min(held_after[o.kind], lead_pass);
            held.push_back(static_cast<std::uint32_t>(a));
          }
        }
        // Its '<' stays in every pass, or, where it goes, the rest of its
        // literal: that of any leading literal behind it is never at 0.
        front_kept = true;
      }
      if (same_kind) trail_pass = PairPass(t, held_after);
      t.level = trail_pass;
      // Once T has gone, L's tag runs on, and L's kind is pending at the tag
      // end it reaches, where L stands open or goes later: a literal on the
      // way changes what is pending there, and an end tag of L's kind can
      // bring the depth to 1 there, so that the outermost opening tag of the
      // kind, around L, would end there. The passes are left to the loop.
      if (trail_pass != 0 && trail_pass <= levels && end_behind == 0 && NextTagEnd(doc, n, t.end) == 0) {
        return WalkOutcome::kPasses;
      }
      ++a;
    }
    if (!HeldAtTheirDepth(openings, held, pairs)) return WalkOutcome::kPasses;

    std::uint64_t committed = 0;
    for (const Opening& o : openings) {
      if (o.level == 0 || o.level > levels) continue;
      if (o.kind == kInput) {
        ranges.Commit(TagRange{0, o.start, o.end, 0, 0, 1, 0});
      } else {
        const std::uint32_t close_end = o.close_start + EndTagLength(o.kind) - 1;
        ranges.Commit(TagRange{0, o.start, o.end, o.close_start, close_end, 1, 1});
        if (joins != nullptr) joins->Note(doc, o.close_start, kFormTests, o.level);
      }
      if (joins != nullptr && o.start <= o.end) joins->Note(doc, o.start, kFormTests, o.level);
      ++committed;
    }
    return committed > ranges.capacity ? WalkOutcome::kPasses : WalkOutcome::kFinal;
  }
};

}  // namespace

FilterRun core::DeleteFormInfo(Document& document, std::int32_t kinds) {
  FormInfoRemoval filter;
  filter.kinds = static_cast<std::uint32_t>(kinds) & VORMIK_FORM_ALL;
  return RunRemovalPasses(document, filter);
}

}  // namespace vormik
