/*
 * A host of VORMIK, as a program written in another language uses it: it
 * declares every export itself (no project header), loads the library at
 * run time, finds each export by name and calls it through a pointer of its
 * own signature.
 *
 * Built twice from this one file: for 32-bit Windows (LoadLibraryA,
 * GetProcAddress, stdcall, run under Wine on VORMIK.dll) and natively
 * (dlopen, dlsym, on libvormik.so). Both make the same calls in the same
 * order and write the same log, so that the two runs compare byte for byte.
 *
 * On Windows every call goes through a trampoline that measures how many
 * bytes of arguments the export took off the stack; a count other than the
 * signature's is a failure (exit 3), never left to luck.
 *
 * usage: host run LIBRARY EXPORT INPUT_LIST OUTPUT_DIR
 *        host threads LIBRARY EXPORT INPUT_LIST OUTPUT_DIR
 *        host selfcheck LIBRARY MISSING_PATH
 *   run: calls EXPORT (or "all") with its variants on every input named in
 *   INPUT_LIST (one path a line), writes each output as OUTPUT_DIR/NNNNNN.out
 *   and one log line per call to OUTPUT_DIR/results.txt.
 *   threads: the same on four threads at once, into OUTPUT_DIR/t0 to t3.
 *   selfcheck: calls through deliberately wrong signatures and exits 0 only
 *   when the trampoline caught every one.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#define HOST_CALL __stdcall
#define PATH_ROOM 260
#else
#include <dlfcn.h>
#include <pthread.h>
#define HOST_CALL
#define PATH_ROOM 4096
#endif

/* ---- the host's own declarations of the exports ------------------------- */

typedef struct HostFolderFileName {
  char path[PATH_ROOM];
} HostFolderFileName;

typedef int32_t(HOST_CALL* PathsFn)(const char*, const char*, int32_t, int32_t);
typedef int32_t(HOST_CALL* ImgFn)(const char*, const char*, const char*, int32_t, int32_t, int32_t);
typedef int32_t(HOST_CALL* BreakFn)(const char*, const char*, int32_t, int32_t, int32_t);
typedef int32_t(HOST_CALL* MarkerFn)(const char*, const char*, const char*, int32_t, const char*, int32_t, int32_t,
                                     int32_t);
typedef int32_t(HOST_CALL* PathFn)(const char*);
typedef int32_t(HOST_CALL* UnionFn)(HostFolderFileName*, HostFolderFileName*, int16_t, int16_t);

enum Shape { kPaths, kImg, kBreak, kMarker, kPath, kUnion };

/* 32-bit argument slots that each signature pushes. */
static const int kSlots[] = {4, 6, 5, 8, 1, 4};

typedef struct Export {
  const char* name;
  enum Shape shape;
} Export;

enum {
  kMarquee, kFormInfo, kImgTag, kTableTag, kOutSideTable, kTableOnly, kColSpan, kUnionHtml, kNothingEnd,
  kChangeBR, kDeleteBR, kNbsp, kDeleteSelect, kLeaveSelect, kLinkTag, kImgSrc, kGetCharset, kCheckAndCharset,
  kOfficeApp, kExportCount
};

static const Export kExports[kExportCount] = {
    {"fHtmlDeleteMarqueeTag", kPaths},
    {"fHtmlDeleteFormInfo", kPaths},
    {"fHtmlDeleteImgTag", kImg},
    {"fHtmlDeleteTableTag", kPaths},
    {"fHtmlDeleteOutSideTableTag", kPaths},
    {"fHtmlLeaveTableOnlyTag", kPaths},
    {"fHtmlCheckColSpan", kPaths},
    {"?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z", kUnion},
    {"fHtmlDeleteNothingEndTag", kPaths},
    {"fHtmlChangeBR", kBreak},
    {"fHtmlDeleteBRTag", kPaths},
    {"fHtmlChange_nbsp", kPaths},
    {"fHtmlDeleteSelectCommentData", kMarker},
    {"fHtmlLeaveSelectCommentData", kMarker},
    {"fHtmlLeaveLinkTag", kPaths},
    {"fHtmlLeaveImgSrc", kPaths},
    {"fHtmlGetCharset", kPath},
    {"fHtmlCheckAndCharset", kPaths},
    {"fCheckOfficeApp", kPath},
};

/* Names that the library must not export: the forms a careless build gives. */
static const char* const kAbsent[] = {
    "fHtmlUnionHtml", "_fHtmlDeleteMarqueeTag@16", "fHtmlDeleteMarqueeTag@16", "_fHtmlGetCharset@4",
    "DllMain", "DllMain@12", "_DllMain@12",
};

static void* exports_found[kExportCount];

/* ---- the stack check ------------------------------------------------------ */

/* Set while several threads call at once: the trampoline is one per
 * process, so those calls go straight to the exports (the single-threaded
 * runs check their stacks). */
static int direct_calls;

#if defined(_WIN32)
/* The trampoline is entered by the host's own stdcall call, with the return
 * address on top and the arguments above it, and calls the export on those
 * same arguments. When the export returns, the stack pointer tells how many
 * bytes it removed; the trampoline then removes what the host's signature
 * pushed and returns to the host, so a wrong count is reported, not run on. */
void* volatile trampoline_target;
volatile uint32_t trampoline_return;
volatile uint32_t trampoline_args;
volatile uint32_t trampoline_after;
volatile uint32_t trampoline_pushed;
extern char vormik_trampoline[];
__asm__(
    ".text\n"
    ".globl _vormik_trampoline\n"
    "_vormik_trampoline:\n"
    "  popl _trampoline_return\n"
    "  movl %esp, _trampoline_args\n"
    "  call *_trampoline_target\n"
    "  movl %esp, _trampoline_after\n"
    "  movl _trampoline_args, %esp\n"
    "  addl _trampoline_pushed, %esp\n"
    "  jmp *_trampoline_return\n");

static void* Checked(void* function, int slots) {
  if (direct_calls) return function;
  trampoline_target = function;
  trampoline_pushed = (uint32_t)slots * 4u;
  trampoline_after = 0;
  return (void*)vormik_trampoline;
}

/* Bytes that the last call's export took off the stack. */
static uint32_t Popped(void) { return trampoline_after - trampoline_args; }
#else
static void* Checked(void* function, int slots) {
  (void)slots;
  return function;
}
#endif

static int stack_faults;

/* Records a stack mismatch of the call just made. */
static void CheckStack(const char* name, int slots) {
#if defined(_WIN32)
  if (!direct_calls && Popped() != (uint32_t)slots * 4u) {
    fprintf(stderr, "host: stack mismatch: %s took %u bytes of arguments, its signature pushes %u\n", name,
            (unsigned)Popped(), (unsigned)slots * 4u);
    ++stack_faults;
  }
#else
  (void)name;
  (void)slots;
#endif
}

/* The path as this host names it: on Windows an absolute POSIX path is
 * reached through Wine's drive Z:, with Windows separators. */
static void HostPath(const char* path, char* out, size_t room) {
#if defined(_WIN32)
  snprintf(out, room, "%s%s", path[0] == '/' ? "Z:" : "", path);
  for (char* p = out; *p != '\0'; ++p) {
    if (*p == '/') *p = '\\';
  }
#else
  snprintf(out, room, "%s", path);
#endif
}

/* ---- loading -------------------------------------------------------------- */

#if defined(_WIN32)
static HMODULE library;
static int Load(const char* path) { return (library = LoadLibraryA(path)) != NULL; }
static void* Find(const char* name) { return (void*)GetProcAddress(library, name); }
#else
static void* library;
static int Load(const char* path) { return (library = dlopen(path, RTLD_NOW | RTLD_LOCAL)) != NULL; }
static void* Find(const char* name) { return dlsym(library, name); }
#endif

static int LoadAll(const char* library_path) {
  char path[PATH_ROOM];
  HostPath(library_path, path, sizeof path);
  if (!Load(path)) {
    fprintf(stderr, "host: cannot load %s\n", path);
    return 0;
  }
  for (int e = 0; e < kExportCount; ++e) {
    exports_found[e] = Find(kExports[e].name);
    if (exports_found[e] == NULL) {
      fprintf(stderr, "host: %s does not export %s\n", path, kExports[e].name);
      return 0;
    }
  }
  for (size_t a = 0; a < sizeof kAbsent / sizeof kAbsent[0]; ++a) {
    if (Find(kAbsent[a]) != NULL) {
      fprintf(stderr, "host: %s exports %s, which is no export of the library\n", path, kAbsent[a]);
      return 0;
    }
  }
  return 1;
}

/* ---- paths and files ------------------------------------------------------ */

/* Size of a file, or -1 when there is none (a folder is no file). */
static long FileSize(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (long)st.st_size;
}

static int CopyFile_(const char* from, const char* to) {
  if (FileSize(from) < 0) return 0;
  FILE* in = fopen(from, "rb");
  if (in == NULL) return 0;
  FILE* out = fopen(to, "wb");
  if (out == NULL) {
    fclose(in);
    return 0;
  }
  char block[65536];
  size_t got = 0;
  int ok = 1;
  while ((got = fread(block, 1, sizeof block, in)) > 0) ok = ok && fwrite(block, 1, got, out) == got;
  fclose(in);
  return fclose(out) == 0 && ok;
}

/* An output that exists before the call, longer than any result of `input`:
 * the call must cut it to the result's length. */
static int Prefill(const char* input, const char* to) {
  long size = FileSize(input);
  FILE* out = fopen(to, "wb");
  if (out == NULL) return 0;
  for (long i = 0; i < (size < 0 ? 0 : 2 * size) + 4099; ++i) fputc('x', out);
  return fclose(out) == 0;
}

/* ---- the calls ------------------------------------------------------------ */

enum Prep {
  kFresh,     /* the output does not exist */
  kInPlace,   /* the output is a copy of the input, and both paths name it */
  kLonger,    /* the output exists and is longer than the result */
  kNoFolder,  /* the output lies in a folder that does not exist */
};

typedef struct Variant {
  int export_index;
  int32_t a, b, c;           /* the integer arguments, in the order of the shape */
  const char* first_marker;  /* name list, or start marker */
  int32_t first_length;
  const char* second_marker; /* end marker */
  int32_t second_length;
  enum Prep prep;
} Variant;

#define NAMES "logo\r\nbanner.gif\r\n.png\r\nspacer"
#define NAMES_LENGTH ((int32_t)(sizeof NAMES - 1))
#define MARKER(s) s, (int32_t)(sizeof s - 1)

/* Representative arguments for each export: every flag and mode that the
 * filters tell apart, with junk in the reserved and the ignored high bits. */
static const Variant kVariants[] = {
    {kMarquee, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kMarquee, 0x7EADBEEF, -1, 0, NULL, 0, NULL, 0, kInPlace},
    {kMarquee, 0, 0, 0, NULL, 0, NULL, 0, kLonger},
    {kMarquee, 0, 0, 0, NULL, 0, NULL, 0, kNoFolder},
    {kFormInfo, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kFormInfo, 0x1, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kFormInfo, 0x32, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kFormInfo, 0x3C4, 0, 0, NULL, 0, NULL, 0, kLonger},
    {kFormInfo, (int32_t)0xFFFFFFFF, 7, 0, NULL, 0, NULL, 0, kFresh},
    {kImgTag, 0, 0, 0, NAMES, NAMES_LENGTH, NULL, 0, kFresh},
    {kImgTag, 1, 0, 0, NAMES, NAMES_LENGTH, NULL, 0, kFresh},
    {kImgTag, 2, 0, 0, NAMES, NAMES_LENGTH, NULL, 0, kInPlace},
    {kImgTag, 0x10001, 0, 0, NAMES, NAMES_LENGTH | 0x70000, NULL, 0, kFresh},
    {kImgTag, 1, 0, 0, NAMES, 0, NULL, 0, kFresh},
    {kImgTag, 2, 0, 0, NAMES, (int32_t)0xFFFF, NULL, 0, kFresh},
    {kTableTag, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kTableTag, 1, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kTableTag, 2, 0, 0, NULL, 0, NULL, 0, kLonger},
    {kTableTag, 3, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kTableTag, (int32_t)0xFFFFFFFC, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kOutSideTable, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kTableOnly, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kColSpan, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kColSpan, 0, 0, 0, NULL, 0, NULL, 0, kLonger},
    {kUnionHtml, 0, 0, 0, NULL, 0, NULL, 0, kInPlace},
    {kNothingEnd, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kChangeBR, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kChangeBR, 0, 0, 1, NULL, 0, NULL, 0, kFresh},
    {kChangeBR, 0, 0, 2, NULL, 0, NULL, 0, kFresh},
    {kChangeBR, 5, 1, 0, NULL, 0, NULL, 0, kFresh},
    {kChangeBR, 0xFFFF, 1, 1, NULL, 0, NULL, 0, kLonger},
    {kChangeBR, 80, 0x10000, 0x20002, NULL, 0, NULL, 0, kFresh},
    {kChangeBR, 81, 1, 2, NULL, 0, NULL, 0, kFresh},
    {kChangeBR, 0x10003, 1, 0, NULL, 0, NULL, 0, kInPlace},
    {kDeleteBR, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kNbsp, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kDeleteSelect, 0, 0, 0, MARKER("<!--"), MARKER("-->"), kFresh},
    {kDeleteSelect, 0, 0, 0, MARKER("<script"), MARKER("</script>"), kLonger},
    {kDeleteSelect, 0, 0, 0, MARKER("<"), MARKER(">"), kFresh},
    {kDeleteSelect, 0, 0, 0, MARKER("<!--"), "-->", 0, kFresh},
    {kLeaveSelect, 0, 0, 0, MARKER("<!--"), MARKER("-->"), kFresh},
    {kLeaveSelect, 0, 0, 0, MARKER("<table"), MARKER("</table>"), kInPlace},
    {kLeaveSelect, 0, 0, 0, MARKER("<a "), "</a>", (int32_t)0xFFFF, kFresh},
    {kLinkTag, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kLinkTag, 1, 0, 0, NULL, 0, NULL, 0, kLonger},
    {kLinkTag, 2, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kLinkTag, 0x10000, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kImgSrc, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kGetCharset, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kCheckAndCharset, -1, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kCheckAndCharset, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kCheckAndCharset, 1, 0, 0, NULL, 0, NULL, 0, kLonger},
    {kCheckAndCharset, 2, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kCheckAndCharset, 0x10003, 0, 0, NULL, 0, NULL, 0, kInPlace},
    {kCheckAndCharset, 9, 0, 0, NULL, 0, NULL, 0, kFresh},
    {kOfficeApp, 0, 0, 0, NULL, 0, NULL, 0, kFresh},
};

static int32_t Call(const Variant* v, const char* in, const char* out, const char* second) {
  const Export* e = &kExports[v->export_index];
  const int slots = kSlots[e->shape];
  void* f = Checked(exports_found[v->export_index], slots);
  int32_t result = 0;
  switch (e->shape) {
    case kPaths:
      result = ((PathsFn)f)(in, out, v->a, v->b);
      break;
    case kImg:
      result = ((ImgFn)f)(in, out, v->first_marker, v->first_length, v->a, v->b);
      break;
    case kBreak:
      result = ((BreakFn)f)(in, out, v->a, v->b, v->c);
      break;
    case kMarker:
      result = ((MarkerFn)f)(in, out, v->first_marker, v->first_length, v->second_marker, v->second_length, v->a,
                             v->b);
      break;
    case kPath:
      result = ((PathFn)f)(in);
      break;
    case kUnion: {
      HostFolderFileName first, other;
      snprintf(first.path, sizeof first.path, "%s", out);
      snprintf(other.path, sizeof other.path, "%s", second);
      result = ((UnionFn)f)(&first, &other, (int16_t)v->a, (int16_t)v->b);
      break;
    }
  }
  CheckStack(e->name, slots);
  return result;
}

/* ---- the run -------------------------------------------------------------- */

static char** ReadList(const char* path, int* count) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return NULL;
  char** lines = NULL;
  int n = 0, room = 0;
  char line[4096];
  while (fgets(line, sizeof line, f) != NULL) {
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] == '\0') continue;
    if (n == room) {
      room = room == 0 ? 256 : 2 * room;
      lines = (char**)realloc(lines, (size_t)room * sizeof *lines);
      if (lines == NULL) exit(2);
    }
    lines[n] = (char*)malloc(strlen(line) + 1);
    if (lines[n] == NULL) exit(2);
    strcpy(lines[n++], line);
  }
  fclose(f);
  *count = n;
  return lines;
}

static void LogArguments(FILE* log, const Variant* v) {
  switch (kExports[v->export_index].shape) {
    case kPaths: fprintf(log, "(%#x, %#x)", (unsigned)v->a, (unsigned)v->b); break;
    case kBreak: fprintf(log, "(%#x, %#x, %#x)", (unsigned)v->a, (unsigned)v->b, (unsigned)v->c); break;
    case kImg: fprintf(log, "(list %#x, mode %#x)", (unsigned)v->first_length, (unsigned)v->a); break;
    case kMarker:
      fprintf(log, "(\"%s\" %#x, \"%s\" %#x)", v->first_marker, (unsigned)v->first_length,
              v->second_marker == NULL ? "" : v->second_marker, (unsigned)v->second_length);
      break;
    case kPath:
    case kUnion: fprintf(log, "()"); break;
  }
}

static const char* const kPrepNames[] = {"fresh", "in-place", "longer", "no-folder"};

static int Run(const char* export_name, const char* list_path, const char* out_dir) {
  int inputs = 0;
  char list_file[PATH_ROOM];
  HostPath(list_path, list_file, sizeof list_file);
  char** list = ReadList(list_file, &inputs);
  if (list == NULL) {
    fprintf(stderr, "host: cannot read %s\n", list_path);
    return 2;
  }
  char log_path[PATH_ROOM];
  char dir[PATH_ROOM - 40]; /* room for the names of the files in it */
  HostPath(out_dir, dir, sizeof dir);
  snprintf(log_path, sizeof log_path, "%s/results.txt", dir);
  FILE* log = fopen(log_path, "wb");
  if (log == NULL) {
    fprintf(stderr, "host: cannot write %s\n", log_path);
    return 2;
  }
  unsigned id = 0;
  int matched = 0;
  for (size_t k = 0; k < sizeof kVariants / sizeof kVariants[0]; ++k) {
    const Variant* v = &kVariants[k];
    const char* name = kExports[v->export_index].name;
    if (strcmp(export_name, "all") != 0 && strcmp(export_name, name) != 0) continue;
    matched = 1;
    for (int i = 0; i < inputs; ++i, ++id) {
      char in[PATH_ROOM], second[PATH_ROOM], out[PATH_ROOM];
      HostPath(list[i], in, sizeof in);
      HostPath(list[(i + 1) % inputs], second, sizeof second);
      if (v->prep == kNoFolder) {
        snprintf(out, sizeof out, "%s/no-such-folder/%06u.out", dir, id);
      } else {
        snprintf(out, sizeof out, "%s/%06u.out", dir, id);
      }
      if (v->prep == kInPlace) CopyFile_(in, out);
      if (v->prep == kLonger) Prefill(in, out);
      const int reads_only = kExports[v->export_index].shape == kPath;
      const int32_t result = Call(v, v->prep == kInPlace && !reads_only ? out : in, out, second);
      fprintf(log, "%06u %s ", id, name);
      LogArguments(log, v);
      fprintf(log, " %s %s -> %ld, output %ld\n", kPrepNames[v->prep], list[i], (long)result, FileSize(out));
    }
  }
  fclose(log);
  if (!matched) {
    fprintf(stderr, "host: no calls of %s\n", export_name);
    return 2;
  }
  return stack_faults == 0 ? 0 : 3;
}

/* Wrong signatures on purpose: one argument too many, one too few. The
 * input is missing, so the exports return at once and write nothing. */
static int SelfCheck(const char* missing) {
#if defined(_WIN32)
  typedef int32_t(HOST_CALL * TooManyFn)(const char*, int32_t);
  typedef int32_t(HOST_CALL * TooFewFn)(const char*, const char*, int32_t);
  char path[PATH_ROOM];
  HostPath(missing, path, sizeof path);
  ((TooManyFn)Checked(exports_found[kGetCharset], 2))(path, 0);
  CheckStack("fHtmlGetCharset declared with 2 arguments", 2);
  ((TooFewFn)Checked(exports_found[kMarquee], 3))(path, path, 0);
  CheckStack("fHtmlDeleteMarqueeTag declared with 3 arguments", 3);
  if (stack_faults != 2) {
    fprintf(stderr, "host: the stack check caught %d of 2 wrong signatures\n", stack_faults);
    return 1;
  }
  ((PathFn)Checked(exports_found[kGetCharset], 1))(path);
  CheckStack("fHtmlGetCharset", 1);
  if (stack_faults != 2) {
    fprintf(stderr, "host: the stack check failed a right signature\n");
    return 1;
  }
  printf("host: the stack check caught both wrong signatures\n");
  return 0;
#else
  (void)missing;
  fprintf(stderr, "host: the stack check runs on 32-bit Windows only\n");
  return 2;
#endif
}

/* ---- threads ---------------------------------------------------------------- */

enum { kThreads = 4 };

typedef struct ThreadRun {
  const char* export_name;
  const char* list_path;
  char out_dir[PATH_ROOM - 40];
  int status;
} ThreadRun;

#if defined(_WIN32)
static DWORD WINAPI ThreadMain(LPVOID data) {
#else
static void* ThreadMain(void* data) {
#endif
  ThreadRun* run = (ThreadRun*)data;
  run->status = Run(run->export_name, run->list_path, run->out_dir);
  return 0;
}

/* The same calls as `run` on kThreads threads at once, each into its own
 * folder OUTPUT_DIR/tN (which must exist): every thread must get what one
 * thread alone gets. */
static int RunThreads(const char* export_name, const char* list_path, const char* out_dir) {
  ThreadRun runs[kThreads];
  direct_calls = 1;
#if defined(_WIN32)
  HANDLE threads[kThreads];
#else
  pthread_t threads[kThreads];
#endif
  for (int t = 0; t < kThreads; ++t) {
    runs[t].export_name = export_name;
    runs[t].list_path = list_path;
    snprintf(runs[t].out_dir, sizeof runs[t].out_dir, "%s/t%d", out_dir, t);
    runs[t].status = 2;
#if defined(_WIN32)
    threads[t] = CreateThread(NULL, 0, ThreadMain, &runs[t], 0, NULL);
    if (threads[t] == NULL) return 2;
#else
    if (pthread_create(&threads[t], NULL, ThreadMain, &runs[t]) != 0) return 2;
#endif
  }
  int status = 0;
  for (int t = 0; t < kThreads; ++t) {
#if defined(_WIN32)
    WaitForSingleObject(threads[t], INFINITE);
    CloseHandle(threads[t]);
#else
    pthread_join(threads[t], NULL);
#endif
    if (runs[t].status != 0) status = runs[t].status;
  }
  return status;
}

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "run") == 0) {
    if (!LoadAll(argv[2])) return 2;
    return Run(argv[3], argv[4], argv[5]);
  }
  if (argc == 6 && strcmp(argv[1], "threads") == 0) {
    if (!LoadAll(argv[2])) return 2;
    return RunThreads(argv[3], argv[4], argv[5]);
  }
  if (argc == 4 && strcmp(argv[1], "selfcheck") == 0) {
    if (!LoadAll(argv[2])) return 2;
    return SelfCheck(argv[3]);
  }
  fprintf(stderr,
          "usage: host run|threads LIBRARY EXPORT|all INPUT_LIST OUTPUT_DIR\n"
          "       host selfcheck LIBRARY MISSING_PATH\n");
  return 2;
}
