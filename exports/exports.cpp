// The export table: one line per export, from its name to its core.
#include "vormik.h"

#include "exports/runners.h"
#include "exports/own_buffers.h"

using namespace vormik;

#define PATHS const char *in, const char *out

extern "C" {

VORMIK_API int32_t VORMIK_CALL fHtmlDeleteMarqueeTag(PATHS, int32_t, int32_t) {
  return RunFileFilter(in, out, core::kMarqueeSizing, [](Document& doc) { return core::DeleteMarqueeTag(doc); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteFormInfo(PATHS, int32_t kinds, int32_t) {
  return RunFileFilter(in, out, core::kFormInfoSizing, [=](Document& doc) { return core::DeleteFormInfo(doc, kinds); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteImgTag(PATHS, const char* names, int32_t length, int32_t mode, int32_t) {
  const auto* list = reinterpret_cast<const uint8_t*>(names);
  return RunFileFilter(in, out, core::kImgTagSizing,
                       [=](Document& doc) { return core::DeleteImgTag(doc, list, length, mode); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteTableTag(PATHS, int32_t selection, int32_t) {
  return RunFileFilter(in, out, core::kTableTagSizing,
                       [=](Document& doc) { return core::DeleteTableTag(doc, selection); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteOutSideTableTag(PATHS, int32_t, int32_t) {
  return RunFileFilter(in, out, core::kOutSideTableSizing,
                       [](Document& doc) { return core::DeleteOutSideTableTag(doc); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveTableOnlyTag(PATHS, int32_t, int32_t) {
  return RunFileFilter(in, out, core::kTableOnlySizing, [](Document& doc) { return core::LeaveTableOnlyTag(doc); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlCheckColSpan(PATHS, int32_t, int32_t) { return CheckColSpanFile(in, out); }
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteNothingEndTag(PATHS, int32_t, int32_t) {
  return RunFileFilter(in, out, core::kNothingEndTagSizing,
                       [](Document& doc) { return core::DeleteNothingEndTag(doc); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlChangeBR(PATHS, int32_t code, int32_t use_marker, int32_t run_mode) {
  return RunFileFilter(in, out, core::kChangeBRSizing,
                       [=](Document& doc) { return core::ChangeBR(doc, code, use_marker, run_mode); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteBRTag(PATHS, int32_t, int32_t) {
  return RunFileFilter(in, out, core::kDeleteBRSizing, [](Document& doc) { return core::DeleteBRTag(doc); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlChange_nbsp(PATHS, int32_t, int32_t) {
  return RunFileFilter(in, out, core::kNbspSizing, [](Document& doc) { return core::ChangeNbsp(doc); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteSelectCommentData(PATHS, const char* start, int32_t start_length,
                                                            const char* end, int32_t end_length, int32_t, int32_t) {
  const auto* s = reinterpret_cast<const uint8_t*>(start);
  const auto* e = reinterpret_cast<const uint8_t*>(end);
  return RunFileFilter(in, out, core::kSelectCommentSizing,
                       [=](Document& doc) {
                         return core::DeleteSelectCommentData(doc, s, start_length, e, end_length);
                       });
}
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveSelectCommentData(PATHS, const char* start, int32_t start_length,
                                                           const char* end, int32_t end_length, int32_t, int32_t) {
  const auto* s = reinterpret_cast<const uint8_t*>(start);
  const auto* e = reinterpret_cast<const uint8_t*>(end);
  return RunFileFilter(in, out, core::kSelectCommentSizing,
                       [=](Document& doc) {
                         return core::LeaveSelectCommentData(doc, s, start_length, e, end_length);
                       });
}
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveLinkTag(PATHS, int32_t form, int32_t) {
  return RunFileFilter(in, out, core::kLinkTagSizing, [=](Document& doc) { return core::LeaveLinkTag(doc, form); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveImgSrc(PATHS, int32_t, int32_t) {
  return RunFileFilter(in, out, core::kImgSrcSizing, [](Document& doc) { return core::LeaveImgSrc(doc); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlGetCharset(const char* path) {
  return RunFileValue(path, core::kCharsetSizing, -1, [](Document& doc) { return core::GetCharset(doc); });
}
VORMIK_API int32_t VORMIK_CALL fHtmlCheckAndCharset(PATHS, int32_t charset, int32_t) {
  return RunFileFilter(in, out, core::kCharsetDeclarationSizing,
                       [=](Document& doc) { return core::CheckAndCharset(doc, charset); });
}
VORMIK_API int32_t VORMIK_CALL fCheckOfficeApp(const char* path) { return CheckOfficeAppFile(path); }

VORMIK_API int32_t VORMIK_CALL fHtmlUnionHtml(FolderFileName* first, FolderFileName* second, int16_t, int16_t) {
  return UnionHtmlFiles(first == nullptr ? nullptr : first->path, second == nullptr ? nullptr : second->path);
}

}  // extern "C"
