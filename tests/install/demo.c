/* A host of the installed library: removes the marquee tags of argv[1]
 * into argv[2] and asks the character set of argv[1]. */
#include <stdio.h>

#include "vormik.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int32_t written = fHtmlDeleteMarqueeTag(argv[1], argv[2], 0, 0);
  printf("marquee %d charset %d\n", (int)written, (int)fHtmlGetCharset(argv[1]));
  return written == 1 ? 0 : 1;
}
