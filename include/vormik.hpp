// VORMIK's in-memory C++ interface: every filter on bytes, no file between.
//
// Each function mirrors one export of vormik.h: the input path becomes the
// document's bytes, the output path goes, and reserved arguments are left
// out. The Output holds what the export would return and the exact bytes it
// would write to its output file. Calls on different threads may run at the
// same time.
//
// libvormik.so exports these calls: link it (CMake's vormik::vormik, or
// `pkg-config --libs vormik`) and compile as C++20.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The library is built with hidden visibility; the calls declared here are
// its C++ interface, so they keep the default one.
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif
namespace vormik {

using Bytes = std::span<const std::uint8_t>;

struct Output {
  // The export's result, as it returns it once its output file is written.
  std::int32_t value = 0;
  // false: the export would write nothing (memory ran out, or by its rules
  // there is nothing to write); `value` is then its failure result.
  bool written = false;
  // The output file's content.
  std::vector<std::uint8_t> bytes;
};

Output DeleteMarqueeTag(Bytes document);
Output DeleteFormInfo(Bytes document, std::int32_t kinds);
// `names` may be null only with a length of 0; it is read in modes 1 and 2.
Output DeleteImgTag(Bytes document, const char* names, std::int32_t names_length, std::int32_t mode);
Output DeleteTableTag(Bytes document, std::int32_t selection);
Output DeleteOutSideTableTag(Bytes document);
Output LeaveTableOnlyTag(Bytes document);
Output CheckColSpan(Bytes document);
// The first file's new content; value is always 0, and written is false when
// the export would leave the first file alone.
Output UnionHtml(Bytes first, Bytes second);
Output DeleteNothingEndTag(Bytes document);
Output ChangeBR(Bytes document, std::int32_t marker_code, std::int32_t use_marker, std::int32_t run_mode);
Output DeleteBRTag(Bytes document);
Output ChangeNbsp(Bytes document);
Output DeleteSelectCommentData(Bytes document, const char* start_marker, std::int32_t start_length,
                               const char* end_marker, std::int32_t end_length);
Output LeaveSelectCommentData(Bytes document, const char* start_marker, std::int32_t start_length,
                              const char* end_marker, std::int32_t end_length);
Output LeaveLinkTag(Bytes document, std::int32_t form);
Output LeaveImgSrc(Bytes document);
// A VORMIK_CHARSET_ code (-1 when none, or when memory runs out).
std::int32_t GetCharset(Bytes document);
Output CheckAndCharset(Bytes document, std::int32_t charset);
// A VORMIK_OFFICE_ code.
std::int32_t CheckOfficeApp(Bytes document);

}  // namespace vormik
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif
