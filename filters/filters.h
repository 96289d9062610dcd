// The in-memory cores of the filters.
//
// A core receives the loaded document (its bytes and the closing zeros, L
// bytes, and the result room it may write) and leaves its output at the
// start of the document's result(), growing the room through the document
// when the output may be longer; the FilterRun says how many bytes to write
// and what the export returns. Each core names the sizing mode and extra
// size that its document must be loaded with.
//
// The three filters that keep their documents in buffers of their own
// (column spans, union, office generator) receive those buffers as their
// document, their result room the same buffer.
//
// The cores live in vormik::core, apart from the public calls of vormik.hpp
// that run them.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/document.h"
#include "frame/filter_run.h"

namespace vormik {

struct LoadSizing {
  std::uint32_t extra;
  SizingMode mode;
};

namespace core {

// ---- element removal --------------------------------------------------------
inline constexpr LoadSizing kMarqueeSizing{0, kSizeLoadedPlusExtra};
FilterRun DeleteMarqueeTag(Document& document);

inline constexpr LoadSizing kFormInfoSizing{0, kSizeLoadedPlusExtra};
FilterRun DeleteFormInfo(Document& document, std::int32_t kinds);

inline constexpr LoadSizing kImgTagSizing{0, kSizeLoadedPlusExtra};
FilterRun DeleteImgTag(Document& document, const std::uint8_t* names, std::int32_t names_length,
                       std::int32_t mode);

// ---- table handling ---------------------------------------------------------
inline constexpr LoadSizing kTableTagSizing{0, kSizeLoadedPlusExtra};
FilterRun DeleteTableTag(Document& document, std::int32_t selection);

inline constexpr LoadSizing kOutSideTableSizing{0, kSizeLoadedPlusExtra};
FilterRun DeleteOutSideTableTag(Document& document);

inline constexpr LoadSizing kTableOnlySizing{0, kSizeLoadedPlusExtra};
FilterRun LeaveTableOnlyTag(Document& document);

// Repairs the document in place (its result() is its text()); the output is
// its own bytes. Refused when a working buffer cannot be allocated.
FilterRun CheckColSpan(Document& document);

// Joins `second` into `first`, whose result() holds the first document's
// own bytes and has room for those of both and 8 bytes more. Refused when
// nothing is to be written.
FilterRun UnionHtml(Document& first, const Document& second);

// ---- tag clean-up -----------------------------------------------------------
inline constexpr LoadSizing kNothingEndTagSizing{0, kSizeLoadedPlusExtra};
FilterRun DeleteNothingEndTag(Document& document);

inline constexpr LoadSizing kChangeBRSizing{0, kSizeTwiceLoaded};
FilterRun ChangeBR(Document& document, std::int32_t code, std::int32_t use_marker, std::int32_t run_mode);

inline constexpr LoadSizing kDeleteBRSizing{0, kSizeTwiceLoaded};
FilterRun DeleteBRTag(Document& document);

inline constexpr LoadSizing kNbspSizing{0, kSizeTwiceLoaded};
FilterRun ChangeNbsp(Document& document);

inline constexpr LoadSizing kSelectCommentSizing{0, kSizeTwiceLoaded};
FilterRun DeleteSelectCommentData(Document& document, const std::uint8_t* start, std::int32_t start_length,
                                  const std::uint8_t* end, std::int32_t end_length);
FilterRun LeaveSelectCommentData(Document& document, const std::uint8_t* start, std::int32_t start_length,
                                 const std::uint8_t* end, std::int32_t end_length);

// ---- extraction -------------------------------------------------------------
inline constexpr LoadSizing kLinkTagSizing{0, kSizeLoadedPlusExtra};
FilterRun LeaveLinkTag(Document& document, std::int32_t form);

inline constexpr LoadSizing kImgSrcSizing{0, kSizeTwiceLoaded};
FilterRun LeaveImgSrc(Document& document);

// ---- encoding and generator detection ---------------------------------------
inline constexpr LoadSizing kCharsetSizing{0, kSizeLoadedPlusExtra};
// Finds a CharsetCode for the document; writes nothing.
FilterRun GetCharset(const Document& document);

inline constexpr LoadSizing kCharsetDeclarationSizing{100, kSizeTwiceLoadedPlusExtra};
FilterRun CheckAndCharset(Document& document, std::int32_t charset);

// Finds 0 to 3 for the document; writes nothing.
FilterRun CheckOfficeApp(const Document& document);
// The same over `head`, the first bytes of a longer document (their closing
// zeros behind them): CheckOfficeApp's answer for every document that begins
// with them, when the scan decides it far enough before their end (at
// "</head>" or a name), or nothing, when the whole document must be scanned.
std::optional<std::int32_t> CheckOfficeAppHead(const Document& head);

}  // namespace core
}  // namespace vormik
