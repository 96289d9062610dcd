// Non-breaking-space replacement.
//
// Replaces every "&nbsp;" (capitals folded) whose '&' lies in the text by one
// space (0x20). Tags and comments are copied as they are: a tag from its '<'
// up to the byte before the '>' that ends it, a comment from "<!--" through
// the byte before its "-->"; a '<' that meets no '>' keeps everything behind
// it. No other entity is touched.
// Result: 1 (the output is written, whether or not anything was replaced).
// Cost: one forward walk of the document, no working buffer; a comment is
// passed over in one search for its closer.
// Tested by tests/change_nbsp_test.cpp (the cursor by tests/ahead_cursor_test.cpp).
#include <cstring>

#include "filters/cleanup/copy_until.h"
#include "filters/filters.h"
#include "frame/ahead_cursor.h"
#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/scanner.h"
#include "frame/tag_tracking.h"

namespace vormik {

FilterRun core::ChangeNbsp(Document& document) {
  const std::uint32_t loaded = document.loaded();
  // The output is never longer than the document.
  std::uint8_t* out = document.Room(loaded);
  if (out == nullptr) return FilterRun::Refused();
  const std::uint8_t* doc = document.text();
  // A tag's state ends at the byte before its '>', a comment's at the byte
  // before its "-->".
  OneAheadTagTracker tags;
  AheadCursor<ByteSet<'<', '&'>, ByteSet<>, LiteralSeconds<>> next(doc, loaded);
  std::uint32_t o = 0;
  std::uint32_t i = 0;
  // The output takes the document's bytes unchanged but for the entities:
  // the bytes from `copied` up to an entity are copied at once.
  std::uint32_t copied = 0;
  while (i < loaded) {
    // Outside a tag only a '<' changes the tracking and only a '&' can begin
    // the entity; inside one, nothing happens up to the next byte at which
    // the flags can change.
    // In a comment every step examines its byte, so no entity is replaced,
    // and only the byte before a closer "-->" changes a flag.
    if (!LiteralScans && tags.in_comment) {
      const std::uint32_t closer = NextCommentCloser(doc, i + 1, loaded);
      i = closer == loaded ? loaded : closer - 1;
    } else if (!LiteralScans) {
      i = next.Next(i, tags.in_tag);
    } else if (!tags.in_tag) {
      while (i < loaded && doc[i] != '<' && doc[i] != '&') ++i;
    }
    if (i == loaded) break;
    // The entity is replaced only where its '&' lies outside tags and
    // comments: where the tracking examines nothing, or ends a tag at the
    // byte before its '>'.
    if (tags.Step(doc, loaded, i) != AheadStep::kExamine && MatchLiteral(doc, i, "&nbsp;")) {
      CopyTo(doc, i, copied, out, o);
      out[o++] = ' ';
      i += LiteralLength("&nbsp;");
      copied = i;
    } else {
      ++i;
    }
  }
  CopyTo(doc, loaded, copied, out, o);
  // The two zero bytes behind the document are copied last; they are not
  // part of the output.
  return FilterRun::Written(o - kClosingZeros);
}

}  // namespace vormik
