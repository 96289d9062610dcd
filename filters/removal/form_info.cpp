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
// within the walk); where a literal follows an opening literal before its
// tag end, one walk per nesting level of the most deeply nested chosen kind.
// Tested by tests/form_info_test.cpp.
#include <array>
#include <string_view>

#include "filters/filters.h"
#include "frame/scanner.h"
#include "vormik.h"

namespace vormik {
namespace {

// The second bytes of the opening and end-tag literals of the ten kinds.
using FormStarts = LiteralSeconds<'i', 'I', 'f', 'F', 'b', 'B', 't', 'T', 's', 'S', 'o', 'O', 'l', 'L', '/'>;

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

// The second bytes of the opening and end-tag literals, folded.
bool BeginsALiteral(std::uint8_t second) {
  switch (FoldCase(second)) {
    case 'i': case 'f': case 'b': case 't': case 's': case 'o': case 'l': case '/': return true;
    default: return false;
  }
}

struct FormInfoRemoval : WalkWithChains<FormInfoRemoval, kFormTests> {
  // Plain passes between walks where joins come pass after pass.
  JoinBackOff back_off;
  std::uint32_t kinds = 0;
  TagRange records[kKindCount]{};
  // The kind whose opening literal matched last, until the next tag end.
  int pending_kind = kNoKind;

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

  // The chosen kind whose opening literal matches at i, or kNoKind; a
  // literal whose second byte differs cannot match and is passed over first.
  int OpeningKind(const std::uint8_t* doc, std::uint32_t i) const {
    const std::uint8_t second = FoldCase(doc[i + 1]);
    for (int k = 0; k < kKindCount; ++k) {
      if (static_cast<std::uint8_t>(kKinds[k].opening[1]) != second) continue;
      if ((kinds & kKinds[k].flag) != 0 && MatchLiteral(doc, i, kKinds[k].opening)) return k;
    }
    return kNoKind;
  }

  // The kind with an end tag whose end-tag literal matches at i, or kNoKind;
  // the literals exclude each other.
  static int EndTagKind(const std::uint8_t* doc, std::uint32_t i) {
    if (doc[i + 1] != '/') return kNoKind;
    const std::uint8_t third = FoldCase(doc[i + 2]);
    for (int k = kInput + 1; k < kKindCount; ++k) {
      if (static_cast<std::uint8_t>(kKinds[k].end_tag[2]) == third && MatchLiteral(doc, i, kKinds[k].end_tag)) return k;
    }
    return kNoKind;
  }

  static std::uint32_t EndTagLength(int k) {
    return static_cast<std::uint32_t>(std::string_view(kKinds[k].end_tag).size());
  }

  void OpeningLiterals(const std::uint8_t* doc, std::uint32_t i) {
    const int k = OpeningKind(doc, i);
    if (k == kNoKind) return;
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

  // Tried whatever the flags: an end tag of a kind that is not chosen only
  // lowers its depth below 0 and completes nothing.
  void EndTagLiterals(const std::uint8_t* doc, std::uint32_t i, RangeList& ranges) {
    const int k = EndTagKind(doc, i);
    if (k == kNoKind) return;
    TagRange& record = records[k];
    --record.depth;
    if (record.depth == 0) CommitBothTags(record, i, i + EndTagLength(k) - 1, ranges);
  }

  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    for (TagRange& record : records) ResetRange(record);
    pending_kind = kNoKind;
    TagTracker tags;
    // Every literal begins with '<', and a kind is pending only inside a tag.
    for (std::uint32_t i = NextTagByte<FormStarts>(doc, 0, n, tags); i < n;
         i = NextTagByte<FormStarts>(doc, i + 1, n, tags)) {
      switch (tags.Step(doc, i)) {
        case TagStep::kTagEnds:
          TagEnds(i, ranges);
          break;
        case TagStep::kInsideTag:
          // Every literal begins with '<': no other byte can match one, and
          // none whose second byte is not one of theirs.
          if (doc[i] != '<' || !BeginsALiteral(doc[i + 1])) break;
          OpeningLiterals(doc, i);
          EndTagLiterals(doc, i, ranges);
          break;
        case TagStep::kElsewhere:
          break;
      }
    }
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
  // join takes effect and walks again over their result (WalkUpToJoins); it
  // leaves the passes to the loop where a literal follows an opening
  // literal before that tag's end. An end tag of a kind that is not chosen deletes
  // nothing and changes no chosen kind: it is passed over.
  // Where the walk has deleted a chain of joined tags (DeleteJoinedChain)
  // and an opening literal of a chosen kind follows, it walks again without
  // taking chains.
  using WalkWithChains::Walk;

  // The end tags of a chain are walked over once it is deleted: each is a
  // stray end tag of its kind, which closes nothing.
  WalkOutcome Walk(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges, std::uint32_t levels,
                   JoinPlaces* joins, bool take_chains, bool& chain_then_opening) {
    bool chained = false;  // a chain of joined tags was deleted
    std::uint64_t chain_commits = 0;
    TagPairs pairs[kKindCount];
    for (TagPairs& kind : pairs) kind = TagPairs(levels);
    std::int32_t depths[kKindCount]{};
    std::uint32_t input_start = 0;
    std::uint64_t inputs = 0;
    int opening = kNoKind;  // the kind whose opening literal waits for its tag end
    const bool walked = VisitTagSteps<FormStarts>(doc, n, [&](std::uint32_t i, TagStep step) {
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
      if (step != TagStep::kInsideTag || doc[i] != '<' || !BeginsALiteral(doc[i + 1])) return true;
      const int open_kind = OpeningKind(doc, i);
      const int end_kind = open_kind == kNoKind ? EndTagKind(doc, i) : kNoKind;
      if (open_kind == kNoKind && (end_kind == kNoKind || (kinds & kKinds[end_kind].flag) == 0)) return true;
      if (opening != kNoKind) return false;
      if (open_kind != kNoKind && chained) {
        chain_then_opening = true;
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
        const bool may_chain = take_chains && depths[end_kind] == 0 && kind.OpenCount() == 1 &&
                               kind.InnermostLevel() == 1 && kind.InnermostEnd() + 1 == i;
        const std::uint32_t start = kind.InnermostStart();
        kind.Close(i, close_end, ranges);
        if (may_chain) {
          chained |= DeleteJoinedChain(doc, n, start, close_end, kKinds[end_kind].opening, kKinds[end_kind].end_tag,
                                       kFormTests, levels, ranges, joins, chain_commits) != close_end;
        }
      }
      opening = open_kind;
      return true;
    });
    std::uint64_t committed = inputs + chain_commits;
    for (const TagPairs& kind : pairs) committed += kind.committed();
    return walked && committed <= ranges.capacity ? WalkOutcome::kFinal : WalkOutcome::kPasses;
  }
};

}  // namespace

FilterRun core::DeleteFormInfo(Document& document, std::int32_t kinds) {
  FormInfoRemoval filter;
  filter.kinds = static_cast<std::uint32_t>(kinds) & VORMIK_FORM_ALL;
  return RunRemovalPasses(document, filter);
}

}  // namespace vormik
