// The in-memory cores of the filters.
//
// A core runs on the document loaded into SourceText (L bytes, the last two
// zero) and leaves its output at the start of ResultText; the FilterRun says
// how many bytes to write and what the export returns. Each core names the
// sizing mode and extra size that its document must be loaded with.
//
// The three filters that keep their documents in buffers of their own
// (column spans, union, office generator) take those buffers instead.
#pragma once

#include <cstdint>

#include "frame/document.h"
#include "frame/document_io.h"
#include "frame/filter_run.h"

namespace vormik {

struct LoadSizing {
  std::uint32_t extra;
  SizingMode mode;
};

// ---- element removal --------------------------------------------------------
inline constexpr LoadSizing kMarqueeSizing{0, kSizeLoadedPlusExtra};
namespace core {
FilterRun DeleteMarqueeTag(Document& document);
}

inline constexpr LoadSizing kFormInfoSizing{0, kSizeLoadedPlusExtra};
namespace core {
FilterRun DeleteFormInfo(Document& document, std::int32_t kinds);
}

inline constexpr LoadSizing kImgTagSizing{0, kSizeLoadedPlusExtra};
namespace core {
FilterRun DeleteImgTag(Document& document, const std::uint8_t* names, std::int32_t names_length,
                       std::int32_t mode);
}

// ---- table handling ---------------------------------------------------------
inline constexpr LoadSizing kTableTagSizing{0, kSizeLoadedPlusExtra};
namespace core {
FilterRun DeleteTableTag(Document& document, std::int32_t selection);
}

inline constexpr LoadSizing kOutSideTableSizing{0, kSizeLoadedPlusExtra};
namespace core {
FilterRun DeleteOutSideTableTag(Document& document);
}

inline constexpr LoadSizing kTableOnlySizing{0, kSizeLoadedPlusExtra};
namespace core {
FilterRun LeaveTableOnlyTag(Document& document);
}

// Repairs the document in `buffer` (file bytes and two zero bytes, `length`
// bytes) in place; the output is the buffer's first `length - 2` bytes.
// Returns false when a working buffer cannot be allocated.
bool CheckColSpan(std::uint8_t* buffer, std::uint32_t length);

// Joins `second` (s2 bytes and two zero bytes) into `join`, which holds the
// first document (s1 bytes) and has room for s1 + s2 + 8 bytes. Returns the
// joined length, or -1 when nothing is to be written.
std::int64_t UnionHtml(std::uint8_t* join, std::uint32_t s1, const std::uint8_t* second, std::uint32_t s2);

// ---- tag clean-up -----------------------------------------------------------
inline constexpr LoadSizing kNothingEndTagSizing{0, kSizeLoadedPlusExtra};
namespace core {
FilterRun DeleteNothingEndTag(Document& document);
}

inline constexpr LoadSizing kChangeBRSizing{0, kSizeTwiceLoaded};
namespace core {
FilterRun ChangeBR(Document& document, std::int32_t code, std::int32_t use_marker, std::int32_t run_mode);
}

inline constexpr LoadSizing kDeleteBRSizing{0, kSizeTwiceLoaded};
namespace core {
FilterRun DeleteBRTag(Document& document);
}

inline constexpr LoadSizing kNbspSizing{0, kSizeTwiceLoaded};
namespace core {
FilterRun ChangeNbsp(Document& document);
}

inline constexpr LoadSizing kSelectCommentSizing{0, kSizeTwiceLoaded};
namespace core {
FilterRun DeleteSelectCommentData(Document& document, const std::uint8_t* start, std::int32_t start_length,
                                  const std::uint8_t* end, std::int32_t end_length);
FilterRun LeaveSelectCommentData(Document& document, const std::uint8_t* start, std::int32_t start_length,
                                 const std::uint8_t* end, std::int32_t end_length);
}

// ---- extraction -------------------------------------------------------------
inline constexpr LoadSizing kLinkTagSizing{0, kSizeLoadedPlusExtra};
namespace core {
FilterRun LeaveLinkTag(Document& document, std::int32_t form);
}

inline constexpr LoadSizing kImgSrcSizing{0, kSizeTwiceLoaded};
namespace core {
FilterRun LeaveImgSrc(Document& document);
}

// ---- encoding and generator detection ---------------------------------------
inline constexpr LoadSizing kCharsetSizing{0, kSizeLoadedPlusExtra};
// A CharsetCode for the loaded document.
std::int32_t GetCharset(std::uint32_t loaded);

inline constexpr LoadSizing kCharsetDeclarationSizing{100, kSizeTwiceLoadedPlusExtra};
FilterRun CheckAndCharset(std::uint32_t loaded, std::int32_t charset);

// 0 to 3 for the document in `buffer` (file bytes and two zero bytes).
std::int32_t CheckOfficeApp(const std::uint8_t* buffer, std::uint32_t length);

}  // namespace vormik
