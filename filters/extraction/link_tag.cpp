// Link list extraction.
//
// Keeps only a document's links (from "<a" followed by a tab, LF, CR, space
// or '>', to the '>' that ends the next "</a" end tag) and writes each as one
// table row, nothing between the rows:
//   form 0: "<tr><td>", the link element unchanged, "</td></tr>";
//   form 1: "<tr><td>", the href value without its quotation marks,
//           "</td><td>", the link's content, "</td></tr>".
// Nothing inside a comment starts or ends a link; a link without its end tag
// runs to the end of the document. The rows always fit: when they are longer
// than the document, the result is a buffer of their size.
// The form is read in its low 16 bits, as a signed number; a form other than
// 0 or 1 gives result 0 and nothing written. Otherwise the result is 1 (an
// empty output when there is no link).
// Cost: one scan, writing the rows into the result room as it goes (the runs
// of kept bytes copied whole); a second scan only when the rows are longer
// than the room.
// Tested by tests/link_tag_test.cpp.
#include "filters/extraction/list_rows.h"
#include "filters/filters.h"
#include "filters/start_tags.h"
#include "frame/byte_search.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// Hands the codes to `rows` with each stretch of kept bytes as one run: the
// scan gives a kept stretch in pieces, one from each byte it stops at to the
// next.
template <class Rows>
class KeptRuns {
 public:
  explicit KeptRuns(Rows& rows) : rows_(rows) {}

  void Put(std::uint32_t i, std::uint8_t code) {
    if (code == kRowCopy) {
      Copy(i, i + 1);
      return;
    }
    Flush();
    rows_.Put(i, code);
  }
  void Copy(std::uint32_t from, std::uint32_t to) {
    if (from != to_) {
      Flush();
      from_ = from;
    }
    to_ = to;
  }
  void Drop(std::uint32_t from, std::uint32_t to) {
    Flush();
    rows_.Drop(from, to);
  }
  // The run held so far goes to `rows`.
  void Flush() {
    if (from_ < to_) rows_.Copy(from_, to_);
    from_ = to_;
  }

 private:
  Rows& rows_;
  std::uint32_t from_ = 0;  // the kept bytes [from_, to_) not handed on yet
  std::uint32_t to_ = 0;
};

// The link scan from `from`, handing each byte's code to `rows` in order. In
// form 0 each link's '<' opens its row and the '>' of its end tag closes it;
// in form 1 the first quotation mark after "href" opens the row, the '>' of
// the start tag opens the content cell, and the '>' of the end tag closes the
// row. `href_seen` is carried from one link to the next. With `one_link` the
// scan starts at the '<' of a link's start tag, outside a comment, and ends
// behind the '>' that closes that link; it returns where it ended (n when
// the link runs to the end).
template <class Rows>
std::uint32_t ScanLinks(const std::uint8_t* doc, std::uint32_t from, std::uint32_t n, bool whole_element,
                        bool one_link, bool& href_seen, Rows& rows) {
  TagTracker tags;
  bool in_link = false;         // from the '<' of a start tag to the '>' of its end tag
  bool in_start_tag = false;    // while the start tag of the current link is read
  bool end_tag_seen = false;    // from "</a" to the '>' that ends that tag
  bool drop = false;            // form 1: bytes of the link that are not written
  std::uint32_t quotes = 0;     // form 1: quotation marks counted since "href"
  for (std::uint32_t i = from; i < n; ++i) {
    const std::uint8_t ch = doc[i];
    bool last_of_link = false;
    std::uint8_t code = kRowCopy;
    switch (tags.Step(doc, i)) {
      case TagStep::kTagEnds:
        if (!whole_element && in_start_tag && in_link) code = kRowNextCell;
        if (end_tag_seen) {
          code = whole_element ? kRowCloseElement : kRowCloseCell;
          end_tag_seen = false;
          in_link = false;
          last_of_link = true;
        }
        in_start_tag = false;
        drop = false;
        break;
      case TagStep::kInsideTag:
        if (!in_link) {
          if (MatchLiteral(doc, i, "<a") && IsBlankOrTagEnd(doc[i + LiteralLength("<a")])) {
            in_link = true;
            in_start_tag = true;
            if (whole_element) {
              code = kRowOpenElement;
              drop = false;
            } else {
              drop = true;
              quotes = 0;
            }
          }
          break;
        }
        if (MatchLiteral(doc, i, "</a") && IsBlankOrTagEnd(doc[i + LiteralLength("</a")])) {
          end_tag_seen = true;
          if (!whole_element) drop = true;
        }
        if (!whole_element) {
          if (!href_seen) {
            href_seen = IsAttributeStart(doc, i) && MatchAttributeName(doc, i, "href");
          } else if (IsQuotationMark(ch)) {
            ++quotes;
            if (quotes == 1) {
              code = kRowOpenCell;
              drop = false;
            } else {
              href_seen = false;
              drop = true;
            }
          }
        }
        break;
      case TagStep::kElsewhere:
        break;
    }
    // A byte that carries a row literal is never dropped.
    if (code == kRowCopy && ((!in_link && !last_of_link) || (!whole_element && drop))) code = kRowDrop;
    rows.Put(i, code);
    if (one_link && last_of_link) return i + 1;
    // Outside a link only a '<' can begin one; inside a link only '<' and
    // the tag ends matter, and within the tags of form 1 also the 'h' that
    // can begin "href" (until it is seen) and the quotation marks of its
    // value (once it is). The bytes passed over are all dropped or all kept,
    // as the byte before them.
    // In form 0, a link whose end tag is still to come keeps every byte up
    // to the next '<' that can begin a comment or "</a": a '<' of any
    // other tag sets in-tag, as does the '<' found, and a '>' ends a tag
    // that writes nothing of its own.
    std::uint32_t next = i + 1;
    if (whole_element && in_link && !end_tag_seen && !tags.in_comment && !LiteralScans) {
      next = FindTagEvent<ByteSet<>, LiteralSeconds<'/'>, ByteSet<>>(doc, i + 1, n);
    } else if (!in_link || whole_element || !tags.in_tag || tags.in_comment) {
      next = NextTagByte<LinkStarts>(doc, i + 1, n, tags);
    } else if (!LiteralScans) {
      next = href_seen ? FindAnyOf<'<', '>', '"', '\''>(doc, i + 1, n) : FindAnyOf<'<', '>', 'h', 'H'>(doc, i + 1, n);
    }
    if (!in_link || (!whole_element && drop)) {
      rows.Drop(i + 1, next);
    } else {
      rows.Copy(i + 1, next);
    }
    i = next - 1;
  }
  return n;
}

// The whole list. Outside the links every byte is dropped, and only a
// "<a" outside a comment can begin one: the walk goes from one '<'
// followed by 'a' or 'A' to the next (WalkStartTags), and scans each link on
// its own from its '<' to the '>' that closes it.
// The second bytes of "<a".
using LinkSeconds = LiteralSeconds<'a', 'A'>;

template <class Rows>
void ScanList(const std::uint8_t* doc, std::uint32_t n, bool whole_element, Rows& list_rows) {
  KeptRuns<Rows> rows(list_rows);
  bool href_seen = false;  // form 1: "href=" seen, its quotation marks counted
  if (LiteralScans) {
    ScanLinks(doc, 0, n, whole_element, false, href_seen, rows);
    rows.Flush();
    return;
  }
  WalkStartTags<LinkSeconds>(doc, n, [&](std::uint32_t i) {
    if (!MatchLiteral(doc, i, "<a") || !IsBlankOrTagEnd(doc[i + LiteralLength("<a")])) return i + 1;
    return ScanLinks(doc, i, n, whole_element, true, href_seen, rows);
  });
  rows.Flush();
}

}  // namespace

FilterRun core::LeaveLinkTag(Document& document, std::int32_t form) {
  const auto list_form = static_cast<std::int16_t>(form);
  if (list_form != 0 && list_form != 1) return FilterRun::Refused();
  return RunRowScan(document, [&](const std::uint8_t* doc, std::uint32_t n, RowSink& rows) {
    ScanList(doc, n, list_form == 0, rows);
  });
}

}  // namespace vormik
