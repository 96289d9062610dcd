/*
 * fHtmlUnionHtml for ELF systems, where a program cannot link the union's
 * decorated symbol by name (ELF linkers read "@@" as a version tag): this
 * header defines fHtmlUnionHtml as a small static function that finds
 * ?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z in the loaded libvormik.so
 * with dlsym, once, and calls it. Include it instead of vormik.h where a
 * program calls the union on files; it needs <dlfcn.h> (POSIX), and on
 * C libraries older than glibc 2.34 linking with -ldl.
 *
 * If the symbol cannot be found, fHtmlUnionHtml returns 0 and touches no
 * file. On Windows vormik.h itself declares the export.
 */
#ifndef VORMIK_UNION_H
#define VORMIK_UNION_H

#include "vormik.h"

#if !defined(_WIN32) && !defined(VORMIK_BUILDING)
#include <dlfcn.h>

#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define VORMIK_UNION_INLINE static inline
#elif defined(__GNUC__)
#define VORMIK_UNION_INLINE static __inline__
#else
#define VORMIK_UNION_INLINE static
#endif

typedef int32_t (*VormikUnionFunction)(FolderFileName*, FolderFileName*, int16_t, int16_t);

VORMIK_UNION_INLINE int32_t fHtmlUnionHtml(FolderFileName* first, FolderFileName* second, int16_t reserved1,
                                           int16_t reserved2) {
  static VormikUnionFunction function = 0;
  if (function == 0) {
    void* self = dlopen(0, RTLD_LAZY);
    void* symbol = self != 0 ? dlsym(self, "?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z") : 0;
    if (symbol == 0) return 0;
    /* POSIX's way of keeping dlsym's object pointer as a function pointer
     * (ISO C has no cast between the two). */
    *(void**)(&function) = symbol;
  }
  return function(first, second, reserved1, reserved2);
}
#endif

#endif /* VORMIK_UNION_H */
