// Unmatched end-tag removal.
//
// Deletes, from its '<' through its '>', every end tag of a known element
// (the 76 names of the element table) met where no opening tag of the same
// element is open. Each element keeps its own count of open tags, whatever
// the nesting: `</b>` after `<b><i>` is matched and stays. Opening tags and
// the tags of unknown elements are never touched. A pass that deletes
// something is followed by another, since a deletion can join the bytes
// around it into a new end tag (`<</b>/p>` loses `</b>`, then `</p>`); the
// pass that deletes nothing ends the loop; where no deletion can join
// anything, the first pass tells that the second would find nothing.
// Result: 1 (the output is written). Cost: one walk of the document, one per
// pass where deletions join bytes, with a few short comparisons at every '<'.
// Tested by tests/nothing_end_tag_test.cpp.
#include <cstdint>
#include <string_view>

#include "filters/filters.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

constexpr int kNoElement = -1;
constexpr int kElementCount = 76;

// One name of a group: the letters behind the first one, lower case.
struct ElementName {
  const char* rest;
  std::int8_t code;
  // The byte behind the name must end a tag name (space, LF, CR, '>'); dl,
  // dt, dd and em are taken on their first two letters alone.
  bool bounded;
};

struct NameGroup {
  const ElementName* names = nullptr;
  int count = 0;
};

template <std::size_t N>
constexpr NameGroup Group(const ElementName (&names)[N]) {
  return {names, static_cast<int>(N)};
}

// The groups by first letter, each in the order of testing.
constexpr ElementName kA[] = {{"pplet", 1, true}, {"", 0, true}};
constexpr ElementName kB[] = {
    {"lockquote", 2, true}, {"utton", 3, true}, {"ody", 4, true}, {"ig", 5, true}, {"", 6, true}};
constexpr ElementName kC[] = {
    {"olgroup", 7, true}, {"aption", 8, true}, {"enter", 9, true}, {"ode", 10, true}, {"ite", 11, true}};
constexpr ElementName kD[] = {{"iv", 12, true}, {"fn", 13, true}, {"el", 14, true},
                              {"l", 15, false}, {"t", 16, false}, {"d", 17, false}};
constexpr ElementName kE[] = {{"m", 18, false}};
constexpr ElementName kF[] = {{"ieldset", 20, true}, {"rameset", 19, true}, {"ont", 21, true}, {"orm", 22, true}};
constexpr ElementName kH[] = {{"tml", 23, true}, {"ead", 24, true}, {"1", 25, true}, {"2", 26, true},
                              {"3", 27, true},   {"4", 28, true},   {"5", 29, true}, {"6", 30, true}};
constexpr ElementName kI[] = {{"frame", 31, true}, {"ns", 32, true}, {"", 33, true}};
constexpr ElementName kK[] = {{"bd", 34, true}};
constexpr ElementName kL[] = {{"egend", 35, true}, {"abel", 36, true}, {"i", 37, true}};
constexpr ElementName kM[] = {{"arquee", 38, true}, {"ap", 39, true}};
constexpr ElementName kN[] = {{"oframes", 40, true}, {"obr", 41, true}};
constexpr ElementName kO[] = {{"ptgroup", 42, true}, {"ption", 43, true}, {"bject", 44, true}, {"l", 45, true}};
constexpr ElementName kP[] = {{"re", 46, true}, {"", 47, true}};
constexpr ElementName kQ[] = {{"", 48, true}};
constexpr ElementName kR[] = {{"uby", 49, true}, {"b", 50, true}, {"t", 51, true}, {"p", 52, true}};
constexpr ElementName kS[] = {{"trong", 56, true}, {"trike", 53, true}, {"elect", 54, true}, {"cript", 55, true},
                              {"mall", 57, true},  {"pan", 58, true},   {"amp", 59, true},   {"up", 60, true},
                              {"ub", 61, true},    {"", 62, true}};
constexpr ElementName kT[] = {{"extarea", 63, true}, {"itle", 64, true}, {"able", 65, true}, {"head", 66, true},
                              {"foot", 67, true},    {"body", 68, true}, {"t", 69, true},    {"r", 70, true},
                              {"d", 71, true},       {"h", 72, true}};
constexpr ElementName kU[] = {{"l", 73, true}, {"", 74, true}};
constexpr ElementName kV[] = {{"ar", 75, true}};

// 'a' to 'z'; g, j, w, x, y and z start no name.
constexpr NameGroup kGroups[26] = {
    Group(kA), Group(kB), Group(kC), Group(kD), Group(kE), Group(kF), {},        Group(kH), Group(kI),
    {},        Group(kK), Group(kL), Group(kM), Group(kN), Group(kO), Group(kP), Group(kQ), Group(kR),
    Group(kS), Group(kT), Group(kU), Group(kV), {},        {},        {},        {}};

// The element code of the tag whose '<' is at p, or kNoElement. The name
// starts right behind the '<' or the "</".
int RecognizeElement(const std::uint8_t* doc, std::uint32_t p) {
  const std::uint32_t name = doc[p + 1] == '/' ? p + 2 : p + 1;
  const std::uint8_t first = FoldCase(doc[name]);
  if (first < 'a' || first > 'z') return kNoElement;
  const NameGroup& group = kGroups[first - 'a'];
  for (int k = 0; k < group.count; ++k) {
    const ElementName& element = group.names[k];
    if (!MatchLiteral(doc, name + 1, element.rest)) continue;
    const auto end = name + 1 + static_cast<std::uint32_t>(std::string_view(element.rest).size());
    if (!element.bounded || IsTagDelimiter(doc[end])) return element.code;
  }
  return kNoElement;
}

struct NothingEndTagRemoval {
  // Per element: depth counts its open tags; openStart holds the '<' of an
  // end tag of it that closes nothing, until that tag's '>'.
  TagRange element_table[kElementCount]{};
  // The element of the tag now open, until its '>' or the next '<'.
  int pending = kNoElement;
  // The pending tag is an end tag that closes nothing.
  bool unmatched = false;
  // The pending tag is an opening tag.
  bool opening = false;
  // The tracking rule's flags; only in-comment is read, and in-tag is not
  // kept up to date.
  TagTracker tags;
  // The last '<' or '>' seen is a '>', or there is none yet.
  bool after_tag_end = true;
  // The pending tag begins where after_tag_end held, outside a comment.
  bool pending_clean = false;
  // Records the pass committed, its list's refusals included.
  std::uint64_t commits = 0;
  // A record of the pass was not clean.
  bool joins = false;

  void TagOpens(const std::uint8_t* doc, std::uint32_t i) {
    pending_clean = after_tag_end && !tags.in_comment;
    after_tag_end = false;
    unmatched = false;
    opening = true;
    pending = RecognizeElement(doc, i);
    if (doc[i + 1] == '/') {
      opening = false;
      // Whether in a comment or never closed, an end tag uses up an open tag.
      if (pending != kNoElement) {
        TagRange& element = element_table[pending];
        if (element.depth > 0) {
          --element.depth;
        } else {
          element.openStart = i;
          unmatched = true;
        }
      }
    }
  }

  void TagCloses(const std::uint8_t* doc, std::uint32_t i, RangeList& ranges) {
    // Before position 0 lies no '/'.
    const std::uint8_t before = i > 0 ? doc[i - 1] : 0;
    if (!tags.in_comment && pending != kNoElement && before != '/') {
      TagRange& element = element_table[pending];
      if (unmatched) {
        element.openEnd = i;
        element.dropOpen = 1;
        ranges.Commit(element);
        ResetRange(element);
        ++commits;
        if (!pending_clean) joins = true;
      } else if (opening) {
        ++element.depth;
      }
    }
    pending = kNoElement;
    after_tag_end = true;
  }

  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    for (TagRange& element : element_table) ResetRange(element);
    pending = kNoElement;
    unmatched = false;
    opening = false;
    tags = TagTracker{};
    after_tag_end = true;
    commits = 0;
    joins = false;
    // Only a '<', a '>' and, in a comment, the '-' of its closer do anything.
    for (std::uint32_t i = 0; i < n; ++i) {
      if (!LiteralScans) i = tags.in_comment ? FindAnyOf<'<', '>', '-'>(doc, i, n) : FindAnyOf<'<', '>'>(doc, i, n);
      if (i >= n) break;
      const std::uint8_t b = doc[i];
      // A '>' changes in-tag only, which this filter never reads. A tag
      // opens with the comment flag as it stood before its '<'; the
      // tracking then opens a comment at "<!--" and ends it at the first '-'
      // of its closer.
      if (b == '>') {
        TagCloses(doc, i, ranges);
        continue;
      }
      if (b == '<') TagOpens(doc, i);
      tags.Step(doc, i);
    }
  }

  // The first pass, and whether a second would find anything. An end tag
  // deleted from its '<' to its '>', begun outside a comment where no tag
  // is open (the last '<' or '>' before it is a '>'), leaves every later
  // byte read as before: the open counts, the comment flag and the pending
  // tag are what they were, and no test from a byte before it reaches
  // behind the '>' that closed the last tag. Then the second pass finds the
  // first pass's end tags only, and they are gone. Otherwise the passes go
  // on as the rules make them.
  WalkOutcome Walk(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    Pass(doc, n, ranges);
    return joins || commits > ranges.capacity ? WalkOutcome::kFirstPass : WalkOutcome::kFinal;
  }
};

}  // namespace

FilterRun core::DeleteNothingEndTag(Document& document) {
  NothingEndTagRemoval filter;
  // Every committed end tag takes at least four bytes ("</b>"), so one pass
  // commits at most L/4 records: seven range bytes per loaded byte.
  return RunRemovalPasses(document, filter, 0xFFFFFFFFu, 7);
}

}  // namespace vormik
