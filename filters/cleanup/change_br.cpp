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
// Cost: one forward walk of the document that collapses, chooses and
// replaces at once, writing a stand-in for the marker and noting where it
// stands (in the second half of the result room), then one write per
// marker (the entity form moves the output up once); no working buffer.
// The three walks as the rules state them (collapse, choose, replace)
// remain: they run with the literal scans, and where the result room is
// smaller than twice the document. The output is never longer than the
// document. Tested by change_br_test.cpp and fast_scans_test.cpp.
#include <cstring>

#include "filters/cleanup/copy_until.h"
#include "filters/cleanup/marker_alphabet.h"
#include "filters/filters.h"
#include "frame/ahead_cursor.h"
#include "frame/byte_search.h"
#include "frame/document.h"
#include "frame/scanner.h"
#include "frame/tag_tracking.h"

namespace vormik {
namespace {

constexpr std::uint8_t kEntityMarkerCode = 255;
constexpr char kEntityMarker[] = "&#1;";
constexpr std::uint32_t kAlphabetSize = kMarkerAlphabetSize;
constexpr const char (&kAlphabet)[kAlphabetSize + 1] = kMarkerAlphabet;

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

// The alphabet's bytes in increasing order.
struct ByValue {
  std::uint8_t bytes[kAlphabetSize];
  constexpr ByValue() : bytes() {
    std::uint32_t count = 0;
    for (std::uint32_t b = 0; b < 256; ++b) {
      if (kCodes.code[b] != kNoCode) bytes[count++] = static_cast<std::uint8_t>(b);
    }
  }
};
constexpr ByValue kByValue;

// What the bytes between two codes cost the marker choice when it tests
// them with the codes: a lower-case letter is frequent in text, any other
// byte rare. below[b] is the weight of the bytes below b.
struct Weights {
  std::uint16_t below[257];
  constexpr Weights() : below() {
    for (std::uint32_t b = 0; b < 256; ++b) {
      below[b + 1] = static_cast<std::uint16_t>(below[b] + (b >= 'a' && b <= 'z' ? 16 : 1));
    }
  }
};
constexpr Weights kWeights;

// Run modes (low 16 bits of the argument).
constexpr std::uint16_t kRunsToMarker = 1;
constexpr std::uint16_t kRunsToBreak = 2;

// A run collapsed by run mode 2; phase 3 turns it into "<br>".
constexpr char kCollapsedRun[] = "<br//>";
constexpr std::uint32_t kCollapsedRunLength = LiteralLength(kCollapsedRun);

// FoldCase(b) == lower, for a lower-case letter: the letter's two cases
// differ in bit 0x20 alone, and no other byte gives it with that bit set.
inline bool IsLetter(std::uint8_t b, char lower) { return (b | 0x20) == static_cast<std::uint8_t>(lower); }

// Length of the line-break tag that begins at p, or 0 when none does. Each
// byte is read only when the ones before it match, so no test reads past
// the two zero bytes at the document's end.
inline std::uint32_t LineBreakTagAt(const std::uint8_t* doc, std::uint32_t p) {
  const std::uint8_t* t = doc + p;
  if (t[0] != '<' || !IsLetter(t[1], 'b') || !IsLetter(t[2], 'r')) return 0;
  if (t[3] == '>') return LiteralLength("<br>");
  if (t[3] == '/') return t[4] == '>' ? LiteralLength("<br/>") : 0;
  if (t[3] == ' ' && t[4] == '/' && t[5] == '>') return LiteralLength("<br />");
  return 0;
}

// The position right behind the last tag of the run of two or more
// line-break tags that begins at p, or 0 when none begins there. The
// separators skipped toward a tag that does not follow are not part of the
// run; the zero bytes at the document's end stop every skip before its end.
std::uint32_t RunEndAt(const std::uint8_t* doc, std::uint32_t p) {
  const std::uint32_t first = LineBreakTagAt(doc, p);
  if (first == 0) return 0;
  std::uint32_t run_end = p + first;
  bool joined = false;
  for (;;) {
    std::uint32_t j = run_end;
    while (IsBlank(doc[j])) ++j;
    const std::uint32_t next = LineBreakTagAt(doc, j);
    if (next == 0) break;
    run_end = j + next;
    joined = true;
  }
  return joined ? run_end : 0;
}

// Phases 1 and 2 track in-tag and in-comment one byte ahead
// (OneAheadTagTracker): a tag's state ends at the byte before its '>', and a
// comment at the byte before its "-->".

// Phase 1: collapses each run of line-break tags outside comments into
// "<br>" (run mode 1) or kCollapsedRun (run mode 2), writing the document to
// `out`. Returns the new length; the document's last two (zero) bytes are
// copied like the others.
std::uint32_t CollapseRuns(const std::uint8_t* doc, std::uint32_t n, std::uint8_t* out, std::uint16_t run_mode) {
  const char* collapsed = run_mode == kRunsToMarker ? "<br>" : kCollapsedRun;
  OneAheadTagTracker tags;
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
    tags.Step(doc, n, i);
    if (!tags.in_comment) {
      if (const std::uint32_t run_end = RunEndAt(doc, i); run_end != 0) {
        o = AppendLiteral(out, o, collapsed) - 1;
        i = run_end;
        continue;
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
  OneAheadTagTracker tags;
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
    tags.Step(doc, n, i);
    ++i;
  }
  for (std::uint32_t code = 0; code < kAlphabetSize; ++code) {
    if (!used[code]) return static_cast<std::uint8_t>(code);
  }
  return kEntityMarkerCode;
}

// The bytes that the text of the document uses, one flag per byte value.
// Only the flags of the alphabet's bytes decide the choice. The text is
// tested 64 positions at a time (a window, reused by every run that lies in
// it) against the codes still clear, held as a few single bytes and ranges
// of byte values, and only the bytes that fall in one are marked.
struct TextBytes {
  std::uint8_t seen[256] = {};
  std::uint32_t unseen_count = kAlphabetSize;  // the alphabet's bytes whose flag is clear
  bool every_code = false;                     // the text uses all 81: nothing more can change the choice

  TextBytes() { Look(); }

  // Every byte of doc[from..to): the run is text. Bytes up to `readable`
  // may be read (and are not marked) past `to`.
  void MarkRun(const std::uint8_t* doc, std::uint32_t from, std::uint32_t to, [[maybe_unused]] std::uint32_t readable) {
    if (from >= to || every_code) return;
#if defined(VORMIK_HAVE_SSE2)
    // A short run is tested byte by byte.
    if (to - from < kShortRun) {
      for (; from < to; ++from) {
        if (seen[doc[from]] == 0 && Mark(doc[from]) && every_code) return;
      }
      return;
    }
    // A window holds the positions whose byte fell in a test when it was
    // loaded. The tests hold every clear code, and flags are only ever set,
    // so a code clear now was clear then: every byte of the window that can
    // still set a flag of the alphabet is among them.
    while (from < to) {
      if (!window_valid_ || from - window_base_ >= 64) {
        if (readable - from < 64) break;
        LoadWindow(doc, from);
      }
      const std::uint32_t offset = from - window_base_;
      const std::uint32_t span = to - from < 64 - offset ? to - from : 64 - offset;
      std::uint64_t bits = window_bits_ >> offset;
      if (span < 64) bits &= (std::uint64_t{1} << span) - 1;
      for (; bits != 0; bits &= bits - 1) {
        const std::uint8_t b = doc[from + detail::LowestBit(bits)];
        if (seen[b] == 0) {
          if (Mark(b) && every_code) return;
        } else if (stale_ && kCodes.code[b] != kNoCode) {
          ++wasted_;
        }
      }
      from += span;
    }
#endif
    // Byte by byte: a look only when a byte is new.
    bool fresh = false;
    for (; from < to; ++from) {
      fresh |= seen[doc[from]] == 0;
      seen[doc[from]] = 1;
    }
    if (fresh) Look();
  }

  // The lowest code whose character the text does not use, or
  // kEntityMarkerCode.
  std::uint8_t LowestFreeCode() const {
    for (std::uint32_t code = 0; code < kAlphabetSize; ++code) {
      if (seen[static_cast<std::uint8_t>(kAlphabet[code])] == 0) return static_cast<std::uint8_t>(code);
    }
    return kEntityMarkerCode;
  }

 private:
  // At most this many tests are made of each block.
  static constexpr std::uint32_t kTests = 4;
  // Runs shorter than this are tested byte by byte.
  static constexpr std::uint32_t kShortRun = 16;

  // A window is loaded with tests made again once this many bytes of the
  // windows since the tests were made held a code that was clear then and
  // is set now.
  static constexpr std::uint32_t kWasted = 64;

  // Sets the flag of b, whose flag is clear: true when b is a code of the
  // alphabet. The tests stay as they are: they still hold every clear code.
  bool Mark(std::uint8_t b) {
    seen[b] = 1;
    if (kCodes.code[b] == kNoCode) return false;
    --unseen_count;
    every_code = unseen_count == 0;
#if defined(VORMIK_HAVE_SSE2)
    stale_ = true;
#endif
    return true;
  }

  // Counts the clear codes again and makes the tests that hold them.
  void Look() {
    [[maybe_unused]] std::uint8_t clear[kAlphabetSize];
    unseen_count = 0;
    for (const std::uint8_t b : kByValue.bytes) {
      if (seen[b] == 0) clear[unseen_count++] = b;
    }
    every_code = unseen_count == 0;
#if defined(VORMIK_HAVE_SSE2)
    stale_ = false;
    wasted_ = 0;
    window_valid_ = false;
    if (!every_code) CoverClear(clear, unseen_count);
#endif
  }

#if defined(VORMIK_HAVE_SSE2)

  // Tests that hold the `count` clear codes (in increasing order): each run
  // of clear codes with no other byte value between is one test, and the
  // runs are joined across the lightest gaps where there would be more than
  // kTests.
  void CoverClear(const std::uint8_t* clear, std::uint32_t count) {
    // The kTests - 1 heaviest gaps, by the index of the code in front of
    // each (the first of equal weights first).
    std::uint32_t split[kTests - 1] = {};
    std::uint32_t split_weight[kTests - 1];
    std::uint32_t splits = 0;
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
      const std::uint32_t weight = kWeights.below[clear[k + 1]] - kWeights.below[clear[k] + 1];
      if (weight == 0) continue;
      std::uint32_t at = splits < kTests - 1 ? splits++ : kTests - 1;
      while (at > 0 && split_weight[at - 1] < weight) {
        if (at < kTests - 1) {
          split[at] = split[at - 1];
          split_weight[at] = split_weight[at - 1];
        }
        --at;
      }
      if (at < kTests - 1) {
        split[at] = k;
        split_weight[at] = weight;
      }
    }
    bool splits_after[kAlphabetSize] = {};
    for (std::uint32_t s = 0; s < splits; ++s) splits_after[split[s]] = true;
    singles_ = 0;
    spans_ = 0;
    std::uint32_t low = clear[0];
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
      if (!splits_after[k]) continue;
      AddTest(low, clear[k]);
      low = clear[k + 1];
    }
    AddTest(low, clear[count - 1]);
  }

  // A single byte is compared as it is. A byte x lies in [low, high] when
  // x - low, taken modulo 256, is at most high - low: moved by 0x80 - low
  // it reads as a signed byte below high - low - 127.
  void AddTest(std::uint32_t low, std::uint32_t high) {
    if (low == high) {
      single_[singles_++] = _mm_set1_epi8(static_cast<char>(static_cast<std::uint8_t>(low)));
      return;
    }
    bias_[spans_] = _mm_set1_epi8(static_cast<char>(static_cast<std::uint8_t>(0x80 - low)));
    limit_[spans_] = _mm_set1_epi8(static_cast<char>(static_cast<int>(high - low) - 127));
    ++spans_;
  }

  // The window of doc[at..at+64): the positions that fall in a test. Each
  // test is applied to the four blocks at once.
  void LoadWindow(const std::uint8_t* doc, std::uint32_t at) {
    if (wasted_ >= kWasted) Look();
    window_base_ = at;
    window_valid_ = true;
    const auto* p = reinterpret_cast<const __m128i*>(doc + at);
    const __m128i a = _mm_loadu_si128(p);
    const __m128i b = _mm_loadu_si128(p + 1);
    const __m128i c = _mm_loadu_si128(p + 2);
    const __m128i d = _mm_loadu_si128(p + 3);
    __m128i in_a = _mm_setzero_si128();
    __m128i in_b = _mm_setzero_si128();
    __m128i in_c = _mm_setzero_si128();
    __m128i in_d = _mm_setzero_si128();
    for (std::uint32_t k = 0; k < singles_; ++k) {
      const __m128i single = single_[k];
      in_a = _mm_or_si128(in_a, _mm_cmpeq_epi8(a, single));
      in_b = _mm_or_si128(in_b, _mm_cmpeq_epi8(b, single));
      in_c = _mm_or_si128(in_c, _mm_cmpeq_epi8(c, single));
      in_d = _mm_or_si128(in_d, _mm_cmpeq_epi8(d, single));
    }
    for (std::uint32_t k = 0; k < spans_; ++k) {
      const __m128i bias = bias_[k];
      const __m128i limit = limit_[k];
      in_a = _mm_or_si128(in_a, _mm_cmplt_epi8(_mm_add_epi8(a, bias), limit));
      in_b = _mm_or_si128(in_b, _mm_cmplt_epi8(_mm_add_epi8(b, bias), limit));
      in_c = _mm_or_si128(in_c, _mm_cmplt_epi8(_mm_add_epi8(c, bias), limit));
      in_d = _mm_or_si128(in_d, _mm_cmplt_epi8(_mm_add_epi8(d, bias), limit));
    }
    window_bits_ = detail::Bits64(in_a, in_b, in_c, in_d);
  }

  __m128i single_[kTests] = {};
  __m128i bias_[kTests] = {};
  __m128i limit_[kTests] = {};
  std::uint32_t singles_ = 0;
  std::uint32_t spans_ = 0;
  std::uint64_t window_bits_ = 0;
  std::uint32_t window_base_ = 0;
  bool window_valid_ = false;
  bool stale_ = false;        // a code held by the tests is set
  std::uint32_t wasted_ = 0;  // bytes of set codes the tests held since they were made
#endif
};

// The three phases in one walk of the document. It rests on three facts.
//   - The collapsed document is the document with each run replaced by
//     "<br>" or kCollapsedRun; a line-break literal holds no '<' but its
//     first byte, so the replacement finds in the collapsed document the
//     tags it would find in the pieces of the document between the runs,
//     and each collapsed run becomes the marker (run mode 1) or "<br>"
//     (run mode 2).
//   - The choice's tracking over the collapsed document agrees with the
//     collapsing's tracking over the document everywhere but behind a run:
//     the collapsed run leaves in-tag and in-comment clear, and the
//     collapsing, which goes on from the tag's '<', only tests in-comment,
//     which is clear there in both and is set again only at a '<'. So one
//     tracker serves both, with in-tag cleared behind each run.
//   - No byte of a run, of a line-break tag or of kCollapsedRun is a text
//     byte with a code: tag bytes lie in a tag, and the '>' and the
//     separators have no code.
// Bytes passed over by the searches are text up to the next '<' outside a
// tag, and tag bytes that change nothing inside one.
class OneWalk {
 public:
  // Writes the converted document to `out`. Without `choose`, each marker
  // is written as the code `marker` gives; with it, as one stand-in byte
  // whose position (four bytes) is noted in `positions`, and the text's
  // bytes are gathered for the choice.
  OneWalk(const std::uint8_t* doc, std::uint32_t n, std::uint8_t* out, std::uint16_t run_mode, bool choose,
          std::uint8_t marker, std::uint8_t* positions)
      : doc_(doc), n_(n), out_(out), run_mode_(run_mode), choose_(choose), marker_(marker), positions_(positions) {}

  void Run() {
    const bool collapse = run_mode_ == kRunsToMarker || run_mode_ == kRunsToBreak;
    while (i_ < n_) {
      if (!tags_.in_tag) {
        // Text up to the next '<'.
        const std::uint32_t stop = next_.Next(i_, false);
        if (choose_) text_.MarkRun(doc_, i_, stop, n_);
        i_ = stop;
        // Without runs, the line-break tags out of tags and comments, one
        // right behind another: at each '<' the step would set in-tag and
        // nothing else (no comment opens or closes there, and no '>'
        // follows), and passing over the tag clears it again.
        if (!collapse && i_ < n_ && IsLetter(doc_[i_ + 1], 'b') && !tags_.in_comment) {
          if (std::uint32_t tag = LineBreakTagAt(doc_, i_); tag != 0) {
            CopyPassed();
            do {
              WriteMarker();
              i_ += tag;
              tag = LineBreakTagAt(doc_, i_);
            } while (tag != 0);
            copied_ = i_;
            continue;
          }
        }
      } else if (tags_.in_comment) {
        i_ = NextInComment();
      } else {
        i_ = next_.Next(i_, true);
      }
      if (i_ == n_) break;
      // The byte here is a '<', or was reached inside a tag: no text.
      tags_.Step(doc_, n_, i_);
      // Every replacement begins with "<b" or "<B".
      if (doc_[i_] == '<' && IsLetter(doc_[i_ + 1], 'b') && ReplaceAt(collapse)) continue;
      ++i_;
    }
    CopyPassed();
  }

  std::uint32_t length() const { return o_; }
  std::uint32_t markers() const { return markers_; }
  const TextBytes& text() const { return text_; }

 private:
  // At a "<b": a run, kCollapsedRun in run mode 2 or a line-break tag is
  // replaced, and the walk goes on behind it. False, with nothing done,
  // when none begins here.
  bool ReplaceAt(bool collapse) {
    if (collapse && !tags_.in_comment && CollapseRunAt()) return true;
    if (run_mode_ == kRunsToBreak && MatchLiteral(doc_, i_, kCollapsedRun)) {
      CopyPassed();
      o_ = AppendLiteral(out_, o_, "<br>") - 1;
      PassOver(kCollapsedRunLength);
      return true;
    }
    if (const std::uint32_t tag = LineBreakTagAt(doc_, i_); tag != 0) {
      CopyPassed();
      WriteMarker();
      PassOver(tag);
      return true;
    }
    return false;
  }

  // At a '<' outside a comment: a run of two or more line-break tags
  // becomes one marker (run mode 1) or "<br>" (run mode 2), and the walk
  // goes on behind its last tag. False, with nothing done, when no run
  // begins here.
  bool CollapseRunAt() {
    const std::uint32_t run_end = RunEndAt(doc_, i_);
    if (run_end == 0) return false;
    CopyPassed();
    if (run_mode_ == kRunsToMarker) {
      WriteMarker();
    } else {
      o_ = AppendLiteral(out_, o_, "<br>") - 1;
    }
    i_ = run_end;
    copied_ = run_end;
    tags_.in_tag = false;
    return true;
  }

  // In a comment only a line-break tag (replaced in comments too) and the
  // byte before a closer "-->" (which ends the comment) matter; the closer
  // found is kept while the walk stands before it.
  std::uint32_t NextInComment() {
    if (closer_ < i_ + 1) closer_ = NextCommentCloser(doc_, i_ + 1, n_);
    const std::uint32_t stop = closer_ >= n_ ? n_ : closer_ - 1;
    // The '<' of a tag may stand at stop - 1, its 'b' at stop.
    const std::uint32_t tag = FindTagEvent<ByteSet<>, ByteSet<'b', 'B'>, ByteSet<>>(doc_, i_, stop == n_ ? n_ : stop + 1);
    return tag < stop ? tag : stop;
  }

  // The bytes behind the '<' of a line-break tag or of kCollapsedRun
  // (`length` bytes), which the output does not take, tracked as the
  // collapsing steps them one by one; none of them is text with a code.
  // Their only '>' is the last, and no closer "-->" begins among them: out
  // of a comment the tag ends at that '>', and in one only a closer right
  // behind the tag (seen from the tag's last byte) ends the comment.
  void PassOver(std::uint32_t length) {
    const std::uint32_t end = i_ + length;
    if (!tags_.in_comment) {
      tags_.in_tag = false;
    } else if (end < n_ && IsCommentMarker(doc_, end, kCommentCloser)) {
      tags_.in_comment = false;
    }
    i_ = end;
    copied_ = end;
  }

  // The output takes the document's bytes unchanged up to a replacement:
  // they are copied at once, from the end of the last replacement to i.
  void CopyPassed() {
    if (i_ == copied_) return;
    std::memcpy(out_ + o_, doc_ + copied_, i_ - copied_);
    o_ += i_ - copied_;
    copied_ = i_;
  }

  void WriteMarker() {
    ++markers_;
    if (choose_) {
      // The members are read and written before the byte: a store through
      // out_ may alias any of them, and they would be read again.
      const std::uint32_t at = o_;
      o_ = at + 1;
      std::memcpy(positions_ + 4 * (markers_ - 1), &at, 4);
      out_[at] = 0;
    } else if (marker_ == kEntityMarkerCode) {
      o_ = AppendLiteral(out_, o_, kEntityMarker) - 1;
    } else {
      out_[o_++] = static_cast<std::uint8_t>(kAlphabet[marker_]);
    }
  }

  const std::uint8_t* doc_;
  std::uint32_t n_;
  std::uint8_t* out_;
  std::uint16_t run_mode_;
  bool choose_;
  std::uint8_t marker_;
  std::uint8_t* positions_;
  OneAheadTagTracker tags_;
  AheadCursor<ByteSet<'<'>, ByteSet<>, LiteralSeconds<'b', 'B'>> next_{doc_, n_};
  TextBytes text_;
  std::uint32_t i_ = 0;
  std::uint32_t copied_ = 0;  // the bytes before it are in the output
  std::uint32_t o_ = 0;
  std::uint32_t markers_ = 0;
  std::uint32_t closer_ = 0;  // a comment closer's first byte, none between the walk and it
};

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
  std::uint8_t marker;
};

// Phase 3: writes the document to `out` with every line-break tag replaced by
// the marker (everywhere, inside comments and tags too) and, in run mode 2,
// every kCollapsedRun by "<br>". No replacement is longer than what it
// replaces, so `out` gets at most n bytes.
Replacement ReplaceTags(const std::uint8_t* doc, std::uint32_t n, std::uint8_t* out, std::uint8_t marker,
                        std::uint16_t run_mode) {
  Replacement r{0, false, marker};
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

// Puts the chosen marker where the one walk left its stand-ins (their
// positions, four bytes each, at `positions`). The entity form takes four
// bytes where the stand-in took one: the output is moved up from its end,
// piece by piece, and never grows beyond the document (each marker
// replaces four bytes or more), so it stays in front of the positions.
void WriteChosenMarkers(std::uint8_t* out, Replacement& r, const std::uint8_t* positions, std::uint32_t count) {
  const auto position = [&](std::uint32_t k) {
    std::uint32_t at = 0;
    std::memcpy(&at, positions + 4 * k, 4);
    return at;
  };
  if (r.marker != kEntityMarkerCode) {
    const auto character = static_cast<std::uint8_t>(kAlphabet[r.marker]);
    for (std::uint32_t k = 0; k < count; ++k) out[position(k)] = character;
    return;
  }
  constexpr std::uint32_t kGrowth = sizeof(kEntityMarker) - 2;  // four bytes for one
  std::uint32_t end = r.length;                 // end of what is still to move
  std::uint32_t shift = kGrowth * count;        // how far it moves
  r.length += shift;
  for (std::uint32_t k = count; k > 0; --k) {
    const std::uint32_t at = position(k - 1);
    std::memmove(out + at + 1 + shift, out + at + 1, end - at - 1);
    shift -= kGrowth;
    std::memcpy(out + at + shift, kEntityMarker, kGrowth + 1);
    end = at;
  }
}

// The three walks as the rules state them.
Replacement ChangeInThreeWalks(Document& document, int caller, std::uint16_t runs) {
  std::uint32_t n = document.loaded();
  if (runs == kRunsToMarker || runs == kRunsToBreak) {
    n = CollapseRuns(document.text(), n, document.result(), runs);
    // The collapsed document becomes the one the next phases read; the old
    // one's buffer, as large as the document, takes the result.
    document.Exchange(n);
  }
  const std::uint8_t marker = caller >= 0 ? static_cast<std::uint8_t>(caller) : ChooseMarker(document.text(), n);
  Replacement r = ReplaceTags(document.text(), n, document.result(), marker, runs);
  r.marker = marker;
  return r;
}

}  // namespace

FilterRun core::ChangeBR(Document& document, std::int32_t code, std::int32_t use_marker, std::int32_t run_mode) {
  const std::uint32_t loaded = document.loaded();
  // Each phase writes at most as many bytes as the loaded document has.
  if (document.Room(loaded) == nullptr) return FilterRun::Refused();
  const auto runs = static_cast<std::uint16_t>(run_mode);
  const int caller = CallerMarker(code, use_marker);

  Replacement r{};
  // The one walk needs room for its output (at most `loaded` bytes) and,
  // while it chooses, four bytes per marker behind it (a marker replaces
  // four bytes or more).
  const bool choose = caller < 0;
  if (!LiteralScans && (!choose || document.result_size() / 2 >= loaded)) {
    OneWalk walk(document.text(), loaded, document.result(), runs, choose, static_cast<std::uint8_t>(caller),
                 document.result() + loaded);
    walk.Run();
    r = Replacement{walk.length(), walk.markers() != 0, static_cast<std::uint8_t>(caller)};
    if (choose) {
      r.marker = walk.text().LowestFreeCode();
      WriteChosenMarkers(document.result(), r, document.result() + loaded, walk.markers());
    }
  } else {
    r = ChangeInThreeWalks(document, caller, runs);
  }
  // Phase 1 keeps the closing zeros at the end; phase 3 copies them last and
  // they are not part of the output.
  return FilterRun::Written(r.length - kClosingZeros,
                            !r.marker_written ? 0 : r.marker == kEntityMarkerCode ? -1 : r.marker + 1);
}

}  // namespace vormik
