// vormik: the filters of the library from the command line.
//
// Exit status: 0 when the filter reports success, 1 when it reports failure,
// 2 for a usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "vormik.h"

namespace {

int Usage() {
  std::fputs(
      "usage: vormik marquee INPUT OUTPUT\n"
      "  marquee   remove the tags of marquee elements, keeping their text\n",
      stderr);
  return 2;
}

// Says why a filter could not do its work, from what the files look like.
std::string Cause(const char* input, const char* output) {
  if (std::FILE* f = std::fopen(input, "rb")) {
    std::fclose(f);
  } else {
    return std::string("cannot read ") + input + ": " + std::strerror(errno);
  }
  if (std::FILE* f = std::fopen(output, "ab")) {
    std::fclose(f);
    return std::string("cannot write ") + output + " (disk full or write error)";
  }
  return std::string("cannot write ") + output + ": " + std::strerror(errno);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h") {
    Usage();
    return 0;
  }
  if (command == "marquee") {
    if (argc != 4) return Usage();
    if (fHtmlDeleteMarqueeTag(argv[2], argv[3], 0, 0) == 1) return 0;
    std::fprintf(stderr, "vormik: %s\n", Cause(argv[2], argv[3]).c_str());
    return 1;
  }
  std::fprintf(stderr, "vormik: unknown command '%s'\n", argv[1]);
  return Usage();
}
