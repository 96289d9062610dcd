// Scanner primitives and the deletion machinery shared by the removal
// filters; the byte classes and the tag and comment tracking rule are in
// frame/tag_tracking.h.
//
// Every primitive reads forward from a position and stops at the first byte
// that differs from what it looks for. No literal contains a zero byte and
// every document ends with two zero bytes, so no comparison runs off the end
// of a document.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/filter_run.h"
#include "frame/tag_tracking.h"

namespace vormik {

// ---- primitives -------------------------------------------------------------

// 1 when the lower-case literal occurs at p, the document's capitals folded.
inline int MatchLiteral(const std::uint8_t* doc, std::uint32_t p, const char* literal) {
  for (std::uint32_t k = 0; literal[k] != '\0'; ++k) {
    if (FoldCase(doc[p + k]) != static_cast<std::uint8_t>(literal[k])) return 0;
  }
  return 1;
}

// A lower-case literal with its first eight bytes as one word, so that a
// match compares eight bytes of the document at a time.
struct WordLiteral {
  const char* text;
  std::uint32_t size = 0;
  std::uint64_t word = 0;
  std::uint64_t mask = 0;

  constexpr explicit WordLiteral(const char* s) : text(s) {
    while (s[size] != '\0') ++size;
    for (std::uint32_t k = 0; k < size && k < 8; ++k) {
      word |= std::uint64_t{static_cast<std::uint8_t>(s[k])} << (8 * k);
      mask |= std::uint64_t{0xFF} << (8 * k);
    }
  }
};

// FoldCase on each byte of a word: 'A' to 'Z' (a byte below 0x80 from 0x41
// to 0x5A) gains 0x20, every other byte stays.
inline std::uint64_t FoldWord(std::uint64_t x) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t t = x & kLow7;
  const std::uint64_t from_a = t + 0x3F3F3F3F3F3F3F3Full;   // high bit: t >= 0x41
  const std::uint64_t past_z = t + 0x2525252525252525ull;   // high bit: t >= 0x5B
  const std::uint64_t upper = from_a & ~past_z & ~x & kHigh;
  return x | (upper >> 2);
}

// MatchLiteral (the same answer), eight bytes at a time where the buffer
// (`length` bytes) holds them.
inline bool MatchWordLiteral(const std::uint8_t* doc, std::uint32_t length, std::uint32_t p, const WordLiteral& literal) {
  if constexpr (std::endian::native == std::endian::little) {
    if (std::uint64_t{p} + 8 <= length) {
      std::uint64_t word;
      std::memcpy(&word, doc + p, 8);
      if (((FoldWord(word) ^ literal.word) & literal.mask) != 0) return false;
      return literal.size <= 8 || MatchLiteral(doc, p + 8, literal.text + 8) != 0;
    }
  }
  return MatchLiteral(doc, p, literal.text) != 0;
}

// MatchLiteral within doc[0..n): false when the literal would run past n.
inline bool MatchLiteralWithin(const std::uint8_t* doc, std::size_t n, std::size_t p, std::string_view literal) {
  if (n - p < literal.size()) return false;
  for (std::size_t k = 0; k < literal.size(); ++k) {
    if (FoldCase(doc[p + k]) != static_cast<std::uint8_t>(literal[k])) return false;
  }
  return true;
}

// The first position p in [from, end) at which the lower-case literal (one
// byte or more) occurs within doc[0..end) (MatchLiteralWithin), or `end`.
inline std::size_t FindFolded(const std::uint8_t* doc, std::size_t from, std::size_t end, std::string_view literal) {
  for (std::size_t p = from; p < end && end - p >= literal.size(); ++p) {
    if (FoldCase(doc[p]) == static_cast<std::uint8_t>(literal[0]) && MatchLiteralWithin(doc, end, p, literal)) return p;
  }
  return end;
}

// 1 when `name` occurs at p (p >= 1), is followed right away by '=', and
// stands behind a tab, LF, CR or space.
inline int MatchAttributeName(const std::uint8_t* doc, std::uint32_t p, const char* name) {
  if (!IsBlank(doc[p - 1])) return 0;
  std::uint32_t k = 0;
  for (; name[k] != '\0'; ++k) {
    if (FoldCase(doc[p + k]) != static_cast<std::uint8_t>(name[k])) return 0;
  }
  return doc[p + k] == '=';
}

// 1 when an ASCII letter at p (p >= 1) follows a tab, LF, CR or space.
inline int IsAttributeStart(const std::uint8_t* doc, std::uint32_t p) {
  return IsBlank(doc[p - 1]) && IsAsciiLetter(doc[p]);
}

// Copies the literal without its NUL to buffer[index...] and returns
// index + length + 1; a caller appending right behind it steps back by one.
inline std::uint32_t AppendLiteral(std::uint8_t* buffer, std::uint32_t index, const char* literal) {
  std::uint32_t k = 0;
  for (; literal[k] != '\0'; ++k) buffer[index + k] = static_cast<std::uint8_t>(literal[k]);
  return index + k + 1;
}

// ---- deletion ranges --------------------------------------------------------

// One element occurrence whose tags are to be deleted; bounds inclusive.
struct TagRange {
  std::int32_t depth;          // scan record only: open tags seen and not yet closed
  std::uint32_t openStart;     // '<' of the opening tag
  std::uint32_t openEnd;       // '>' of the opening tag
  std::uint32_t closeStart;    // '<' of the end tag
  std::uint32_t closeEnd;      // last byte of the end tag
  std::uint32_t dropOpen;      // 1: openStart..openEnd are deleted
  std::uint32_t dropClose;     // 1: closeStart..closeEnd are deleted
};
static_assert(sizeof(TagRange) == 28);

inline void ResetRange(TagRange& range) { range = TagRange{}; }

// Copies bounds and drop flags into the slot; the slot's depth is not written.
inline void CommitRange(const TagRange& record, TagRange& slot) {
  slot.openStart = record.openStart;
  slot.openEnd = record.openEnd;
  slot.closeStart = record.closeStart;
  slot.closeEnd = record.closeEnd;
  slot.dropOpen = record.dropOpen;
  slot.dropClose = record.dropClose;
}

// Marks '1' over both halves of each record whose drop flag is set and whose
// start does not lie behind its end.
void MarkRanges(const TagRange* ranges, std::uint32_t count, std::uint8_t* mask);

// Fills the first `length` bytes of a mask with spaces (nothing marked):
// the only bytes of it that the pass may read.
void FillMask(std::uint8_t* mask, std::uint32_t length);

// The records committed in one pass, marked into the DeleteMask a block at
// a time: the list holds `room` records, and when it is full, or the scan
// is over (Flush), MarkRanges marks what it holds and the list starts again
// from its first slot. The mask ends up as MarkRanges over all the pass's
// records would leave it (marking only ever sets bytes, and the scan never
// reads the mask), with room for a few records instead of all of them. The
// mask is filled with spaces over the pass's length when the pass's first
// records are marked (all its records are still held then); a pass whose
// records all fit in the slots need not touch the mask at all
// (CompactRecords), and one that commits nothing leaves it alone.
struct RangeList {
  TagRange* slots = nullptr;
  std::uint32_t room = 0;
  std::uint8_t* mask = nullptr;
  std::uint32_t length = 0;    // n, the current length of the document
  std::uint32_t capacity = 0;  // records that the filter's rules allow in one pass
  std::uint32_t count = 0;     // records committed in this pass
  std::uint32_t held = 0;      // records in the slots, not marked yet

  // Each filter's rules bound the number of records of one pass well below
  // the capacity (every record covers several bytes of text), so the check
  // never refuses a record.
  void Commit(const TagRange& record) {
    if (count >= capacity) return;
    CommitRange(record, slots[held++]);
    ++count;
    if (held == room) Flush();
  }

  void Flush() {
    if (held != 0 && held == count) FillMask(mask, length);
    MarkRanges(slots, held, mask);
    held = 0;
  }
};

// Completes an occurrence whose end tag spans close_start..close_end: both
// of its tags are to be deleted. Commits the record and zeroes it for the
// next occurrence.
inline void CommitBothTags(TagRange& record, std::uint32_t close_start, std::uint32_t close_end,
                           RangeList& ranges) {
  record.closeStart = close_start;
  record.closeEnd = close_end;
  record.dropOpen = 1;
  record.dropClose = 1;
  ranges.Commit(record);
  ResetRange(record);
}

// How many of the last `padding` bytes of a document of n bytes the mask
// keeps: what stays of the two zero bytes behind the document, which are
// never written.
inline std::uint32_t KeptPadding(const std::uint8_t* mask, std::uint32_t n, std::uint32_t padding) {
  std::uint32_t kept = 0;
  for (std::uint32_t k = n - padding; k < n; ++k) kept += mask[k] == ' ' ? 1 : 0;
  return kept;
}

// Copies every source byte whose mask byte is a space (every other mask
// byte is a '1') to dest from index 0, then writes a zero at dest[m] and
// dest[m + 1] where they are below n. Returns the kept count m.
std::uint32_t CompactKept(const std::uint8_t* mask, const std::uint8_t* source, std::uint8_t* dest,
                          std::uint32_t n);

// The same as MarkRanges over `count` records into a filled mask, then
// CompactKept and KeptPadding over it, found from the records alone: the
// bytes of source[0..n) that no dropped half covers go to dest from index 0,
// with the zeros behind them that CompactKept writes. *padding is, on entry,
// how many of the last bytes are padding, and becomes how many of them stay.
// At most kMostRecordsCompacted records, or with `spans` (room for two a
// record, which the call overwrites) any number. Returns the kept count m.
inline constexpr std::uint32_t kMostRecordsCompacted = 146;
using DeletedSpan = std::pair<std::uint32_t, std::uint32_t>;  // first and last byte
std::uint32_t CompactRecords(const TagRange* records, std::uint32_t count, const std::uint8_t* source,
                             std::uint8_t* dest, std::uint32_t n, std::uint32_t* padding,
                             DeletedSpan* spans = nullptr);

// Copies the first m bytes of a pass's result over the start of its source.
void ReloadSource(std::uint32_t m, std::uint8_t* source, const std::uint8_t* result);

// ---- removal in one walk ----------------------------------------------------

// What a filter's walk over the loaded document tells the pass loop.
enum class WalkOutcome {
  // The records committed are those of every pass the loop would make, and
  // a pass over their result would commit nothing: one compaction ends it.
  kFinal,
  // The records are exactly those of the first pass; the passes go on from
  // the second.
  kFirstPass,
  // The walk met a place where a deletion could change how later bytes are
  // read: its records are dropped and the passes run from the first.
  kPasses,
  // The records are those of the first passes, up to the one after which a
  // deletion joins bytes into something new; the loop walks again over
  // their result.
  kSomePasses,
};

// A walk of a filter that can tell every pass's records in one go: reads
// doc[0..n) and commits to the list, as a pass would.
using WalkScan = WalkOutcome (*)(void* filter, const std::uint8_t* doc, std::uint32_t n, RangeList& ranges);

// Where a deletion from p on (p: a '<' outside a comment) could join the
// bytes before it with those behind it into something new: at the last '<'
// before p, with no '>' after it, when it stands close enough that the
// bytes from it to p begin one of `tests` (lower case, compared as
// MatchLiteral compares) and do not complete it. Only then can a test made
// at that '<' read past p. A filter's tests are the literals it tries at a
// '<' and the comment opener "<!--". Inside a tag or not, the filters whose
// tests all begin with '<' read nothing else across the place.
// No test is 16 bytes long: a '<' farther back begins none.
// Gives that '<', or p when there is none.
template <class Tests>
std::uint32_t JoinPlaceBefore(const std::uint8_t* doc, std::uint32_t p, const Tests& tests) {
  for (std::uint32_t k = 1; k <= p && k <= 16; ++k) {
    const std::uint8_t b = doc[p - k];
    if (b == '>') return p;
    if (b != '<') continue;
    for (const char* test : tests) {
      std::uint32_t j = 0;
      while (j < k && test[j] != '\0' && FoldCase(doc[p - k + j]) == static_cast<std::uint8_t>(test[j])) ++j;
      if (j == k && test[j] != '\0') return p - k;
    }
    return p;
  }
  return p;
}

// Whether one of `tests` begins at q (a '<' that is kept) in the document
// doc[0..n) with the bytes that `mask` marks '1' taken out; the bytes behind
// n read as zero, which no test holds.
template <class Tests>
bool MatchesOnceDeleted(const std::uint8_t* doc, std::uint32_t n, const std::uint8_t* mask, std::uint32_t q,
                        const Tests& tests) {
  // The kept bytes from q on, as many as the longest test can read.
  std::uint8_t kept[16];
  std::uint32_t count = 0;
  for (std::uint32_t x = q; x < n && count < sizeof(kept); ++x) {
    if (mask[x] == '1') continue;
    kept[count++] = FoldCase(doc[x]);
    // No test holds a '<' behind its first byte: a kept '<' ends every one.
    if (count > 1 && doc[x] == '<') break;
  }
  for (const char* test : tests) {
    std::uint32_t j = 0;
    while (test[j] != '\0' && j < count && kept[j] == static_cast<std::uint8_t>(test[j])) ++j;
    if (test[j] == '\0') return true;
  }
  return false;
}

// The places of one walk where a deletion could join bytes into one of the
// filter's tests (JoinPlaceBefore), checked once the walk knows every
// deletion. A test at such a '<' reads, in the pass after the deletion, the
// bytes behind the deleted tag; it can only match over bytes that no pass
// deletes, since every deletion begins with a '<' and no test holds one
// behind its first byte; those bytes are then kept in every later document
// too. So a test that matches in some later pass matches in the walk's
// result, and where none does, no deletion joins anything and the walk's
// records stand.
// Each place keeps the pass that deletes the tag at p (0: none yet known);
// the passes up to the earliest such pass among the places that do join are
// those of the walk, since a join changes the reading from the pass after
// its deletion on.
class JoinPlaces {
 public:
  // A deletion from p (a '<' outside a comment), made by pass `level`, may
  // come. True when p makes a place.
  template <class Tests>
  bool Note(const std::uint8_t* doc, std::uint32_t p, const Tests& tests, std::uint32_t level) {
    const std::uint32_t q = JoinPlaceBefore(doc, p, tests);
    if (q != p) places_.push_back(Place{q, level});
    return q != p;
  }

  // The pass of the tag behind the last place noted, once it is known.
  void SetLastLevel(std::uint32_t level) {
    if (!places_.empty()) places_.back().level = level;
  }

  // The last place noted, at `at`, is taken care of by the walk itself.
  void Forget(std::uint32_t at) {
    if (!places_.empty() && places_.back().at == at) places_.pop_back();
  }

  void Clear() { places_.clear(); }

  // After the walk: the earliest pass whose deletion makes a test match at
  // one of the places once the committed records are gone; 0 when there is
  // none. Marks what the list holds.
  template <class Tests>
  std::uint32_t EarliestJoin(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges, const Tests& tests) const {
    // A walk that commits nothing deletes nothing; the mask is not filled.
    if (places_.empty() || ranges.count == 0) return 0;
    ranges.Flush();
    std::uint32_t earliest = 0;
    for (const Place& place : places_) {
      if (place.level == 0 || (earliest != 0 && place.level >= earliest)) continue;
      if (MatchesOnceDeleted(doc, n, ranges.mask, place.at, tests)) earliest = place.level;
    }
    return earliest;
  }

 private:
  struct Place {
    std::uint32_t at;     // the '<' whose tests may read across
    std::uint32_t level;  // the pass that deletes the tag behind it
  };
  std::vector<Place> places_;
};

// Whether a pass deletes a joined tag whose bytes between its opening
// literal and its '>' are doc[from..to) (no '<' or '>' among them): the
// tag with none is taken by every filter whose chains are walked; a filter
// that reads such bytes says which it takes.
struct BareJoinedTag {
  bool operator()(const std::uint8_t*, std::uint32_t from, std::uint32_t to) const { return from == to; }
};

// A chain of joins that a walk deletes in place. An empty pair (its end tag
// right behind its opening tag) that pass `first_pass` deletes with nothing
// of its kind open around it, and no stray end tag in front of it from that
// pass on, behind a piece of its opening literal that the bytes behind its
// end tag complete, up to a '>' followed right away by its end tag: the
// next pass reads that opening literal there, alone in its tag and at
// depth 1 (nothing open, and no stray end tag before it, as the pair's own
// depth shows), and deletes it with that end tag, which was a stray before,
// when `taken` says it deletes such a tag. Between the literal and the '>'
// the joined tag may hold bytes without '<' and '>': the tracking reads
// them as tag bytes and no test begins there. The same may come again in
// front of it, one pass later each time.
// With `pairs_between` (a filter whose stray end tags lower the depth that
// its opening tags raise), empty pairs of the kind may stand between a
// joined tag's '>' and its end tag: in the pass before the joined tag's,
// the end tag in front of them has just brought the depth back to 0 (for
// the first link, the pair's own), so that pass deletes them; in every
// pass before it they stand behind a stray end tag and stay.
// Commits the tags of every such pass within `levels`, notes the place in
// front of the last one for the checks after the walk, and gives the last
// byte of the last end tag deleted (close_end when there is none); the
// walk passes over what lies up to it, and sets *links (when given) to the
// joined tags deleted, one a pass from the one after first_pass on. Those
// end tags stand as strays in the documents of the passes up to
// first_pass, one fewer in each pass after it, up to the last of the
// chain's passes: for a filter whose stray end tags lower the depth,
// everything behind the chain is read that much shallower in those passes
// (TagPairs::FollowChain).
template <class Tests, class Taken = BareJoinedTag>
std::uint32_t DeleteJoinedChain(const std::uint8_t* doc, std::uint32_t n, std::uint32_t start, std::uint32_t close_end,
                                std::string_view opening, const char* end_tag, const Tests& tests,
                                std::uint32_t levels, RangeList& ranges, JoinPlaces* joins, std::uint64_t& commits,
                                Taken taken = {}, bool pairs_between = false, std::uint32_t* links = nullptr,
                                std::uint32_t first_pass = 1) {
  const auto size = static_cast<std::uint32_t>(opening.size());
  const auto end_size = static_cast<std::uint32_t>(std::string_view(end_tag).size());
  // An opening tag as the tests read it: the literal, its other bytes and
  // '>' folded, then the '<' behind it, which ends every test.
  std::uint8_t tag[16];
  if (size + 1 >= sizeof(tag)) return close_end;
  std::memcpy(tag, opening.data(), size);
  // Whether the tag of `count` bytes in `tag` reads as another test.
  auto other_test = [&](std::uint32_t count) {
    for (const char* test : tests) {
      if (std::string_view(test) == opening) continue;
      std::uint32_t j = 0;
      while (test[j] != '\0' && j < count && tag[j] == static_cast<std::uint8_t>(test[j])) ++j;
      if (test[j] == '\0') return true;
    }
    return false;
  };
  // The tag with nothing between its literal and '>', as most links are.
  tag[size] = '>';
  tag[size + 1] = '<';
  const bool bare_is_other = other_test(size + 2);
  // The '>' of an opening tag whose literal ends before literal_end, when it
  // is taken, reads as the opening literal and no other test, and a '<'
  // follows it; 0 when not.
  auto tag_close = [&](std::uint32_t literal_end) -> std::uint32_t {
    if (std::uint64_t{literal_end} + end_size >= n) return 0;
    const std::uint32_t tag_end = doc[literal_end] == '>' ? literal_end : FindAnyOf<'<', '>'>(doc, literal_end, n);
    if (std::uint64_t{tag_end} + end_size >= n || doc[tag_end] != '>' || doc[tag_end + 1] != '<') return 0;
    if (!taken(doc, literal_end, tag_end)) return 0;
    if (tag_end == literal_end) return bare_is_other ? 0 : tag_end;
    std::uint32_t count = size;
    for (std::uint32_t x = literal_end; x <= tag_end + 1 && count < sizeof(tag); ++x) tag[count++] = FoldCase(doc[x]);
    return other_test(count) ? 0 : tag_end;
  };
  // The last byte of an empty pair of the kind from x on, or 0.
  auto empty_pair_end = [&](std::uint32_t x) -> std::uint32_t {
    if (!MatchLiteralWithin(doc, n, x, opening)) return 0;
    const std::uint32_t tag_end = tag_close(x + size);
    return tag_end != 0 && MatchLiteral(doc, tag_end + 1, end_tag) ? tag_end + end_size : 0;
  };
  std::uint32_t pass = first_pass;
  while (pass < levels) {
    const std::uint32_t q = JoinPlaceBefore(doc, start, tests);
    const std::uint32_t piece = start - q;
    if (q == start || piece >= size) break;
    const std::uint32_t literal_end = close_end + 1 + size - piece;
    if (std::uint64_t{literal_end} + end_size >= n) break;
    bool joined = true;
    for (std::uint32_t k = 0; k < size && joined; ++k) {
      const std::uint8_t b = k < piece ? doc[q + k] : doc[close_end + 1 + k - piece];
      joined = FoldCase(b) == static_cast<std::uint8_t>(opening[k]);
    }
    const std::uint32_t tag_end = joined ? tag_close(literal_end) : 0;
    if (tag_end == 0) break;
    std::uint32_t end_start = tag_end + 1;
    while (pairs_between) {
      const std::uint32_t pair_end = empty_pair_end(end_start);
      if (pair_end == 0) break;
      end_start = pair_end + 1;
    }
    if (std::uint64_t{end_start} + end_size >= n || !MatchLiteral(doc, end_start, end_tag)) break;
    if (pass == first_pass && joins != nullptr) joins->Forget(q);
    // The pairs between go in this pass; the '<' in front of each follows a
    // '>', so that no deletion of theirs joins anything.
    for (std::uint32_t x = tag_end + 1; x < end_start;) {
      const std::uint32_t pair_end = empty_pair_end(x);
      const std::uint32_t pair_tag_end = pair_end - end_size;
      ranges.Commit(TagRange{0, x, pair_tag_end, pair_tag_end + 1, pair_end, 1, 1});
      ++commits;
      x = pair_end + 1;
    }
    ++pass;
    // The tag runs from q to tag_end over the tags deleted before it: its
    // two pieces, with its other bytes, the pairs between (deleted all the
    // same, a pass before) and the end tag behind the second.
    const std::uint32_t second_piece = close_end + 1;
    close_end = end_start + end_size - 1;
    ranges.Commit(TagRange{0, q, start - 1, second_piece, close_end, 1, 1});
    ++commits;
    start = q;
  }
  if (pass > first_pass && joins != nullptr) joins->Note(doc, start, tests, pass);
  if (links != nullptr) *links = pass - first_pass;
  return close_end;
}

// Where joins come pass after pass (pieces of a literal, each completed by
// the deletion before it), a walk gives one pass at a time for twice the
// cost of a pass: after such a walk the next walks make plain passes
// instead, twice as many each time it happens again in a row, so that the
// walks of a long chain of joins stay few beside its passes.
struct JoinBackOff {
  std::uint32_t plain = 0;  // plain passes still to make
  std::uint32_t next = 1;   // plain passes after the next walk of one pass
};

// The walk of a filter whose deletions may join bytes into its tests:
// `walk(levels, joins)` walks with the pairs of the first `levels` passes
// and notes its join places in `joins` when that is not null; `pass()` is
// one plain pass. Where no deletion joins, the walk is every pass; where
// one does, the records are made again for the passes before the join takes
// effect, and the loop walks again over their result.
template <class Tests, class LimitedWalk, class Pass>
WalkOutcome WalkUpToJoins(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges, const Tests& tests,
                          JoinBackOff& back_off, LimitedWalk&& walk, Pass&& pass) {
  if (back_off.plain > 0) {
    --back_off.plain;
    pass();
    return WalkOutcome::kSomePasses;
  }
  JoinPlaces joins;
  const WalkOutcome outcome = walk(0xFFFFFFFFu, &joins);
  if (outcome != WalkOutcome::kFinal) return outcome;
  const std::uint32_t joined = joins.EarliestJoin(doc, n, ranges, tests);
  if (joined == 0) return WalkOutcome::kFinal;
  if (joined == 1) {
    back_off.plain = back_off.next;
    back_off.next = back_off.next < 0x40000000u ? back_off.next * 2 : back_off.next;
  } else {
    back_off.next = 1;
  }
  // The mask is filled afresh when the first records are marked.
  ranges.count = 0;
  ranges.held = 0;
  return walk(joined, nullptr) == WalkOutcome::kFinal ? WalkOutcome::kSomePasses : WalkOutcome::kPasses;
}

// The walk that the pass loop takes, for a filter whose walk deletes
// chains of joined tags and reads on behind them: WalkUpToJoins over the
// filter's tests `kTests`, its `back_off` and its Pass, each walk of it
// being the filter's own Walk(doc, n, ranges, levels, joins), which walks
// with the pairs of the first `levels` passes only and notes in `joins` the
// places where a deletion may join.
// A filter derives from it and names its Walk with `using`.
template <class Filter, const auto& kTests>
struct WalkWithChains {
  WalkOutcome Walk(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    Filter& self = static_cast<Filter&>(*this);
    return WalkUpToJoins(
        doc, n, ranges, kTests, self.back_off,
        [&](std::uint32_t levels, JoinPlaces* joins) { return self.Walk(doc, n, ranges, levels, joins); },
        [&] { self.Pass(doc, n, ranges); });
  }
};

// Steps the tracking over doc[0..n) as a scan with NextTagByte<Seconds>
// does, and calls visit(i, step) at each position it stops at, until visit
// returns false. False when visit did.
template <class Seconds, class Visit>
bool VisitTagSteps(const std::uint8_t* doc, std::uint32_t n, Visit&& visit) {
  TagTracker tags;
  for (std::uint32_t i = NextTagByte<Seconds>(doc, 0, n, tags); i < n; i = NextTagByte<Seconds>(doc, i + 1, n, tags)) {
    if (!visit(i, tags.Step(doc, i))) return false;
  }
  return true;
}

// The opening and end tags of one element matched across every nesting
// level in one walk. An end tag closes the innermost opening tag still open
// (none open: it closes nothing). A pair is removed when its opening tag is
// removable and so is every opening tag around it, each of them closed in
// turn; it is committed as soon as no removable opening tag around it is
// still open, so that a pair inside one that never closes is never
// committed (behind a chain of joined tags, FollowChain says which pairs go
// whatever is open around them). The walk's filter says what is removable:
// for the pass loop, the tags that some pass deletes once the pairs around
// them are gone, as long as each deletion leaves the reading of the bytes
// around it as it was.
// The storage of its open tags and held pairs comes from a few kept by the
// thread from one walk to the next (a walk may hold several TagPairs at
// once), so that a deep page does not map and fault in fresh blocks for
// every call; see TakeKept.
class TagPairs {
 public:
  // Pairs deeper than `levels` removable opening tags (the pair's own
  // counted) are neither committed nor held: the records of the first
  // `levels` passes.
  explicit TagPairs(std::uint32_t levels = 0xFFFFFFFFu) : levels_(levels) { TakeKept(); }
  TagPairs(const TagPairs&) = default;
  TagPairs& operator=(const TagPairs&) = default;
  // Takes the other's state; the other, left with this one's storage, gives
  // it back when it ends.
  TagPairs(TagPairs&& other) noexcept : levels_(other.levels_) { *this = std::move(other); }
  TagPairs& operator=(TagPairs&& other) noexcept {
    open_.swap(other.open_);
    held_.swap(other.held_);
    std::swap(levels_, other.levels_);
    std::swap(chain_links_, other.chain_links_);
    std::swap(removable_open_, other.removable_open_);
    std::swap(committed_, other.committed_);
    return *this;
  }
  ~TagPairs() { GiveBackKept(); }

  // An opening tag begins at start; its '>' is not known yet.
  void Open(std::uint32_t start, bool removable) {
    open_.push_back(OpenTag{start, 0, false, false, 0});
    if (removable) MakeRemovable();
  }

  // The pass that deletes the innermost open opening tag once the pairs
  // around it that go before it are gone: the removable opening tags around
  // it, itself counted, except behind a chain (FollowChain). 0 when it is
  // not removable or none is open.
  std::uint32_t InnermostLevel() const { return open_.empty() ? 0 : open_.back().level; }

  // The innermost open opening tag ends at end.
  void OpenEnds(std::uint32_t end) {
    if (!open_.empty()) open_.back().end = end;
  }

  // The innermost open opening tag, not removable when opened, is.
  void MakeRemovable() {
    if (open_.empty() || open_.back().removable) return;
    OpenTag& tag = open_.back();
    tag.removable = true;
    const std::uint32_t depth = ++removable_open_;
    tag.at_once = depth <= chain_links_ + 1;
    tag.level = tag.at_once ? chain_links_ + 2 - depth : depth;
  }

  // What is opened from here on stands behind a chain of `links` joined
  // tags (DeleteJoinedChain), for a filter whose stray end tags lower the
  // depth that its opening tags raise, with nothing open. In pass k up to
  // links + 1 the chain's end tags that still stand as strays, links + 1 - k
  // of them, read everything behind it that much shallower, and pass k
  // deletes the pairs at depth links + 2 - k among those still standing. So
  // a pair at depth d up to links + 1 (the removable tags around it and
  // itself) goes in pass links + 2 - d, before every pair around it, which
  // need never close; one deeper goes in pass d, once the pairs around it
  // have gone, after the chain, and never when one of them is left open.
  // A chain behind it, whose empty pair goes in pass links + 1 (its first
  // pass), reads what follows it shallower by the links of both in the same
  // way: FollowChain is told their sum.
  void FollowChain(std::uint32_t links) { chain_links_ = links; }
  // The links FollowChain was last told of; 0 when none.
  std::uint32_t ChainLinks() const { return chain_links_; }

  // An end tag spans close_start..close_end.
  void Close(std::uint32_t close_start, std::uint32_t close_end, RangeList& ranges) {
    if (open_.empty()) return;
    const OpenTag tag = open_.back();
    open_.pop_back();
    if (!tag.removable) return;
    --removable_open_;
    const HeldPair pair{tag.start, tag.end, close_start, close_end};
    if (removable_open_ == 0) {
      for (const HeldPair& inner : held_) Commit(inner, ranges);
      held_.clear();
    } else if (!tag.at_once) {
      if (tag.level <= levels_) held_.push_back(pair);
      return;
    }
    if (tag.level <= levels_) Commit(pair, ranges);
  }

  // Pairs committed, the list's refusals included.
  std::uint64_t committed() const { return committed_; }

  // Opening tags still open, and where the innermost one begins and ends.
  std::size_t OpenCount() const { return open_.size(); }
  std::uint32_t InnermostStart() const { return open_.empty() ? 0 : open_.back().start; }
  std::uint32_t InnermostEnd() const { return open_.empty() ? 0 : open_.back().end; }

 private:
  struct OpenTag {
    std::uint32_t start;
    std::uint32_t end;
    bool removable;
    bool at_once;  // committed when it closes, whatever is open around it
    std::uint32_t level;  // the pass that deletes it
  };

  // A closed pair: both of its tags are deleted.
  struct HeldPair {
    std::uint32_t open_start;
    std::uint32_t open_end;
    std::uint32_t close_start;
    std::uint32_t close_end;
  };

  void Commit(const HeldPair& pair, RangeList& ranges) {
    ranges.Commit(TagRange{0, pair.open_start, pair.open_end, pair.close_start, pair.close_end, 1, 1});
    ++committed_;
  }

  // The thread's kept storage (scanner.cpp).
  struct Kept;
  // Fills open_ and held_, both empty, with kept storage when the thread has
  // some: empty vectors with room.
  void TakeKept();
  // Empties open_ and held_ and keeps their storage for the thread's next
  // TagPairs, unless the thread keeps as much as it may already.
  void GiveBackKept() noexcept;

  std::vector<OpenTag> open_;
  std::vector<HeldPair> held_;  // closed pairs inside a removable tag still open
  std::uint32_t levels_;
  std::uint32_t chain_links_ = 0;  // FollowChain
  std::uint32_t removable_open_ = 0;
  std::uint64_t committed_ = 0;
};

// ---- the pass loop ----------------------------------------------------------

// A scan of one pass: reads doc[0..n) and commits records to the list.
// The pass state (scan records, tracking flags) is the scan's own and starts
// clear in every pass.
using PassScan = void (*)(void* filter, const std::uint8_t* doc, std::uint32_t n, RangeList& ranges);

// Runs the removal pass loop over the loaded document (text(), L bytes):
// each pass scans and marks its records, compacts the kept bytes into the
// result room and, when the pass committed something, makes them the
// document of the next pass. `max_passes` limits the passes for a filter
// that makes only one.
// Where the two buffers are of one size they are exchanged instead of
// copied: a pass that commits nothing hands over the document itself as the
// result, and the kept bytes of a committing pass become the document as
// they are. What lies behind the kept length in either buffer is never read.
// The result's length counts the document's own bytes only: the two zero
// bytes behind it are never part of what is written.
// `range_bytes_per_loaded_byte` is the room for records that the filter's
// rules need (4 gives L/7 records a pass); the list itself holds a few.
// With a `walk`, the first pass is the walk, unless LiteralScans is on; its
// outcome says whether the loop ends after it, goes on from the second
// pass, walks again over its result, or makes every pass after all (a walk
// that runs out of memory makes every pass too).
FilterRun RunRemovalPasses(Document& document, PassScan scan, void* filter,
                           std::uint32_t max_passes = 0xFFFFFFFFu,
                           std::uint32_t range_bytes_per_loaded_byte = 4, WalkScan walk = nullptr);

// A filter with a Walk (WalkOutcome Walk(doc, n, ranges)) takes it for its
// first pass.
template <class Filter>
FilterRun RunRemovalPasses(Document& document, Filter& filter, std::uint32_t max_passes = 0xFFFFFFFFu,
                           std::uint32_t range_bytes_per_loaded_byte = 4) {
  WalkScan walk = nullptr;
  if constexpr (requires(Filter& f, RangeList& r) { f.Walk(nullptr, 0u, r); }) {
    walk = [](void* self, const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
      return static_cast<Filter*>(self)->Walk(doc, n, ranges);
    };
  }
  return RunRemovalPasses(
      document,
      [](void* self, const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
        static_cast<Filter*>(self)->Pass(doc, n, ranges);
      },
      &filter, max_passes, range_bytes_per_loaded_byte, walk);
}

}  // namespace vormik
