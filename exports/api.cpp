// The in-memory C++ interface: the same cores as the exports, on bytes.
#include "exports/own_buffers.h"
#include "filters/encoding/charset_guess.h"
#include "exports/runners.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {

namespace {
const std::uint8_t* AsBytes(const char* p) { return reinterpret_cast<const std::uint8_t*>(p); }
}  // namespace

Output DeleteMarqueeTag(Bytes d) {
  return RunMemoryFilter(d, core::kMarqueeSizing, [](Document& doc) { return core::DeleteMarqueeTag(doc); });
}
Output DeleteFormInfo(Bytes d, std::int32_t kinds) {
  return RunMemoryFilter(d, core::kFormInfoSizing, [=](Document& doc) { return core::DeleteFormInfo(doc, kinds); });
}
Output DeleteImgTag(Bytes d, const char* names, std::int32_t length, std::int32_t mode) {
  return RunMemoryFilter(d, core::kImgTagSizing,
                         [=](Document& doc) { return core::DeleteImgTag(doc, AsBytes(names), length, mode); });
}
Output DeleteTableTag(Bytes d, std::int32_t selection) {
  return RunMemoryFilter(d, core::kTableTagSizing, [=](Document& doc) { return core::DeleteTableTag(doc, selection); });
}
Output DeleteOutSideTableTag(Bytes d) {
  return RunMemoryFilter(d, core::kOutSideTableSizing, [](Document& doc) { return core::DeleteOutSideTableTag(doc); });
}
Output LeaveTableOnlyTag(Bytes d) {
  return RunMemoryFilter(d, core::kTableOnlySizing, [](Document& doc) { return core::LeaveTableOnlyTag(doc); });
}
Output CheckColSpan(Bytes d) { return CheckColSpanMemory(d); }
Output UnionHtml(Bytes first, Bytes second) { return UnionHtmlMemory(first, second); }
Output DeleteNothingEndTag(Bytes d) {
  return RunMemoryFilter(d, core::kNothingEndTagSizing, [](Document& doc) { return core::DeleteNothingEndTag(doc); });
}
Output ChangeBR(Bytes d, std::int32_t code, std::int32_t use_marker, std::int32_t run_mode) {
  return RunMemoryFilter(d, core::kChangeBRSizing,
                         [=](Document& doc) { return core::ChangeBR(doc, code, use_marker, run_mode); });
}
Output DeleteBRTag(Bytes d) {
  return RunMemoryFilter(d, core::kDeleteBRSizing, [](Document& doc) { return core::DeleteBRTag(doc); });
}
Output ChangeNbsp(Bytes d) {
  return RunMemoryFilter(d, core::kNbspSizing, [](Document& doc) { return core::ChangeNbsp(doc); });
}
Output DeleteSelectCommentData(Bytes d, const char* start, std::int32_t start_length, const char* end,
                               std::int32_t end_length) {
  return RunMemoryFilter(d, core::kSelectCommentSizing, [=](Document& doc) {
    return core::DeleteSelectCommentData(doc, AsBytes(start), start_length, AsBytes(end), end_length);
  });
}
Output LeaveSelectCommentData(Bytes d, const char* start, std::int32_t start_length, const char* end,
                              std::int32_t end_length) {
  return RunMemoryFilter(d, core::kSelectCommentSizing, [=](Document& doc) {
    return core::LeaveSelectCommentData(doc, AsBytes(start), start_length, AsBytes(end), end_length);
  });
}
Output LeaveLinkTag(Bytes d, std::int32_t form) {
  return RunMemoryFilter(d, core::kLinkTagSizing, [=](Document& doc) { return core::LeaveLinkTag(doc, form); });
}
Output LeaveImgSrc(Bytes d) {
  return RunMemoryFilter(d, core::kImgSrcSizing, [](Document& doc) { return core::LeaveImgSrc(doc); });
}
std::int32_t GetCharset(Bytes d) {
  return RunMemoryValue(d, core::kCharsetSizing, -1, [](Document& doc) { return core::GetCharset(doc); });
}
Output CheckAndCharset(Bytes d, std::int32_t charset) {
  return RunMemoryFilter(d, core::kCharsetDeclarationSizing,
                         [=](Document& doc) { return core::CheckAndCharset(doc, charset); });
}
std::int32_t CheckOfficeApp(Bytes d) { return CheckOfficeAppMemory(d); }

#if !defined(_WIN32)
// The codes of the in-memory entry are the guess's own.
static_assert(kEncodingNone == VORMIK_ENCODING_NONE && kEncodingAscii == VORMIK_ENCODING_ASCII &&
              kEncodingUtf8 == VORMIK_ENCODING_UTF_8 && kEncodingShiftJis == VORMIK_ENCODING_SHIFT_JIS &&
              kEncodingEucJp == VORMIK_ENCODING_EUC_JP && kEncodingIso2022Jp == VORMIK_ENCODING_ISO_2022_JP &&
              kEncodingUtf16Le == VORMIK_ENCODING_UTF_16LE && kEncodingUtf16Be == VORMIK_ENCODING_UTF_16BE &&
              kEncodingOther == VORMIK_ENCODING_OTHER);
static_assert(kFoundDeclared == VORMIK_FOUND_DECLARED && kFoundBytes == VORMIK_FOUND_BYTES &&
              kFoundContradicted == VORMIK_FOUND_CONTRADICTED && kFoundByteOrderMark == VORMIK_FOUND_BYTE_ORDER_MARK);
#endif

CharsetGuess GuessCharset(Bytes d) {
  const EncodingGuess g = GuessEncoding(d.data(), d.size());
  CharsetGuess out;
  out.encoding = g.encoding;
  out.basis = g.basis;
  out.declared = g.declared;
  out.declared_at = g.declared_at;
  out.declared_length = g.declared_length;
  out.invalid = g.invalid;
  out.first_invalid = g.first_invalid;
  return out;
}
const char* EncodingName(std::int32_t encoding) { return GuessEncodingName(encoding); }

}  // namespace vormik
