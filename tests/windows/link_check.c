/*
 * A host that links VORMIK.lib at build time and calls the exports through
 * vormik.h, as a C program for Windows does.
 *
 * usage: link_check INPUT OUTPUT SECOND
 *   removes the marquee tags of INPUT into OUTPUT, joins SECOND into OUTPUT,
 *   reads the character set of a missing file; prints the three results.
 */
#include <stdio.h>
#include <string.h>

#include "vormik.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: link_check INPUT OUTPUT SECOND\n");
    return 2;
  }
  const int32_t removed = fHtmlDeleteMarqueeTag(argv[1], argv[2], 0, 0);
  FolderFileName first, second;
  snprintf(first.path, sizeof first.path, "%s", argv[2]);
  snprintf(second.path, sizeof second.path, "%s", argv[3]);
  const int32_t joined = fHtmlUnionHtml(&first, &second, 0, 0);
  const int32_t charset = fHtmlGetCharset("no such file.html");
  printf("%d %d %d\n", (int)removed, (int)joined, (int)charset);
  return 0;
}
