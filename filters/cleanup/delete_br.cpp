// Line-break tag removal.
//
// Deletes every "<br>" of the document (capitals folded), wherever it stands:
// in the text, in comments, in attribute values. "<br/>", "<br />" and tags
// with attributes stay, and so does everything around a deleted tag.
// Result: 1 when at least one tag was deleted, 0 when there was none (the
// output, then equal to the document, is written in both cases).
// Cost: one forward walk of the document (the '<' followed by 'b' found 64
// positions at a time), no working buffer.
// Tested by tests/delete_br_test.cpp.
#include "filters/cleanup/copy_until.h"
#include "filters/filters.h"
#include "frame/ahead_cursor.h"
#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// MatchLiteral(doc, p, "<br>"), its bytes compared in place: each is read
// only when the ones before it match, so no test reads past the two zero
// bytes at the document's end.
inline bool IsLineBreakTag(const std::uint8_t* doc, std::uint32_t p) {
  return doc[p] == '<' && FoldCase(doc[p + 1]) == 'b' && FoldCase(doc[p + 2]) == 'r' && doc[p + 3] == '>';
}

}  // namespace

FilterRun core::DeleteBRTag(Document& document) {
  const std::uint32_t loaded = document.loaded();
  // The output is never longer than the document.
  std::uint8_t* out = document.Room(loaded);
  if (out == nullptr) return FilterRun::Refused();
  const std::uint8_t* doc = document.text();
  bool deleted = false;
  std::uint32_t o = 0;
  std::uint32_t i = 0;
  // The output takes the document's bytes unchanged but for the deleted
  // tags: the bytes from `copied` up to a tag are copied at once.
  std::uint32_t copied = 0;
  // Only a '<' followed by a 'b' can begin the tag: such positions are
  // found 64 at a time.
  OpenFollowedWindow<ByteSet<'b', 'B'>> next(doc, loaded);
  const bool literal = LiteralScans;  // a thread-local: read once
  while (i < loaded) {
    i = literal ? i : next.Next(i);
    if (i == loaded) break;
    if (IsLineBreakTag(doc, i)) {
      if (i != copied) CopyTo(doc, i, copied, out, o);
      // A tag right behind a deleted one is tested where it stands.
      do {
        i += LiteralLength("<br>");
      } while (IsLineBreakTag(doc, i));
      copied = i;
      deleted = true;
    } else {
      ++i;
    }
  }
  CopyTo(doc, loaded, copied, out, o);
  // The two zero bytes behind the document are copied last; they are not
  // part of the output.
  return FilterRun::Written(o - kClosingZeros, deleted ? 1 : 0);
}

}  // namespace vormik
