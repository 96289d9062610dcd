// Keeps only the tables of the body.
//
// Copies everything up to and including the body start tag ("<body" and
// the next '>'), then, inside the body, only the outermost tables, each from
// the '<' of "<table" to the '>' of its matching "</table"; from the first
// "</body" on everything is copied again. Text, elements and white space of
// the body outside tables are dropped. Neither tags nor comments are
// tracked: the literals are tried at every byte, so a table inside a comment
// counts like any other. A document without "<body" (or without a '>' after
// it) is copied whole. Result: 1 (the output is written). Cost: one walk of
// the document (before the body the "<bo", in it the '<' that can begin a
// literal, found 64 positions at a time); the output is never longer than
// the input.
// Tested by tests/table_only_test.cpp.
#include <cstring>

#include "filters/filters.h"
#include "frame/ahead_cursor.h"
#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// In the body (outside the end tag of an outermost table, before "</body"),
// only a '<' followed by 't' or '/' (capitals folded) can begin "<table",
// "</table" or "</body"; every other byte, '>' included, changes no state
// and is kept exactly when a table is open.
using InBodySeconds = ByteSet<'t', 'T', '/'>;

// Before the body start tag every byte is kept and only "<body" changes the
// state: the positions where "<bo" stands (capitals folded) are found 64 at a
// time, and the bytes up to the literal are moved with one copy.
using BodyOpenSeconds = ByteSet<'b', 'B'>;
using BodyOpenThirds = ByteSet<'o', 'O'>;

struct TableOnlyCopy {
  bool body_tag_seen = false;  // "<body" seen, waiting for its '>'
  bool in_body = false;
  bool after_body = false;     // "</body" seen: the rest is copied
  bool in_table = false;
  std::int32_t depth = 0;
  bool in_table_end_tag = false;  // between the outermost "</table" and its '>'

  // Whether a byte that is neither '<' nor '>' goes to the output: such a
  // byte begins no literal and changes no state.
  bool KeepsPlainBytes() const { return !in_body || in_table || in_table_end_tag || after_body; }

  // Whether only the positions of a '<' followed by one of InBodySeconds
  // can change the state.
  bool OnlyLiteralOpensMatter() const { return in_body && !in_table_end_tag && !after_body; }

  // Whether the byte at i goes to the output.
  bool Keeps(const std::uint8_t* doc, std::uint32_t i) {
    if (!in_body) {
      if (!body_tag_seen) {
        if (MatchLiteral(doc, i, "<body")) body_tag_seen = true;
      } else if (doc[i] == '>') {
        in_body = true;
        body_tag_seen = false;
      }
      return true;
    }
    bool end_tag_byte = false;
    if (in_table) {
      if (MatchLiteral(doc, i, "<table")) {
        ++depth;
      } else if (MatchLiteral(doc, i, "</table")) {
        --depth;
        if (depth == 0) {
          in_table = false;
          in_table_end_tag = true;
        }
      }
    } else if (in_table_end_tag) {
      end_tag_byte = true;
      if (doc[i] == '>') in_table_end_tag = false;
    } else if (MatchLiteral(doc, i, "<table")) {
      in_table = true;
      ++depth;
    }
    if (MatchLiteral(doc, i, "</body")) after_body = true;
    return in_table || in_table_end_tag || end_tag_byte || after_body;
  }
};

}  // namespace

FilterRun core::LeaveTableOnlyTag(Document& document) {
  const std::uint8_t* const text = document.text();
  std::uint8_t* const result = document.result();
  TableOnlyCopy copy;
  // The two zero bytes behind the document match no literal and change no
  // state; they are never part of the output.
  const std::uint32_t own = document.own_length();
  std::uint32_t m = 0;
  // The state changes only at a '<' (where the literals begin) or a '>';
  // the bytes between two of them are all kept or all dropped, and are
  // moved with one copy. From "</body" on everything is kept.
  std::uint32_t i = 0;
  OpenFollowedWindow<InBodySeconds> opens(text, own);
  OpenFollowedWindow<BodyOpenSeconds, BodyOpenThirds> body_opens(text, own);
  const bool literal = LiteralScans;  // a thread-local: read once
  while (i < own) {
    std::uint32_t next = i;
    if (!literal && !copy.in_body && !copy.body_tag_seen) {
      // Kept whole up to the "<body" (which the step below takes).
      next = body_opens.Next(i);
      while (next < own && !MatchLiteral(text, next, "<body")) next = body_opens.Next(next + 1);
      std::memcpy(result + m, text + i, next - i);
      m += next - i;
      if (next >= own) break;
      i = next;
    }
    if (!literal) {
      if (copy.after_body) {
        next = own;
      } else if (copy.OnlyLiteralOpensMatter()) {
        next = opens.Next(i);
      } else {
        next = FindAnyOf<'<', '>'>(text, i, own);
      }
    }
    if (next > i && copy.KeepsPlainBytes()) {
      std::memcpy(result + m, text + i, next - i);
      m += next - i;
    }
    if (next >= own) break;
    if (copy.Keeps(text, next)) result[m++] = text[next];
    i = next + 1;
  }
  return FilterRun::Written(m);
}

}  // namespace vormik
