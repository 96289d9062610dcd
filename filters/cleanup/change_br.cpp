// Line-break conversion.
//
// Replaces the line-break tags "<br>", "<br/>" and "<br />" (capitals
// folded; no attributes, no other spacing) by a marker: one character of an
// 81-character alphabet that the document's text does not use, or the
// caller's choice, or the four bytes "&#1;" when the text uses all 81.
// Before that, run mode 1 turns each run of two or more tags (joined by tabs,
// LFs, CRs and spaces only, outside comments) into one marker, and run mode 2
// turns a run into one "<br>" and only lone tags into the marker.
// Result: the marker's code plus one (1 to 81), -1 for "&#1;", or 0 when no
// tag became a marker (the output is written in every case).
// Cost: up to three forward walks of the document, no working buffer; the
// output is never longer than the document.
#include <cstring>

#include "filters/cleanup/copy_until.h"
#include "filters/filters.h"
#include "frame/byte_search.h"
#include "frame/document_io.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// The two zero bytes that every loaded document ends with. Phase 1 keeps
// them at the end; phase 3 copies them last and they are not part of the
// output.
constexpr std::uint32_t kPadding = 2;

constexpr std::uint8_t kEntityMarkerCode = 255;
constexpr char kEntityMarker[] = "&#1;";
constexpr std::uint32_t kAlphabetSize = 81;
constexpr char kAlphabet[kAlphabetSize + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "0123456789"
    "!$%()*,./:?[]^_{}|~";
static_assert(sizeof(kAlphabet) == kAlphabetSize + 1);

// Code of each byte in the alphabet, kNoCode for the bytes outside it.
constexpr std::uint8_t kNoCode = 0xFF;
struct CodeTable {
  std::uint8_t code[256];
  constexpr CodeTable() : code() {
    for (auto& c : code) c = kNoCode;
    for (std::uint32_t k = 0; k < kAlphabetSize; ++k) code[static_cast<std::uint8_t>(kAlphabet[k])] = static_cast<std::uint8_t>(k);
  }
};
constexpr CodeTable kCodes;

// Run modes (low 16 bits of the argument).
constexpr std::uint16_t kRunsToMarker = 1;
constexpr std::uint16_t kRunsToBreak = 2;

// A run collapsed by run mode 2; phase 3 turns it into "<br>".
constexpr char kCollapsedRun[] = "<br//>";
constexpr std::uint32_t kCollapsedRunLength = 6;

bool IsRunSeparator(std::uint8_t b) { return b == '\t' || b == '\n' || b == '\r' || b == ' '; }

// Length of the line-break tag that begins at p, or 0 when none does.
std::uint32_t LineBreakTagAt(const std::uint8_t* doc, std::uint32_t p) {
  if (!MatchLiteral(doc, p, "<br")) return 0;
  if (doc[p + 3] == '>') return 4;
  if (MatchLiteral(doc, p + 3, "/>")) return 5;
  if (MatchLiteral(doc, p + 3, " />")) return 6;
  return 0;
}

// In-tag and in-comment as phases 1 and 2 track them: a tag's state ends at
// the byte before its '>', and a comment at the byte before its "-->".
//   1. A '<' sets in-tag; "!--" right behind it also sets in-comment.
//   2. At a '<' or in a tag: "-->" at the next byte clears in-comment; then a
//      '>' at the next byte, outside a comment, clears in-tag.
// Bytes at n and beyond read as zero, so the last byte looks at nothing.
struct EarlyTagTracker {
  bool in_tag = false;
  bool in_comment = false;

  void Update(const std::uint8_t* doc, std::uint32_t n, std::uint32_t i) {
    const bool at_open = doc[i] == '<';
    if (at_open) {
      in_tag = true;
      if (i + 1 < n && IsCommentMarker(doc, i + 1, kCommentOpener)) in_comment = true;
    }
    if ((at_open || in_tag) && i + 1 < n) {
      if (IsCommentMarker(doc, i + 1, kCommentCloser)) in_comment = false;
      if (doc[i + 1] == '>' && !in_comment) in_tag = false;
    }
  }
};

// Phase 1: collapses each run of line-break tags outside comments into
// "<br>" (run mode 1) or kCollapsedRun (run mode 2), writing the document to
// `out`. Returns the new length; the document's last two (zero) bytes are
// copied like the others.
std::uint32_t CollapseRuns(const std::uint8_t* doc, std::uint32_t n, std::uint8_t* out, std::uint16_t run_mode) {
  const char* collapsed = run_mode == kRunsToMarker ? "<br>" : kCollapsedRun;
  EarlyTagTracker tags;
  std::uint32_t o = 0;
  std::uint32_t i = 0;
  while (i < n) {
    // Outside a tag only a '<' changes the tracking or begins a run; inside
    // one the bytes up to the next at which the flags can change are copied
    // as they are (a run begins only at a '<').
    if (!tags.in_tag) {
      if (!CopyUntil(doc, n, '<', i, out, o)) break;
    } else {
      CopyTo(doc, NextAheadTagByte<ByteSet<>, LiteralSeconds<'b', 'B'>>(doc, i, n), i, out, o);
      if (i == n) break;
    }
    tags.Update(doc, n, i);
    if (!tags.in_comment) {
      if (const std::uint32_t first = LineBreakTagAt(doc, i); first != 0) {
        // The run's end is right behind its last tag. The separators skipped
        // toward a tag that does not follow stay in the document; the zero
        // bytes at its end stop every skip before n.
        std::uint32_t run_end = i + first;
        bool joined = false;
        for (;;) {
          std::uint32_t j = run_end;
          while (IsRunSeparator(doc[j])) ++j;
          const std::uint32_t next = LineBreakTagAt(doc, j);
          if (next == 0) break;
          run_end = j + next;
          joined = true;
        }
        if (joined) {
          o = AppendLiteral(out, o, collapsed) - 1;
          i = run_end;
          continue;
        }
      }
    }
    out[o++] = doc[i++];
  }
  return o;
}

// Phase 2: the lowest code whose character the text does not use, or
// kEntityMarkerCode when it uses all of them. A byte belongs to the text when
// it is not a '<' and in-tag was clear when the scan reached it.
std::uint8_t ChooseMarker(const std::uint8_t* doc, std::uint32_t n) {
  bool used[kAlphabetSize] = {};
  // Bytes of the text seen so far; once the text has used every code the
  // choice is made, and the rest of the document cannot change it.
  bool seen[256] = {};
  std::uint32_t codes_used = 0;
  EarlyTagTracker tags;
  const auto mark = [&](std::uint8_t b) {
    if (seen[b]) return;
    seen[b] = true;
    if (const std::uint8_t code = kCodes.code[b]; code != kNoCode) {
      used[code] = true;
      ++codes_used;
    }
  };
  std::uint32_t i = 0;
  while (i < n && (codes_used < kAlphabetSize || LiteralScans)) {
    // Outside a tag every byte up to the next '<' is text and changes no
    // tracking flag.
    if (!tags.in_tag) {
      while (i < n && doc[i] != '<') mark(doc[i++]);
      if (i == n) break;
    } else {
      // Inside a tag, the bytes before the next at which the flags can
      // change are no text and change nothing.
      i = NextAheadTagByte(doc, i, n);
      if (i == n) break;
    }
    // A '<', or a byte reached inside a tag: not text.
    tags.Update(doc, n, i);
    ++i;
  }
  for (std::uint32_t code = 0; code < kAlphabetSize; ++code) {
    if (!used[code]) return static_cast<std::uint8_t>(code);
  }
  return kEntityMarkerCode;
}

// The caller's marker code when it is to be taken: low 16 bits of `code` 0 to
// 80 (that code) or 0xFFFF (the entity form). -1 asks for the choice.
int CallerMarker(std::int32_t code, std::int32_t use_marker) {
  if (static_cast<std::uint16_t>(use_marker) == 0) return -1;
  const auto low = static_cast<std::uint16_t>(code);
  if (static_cast<std::uint16_t>(low + 1) > kAlphabetSize) return -1;
  return static_cast<std::uint8_t>(low);
}

struct Replacement {
  std::uint32_t length;
  bool marker_written;
};

// Phase 3: writes the document to `out` with every line-break tag replaced by
// the marker (everywhere, inside comments and tags too) and, in run mode 2,
// every kCollapsedRun by "<br>". No replacement is longer than what it
// replaces, so `out` gets at most n bytes.
Replacement ReplaceTags(const std::uint8_t* doc, std::uint32_t n, std::uint8_t* out, std::uint8_t marker,
                        std::uint16_t run_mode) {
  Replacement r{0, false};
  std::uint32_t o = 0;
  std::uint32_t i = 0;
  while (i < n) {
    // Every rule starts at a '<' and a 'b'.
    if (!CopyUntilOpen<ByteSet<'b', 'B'>>(doc, n, i, out, o)) break;
    if (run_mode == kRunsToBreak && MatchLiteral(doc, i, kCollapsedRun)) {
      o = AppendLiteral(out, o, "<br>") - 1;
      i += kCollapsedRunLength;
    } else if (const std::uint32_t tag = LineBreakTagAt(doc, i); tag != 0) {
      if (marker == kEntityMarkerCode) {
        o = AppendLiteral(out, o, kEntityMarker) - 1;
      } else {
        out[o++] = static_cast<std::uint8_t>(kAlphabet[marker]);
      }
      i += tag;
      r.marker_written = true;
    } else {
      out[o++] = doc[i++];
    }
  }
  r.length = o;
  return r;
}

}  // namespace

FilterRun ChangeBR(std::uint32_t loaded, std::int32_t code, std::int32_t use_marker, std::int32_t run_mode) {
  // Each phase writes at most as many bytes as the loaded document has.
  if (loaded < kPadding || ResultSize < loaded) return FilterRun{};
  const auto runs = static_cast<std::uint16_t>(run_mode);

  std::uint32_t n = loaded;
  if (runs == kRunsToMarker || runs == kRunsToBreak) {
    n = CollapseRuns(SourceText, n, ResultText, runs);
    // The collapsed document becomes the one the next phases read; the old
    // one's buffer, as large as the document, takes the result.
    ExchangeDocumentBuffers();
  }

  const int caller = CallerMarker(code, use_marker);
  const std::uint8_t marker = caller >= 0 ? static_cast<std::uint8_t>(caller) : ChooseMarker(SourceText, n);

  const Replacement r = ReplaceTags(SourceText, n, ResultText, marker, runs);
  FilterRun run;
  run.ok = true;
  run.length = r.length - kPadding;
  run.value = !r.marker_written ? 0 : marker == kEntityMarkerCode ? -1 : marker + 1;
  return run;
}

}  // namespace vormik
