// Image tag removal.
//
// Deletes image tags whole, from the '<' of "<img" to the first '>' after it
// outside a comment; the text around them survives. Mode 1 deletes the tags
// whose quoted source value contains one of the listed names, mode 2 those
// whose source value contains none of them (a tag without one included), any
// other mode every image tag. The name list is the list bytes cut at every
// CR LF pair, the empty name included; names match anywhere in the value,
// ASCII letters without regard to case. In modes 1 and 2 a list length whose
// low 16 bits read as negative, or a missing list with a length, gives 0
// and writes nothing.
// Result: 1 (the output is written). Cost: one walk of the document, which
// copies the kept bytes between the tags it deletes as it goes (the literal
// form marks a deletion mask and compacts it); in a source value every byte
// that begins a name in either case is looked up in the names, sorted once
// in the call where a first lookup comes (the literal form, and a list of
// one name, try each name in turn).
// Tested by tests/img_tag_test.cpp.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "filters/filters.h"
#include "filters/start_tags.h"
#include "frame/document.h"
#include "frame/platform.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

enum ImageMode : std::int16_t { kDeleteListed = 1, kDeleteUnlisted = 2 };

// One name of the list: list bytes [start, end).
struct NameSpan {
  std::uint32_t start;
  std::uint32_t end;
};

// What the scan of an image tag that reads its sources can do at a byte
// (ImageScan::stops): the bytes of no kind it looks for are passed over.
enum StopKind : std::uint8_t {
  kStopTag = 1,      // '<', '>': the tracking, or another image tag
  kStopCloser = 2,   // '-': in a comment, its closer may begin here
  kStopSource = 4,   // 's', 'S': a source attribute may begin here
  kStopEquals = 8,   // '='
  kStopQuote = 16,   // '"', '\''
  kStopName = 32,    // the first byte of a name, in either case
};

// The names of the list, in list order up to the first sorted lookup.
struct NameTable {
  const std::uint8_t* list = nullptr;
  NameSpan* names = nullptr;
  std::uint32_t count = 0;
  bool empty_name = false;  // an empty name matches at every byte

  // Cuts the list at every CR LF pair that lies wholly inside it. Returns
  // false when the table cannot be allocated.
  bool Build(const std::uint8_t* bytes, std::uint32_t length) {
    list = bytes;
    std::uint32_t pairs = 0;
    for (std::uint32_t j = 0; j + 1 < length; ++j) {
      if (bytes[j] == '\r' && bytes[j + 1] == '\n') {
        ++pairs;
        ++j;
      }
    }
    names = static_cast<NameSpan*>(platform::AllocateZeroed(sizeof(NameSpan) * (pairs + 1)));
    if (names == nullptr) return false;
    std::uint32_t start = 0;
    for (std::uint32_t j = 0; j + 1 < length; ++j) {
      if (bytes[j] == '\r' && bytes[j + 1] == '\n') {
        names[count++] = NameSpan{start, j};
        start = j + 2;
        ++j;
      }
    }
    names[count++] = NameSpan{start, length};
    for (std::uint32_t k = 0; k < count; ++k) empty_name = empty_name || names[k].end == names[k].start;
    return true;
  }

  // Whether some name occurs at doc[i...], never reading at or past n: with
  // the literal scans, and for a single name, each name is tried in turn;
  // otherwise the names are sorted (once, at the first test of a call) and
  // the sorted table is searched.
  // Out of line: the walk through the tags stays as small as without it.
  [[gnu::noinline]] bool Matches(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) const {
    if (LiteralScans || count < 2) return AnyMatches(doc, i, n);
    return AnyInSorted(doc, i, n);
  }

  // 1 when some name occurs at doc[i...], never reading at or past n. The
  // empty name matches at once.
  bool AnyMatches(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) const {
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t length = names[k].end - names[k].start;
      if (length > n - i) continue;
      const std::uint8_t* name = list + names[k].start;
      std::uint32_t j = 0;
      while (j < length && FoldCase(name[j]) == FoldCase(doc[i + j])) ++j;
      if (j == length) return true;
    }
    return false;
  }

 private:
  mutable bool sorted = false;

  std::uint32_t Length(std::uint32_t k) const { return names[k].end - names[k].start; }
  // Names ordered by their byte j against a byte, the case of letters folded
  // (every name compared is longer than j).
  struct ByteOrder {
    const std::uint8_t* list;
    std::uint32_t j;
    bool operator()(const NameSpan& name, std::uint8_t b) const { return FoldCase(list[name.start + j]) < b; }
    bool operator()(std::uint8_t b, const NameSpan& name) const { return b < FoldCase(list[name.start + j]); }
  };

  // The names in the order of their bytes with the case of letters folded,
  // a name before every longer one that it begins. Which name matches does
  // not matter, only whether one does, so the order of the list may go.
  void Sort() const {
    const auto folded_less = [](std::uint8_t x, std::uint8_t y) { return FoldCase(x) < FoldCase(y); };
    std::sort(names, names + count, [&](const NameSpan& a, const NameSpan& b) {
      return std::lexicographical_compare(list + a.start, list + a.end, list + b.start, list + b.end, folded_less);
    });
    sorted = true;
  }

  // The same answer as AnyMatches, from the sorted names. After k steps the
  // names from `low` up to `high` are those whose first k bytes, folded,
  // are doc[i..i+k) folded, none shorter than k: one of exactly k bytes
  // matches, and sorts first. A longer name cannot fit before n once
  // i + k reaches n. Each step keeps the names whose byte k is the
  // document's, a run of the sorted names (equal_range).
  bool AnyInSorted(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) const {
    if (!sorted) Sort();
    std::uint32_t low = 0;
    std::uint32_t high = count;
    for (std::uint32_t k = 0;; ++k) {
      if (Length(low) == k) return true;
      if (n - i <= k) return false;
      const std::uint8_t b = FoldCase(doc[i + k]);
      // Every name from low up to high is longer than k.
      const ByteOrder order{list, k};
      const auto [first, last] = std::equal_range(names + low, names + high, b, order);
      if (first == last) return false;
      low = static_cast<std::uint32_t>(first - names);
      high = static_cast<std::uint32_t>(last - names);
    }
  }
};

// Where the deletions of the walk go, in the order of the document, none
// overlapping the one before: marked into the deletion mask, which is
// compacted after the walk (the literal form), or applied at once, each
// stretch of kept bytes before a deletion copied to the result as it comes.
struct Deletions {
  std::uint8_t* mask = nullptr;          // marking, when not null
  const std::uint8_t* source = nullptr;  // copying
  std::uint8_t* result = nullptr;
  std::uint32_t kept_from = 0;  // copying: the first byte not copied or deleted yet
  std::uint32_t out = 0;        // copying: the bytes written

  // Bytes from..last (inclusive) are deleted.
  void Delete(std::uint32_t from, std::uint32_t last) {
    if (mask != nullptr) {
      std::memset(mask + from, '1', last - from + 1);
      return;
    }
    KeepUpTo(from);
    kept_from = last + 1;
  }

  // Copying: the bytes from kept_from up to `end` are kept.
  void KeepUpTo(std::uint32_t end) {
    std::memcpy(result + out, source + kept_from, end - kept_from);
    out += end - kept_from;
    kept_from = end;
  }
};

struct ImageScan {
  std::int16_t mode = 0;
  const NameTable* table = nullptr;
  Deletions* deletions = nullptr;

  bool in_image = false;
  std::uint32_t image_start = 0;
  std::uint32_t first_start = 0;  // where the tag began before any "<img" in it restarted it
  bool listed = false;
  // Inside a source attribute, from its name to the end of its value.
  bool source_seen = false;
  bool equals_seen = false;
  std::uint8_t quote = 0;  // 0: no value opened yet

  std::uint8_t stops[256] = {};  // the StopKind of each byte value

  bool ReadsSources() const { return mode == kDeleteListed || mode == kDeleteUnlisted; }

  // Fills `stops` from the kinds' bytes and the names' first bytes.
  void MarkStops() {
    const auto mark = [&](std::string_view bytes, StopKind kind) {
      for (const char b : bytes) stops[static_cast<std::uint8_t>(b)] |= kind;
    };
    mark("<>", kStopTag);
    mark("-", kStopCloser);
    mark("sS", kStopSource);
    mark("=", kStopEquals);
    mark("\"'", kStopQuote);
    for (std::uint32_t k = 0; k < table->count; ++k) {
      if (table->names[k].end == table->names[k].start) continue;
      const std::uint8_t first = table->list[table->names[k].start];
      stops[first] |= kStopName;
      // FoldCase compares a letter in either case alike.
      if (IsAsciiLetter(first)) stops[first ^ 0x20] |= kStopName;
    }
  }

  // Inside an image tag, its sources read: the first position p >= i at
  // which a byte can change the tracking, begin another image tag or change
  // what InsideImage holds; n when there is none. Every byte passed over is
  // one that ScanByte would leave all state alone at.
  std::uint32_t NextInImage(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n, const TagTracker& tags) const {
    if (LiteralScans) return i;
    std::uint8_t want = kStopTag;
    if (tags.in_comment) want |= kStopCloser;
    if (!source_seen) {
      want |= kStopSource;
    } else if (!equals_seen) {
      want |= kStopEquals;
    } else {
      want |= kStopQuote;
      if (quote != 0 && !listed) {
        if (table->empty_name) return i;
        want |= kStopName;
      }
    }
    // Outside a comment and a value whose names are read, the bytes sought
    // make a fixed set, found many at a time; the others one by one.
    using None = ByteSet<>;
    switch (want) {
      case kStopTag | kStopSource:
        return FindTagEvent<ByteSet<'<', '>', 's', 'S'>, None, None>(doc, i, n);
      case kStopTag | kStopEquals:
        return FindTagEvent<ByteSet<'<', '>', '='>, None, None>(doc, i, n);
      case kStopTag | kStopQuote:
        return FindTagEvent<ByteSet<'<', '>', '"', '\''>, None, None>(doc, i, n);
      default:
        break;
    }
    while (i < n && (stops[doc[i]] & want) == 0) ++i;
    return i;
  }

  // The image tag ends at i.
  void ImageEnds(std::uint32_t i) {
    const bool drop = (mode == kDeleteListed && listed) || (mode == kDeleteUnlisted && !listed);
    if (drop) {
      deletions->Delete(image_start, i);
    } else if (!ReadsSources()) {
      deletions->Delete(first_start, i);  // the whole tag, from its first "<img"
    }
    listed = false;
    in_image = false;
  }

  // Position i lies inside an image tag (in a comment or not).
  void InsideImage(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n) {
    if (!ReadsSources()) return;
    const std::uint8_t b = doc[i];
    if (!source_seen) {
      // At position 0 nothing stands before the name, so no attribute starts.
      if (i >= 1 && IsAttributeStart(doc, i) && MatchAttributeName(doc, i, "src")) {
        source_seen = true;
        equals_seen = false;
        quote = 0;
      }
    } else if (!equals_seen) {
      if (b == '=') equals_seen = true;
    } else if (quote == 0) {
      // Blanks and an unquoted value are passed over up to the next quote.
      if (IsQuotationMark(b)) quote = b;
    } else if (b == quote) {
      source_seen = false;  // a further source attribute may follow
    } else if (b != '"' && b != '\'') {
      if (!listed && table->Matches(doc, i, n)) listed = true;
    }
  }

  void ScanByte(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n, TagTracker& tags) {
    const TagStep step = tags.Step(doc, i);
    if (step == TagStep::kTagEnds) {
      if (in_image) ImageEnds(i);
      return;
    }
    if (step == TagStep::kInsideTag && MatchLiteral(doc, i, "<img")) {
      if (!in_image) first_start = i;
      image_start = i;
      listed = false;
      source_seen = false;
      in_image = true;
    }
    if (in_image) InsideImage(doc, i, n);
  }

  // The walk from `from` with the tracking clear. Outside an image tag only
  // a '<' can begin one; inside one, when no source is read, only the bytes
  // that can change the tracking count, and while a source is read, those
  // that NextInImage gives. With `one_image` the walk starts at the '<' of
  // an image tag outside a comment and ends behind the '>' that ends it; it
  // returns where it ended (n when the tag is left open).
  std::uint32_t ScanFrom(const std::uint8_t* doc, std::uint32_t from, std::uint32_t n, bool one_image) {
    TagTracker tags;
    for (std::uint32_t i = from; i < n;) {
      ScanByte(doc, i, n, tags);
      if (one_image && !in_image) return i + 1;
      if (in_image && ReadsSources()) {
        i = NextInImage(doc, i + 1, n, tags);
        continue;
      }
      i = NextTagByte<ImageStarts>(doc, i + 1, n, tags);
    }
    return n;
  }

  // The whole document. Between the image tags nothing changes, and only a
  // "<img" outside a comment begins one: the walk goes from one '<'
  // followed by 'i' or 'I' to the next (WalkStartTags), and walks each image
  // tag on its own.
  // Every other mode than 1 and 2 deletes a tag left open, up to the end
  // (the zero bytes behind the document included); modes 1 and 2 keep it.
  void Scan(const std::uint8_t* doc, std::uint32_t n) {
    if (LiteralScans) {
      ScanFrom(doc, 0, n, false);
    } else {
      WalkStartTags<ImageStarts>(doc, n, [&](std::uint32_t i) {
        return MatchLiteral(doc, i, "<img") ? ScanFrom(doc, i, n, true) : i + 1;
      });
    }
    if (in_image && !ReadsSources()) deletions->Delete(first_start, n - 1);
  }
};

}  // namespace

FilterRun core::DeleteImgTag(Document& document, const std::uint8_t* names, std::int32_t names_length,
                             std::int32_t mode) {
  const std::uint32_t loaded = document.loaded();
  ImageScan scan;
  scan.mode = static_cast<std::int16_t>(mode);
  const std::int16_t list_length = static_cast<std::int16_t>(names_length);
  // A negative list length names no list, and a missing list cannot be
  // read: nothing is written.
  if (scan.ReadsSources() && (list_length < 0 || (names == nullptr && list_length != 0))) return FilterRun::Refused();

  NameTable table;
  if (scan.ReadsSources() && !table.Build(names, static_cast<std::uint32_t>(list_length))) return FilterRun::Refused();
  scan.table = &table;
  scan.MarkStops();
  Deletions deletions;
  scan.deletions = &deletions;
  std::uint8_t* result = document.result();
  const std::uint32_t own = document.own_length();

  // The two zero bytes behind the document stay unless an image tag left
  // open runs over them; what stays of them is not written. Either form
  // leaves two zero bytes behind those that stay, within the room's first
  // `loaded` bytes, as the compaction does.
  std::uint32_t kept = 0;
  std::uint32_t kept_padding = kClosingZeros;
  if (LiteralScans) {
    auto* mask = static_cast<std::uint8_t*>(platform::AllocateZeroed(loaded));
    if (mask == nullptr) {
      platform::FreeMemory(table.names);
      return FilterRun::Refused();
    }
    std::memset(mask, ' ', loaded);
    deletions.mask = mask;
    scan.Scan(document.text(), loaded);
    kept = CompactKept(mask, document.text(), result, loaded);
    kept_padding = KeptPadding(mask, loaded, kClosingZeros);
    platform::FreeMemory(mask);
  } else {
    deletions.source = document.text();
    deletions.result = result;
    scan.Scan(document.text(), loaded);
    // The tail kept behind the last deletion: the rest of the own bytes and
    // the zero bytes, or what a deletion over them left of those.
    if (deletions.kept_from < own) deletions.KeepUpTo(own);
    kept_padding = deletions.kept_from <= own ? kClosingZeros : loaded - deletions.kept_from;
    for (std::uint32_t k = 0; k < kept_padding + kClosingZeros && deletions.out + k < loaded; ++k) {
      result[deletions.out + k] = 0;
    }
    kept = deletions.out + kept_padding;
  }
  platform::FreeMemory(table.names);
  return FilterRun::Written(kept - kept_padding);
}

}  // namespace vormik
