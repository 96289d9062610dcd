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
// Result: 1 (the output is written). Cost: one walk of the document, with a
// few short comparisons at every '<' that begins a name (64 positions a step
// where tags come close together); where deletions join bytes, a second
// walk that records the first pass, and the later passes made only at the
// places of the joins (one walk per pass where they could change more).
// Tested by tests/nothing_end_tag_test.cpp.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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

// RecognizeElement, each name compared eight bytes at a time: the bytes
// behind the first letter as one word, against the name's rest (its letters
// in either case), where the `n` bytes of the document hold the eleven
// bytes from the first letter on that the longest name reads. Only the names whose rest can begin with
// the byte behind the first letter are compared (a name with no rest is
// followed by a delimiter, or by anything when it is unbounded). The names
// of a group exclude one another (a bounded name is followed by a
// delimiter, and no bounded name begins with an unbounded one of its
// group), so at most one matches and the order of testing does not change
// the answer.
struct NameWord {
  std::uint64_t word = 0;
  std::uint64_t mask = 0;
  // 0x20 at each letter of the rest: a byte with it set is that letter
  // exactly when it is the letter in either case.
  std::uint64_t fold = 0;
  std::uint32_t size = 0;
  std::int8_t code = kNoElement;
  bool bounded = true;
};

constexpr NameWord MakeNameWord(const ElementName& element) {
  NameWord name;
  name.code = element.code;
  name.bounded = element.bounded;
  const char* rest = element.rest;
  while (rest[name.size] != '\0') ++name.size;
  for (std::uint32_t k = 0; k < name.size && k < 8; ++k) {
    const auto letter = static_cast<std::uint8_t>(rest[k]);
    name.word |= std::uint64_t{letter} << (8 * k);
    name.mask |= std::uint64_t{0xFF} << (8 * k);
    if (letter >= 'a' && letter <= 'z') name.fold |= std::uint64_t{0x20} << (8 * k);
  }
  return name;
}

struct NameWords {
  NameWord words[26][10]{};
  // Per first letter and folded byte behind it (below 0x80), the names
  // whose rest can begin with that byte, one bit each by place in the group.
  std::uint16_t by_second[26][128]{};

  constexpr NameWords() {
    for (int g = 0; g < 26; ++g) {
      if (kGroups[g].count > 10) throw "a group of more than ten names";
      for (int k = 0; k < kGroups[g].count; ++k) {
        const ElementName& element = kGroups[g].names[k];
        words[g][k] = MakeNameWord(element);
        const auto bit = static_cast<std::uint16_t>(1u << k);
        for (int b = 0; b < 128; ++b) {
          const auto byte = static_cast<std::uint8_t>(b);
          const bool can_begin = element.rest[0] != '\0'
                                     ? byte == static_cast<std::uint8_t>(element.rest[0])
                                     : !element.bounded || byte == '\n' || byte == '\r' || byte == ' ' ||
                                           byte == '>';
          const bool folded = byte < 'A' || byte > 'Z';
          if (can_begin && folded) by_second[g][b] = static_cast<std::uint16_t>(by_second[g][b] | bit);
        }
      }
    }
  }
};
constexpr NameWords kNameWords;

inline int RecognizeElementByWords(const std::uint8_t* doc, std::uint32_t n, std::uint32_t p) {
  if constexpr (std::endian::native != std::endian::little) return RecognizeElement(doc, p);
  const std::uint32_t name = p + (doc[p + 1] == '/' ? 2u : 1u);
  if (std::uint64_t{name} + 11 > n) return RecognizeElement(doc, p);
  // A letter, folded, less 'a': below 26 (0x20 set turns no other byte
  // into a lower-case letter).
  const auto first = static_cast<unsigned>((doc[name] | 0x20) - 'a');
  if (first >= 26) return kNoElement;
  const std::uint8_t second = FoldCase(doc[name + 1]);
  // No rest holds a byte above 0x7F.
  unsigned candidates = second < 0x80 ? kNameWords.by_second[first][second] : 0u;
  if (candidates == 0) return kNoElement;
  std::uint64_t word;
  std::memcpy(&word, doc + name + 1, 8);
  // LF, CR, space and '>', one bit each.
  constexpr std::uint64_t kDelimiters = (1ull << '\n') | (1ull << '\r') | (1ull << ' ') | (1ull << '>');
  for (; candidates != 0; candidates &= candidates - 1) {
    const auto k = static_cast<int>(std::countr_zero(candidates));
    const NameWord& rest = kNameWords.words[first][k];
    if ((((word | rest.fold) ^ rest.word) & rest.mask) != 0) continue;
    if (!rest.bounded) return rest.code;
    if (rest.size < 8) {
      const auto behind = static_cast<std::uint32_t>(word >> (8 * rest.size)) & 0xFFu;
      if (behind < 64 && ((kDelimiters >> behind) & 1u) != 0) return rest.code;
      continue;
    }
    if (MatchLiteral(doc, name + 9, kGroups[first].names[k].rest + 8) && IsTagDelimiter(doc[name + 1 + rest.size])) {
      return rest.code;
    }
  }
  return kNoElement;
}

// One '<' of the tags that open one after the other with no '>' between
// them, as the first pass read it: the later of two such tags replaces the
// earlier one before that one's '>'.
struct OpenedTag {
  std::uint32_t at;
  int element;
  bool end_tag;
  bool unmatched;       // an end tag that closed nothing
  bool after_tag_end;   // the last '<' or '>' before it was a '>', or none
  bool in_comment;      // it began inside a comment
};

// An end tag that the first pass deleted where a tag was open before it:
// the tags opened since the last '>' (the deleted one not among them),
// and where the deleted tag began and ended.
struct JoinedDeletion {
  std::vector<OpenedTag> before;
  std::uint32_t start;
  std::uint32_t end;
};

// What the first pass tells the rounds that follow a join: every change of
// an element's open count (where, and the count after it), and each
// deletion made where a tag was open. `unsure` is set where a deletion
// began inside a comment.
struct FirstPassRecord {
  std::vector<std::pair<std::uint32_t, std::int32_t>> depths[kElementCount];
  std::vector<OpenedTag> opened;  // since the last '>'
  std::vector<JoinedDeletion> joins;
  bool unsure = false;

  // The open count of `element` just before position p.
  std::int32_t DepthBefore(int element, std::uint32_t p) const {
    const auto& changes = depths[element];
    auto it = std::lower_bound(changes.begin(), changes.end(), p,
                               [](const std::pair<std::uint32_t, std::int32_t>& c, std::uint32_t x) { return c.first < x; });
    return it == changes.begin() ? 0 : std::prev(it)->second;
  }
};

// The positions of a document less what the passes have deleted so far:
// the next kept position at or after x, by jumps that shorten as they are
// taken, so that a run of deleted bytes is crossed in a few steps however
// often it is met.
class KeptBytes {
 public:
  KeptBytes(const std::uint8_t* mask, std::uint32_t n) : next_(std::size_t{n} + 1) {
    for (std::uint32_t x = 0; x <= n; ++x) next_[x] = x < n && mask[x] == '1' ? x + 1 : x;
  }

  std::uint32_t Next(std::uint32_t x) {
    std::uint32_t kept = x;
    while (next_[kept] != kept) kept = next_[kept];
    while (next_[x] != kept) {
      const std::uint32_t up = next_[x];
      next_[x] = kept;
      x = up;
    }
    return kept;
  }

  // from..to (inclusive, to below n) are deleted; the runs of them that
  // were kept are appended to `runs` (bounds inclusive).
  void Delete(std::uint32_t from, std::uint32_t to, std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs) {
    for (std::uint32_t x = Next(from); x <= to; x = Next(x + 1)) {
      next_[x] = x + 1;
      if (!runs.empty() && runs.back().second + 1 == x) {
        runs.back().second = x;
      } else {
        runs.emplace_back(x, x);
      }
    }
  }

 private:
  std::vector<std::uint32_t> next_;
};

// The passes after a first pass whose deletions joined bytes, each made only
// where it can differ from the one before. An end tag deleted where a tag
// opened at q was still open leaves q's tag running into the bytes behind
// it; everywhere else the next pass reads what the last one read, less its
// deletions, each of which left the reading behind it as it was. So the
// next pass differs from the last only at q: q's tag may now be another
// element, and it may now end at a '>'. Where that '>' completes an end tag
// of an element with no open tag, that tag goes (from q through the '>'),
// and when a tag was open before q too, the pass after looks there in the
// same way. Wherever a place could change an open count, open a comment,
// or meet the places of another such deletion, the rounds give up and the
// passes go on as the rules make them. Appends the bytes they delete to
// `deletions`, as runs; false when the rounds gave up.
bool JoinRounds(const std::uint8_t* doc, std::uint32_t n, const std::uint8_t* mask, const FirstPassRecord& first,
                std::vector<std::pair<std::uint32_t, std::uint32_t>>& deletions) {
  struct Place {
    std::size_t join;
    std::size_t index;  // of the open tag in the join's `before`
  };
  const std::vector<JoinedDeletion>& joins = first.joins;
  // Whether p lies between the first open tag of a join and its deleted tag's '>'.
  const auto among_joins = [&joins](std::uint32_t p) {
    auto it = std::upper_bound(joins.begin(), joins.end(), p,
                               [](std::uint32_t x, const JoinedDeletion& j) { return x < j.before.front().at; });
    return it != joins.begin() && p <= std::prev(it)->end;
  };
  KeptBytes kept(mask, n);
  std::vector<Place> places;
  std::vector<Place> later;
  for (std::size_t j = 0; j < joins.size(); ++j) places.push_back(Place{j, joins[j].before.size() - 1});
  while (!places.empty()) {
    later.clear();
    for (const Place& place : places) {
      const OpenedTag& tag = joins[place.join].before[place.index];
      const std::uint32_t q = tag.at;
      // The kept bytes from q on, to the next '<' or '>' (y) and a little
      // beyond: as many as the element names and the comment opener read.
      std::uint8_t bytes[16] = {doc[q]};
      std::uint32_t count = 1;
      std::uint32_t y = n;
      std::uint8_t before_y = doc[q];
      for (std::uint32_t x = kept.Next(q + 1); x < n; x = kept.Next(x + 1)) {
        if (count < sizeof(bytes)) bytes[count++] = doc[x];
        if (doc[x] == '<' || doc[x] == '>') {
          y = x;
          break;
        }
        before_y = doc[x];
      }
      for (std::uint32_t x = y < n ? kept.Next(y + 1) : n; x < n && count < sizeof(bytes); x = kept.Next(x + 1)) {
        bytes[count++] = doc[x];
      }
      if (IsCommentMarker(bytes, 1, kCommentOpener)) return false;
      const int element = RecognizeElement(bytes, 0);
      const bool end_tag = bytes[1] == '/';
      bool unmatched = tag.unmatched;
      if (element != tag.element || end_tag != tag.end_tag) {
        // The count that q's end tag lowered would no longer fall, or one
        // would fall that did not.
        if (tag.element != kNoElement && tag.end_tag && !tag.unmatched) return false;
        unmatched = element != kNoElement && end_tag;
        if (unmatched && first.DepthBefore(element, q) > 0) return false;
      }
      if (y == n) continue;
      if (doc[y] == '<') {
        // A '<' that now follows an open tag: only a join's own tags read that.
        if (among_joins(y)) return false;
        continue;
      }
      if (element == kNoElement || before_y == '/') continue;
      if (!end_tag) return false;  // an opening tag now counted
      if (!unmatched) continue;
      kept.Delete(q, y, deletions);
      if (tag.after_tag_end) continue;  // deleted where no tag was open: nothing joins
      if (place.index == 0) return false;
      later.push_back(Place{place.join, place.index - 1});
      // The next '<' or '>' now follows the tag open before q.
      std::uint32_t z = kept.Next(y + 1);
      while (z < n && doc[z] != '<' && doc[z] != '>') z = kept.Next(z + 1);
      if (z < n && doc[z] == '<' && among_joins(z)) return false;
    }
    places.swap(later);
  }
  return true;
}

// The '<' and '>' within 64 bytes from which the pass takes 64 positions a
// step (at most 8).
constexpr std::uint32_t kCloseHits = 6;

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
  // Set for a pass that records what the rounds after a join need.
  FirstPassRecord* record = nullptr;

  void CountChanges(int element, std::uint32_t at) {
    if (record != nullptr) record->depths[element].emplace_back(at, element_table[element].depth);
  }

  void TagOpens(const std::uint8_t* doc, std::uint32_t i) { TagOpensAs(doc, i, RecognizeElement(doc, i)); }

  // TagOpens at a '<' followed by a letter or '/', its name read by words.
  // A tag of no element acts as a stray '<' does: with no record kept,
  // nothing else it sets is read.
  void NamedTagOpens(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i) {
    const int element = RecognizeElementByWords(doc, n, i);
    if (element == kNoElement && record == nullptr) {
      StrayOpens();
    } else {
      TagOpensAs(doc, i, element);
    }
  }

  // The tag at i opens as `element` (RecognizeElement's answer).
  void TagOpensAs(const std::uint8_t* doc, std::uint32_t i, int element) {
    const bool after_end = after_tag_end;
    const bool in_comment = tags.in_comment;
    pending_clean = after_tag_end && !tags.in_comment;
    after_tag_end = false;
    unmatched = false;
    opening = true;
    pending = element;
    if (doc[i + 1] == '/') {
      opening = false;
      // Whether in a comment or never closed, an end tag uses up an open tag.
      if (pending != kNoElement) {
        TagRange& element = element_table[pending];
        if (element.depth > 0) {
          --element.depth;
          CountChanges(pending, i);
        } else {
          element.openStart = i;
          unmatched = true;
        }
      }
    }
    if (record != nullptr) record->opened.push_back(OpenedTag{i, pending, !opening, unmatched, after_end, in_comment});
  }

  void TagCloses(const std::uint8_t* doc, std::uint32_t i, RangeList& ranges) {
    // Before position 0 lies no '/'.
    const std::uint8_t before = i > 0 ? doc[i - 1] : 0;
    if (!tags.in_comment && pending != kNoElement && before != '/') {
      TagRange& element = element_table[pending];
      if (unmatched) {
        element.openEnd = i;
        element.dropOpen = 1;
        if (!pending_clean && record != nullptr) Joined(i);
        ranges.Commit(element);
        ResetRange(element);
        ++commits;
        if (!pending_clean) joins = true;
      } else if (opening) {
        ++element.depth;
        CountChanges(pending, i);
      }
    }
    pending = kNoElement;
    after_tag_end = true;
    if (record != nullptr) record->opened.clear();
  }

  // The deleted end tag ending at i began where a tag was open or inside a
  // comment.
  void Joined(std::uint32_t i) {
    const OpenedTag deleted = record->opened.back();
    record->opened.pop_back();
    if (deleted.in_comment || record->opened.empty()) {
      record->unsure = true;
      return;
    }
    record->joins.push_back(JoinedDeletion{record->opened, deleted.at, i});
  }

  // A '<' whose next byte is no letter, no '/' and, outside a comment, not
  // the '!' of "<!--": it ends the pending tag, and nothing else it sets is
  // read before the next '<' (pending_clean, unmatched and opening are read
  // only while an element is pending).
  void StrayOpens() {
    pending = kNoElement;
    pending_clean = false;
    unmatched = false;
    opening = true;
    after_tag_end = false;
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
    if (!LiteralScans && record == nullptr) {
      FastSteps(doc, n, ranges);
    } else {
      Steps(doc, n, ranges);
    }
  }

  // The pass, every byte stepped with LiteralScans on: the literal form.
  void Steps(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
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

  // Steps without LiteralScans, names read by words. Where the '<' and '>'
  // come close together (kCloseHits of them within 64 bytes), the pass goes
  // on 64 positions a step (Window) for as long as each step holds as many
  // of them or more.
  void FastSteps(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    // The last '<' and '>' met, by their count modulo 8.
    std::uint32_t recent[8] = {};
    std::uint32_t hits = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      i = tags.in_comment ? FindAnyOf<'<', '>', '-'>(doc, i, n) : FindAnyOf<'<', '>'>(doc, i, n);
      if (i >= n) break;
      const std::uint8_t b = doc[i];
      bool close = false;
      if (b != '-') {
        // The hit kCloseHits before this one is still in its slot.
        close = hits >= kCloseHits && i - recent[(hits - kCloseHits) % 8] < 64;
        recent[hits % 8] = i;
        ++hits;
      }
      if (b == '>') {
        TagCloses(doc, i, ranges);
      } else {
        if (b == '<') NamedTagOpens(doc, n, i);
        tags.Step(doc, i);
      }
#if defined(VORMIK_HAVE_SSE2)
      if (close) {
        std::uint32_t from = i + 1;
        for (bool dense = true; dense && n - from >= 67; from += 64) dense = Window(doc, n, from, ranges);
        hits = 0;
        i = from - 1;
      }
#endif
    }
  }

#if defined(VORMIK_HAVE_SSE2)
  // The positions of 64 bytes that can act, one bit each.
  struct WindowBits {
    std::uint64_t tag_ends = 0;  // '>'
    std::uint64_t names = 0;     // '<' followed by a letter or '/'
    std::uint64_t bangs = 0;     // '<' followed by '!'
    std::uint64_t strays = 0;    // any other '<'
  };

  // The window at p, from the 65 bytes at p.
  static WindowBits LoadWindow(const std::uint8_t* p) {
    WindowBits w;
    for (int k = 0; k < 4; ++k) {
      const std::uint8_t* q = p + 16 * k;
      const __m128i here = detail::Load16(q);
      const __m128i next = detail::Load16(q + 1);
      const __m128i opens = _mm_cmpeq_epi8(here, _mm_set1_epi8('<'));
      // A letter: the byte with 0x20 set, less 'a', is at most 25 (unsigned).
      const __m128i folded = _mm_sub_epi8(_mm_or_si128(next, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
      const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(folded, _mm_set1_epi8(25)), folded);
      const __m128i named = _mm_and_si128(opens, _mm_or_si128(letter, _mm_cmpeq_epi8(next, _mm_set1_epi8('/'))));
      const __m128i bang = _mm_and_si128(opens, _mm_cmpeq_epi8(next, _mm_set1_epi8('!')));
      const int shift = 16 * k;
      w.tag_ends |= std::uint64_t{detail::Bits16(_mm_cmpeq_epi8(here, _mm_set1_epi8('>')))} << shift;
      w.names |= std::uint64_t{detail::Bits16(named)} << shift;
      w.bangs |= std::uint64_t{detail::Bits16(bang)} << shift;
      w.strays |= std::uint64_t{detail::Bits16(_mm_andnot_si128(_mm_or_si128(named, bang), opens))} << shift;
    }
    return w;
  }

  // The closers "-->" that begin among the 64 positions at p, from the 66
  // bytes at p.
  static std::uint64_t LoadClosers(const std::uint8_t* p) {
    std::uint64_t closers = 0;
    for (int k = 0; k < 4; ++k) {
      const std::uint8_t* q = p + 16 * k;
      const __m128i dashes = _mm_and_si128(_mm_cmpeq_epi8(detail::Load16(q), _mm_set1_epi8('-')),
                                           _mm_cmpeq_epi8(detail::Load16(q + 1), _mm_set1_epi8('-')));
      const __m128i closer = _mm_and_si128(dashes, _mm_cmpeq_epi8(detail::Load16(q + 2), _mm_set1_epi8('>')));
      closers |= std::uint64_t{detail::Bits16(closer)} << (16 * k);
    }
    return closers;
  }

  // Steps over the 64 positions from `base` (whose bytes, and the three
  // behind them, lie before n), visiting only the positions that act: each
  // '>', each '<' before a letter or '/', and, outside a comment, each '<'
  // before '!' (an opener or a stray), inside one each closer. A run of
  // other '<' acts as its last one does (StrayOpens), and only where a
  // visited position follows it or the window ends. Gives whether the
  // window holds kCloseHits '<' and '>' or more. `base` is never 0, so that
  // every '>' has a byte before it.
  bool Window(const std::uint8_t* doc, std::uint32_t n, std::uint32_t base, RangeList& ranges) {
    const WindowBits w = LoadWindow(doc + base);
    if (!tags.in_comment && (w.bangs | w.strays) == 0) {
      // No comment can open here: every '<' and '>' acts, in order.
      for (std::uint64_t bits = w.tag_ends | w.names; bits != 0; bits &= bits - 1) {
        const std::uint32_t i = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        if (doc[i] == '>') {
          WindowTagCloses(doc, i, ranges);
        } else {
          NamedTagOpens(doc, n, i);
        }
      }
      return Dense(w.tag_ends | w.names);
    }
    std::uint64_t closers = 0;
    bool closers_loaded = false;
    // What acts, and what is a stray, in the comment state of the moment.
    std::uint64_t all_acting = 0;
    std::uint64_t all_strays = 0;
    bool in_comment = !tags.in_comment;  // not the state yet: set below
    std::uint64_t left = ~std::uint64_t{0};  // the positions not passed yet
    for (;;) {
      if (in_comment != tags.in_comment) {
        in_comment = tags.in_comment;
        all_acting = w.tag_ends | w.names;
        all_strays = w.strays;
        if (in_comment) {
          if (!closers_loaded) {
            closers = LoadClosers(doc + base);
            closers_loaded = true;
          }
          all_acting |= closers;
          all_strays |= w.bangs;  // in a comment "<!--" opens nothing more
        } else {
          all_acting |= w.bangs;
        }
      }
      const std::uint64_t acting = all_acting & left;
      if ((all_strays & left) != 0) {
        const std::uint64_t before = acting == 0 ? left : (acting & (0 - acting)) - 1;
        if ((all_strays & left & before) != 0) StrayOpens();
      }
      if (acting == 0) break;
      const auto k = static_cast<std::uint32_t>(std::countr_zero(acting));
      const std::uint32_t i = base + k;
      const std::uint64_t bit = std::uint64_t{1} << k;
      left = k == 63 ? 0 : ~std::uint64_t{0} << (k + 1);
      if ((w.tag_ends & bit) != 0) {
        WindowTagCloses(doc, i, ranges);
      } else if ((w.names & bit) != 0) {
        NamedTagOpens(doc, n, i);
      } else if (tags.in_comment) {
        tags.in_comment = false;  // a closer
      } else if (IsCommentMarker(doc, i + 1, kCommentOpener)) {
        TagOpens(doc, i);
        tags.in_comment = true;
      } else {
        StrayOpens();
      }
      if (left == 0) break;
    }
    return Dense(w.tag_ends | w.names | w.bangs | w.strays);
  }

  // At least kCloseHits bits set.
  static bool Dense(std::uint64_t bits) {
    for (std::uint32_t k = 1; k < kCloseHits && bits != 0; ++k) bits &= bits - 1;
    return bits != 0;
  }

  // TagCloses at a '>' of a window (i above 0): with no element pending, or
  // after an end tag that closed something, it only ends the tag, and where
  // it ends an opening tag outside a comment it counts it, as TagCloses
  // does with no record kept.
  void WindowTagCloses(const std::uint8_t* doc, std::uint32_t i, RangeList& ranges) {
    if (pending == kNoElement || (!opening && !unmatched)) {
      pending = kNoElement;
      after_tag_end = true;
    } else if (opening && !tags.in_comment && doc[i - 1] != '/') {
      ++element_table[pending].depth;
      pending = kNoElement;
      after_tag_end = true;
    } else {
      TagCloses(doc, i, ranges);
    }
  }
#endif

  // The first pass, and whether a second would find anything. An end tag
  // deleted from its '<' to its '>', begun outside a comment where no tag
  // is open (the last '<' or '>' before it is a '>'), leaves every later
  // byte read as before: the open counts, the comment flag and the pending
  // tag are what they were, and no test from a byte before it reaches
  // behind the '>' that closed the last tag. Then the second pass finds the
  // first pass's end tags only, and they are gone. Otherwise the passes go
  // on as the rules make them.
  // Where deletions joined bytes, JoinRounds makes the later passes from a
  // record of the first, one place at a time.
  WalkOutcome Walk(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    Pass(doc, n, ranges);
    if (commits > ranges.capacity) return WalkOutcome::kFirstPass;
    if (!joins) return WalkOutcome::kFinal;
    FirstPassRecord first;
    NothingEndTagRemoval again;
    again.record = &first;
    RangeList none;  // no room: the first pass again, committing nothing
    again.Pass(doc, n, none);
    if (first.unsure) return WalkOutcome::kFirstPass;
    ranges.Flush();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> deletions;
    if (!JoinRounds(doc, n, ranges.mask, first, deletions)) return WalkOutcome::kFirstPass;
    for (const auto& [from, to] : deletions) std::memset(ranges.mask + from, '1', to - from + 1);
    return WalkOutcome::kFinal;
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
