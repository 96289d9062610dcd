/*
 * VORMIK: byte-level HTML filters.
 *
 * Each function is one filter, complete in one call: it reads the input file
 * whole, scans its markup byte by byte (no tree, no decoding), and writes the
 * transformed document to the output path or returns a value found in the
 * text. Paths are NUL-terminated strings in the process's ANSI code page (on
 * POSIX: bytes, passed as they are); the output path may name the input file.
 *
 * The filters that write a file return 1 when the output holds the result and
 * 0 when the input cannot be read, memory runs out, or the output cannot be
 * opened or written; on 0 an existing output keeps its old bytes and no new
 * file is left behind. Calls on different threads, each on its own files,
 * may run at the same time.
 *
 * Arguments named "reserved" are ignored. Where an argument is read in its
 * low 16 bits as a signed number, the comment says so.
 */
#ifndef VORMIK_H
#define VORMIK_H

#include <stdint.h>

#if defined(_WIN32)
#define VORMIK_CALL __stdcall
#if defined(VORMIK_BUILDING)
#define VORMIK_API
#else
#define VORMIK_API __declspec(dllimport)
#endif
#define VORMIK_PATH_MAX 260
#else
#define VORMIK_CALL
#define VORMIK_API __attribute__((visibility("default")))
#define VORMIK_PATH_MAX 4096
#endif

/* Codes of fHtmlGetCharset, taken by fHtmlCheckAndCharset. */
#define VORMIK_CHARSET_NONE (-1)
#define VORMIK_CHARSET_SHIFT_JIS 0
#define VORMIK_CHARSET_ISO_2022_JP 1
#define VORMIK_CHARSET_EUC_JP 2
#define VORMIK_CHARSET_UTF_8 3

/* Codes of fCheckOfficeApp. */
#define VORMIK_OFFICE_NONE 0
#define VORMIK_OFFICE_WORD 1
#define VORMIK_OFFICE_EXCEL 2
#define VORMIK_OFFICE_POWERPOINT 3

/* Kind flags of fHtmlDeleteFormInfo, one bit per form control; other bits
 * are ignored. */
#define VORMIK_FORM_INPUT 0x1
#define VORMIK_FORM_FORM 0x2
#define VORMIK_FORM_BUTTON 0x4
#define VORMIK_FORM_TEXTAREA 0x8
#define VORMIK_FORM_SELECT 0x10
#define VORMIK_FORM_OPTION 0x20
#define VORMIK_FORM_OPTGROUP 0x40
#define VORMIK_FORM_LABEL 0x80
#define VORMIK_FORM_FIELDSET 0x100
#define VORMIK_FORM_LEGEND 0x200
#define VORMIK_FORM_ALL 0x3FF

/* A file named by its full path, the record's leading member. */
typedef struct FolderFileName {
  char path[VORMIK_PATH_MAX];
} FolderFileName;

#ifdef __cplusplus
extern "C" {
#endif

/* Removes the tags of every marquee element, keeping their content. */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteMarqueeTag(const char* input, const char* output, int32_t reserved1,
                                                     int32_t reserved2);

/* Removes the tags of the form controls that `kinds` (VORMIK_FORM_ flags)
 * selects. */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteFormInfo(const char* input, const char* output, int32_t kinds,
                                                   int32_t reserved);

/* Removes image tags: mode 1 those whose source contains a listed name,
 * mode 2 those whose source contains none, any other mode all of them.
 * `names`: names separated by CR LF, not NUL-terminated; `names_length`
 * (low 16 bits, signed) its length in bytes; `mode` low 16 bits, signed. */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteImgTag(const char* input, const char* output, const char* names,
                                                 int32_t names_length, int32_t mode, int32_t reserved);

/* Removes the tags of the tables that `selection` picks by their border. */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteTableTag(const char* input, const char* output, int32_t selection,
                                                   int32_t reserved);

/* Removes the tags of the outermost tables (one pass). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteOutSideTableTag(const char* input, const char* output,
                                                          int32_t reserved1, int32_t reserved2);

/* Keeps only the tables of the body. */
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveTableOnlyTag(const char* input, const char* output, int32_t reserved1,
                                                      int32_t reserved2);

/* Lowers the column spans of rows that are wider than their table. */
VORMIK_API int32_t VORMIK_CALL fHtmlCheckColSpan(const char* input, const char* output, int32_t reserved1,
                                                 int32_t reserved2);

/* Removes the end tags that close nothing. */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteNothingEndTag(const char* input, const char* output,
                                                        int32_t reserved1, int32_t reserved2);

/* Replaces line-break tags by a marker character. Returns the marker's code
 * plus one, -1 for the marker "&#1;", or 0. */
VORMIK_API int32_t VORMIK_CALL fHtmlChangeBR(const char* input, const char* output, int32_t marker_code,
                                             int32_t use_marker, int32_t run_mode);

/* Deletes every "<br>" tag; returns 1 only when it deleted one. */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteBRTag(const char* input, const char* output, int32_t reserved1,
                                                int32_t reserved2);

/* Replaces every "&nbsp;" of the text by a space. */
VORMIK_API int32_t VORMIK_CALL fHtmlChange_nbsp(const char* input, const char* output, int32_t reserved1,
                                                int32_t reserved2);

/* Removes every section from a start marker through the next end marker.
 * The lengths are read in their low 16 bits, signed. */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteSelectCommentData(const char* input, const char* output,
                                                            const char* start_marker, int32_t start_length,
                                                            const char* end_marker, int32_t end_length,
                                                            int32_t reserved1, int32_t reserved2);

/* Keeps only the sections between the markers. */
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveSelectCommentData(const char* input, const char* output,
                                                           const char* start_marker, int32_t start_length,
                                                           const char* end_marker, int32_t end_length,
                                                           int32_t reserved1, int32_t reserved2);

/* Writes the document's links as table rows; `form` (low 16 bits, signed)
 * 0 or 1 chooses the row form. */
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveLinkTag(const char* input, const char* output, int32_t form,
                                                 int32_t reserved);

/* Writes the document's image sources as table rows. */
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveImgSrc(const char* input, const char* output, int32_t reserved1,
                                                int32_t reserved2);

/* The document's character set: a VORMIK_CHARSET_ code. */
VORMIK_API int32_t VORMIK_CALL fHtmlGetCharset(const char* path);

/* Inserts a character-set declaration for `charset` (a VORMIK_CHARSET_
 * code) where the head has none. */
VORMIK_API int32_t VORMIK_CALL fHtmlCheckAndCharset(const char* input, const char* output, int32_t charset,
                                                    int32_t reserved);

/* The office application that generated the document: a VORMIK_OFFICE_ code. */
VORMIK_API int32_t VORMIK_CALL fCheckOfficeApp(const char* path);

#ifdef __cplusplus
}
#endif

/*
 * fHtmlUnionHtml joins the second document into the first file, in front of
 * its closing html tag. Always returns 0; the first file tells the outcome.
 * Its symbol is the decorated name ?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z,
 * which a C++ compiler of the Microsoft kind gives this declaration by itself;
 * elsewhere the declaration names the symbol.
 */
#if defined(_WIN32) && !defined(_WIN64) && defined(VORMIK_BUILDING)
/* The DLL's own definition: its linker looks the export table's names up
 * with the '_' that 32-bit Windows puts in front of C names. */
#define VORMIK_UNION_SYMBOL "\"_?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z\""
#elif defined(_WIN32)
#define VORMIK_UNION_SYMBOL "\"?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z\""
#else
/* The library is linked under a stand-in name, '$' for '@', which its build
 * then rewrites to the decorated name. */
#define VORMIK_UNION_SYMBOL "\"?fHtmlUnionHtml$$YGJPAUFolderFileName$$0FF$Z\""
#endif
#if defined(_MSC_VER) && defined(__cplusplus)
VORMIK_API long VORMIK_CALL fHtmlUnionHtml(FolderFileName* first, FolderFileName* second, short reserved1,
                                           short reserved2);
#elif defined(_WIN32) || defined(VORMIK_BUILDING)
/* On Windows, without dllimport: the import library's stub of that name
 * calls the DLL (a dllimport reference would prefix a quoted name). */
#if defined(_WIN32)
#define VORMIK_UNION_API
#else
#define VORMIK_UNION_API VORMIK_API
#endif
#ifdef __cplusplus
extern "C" {
#endif
VORMIK_UNION_API int32_t VORMIK_CALL fHtmlUnionHtml(FolderFileName* first, FolderFileName* second,
                                                    int16_t reserved1, int16_t reserved2) __asm__(VORMIK_UNION_SYMBOL);
#ifdef __cplusplus
}
#endif
#else
/* ELF linkers read "@@" in a symbol name as a version tag, so a program
 * cannot name this symbol at link time; it is found in the loaded library by
 * its name instead, which dlsym takes as it is. */
#include <dlfcn.h>
static inline int32_t fHtmlUnionHtml(FolderFileName* first, FolderFileName* second, int16_t reserved1,
                                     int16_t reserved2) {
  typedef int32_t (*UnionFunction)(FolderFileName*, FolderFileName*, int16_t, int16_t);
  static UnionFunction function = 0;
  if (function == 0) {
    void* self = dlopen(0, RTLD_LAZY);
    void* symbol = self != 0 ? dlsym(self, "?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z") : 0;
    if (symbol == 0) return 0;
    *(void**)(&function) = symbol;
  }
  return function(first, second, reserved1, reserved2);
}
#endif

/*
 * The in-memory entry, for bindings in other languages: any filter on bytes
 * in memory, no file in between. It belongs to the native library only; the
 * Windows DLL exports the table above and nothing else.
 *
 * vormik_filter runs the export called `name` (its plain name, for example
 * "fHtmlDeleteMarqueeTag"; "fHtmlUnionHtml" for the union) on the document
 * of `input_length` bytes at `input`, as the export would run on a file of
 * those bytes.
 *   args   the export's integer arguments in their order, the reserved ones
 *          left out: exactly as many as it has (fHtmlDeleteImgTag: names
 *          length, mode; fHtmlChangeBR: marker code, use marker, run mode;
 *          the section filters: start length, end length; one for
 *          fHtmlDeleteFormInfo, fHtmlDeleteTableTag, fHtmlLeaveLinkTag and
 *          fHtmlCheckAndCharset; none for the others).
 *   blobs  its byte arguments in their order, `blob_lengths` their sizes:
 *          the name list of fHtmlDeleteImgTag, the start and end markers of
 *          the section filters, the second document of fHtmlUnionHtml.
 *          A length argument, read as the export reads it (low 16 bits,
 *          signed), must not exceed the size of its blob when positive.
 * A pointer may be null only when its length or count is 0; `value`,
 * `output` and `output_length` are always needed.
 *
 * On VORMIK_STATUS_OK `*value` is what the export returns and `*output`
 * holds the `*output_length` bytes that it would write (null when there are
 * none, and always for fHtmlGetCharset and fCheckOfficeApp, which write
 * nothing); the caller frees it with vormik_free. For the union they are the
 * first document's new bytes. On VORMIK_STATUS_NOT_WRITTEN the export would
 * write nothing (memory ran out, the input is too large, or by its rules)
 * and `*value` is its failure result. On the negative codes nothing ran,
 * `*value` is 0 and `*output` null.
 */
#if !defined(_WIN32)
#include <stddef.h>

#define VORMIK_STATUS_OK 0
#define VORMIK_STATUS_NOT_WRITTEN 1
#define VORMIK_STATUS_UNKNOWN_FILTER (-1)
#define VORMIK_STATUS_BAD_ARGUMENTS (-2)
#define VORMIK_STATUS_NO_MEMORY (-3)

#ifdef __cplusplus
extern "C" {
#endif

VORMIK_API int32_t vormik_filter(const char* name, const uint8_t* input, size_t input_length, const int32_t* args,
                                 size_t arg_count, const uint8_t* const* blobs, const size_t* blob_lengths,
                                 size_t blob_count, int32_t* value, uint8_t** output, size_t* output_length);

/*
 * vormik_filter also runs "GuessCharset", which is no export: the guess of
 * the document's encoding, without arguments. Its value packs the encoding
 * found (VORMIK_ENCODING_*, bits 0 to 7), how it was found (VORMIK_FOUND_*,
 * bits 8 to 15) and the encoding the document declares (bits 16 to 23;
 * VORMIK_ENCODING_NONE when it declares none); it writes nothing.
 */
#define VORMIK_ENCODING_NONE 0 /* the bytes fit no candidate */
#define VORMIK_ENCODING_ASCII 1
#define VORMIK_ENCODING_UTF_8 2
#define VORMIK_ENCODING_SHIFT_JIS 3 /* as Windows-31J */
#define VORMIK_ENCODING_EUC_JP 4
#define VORMIK_ENCODING_ISO_2022_JP 5
#define VORMIK_ENCODING_UTF_16LE 6
#define VORMIK_ENCODING_UTF_16BE 7
#define VORMIK_ENCODING_OTHER 8 /* a declared name outside these */
#define VORMIK_FOUND_DECLARED 0     /* the declaration, and the bytes agree */
#define VORMIK_FOUND_BYTES 1        /* the bytes; nothing is declared */
#define VORMIK_FOUND_CONTRADICTED 2 /* the bytes, which contradict the declaration */
#define VORMIK_FOUND_BYTE_ORDER_MARK 3

/* Frees an output of vormik_filter; null is allowed. */
VORMIK_API void vormik_free(uint8_t* output);

#ifdef __cplusplus
}
#endif
#endif /* !_WIN32 */

#endif /* VORMIK_H */
