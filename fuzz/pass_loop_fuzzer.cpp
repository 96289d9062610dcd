// The removal filters of the pass loop (marquee, form controls, table tags,
// outer tables, unmatched end tags) against their literal form: the same
// result and the same bytes with the fast scans as with every byte stepped
// and every pass made, on documents rich in nesting and near-literals.
//
// The first byte chooses the filter (its low bits) and how the document is
// made: from the tokens below, one per byte, or (high bit set) the bytes as
// they are, so that a corpus page stays a page. The second byte gives the
// filter's argument. A token byte from 0xD0 to 0xDF is one of the tags that
// hold two literals (kTwoLiteralTags). A token byte of 0xF0 or above
// repeats the next token 4 to 64 times; one from 0xE0 to 0xEF nests: the
// next token is repeated 2 to 32 times here and the token after it as many
// times at the end of the document, so that pieces of literals before and
// behind a deletion stack up level by level; a nest whose next token is an
// empty pair and then ends the document is a chain of joined tags when its
// two tokens are the pieces in front of a literal and those that complete it.
// For the filters other than form controls, whose argument is a few low
// bits of the second byte, its high bit puts a nest's closing tokens right
// behind the token that follows the nest instead of at the end, so that a
// chain of joined tags (or a nesting) can be followed by anything: opening
// tags of its kind, another chain. For form controls, bit 0x40 of the first
// byte does the same.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/scanner.h"
#include "vormik.hpp"

namespace {

using vormik::Bytes;
using vormik::Output;

constexpr std::string_view kTokens[] = {
    "<marquee", "<marquee>", "</marquee>", "<MarQuee x=1>", "</MARQUEE>", "mar", "quee>", "</marquee",
    "<!--", "-->", "<", ">", "/", "-", "!", "--", "<!", "/>",
    "<table border=0>", "<table>", "<table border=1>", "</table>", "<table", " border", "=", "0", "1", "table>",
    "<form", "<form>", "</form>", "<select", "<select>", "</select>", "<option", "<option>", "</option>",
    "<input", "<input>", "<textarea>", "</textarea>", "<label>", "</label>", "<fieldset>", "</fieldset>",
    "<legend>", "</legend>", "<optgroup>", "</optgroup>", "<button>", "</button>", "</",
    "<b>", "</b>", "<i>", "</i>", "<p", "re>", "</p>", "<em", "</dl>", "</dd ", "b>",
    "a", " ", "x", "\r\n", "\"", "'", "\t",
    // Pieces that a deletion joins into a literal, a comment opener or an
    // end tag, and literals inside opening tags.
    "<m", "<mar", "quee", "<sel", "ect>", "<tab", "le>", "<f", "<s", "<t", "<o", "<!-", "<<", "</b", "/b>", "/p>",
    "<marquee title=\"<marquee>\">", "<form action=\"<option>\">", "<table title=\"<table>\">", "-<", ">-",
    "<table x=<table>", "<input <form>",
    // Whole links of chains of joined tags: empty pairs, and the pieces that
    // complete a joined tag behind one, with attributes, a border, or a pair
    // before the end tag.
    "<marquee></marquee>", "<table></table>", "<table border=0></table>", "quee></marquee>", "quee x=1></marquee>",
    "quee><marquee></marquee></marquee>", "le></table>", "le border=0></table>", "le border=01></table>",
    "le x></table>", "le><table></table></table>", " border=0", "uee>", "ble border=0>",
    // Comments behind a tag's trailing literal, over which the tag runs on
    // once that literal has gone; one that hides a '>'.
    "<select title=\"<option>\"", "<input value=\"<select>\"", "\"<!-- -->", "<!-- > -->", "<!-->",
    // Links of chains of joined form tags, with attributes or a pair before
    // the end tag.
    "<select></select>", "ect x=1></select>", "ect><select></select></select>", "<opt", "<option></option>",
    "ion value=1></option>",
};
constexpr std::size_t kTokenCount = sizeof(kTokens) / sizeof(kTokens[0]);

// Opening tags with a literal inside, where the trailing literal owns the
// tag end, with what may stand between its tag end and the next '>': text,
// a tag that begins no literal, a piece of a literal in front of it; and
// tags of three literals or with an end tag inside.
constexpr std::string_view kTwoLiteralTags[] = {
    "<select title=\"<option>\">", "<form action=\"<form>\">", "<input value=\"<select>\">",
    "<option label=\"<input>\">", "<label for=\"<legend>\">", "<fieldset name=\"<optgroup>\">",
    "<textarea title=\"<button>\">", "<form<input>>", "<input <input>", "<select a=<option> b>",
    "<form a=<se<option>lect>>", "\">", "<form action=\"", "<legend x=\"<label>\"<b>", "<button <select <option>>",
    "<option o=\"</select>\">",
};
static_assert(sizeof(kTwoLiteralTags) / sizeof(kTwoLiteralTags[0]) == 0x10);

std::string_view Token(std::uint8_t b) {
  return b >= 0xD0 && b < 0xE0 ? kTwoLiteralTags[b - 0xD0] : kTokens[b % kTokenCount];
}

// The literal loop makes a walk per nesting level: documents stay short
// enough for many runs a second.
constexpr std::size_t kMostBytes = 6000;

std::string Document(const std::uint8_t* data, std::size_t size, bool raw, bool closers_in_place) {
  if (raw) return std::string(reinterpret_cast<const char*>(data), size < kMostBytes ? size : kMostBytes);
  std::string doc;
  std::string closers;
  std::string pending;  // closers_in_place: what goes behind the next token
  for (std::size_t k = 0; k < size && doc.size() + closers.size() + pending.size() < kMostBytes; ++k) {
    if (data[k] >= 0xE0 && data[k] < 0xF0 && k + 2 < size) {
      const std::size_t levels = std::size_t{data[k] - 0xDFu} * 2;
      std::string& to = closers_in_place ? pending : closers;
      for (std::size_t r = 0; r < levels; ++r) {
        doc += Token(data[k + 1]);
        to.insert(0, Token(data[k + 2]));
      }
      k += 2;
      continue;
    }
    std::size_t repeat = 1;
    if (data[k] >= 0xF0 && k + 1 < size) {
      repeat = std::size_t{data[k] - 0xEFu} * 4;
      ++k;
    }
    for (std::size_t r = 0; r < repeat; ++r) doc += Token(data[k]);
    doc += pending;
    pending.clear();
  }
  return doc + pending + closers;
}

Output Call(int filter, std::int32_t argument, Bytes doc) {
  switch (filter) {
    case 0: return vormik::DeleteMarqueeTag(doc);
    case 1: return vormik::DeleteFormInfo(doc, argument);
    case 2: return vormik::DeleteTableTag(doc, argument);
    case 3: return vormik::DeleteNothingEndTag(doc);
    default: return vormik::DeleteOutSideTableTag(doc);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int filter = data[0] % 5;
  // Form controls: every kind set, or the kinds of the byte (with input
  // when its low bit is set); table tags: selections 1 to 3, and 0.
  const std::int32_t argument = filter == 1 ? (data[1] == 0 ? 0x3FF : data[1] * 5 % 0x400)
                                            : (filter == 2 ? (1 + data[1] % 4) % 4 : 0);
  const bool closers_in_place = filter != 1 ? (data[1] & 0x80) != 0 : (data[0] & 0x40) != 0;
  const std::string doc = Document(data + 2, size - 2, (data[0] & 0x80) != 0, closers_in_place);
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size());
  const Output fast = Call(filter, argument, bytes);
  vormik::LiteralScans = true;
  const Output literal = Call(filter, argument, bytes);
  vormik::LiteralScans = false;
  if (fast.value != literal.value || fast.written != literal.written || fast.bytes != literal.bytes) {
    std::fprintf(stderr, "filter %d argument %d: the fast form differs from the literal loop on\n%s\n", filter,
                 argument, doc.c_str());
    std::fprintf(stderr, "fast:    %.*s\nliteral: %.*s\n", static_cast<int>(fast.bytes.size()),
                 reinterpret_cast<const char*>(fast.bytes.data()), static_cast<int>(literal.bytes.size()),
                 reinterpret_cast<const char*>(literal.bytes.data()));
    std::abort();
  }
  return 0;
}
