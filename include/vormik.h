/*
 * VORMIK: byte-level HTML filters.
 *
 * Each function is one filter, complete in one call: it reads the input file
 * whole, scans its markup byte by byte (no tree, no decoding), and writes the
 * transformed document to the output path or returns a value found in the
 * text. Paths are NUL-terminated strings in the process's ANSI code page (on
 * POSIX: bytes, passed as they are); the output path may name the input file.
 *
 * Rules that hold for every export below (each block gives the rest):
 *  1. Input: a regular file, read whole. It fails the call (the export's
 *     failure result, nothing written) when it cannot be opened or read, is
 *     not a regular file (a FIFO, a device or a socket is refused at once,
 *     without blocking), is 4 GiB - 2 bytes or larger, or gives fewer bytes
 *     than its size (it shrank while read).
 *  2. Output: written with exactly the bytes the filter produces. It is
 *     grown to its new length before any byte changes, so a full disk or a
 *     failed write fails the call; then an existing output keeps its old
 *     content and size, and a file that the call created is removed. When
 *     the output names the input file itself, the result is written to a
 *     new file beside it, flushed and renamed over it (mode and owner kept).
 *     A character device, FIFO or socket as output is written as it is.
 *  3. "Writes a file" exports return 1 when the output holds the result and
 *     0 on any failure of rule 1 or 2, or when memory runs out; on 0 the
 *     output is as it was. Exceptions are named in their blocks.
 *  4. Arguments named "reserved" are ignored. Where an integer is read in
 *     its low 16 bits as a signed number, its block says so.
 *  5. Calls on different threads, each on its own files, may run at the same
 *     time. No state survives a call; the library frees all it allocates.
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

/*! fHtmlDeleteMarqueeTag():
 *  Removes the opening and end tags of every marquee element; their content
 *  stays. An opening tag is "<marquee" (any letter case, anything after the
 *  name) up to its '>', an end tag exactly "</marquee>"; tags inside
 *  comments are left alone; nested marquees go from the outside in. Tags
 *  that do not pair stay.
 * @return 1 when `output` holds the result, 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteMarqueeTag(const char* input, const char* output, int32_t reserved1,
                                                     int32_t reserved2);

/*! fHtmlDeleteFormInfo():
 *  Removes the tags of the form controls that `kinds` selects: an OR of
 *  VORMIK_FORM_ flags (bits 0 to 9; other bits are ignored). With no flag
 *  set the document is written unchanged.
 * @return 1 when `output` holds the result, 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteFormInfo(const char* input, const char* output, int32_t kinds,
                                                   int32_t reserved);

/*! fHtmlDeleteImgTag():
 *  Removes image tags, chosen by `mode` (low 16 bits, signed):
 *    1  those whose source value contains one of the listed names;
 *    2  those whose source value contains none of them (those without a
 *       source value included);
 *    any other value: all of them, and `names` is not read.
 *  `names`: the names separated by CR LF, not NUL-terminated, of
 *  `names_length` bytes (low 16 bits, signed, 0 to 32767); it may be null
 *  when that length is 0.
 * @return 1 when `output` holds the result; 0 on failure (rule 3), and in
 *         modes 1 and 2 when `names_length` reads as negative (nothing is
 *         written). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteImgTag(const char* input, const char* output, const char* names,
                                                 int32_t names_length, int32_t mode, int32_t reserved);

/*! fHtmlDeleteTableTag():
 *  Removes the tags of the tables that `selection` picks by their border:
 *  bit 0 (1) those with border=0, bit 1 (2) those with no border setting,
 *  3 both; other bits are ignored. With 0 the document is written
 *  unchanged.
 * @return 1 when `output` holds the result, 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteTableTag(const char* input, const char* output, int32_t selection,
                                                   int32_t reserved);

/*! fHtmlDeleteOutSideTableTag():
 *  Removes the start and end tags of every outermost table (one not nested
 *  in another), wherever it stands, in one pass; everything else stays,
 *  the tags of nested tables included.
 * @return 1 when `output` holds the result, 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteOutSideTableTag(const char* input, const char* output,
                                                          int32_t reserved1, int32_t reserved2);

/*! fHtmlLeaveTableOnlyTag():
 *  Keeps, inside the body, only its outermost tables (each from its start
 *  tag to its matching end tag) and drops everything else of the body;
 *  what precedes the body, its start tag, and all from its end tag on stay.
 * @return 1 when `output` holds the result, 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveTableOnlyTag(const char* input, const char* output, int32_t reserved1,
                                                      int32_t reserved2);

/*! fHtmlCheckColSpan():
 *  Narrows table rows that are wider than their table (its column
 *  definitions, or else its first row): in such a row the first "colspan"
 *  value is lowered by the excess, rewritten in place and padded with
 *  spaces, so the document keeps its length. Values are 32-bit signed
 *  numbers that wrap around.
 *  `input` is opened for reading and writing: it must exist and be
 *  writable, or the call fails.
 * @return 1 when `output` holds the result, 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlCheckColSpan(const char* input, const char* output, int32_t reserved1,
                                                 int32_t reserved2);

/*! fHtmlDeleteNothingEndTag():
 *  Removes every end tag of a known element that closes nothing: one met
 *  where no opening tag of the same element is open (each element keeps its
 *  own count). Opening tags and unknown elements are never touched.
 * @return 1 when `output` holds the result, 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteNothingEndTag(const char* input, const char* output,
                                                        int32_t reserved1, int32_t reserved2);

/*! fHtmlChangeBR():
 *  Replaces line-break tags by a marker character. The output file is
 *  written whenever the input loads, whatever the result.
 *  `use_marker` (low 16 bits): nonzero takes the marker from `marker_code`
 *  (low 16 bits: 0 to 80 a character of the marker alphabet, 0xFFFF the
 *  text "&#1;"; any other value chooses by itself); zero chooses by itself
 *  the first character of the alphabet that the text lacks.
 *  `run_mode` (low 16 bits): 1 a run of line-break tags becomes one marker;
 *  2 a lone tag becomes the marker and a run one "<br>"; any other value
 *  replaces every tag.
 * @return the marker's code plus one (1 to 81), or -1 for "&#1;", when the
 *         output was written and at least one tag became the marker; 0 on
 *         failure (rule 3), or when no tag became a marker (the output is
 *         still written then). */
VORMIK_API int32_t VORMIK_CALL fHtmlChangeBR(const char* input, const char* output, int32_t marker_code,
                                             int32_t use_marker, int32_t run_mode);

/*! fHtmlDeleteBRTag():
 *  Deletes every "<br>" tag (any letter case).
 * @return 1 when `output` holds the result and at least one "<br>" was
 *         deleted; 0 on failure (rule 3), or when the document holds none
 *         (the output is still written then, unchanged). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteBRTag(const char* input, const char* output, int32_t reserved1,
                                                int32_t reserved2);

/*! fHtmlChange_nbsp():
 *  Replaces every "&nbsp;" entity of the document's text by one space.
 * @return 1 when `output` holds the result, whether or not anything was
 *         replaced; 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlChange_nbsp(const char* input, const char* output, int32_t reserved1,
                                                int32_t reserved2);

/*! fHtmlDeleteSelectCommentData():
 *  Removes every section from a start marker through the next end marker,
 *  the markers included. The markers are any bytes, not NUL-terminated,
 *  compared byte for byte; `start_length` and `end_length` are their
 *  lengths (low 16 bits, signed, 1 to 32767). Finding no section is no
 *  failure.
 * @return 1 when `output` holds the result; 0 on failure (rule 3), or when
 *         a length is 0 or reads as negative (nothing is written). */
VORMIK_API int32_t VORMIK_CALL fHtmlDeleteSelectCommentData(const char* input, const char* output,
                                                            const char* start_marker, int32_t start_length,
                                                            const char* end_marker, int32_t end_length,
                                                            int32_t reserved1, int32_t reserved2);

/*! fHtmlLeaveSelectCommentData():
 *  Keeps only the sections between a start marker and the next end marker;
 *  the arguments and the result are those of fHtmlDeleteSelectCommentData. */
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveSelectCommentData(const char* input, const char* output,
                                                           const char* start_marker, int32_t start_length,
                                                           const char* end_marker, int32_t end_length,
                                                           int32_t reserved1, int32_t reserved2);

/*! fHtmlLeaveLinkTag():
 *  Writes the document's links as table rows, in `form` (low 16 bits,
 *  signed): 0 the whole link in one cell, 1 its address and its content in
 *  two. A document without links gives an empty output.
 * @return 1 when `output` holds the rows; 0 on failure (rule 3), or when
 *         `form` is neither 0 nor 1 (nothing is written). */
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveLinkTag(const char* input, const char* output, int32_t form,
                                                 int32_t reserved);

/*! fHtmlLeaveImgSrc():
 *  Writes the document's image sources as table rows. A document without
 *  images gives an empty output.
 * @return 1 when `output` holds the rows, 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlLeaveImgSrc(const char* input, const char* output, int32_t reserved1,
                                                int32_t reserved2);

/*! fHtmlGetCharset():
 *  Reads the character set that the document at `path` declares (a meta
 *  charset, quoted or not), or failing that guesses it from its bytes.
 *  Writes nothing.
 * @return a VORMIK_CHARSET_ code: 0 to 3 for the set found,
 *         VORMIK_CHARSET_NONE (-1) when none is recognised or the file
 *         cannot be read (rule 1). */
VORMIK_API int32_t VORMIK_CALL fHtmlGetCharset(const char* path);

/*! fHtmlCheckAndCharset():
 *  When no meta tag of the head mentions "charset" and the document has a
 *  "<head>" tag, replaces every "<head>" tag by a head tag followed by a
 *  meta tag declaring `charset` (low 16 bits, signed: a VORMIK_CHARSET_
 *  code 0 to 3; any other value, -1 included, declares an empty name);
 *  otherwise writes the document unchanged. An existing declaration is not
 *  checked.
 * @return 1 when `output` holds the result, whether or not a declaration
 *         was inserted; 0 on failure (rule 3). */
VORMIK_API int32_t VORMIK_CALL fHtmlCheckAndCharset(const char* input, const char* output, int32_t charset,
                                                    int32_t reserved);

/*! fCheckOfficeApp():
 *  Tells which office application generated the document at `path`, from
 *  its markup. Writes nothing.
 * @return a VORMIK_OFFICE_ code: 1 word processor, 2 spreadsheet,
 *         3 presentation; VORMIK_OFFICE_NONE (0) when none is recognised or
 *         the file cannot be read (rule 1). */
VORMIK_API int32_t VORMIK_CALL fCheckOfficeApp(const char* path);

#ifdef __cplusplus
}
#endif

/*! fHtmlUnionHtml():
 *  Joins the second document into the first file: the part of `second`
 *  from its first "<head" (at byte 1 or later) up to its "</html>" goes in
 *  front of the first document's closing html tag (at its end when it has
 *  none), and the first file is rewritten and cut at the joined length.
 *  `first`: an existing, writable file; `second`: an existing file, only
 *  read. Nothing is written when `second` is empty or has no such "<head",
 *  or when a file cannot be read or memory runs out; a failed write leaves
 *  the first file as it was (rule 2).
 * @return 0 in every case: the first file tells the outcome.
 *
 * Its symbol is the decorated name ?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z,
 * which a C++ compiler of the Microsoft kind gives this declaration by itself;
 * elsewhere the declaration names the symbol.
 */
/* A symbol name as an asm label: gcc writes the label into its assembly as
 * it stands, so a name that is no plain identifier goes in quotes; clang
 * takes the label as the name itself and quotes it where it must. */
#if defined(__clang__)
#define VORMIK_SYMBOL_NAME(name) name
#else
#define VORMIK_SYMBOL_NAME(name) "\"" name "\""
#endif
#if defined(_WIN32) && !defined(_WIN64) && defined(VORMIK_BUILDING)
/* The DLL's own definition: its linker looks the export table's names up
 * with the '_' that 32-bit Windows puts in front of C names. */
#define VORMIK_UNION_SYMBOL VORMIK_SYMBOL_NAME("_?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z")
#elif defined(_WIN32)
#define VORMIK_UNION_SYMBOL VORMIK_SYMBOL_NAME("?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z")
#else
/* The library is linked under a stand-in name, '$' for '@', which its build
 * then rewrites to the decorated name. */
#define VORMIK_UNION_SYMBOL VORMIK_SYMBOL_NAME("?fHtmlUnionHtml$$YGJPAUFolderFileName$$0FF$Z")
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
#endif
/* Elsewhere (ELF), a program cannot name the decorated symbol at link time:
 * ELF linkers read "@@" in a symbol name as a version tag. vormik_union.h
 * declares fHtmlUnionHtml as a call that finds the symbol in the loaded
 * library; the in-memory entry below runs the union too. */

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

/*
 * vormik_run_steps runs several exports one after the other on the document
 * of `input_length` bytes at `input`, each on the exact output of the one
 * before, as chained vormik_filter calls would, with the same bytes and
 * values; the document is loaded once and only the last output is copied
 * out. Step i is `steps[i]`: an export's plain name and its integer and
 * byte arguments, given and checked exactly as vormik_filter takes them.
 * Every export that writes a file is a step, except fHtmlUnionHtml (the
 * detections and the non-exports are no steps either). In a step of
 * fHtmlCheckAndCharset the charset VORMIK_CHARSET_FOUND declares the one
 * that fHtmlGetCharset finds in that step's document, VORMIK_CHARSET_GUESSED
 * the one that "GuessCharset" finds among the four codes; a document where
 * that finds none stays as it is, with the value -1.
 * `values` has room for `step_count` values; `failed_step`, `output` and
 * `output_length` are always needed; `steps` and `values` may be null only
 * when `step_count` is 0 (the output is then the input).
 *
 * On VORMIK_STATUS_OK `values[i]` is what step i's export returns, `*output`
 * holds the `*output_length` bytes of the last step (null when none), freed
 * with vormik_free, and `*failed_step` is `step_count`. On
 * VORMIK_STATUS_NOT_WRITTEN step `*failed_step` (from 0) would write nothing,
 * as its own call would not: the steps before it have their values, the
 * others 0. On VORMIK_STATUS_UNKNOWN_FILTER (a name that is no step) and
 * VORMIK_STATUS_BAD_ARGUMENTS nothing ran and `*failed_step` names the step
 * refused (`step_count` when the call's own arguments are at fault); on
 * VORMIK_STATUS_NO_MEMORY nothing is returned. On every negative code the
 * values are 0 and `*output` null.
 */
#define VORMIK_CHARSET_FOUND (-2)
#define VORMIK_CHARSET_GUESSED (-3)

typedef struct VormikStep {
  const char* name;
  const int32_t* args;
  size_t arg_count;
  const uint8_t* const* blobs;
  const size_t* blob_lengths;
  size_t blob_count;
} VormikStep;

VORMIK_API int32_t vormik_run_steps(const uint8_t* input, size_t input_length, const VormikStep* steps,
                                    size_t step_count, int32_t* values, size_t* failed_step, uint8_t** output,
                                    size_t* output_length);

/* Frees an output of vormik_filter or vormik_run_steps; null is allowed. */
VORMIK_API void vormik_free(uint8_t* output);

/*
 * Held outputs: calls that leave their output where the library made it and
 * hand out a read-only view of it, instead of copying it into a block for
 * the caller; and a run that reads its document straight from an open file.
 * Each thread holds at most one output: the last held call's.
 *
 * vormik_run_steps_fd is vormik_run_steps on the regular file open for
 * reading at descriptor `fd`: the file is read whole, from its first byte,
 * straight into the thread's document buffer (no copy in between); the
 * descriptor stays open, positioned at the end of what was read. Steps,
 * `values` and `failed_step` are given, checked and set as vormik_run_steps
 * sets them, and the steps are checked before anything is read;
 * `input_length` (may be null) receives the bytes read. On
 * VORMIK_STATUS_READ_FAILED nothing ran (the values are 0, `*failed_step` is
 * `step_count`): `fd` is no open descriptor, is not open for reading, is no
 * regular file (a FIFO, device or socket is refused without being read), the
 * file is 4 GiB - 2 bytes or larger, a read fails, or it gives fewer bytes
 * than the file's size (it shrank while read): a short read is never taken
 * for the document. Memory that runs out while the document is loaded is
 * VORMIK_STATUS_NO_MEMORY.
 *
 * vormik_filter_held is vormik_filter, its output held instead of copied
 * out; `value` is always needed.
 *
 * vormik_held_output gives the output of the last held call on this thread:
 * on VORMIK_STATUS_OK `*output` points at its `*output_length` bytes (null
 * when there are none), read-only, valid until the next held call on this
 * thread, vormik_release_held or the end of the thread; the caller never
 * frees it. VORMIK_STATUS_NOT_WRITTEN (null, 0) when that call wrote nothing
 * or failed, or when no output is held; VORMIK_STATUS_BAD_ARGUMENTS when a
 * pointer is null. Other calls of the library leave a held output alone.
 *
 * vormik_release_held gives the held output's memory back at once (the next
 * held call does it too).
 */
#define VORMIK_STATUS_READ_FAILED (-5)

VORMIK_API int32_t vormik_run_steps_fd(int fd, const VormikStep* steps, size_t step_count, int32_t* values,
                                       size_t* failed_step, size_t* input_length);
VORMIK_API int32_t vormik_filter_held(const char* name, const uint8_t* input, size_t input_length,
                                      const int32_t* args, size_t arg_count, const uint8_t* const* blobs,
                                      const size_t* blob_lengths, size_t blob_count, int32_t* value);
VORMIK_API int32_t vormik_held_output(const uint8_t** output, size_t* output_length);
VORMIK_API void vormik_release_held(void);

/*
 * The facts of the filters' option words and the steps of a run, for
 * bindings that turn words into the arguments above (vormik.hpp gives the
 * same to C++).
 *
 * vormik_marker_alphabet: the 81 characters of fHtmlChangeBR's marker
 * alphabet, NUL-terminated; code k is character k. VORMIK_MARKER_ENTITY is
 * the code of the text "&#1;".
 *
 * vormik_words: the words of one table with their values, in the order of
 * the values, `*count` of them: "form-kinds" (VORMIK_FORM_ flags, "all"
 * last), "borders" (fHtmlDeleteTableTag's selection bits), "charsets" (the
 * VORMIK_CHARSET_ codes 0 to 3), "runs" (fHtmlChangeBR's run modes),
 * "link-forms" (fHtmlLeaveLinkTag's forms). Null, with `*count` 0, for
 * another name.
 *
 * vormik_parse_steps: reads the steps of a run, "STEP,STEP,...", where a
 * STEP is NAME, then optionally "=VALUE" (the main option's value), then any
 * number of ":OPTION=VALUE" or ":OPTION" (a flag). On VORMIK_STATUS_OK
 * `*parsed` holds fields, each one letter, its length in decimal, ':' and
 * its bytes: 'S' a step's name, 'V' its value, 'O' an option's name, 'A'
 * that option's value (each only when written). On VORMIK_STATUS_SYNTAX it
 * holds the reason instead.
 *
 * vormik_list_items: the items of a list separated by ',' or '+', empty ones
 * left out, as 'I' fields.
 *
 * vormik_unescape: a marker as written in a step, its escapes \\, \n,
 * \r, \t, \0 and \xHH turned into bytes; on VORMIK_STATUS_SYNTAX the
 * reason instead.
 *
 * Their outputs are freed with vormik_free (null when empty).
 */
#define VORMIK_MARKER_ENTITY 0xFFFF
#define VORMIK_STATUS_SYNTAX (-4)

typedef struct VormikWord {
  const char* word;
  int32_t value;
} VormikWord;

VORMIK_API const char* vormik_marker_alphabet(void);
VORMIK_API const VormikWord* vormik_words(const char* table, size_t* count);
VORMIK_API int32_t vormik_parse_steps(const char* text, size_t text_length, uint8_t** parsed,
                                      size_t* parsed_length);
VORMIK_API int32_t vormik_list_items(const char* text, size_t text_length, uint8_t** items, size_t* items_length);
VORMIK_API int32_t vormik_unescape(const char* text, size_t text_length, uint8_t** bytes, size_t* bytes_length);

#ifdef __cplusplus
}
#endif
#endif /* !_WIN32 */

#endif /* VORMIK_H */
