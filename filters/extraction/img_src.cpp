// Image source extraction.
//
// Keeps only the addresses of a document's images: for each image start tag
// ("<img" followed by a tab, LF, CR, space or '>', outside comments) whose
// "src" value stands in quotation marks, one row "<tr><td>", the value,
// "</td></tr>", the rows side by side and every other byte dropped. Either
// quotation mark opens the value and either closes it; a '>' closes the value
// and the row where the tag ends first.
// Result: 1 (an empty output when no image has a quoted src value).
// Cost: one scan that visits only the bytes that can change its state (the
// others are copied or dropped in runs), writing the rows into ResultText as
// it goes: no working buffer. A row takes at least 11 bytes of the document (`<img src="">`) and
// writes 18 more than its value, so the rows never outgrow ResultText (2L);
// were they longer, a buffer of their length would take a second scan.
// Tested by tests/img_src_test.cpp.
#include <cstring>

#include "filters/extraction/list_rows.h"
#include "filters/filters.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// Quote count of the image scan.
enum QuoteState : std::uint32_t {
  kNoValue = 0,     // no value open: bytes are dropped
  kInValue = 1,     // inside the value: bytes are copied
  kValueClosed = 2, // the value has just closed (the closing mark becomes the row's end)
  kRowDone = 3,     // the row is done: bytes are dropped until the next image start tag
};

// Where the scan next has something to do, behind position i. Of the
// tracking's state only in-comment and the tag end matter here: in-tag is
// set again by the '<' of every image start tag, and inside an image start
// tag it stays set until the tag ends. So, from i + 1:
//   in a comment: only its closer "-->" ends it, and nothing else counts;
//   outside an image start tag: a '<' followed by 'i', 'I' (the tag) or '!'
//   (a comment opener);
//   in an image start tag, "src=" not seen: a '>', a '<' followed by '!',
//   or an 's' (the name tested behind a blank);
//   "src=" seen and no row done yet: a '>', a '<!' or a quotation mark;
//   the row done and "src=" seen again: a '>' or a '<!' (once the row is
//   done, no quotation mark opens another value in the same tag).
// Every byte passed over is dropped, or copied when a value is open
// (quotes == kInValue). With the literal scans: i + 1.
std::uint32_t NextImageByte(const std::uint8_t* doc, std::uint32_t i, std::uint32_t n, const TagTracker& tags,
                            bool in_image, bool src_seen, std::uint32_t quotes) {
  const std::uint32_t from = i + 1;
  if (LiteralScans || from >= n) return from;
  if (tags.in_comment) return NextCommentCloser(doc, from, n);
  using Opens = ByteSet<'!'>;
  if (!in_image) return FindTagEvent<ByteSet<>, ImageStarts, ByteSet<>>(doc, from, n);
  if (!src_seen) return FindTagEvent<ByteSet<'>', 's', 'S'>, Opens, ByteSet<>>(doc, from, n);
  if (quotes <= kInValue) return FindTagEvent<ByteSet<'>', '"', '\''>, Opens, ByteSet<>>(doc, from, n);
  return FindTagEvent<ByteSet<'>'>, Opens, ByteSet<>>(doc, from, n);
}

// Hands each byte's code to `rows` in order: the quotation mark that opens a
// value kRowOpenAddress, the one (or the '>') that closes it
// kRowCloseAddress, the value's bytes kRowCopy, every other byte kRowDrop.
template <class Rows>
void ScanImages(const std::uint8_t* doc, std::uint32_t n, Rows& rows) {
  TagTracker tags;
  bool in_image = false;      // set at an image start tag, cleared where any tag ends
  bool src_seen = false;      // "src=" seen in an image start tag, its value not closed yet
  std::uint32_t quotes = kNoValue;
  for (std::uint32_t i = 0; i < n;) {
    const std::uint8_t ch = doc[i];
    std::uint8_t code = kRowCopy;
    switch (tags.Step(doc, i)) {
      case TagStep::kTagEnds:
        in_image = false;
        if (quotes == kInValue) {
          // The tag ends inside the value: its '>' closes the row.
          rows.Put(i, kRowCloseAddress);
          quotes = kNoValue;
          src_seen = false;
          ++i;
          continue;
        }
        break;
      case TagStep::kInsideTag:
        if (!in_image) {
          if (MatchLiteral(doc, i, "<img") && IsBlankOrTagEnd(doc[i + LiteralLength("<img")])) {
            in_image = true;
            quotes = kNoValue;
          }
        } else if (!src_seen) {
          src_seen = IsAttributeStart(doc, i) && MatchAttributeName(doc, i, "src");
        } else if (IsQuotationMark(ch)) {
          ++quotes;
          if (quotes == kInValue) {
            code = kRowOpenAddress;
          } else if (quotes == kValueClosed) {
            code = kRowCloseAddress;
            src_seen = false;
          }
        }
        break;
      case TagStep::kElsewhere:
        break;
    }
    if (quotes == kValueClosed) {
      quotes = kRowDone;
    } else if (quotes != kInValue) {
      code = kRowDrop;
    }
    rows.Put(i, code);
    // The bytes up to the next that can change a state or begin a test go
    // in one piece.
    const std::uint32_t next = NextImageByte(doc, i, n, tags, in_image, src_seen, quotes);
    if (quotes == kInValue) {
      rows.Copy(i + 1, next);
    } else {
      rows.Drop(i + 1, next);
    }
    i = next;
  }
}

}  // namespace

FilterRun core::LeaveImgSrc(Document& document) {
  return RunRowScan(document, [](const std::uint8_t* doc, std::uint32_t n, RowSink& rows) { ScanImages(doc, n, rows); });
}

}  // namespace vormik
