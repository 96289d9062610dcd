// Every export of the library as one row of a table: how to call it on files
// and in memory, what it gives when it fails, how large its output may be, and
// arguments that make it do real work. The fault, thread, argument and
// pathological tests and the fuzz targets all run over this one table, so a
// new export is one more row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vormik.hpp"

namespace vormik::testing {

enum class Family { kRemoval, kTables, kCleanup, kExtraction, kEncoding };

enum class Shape {
  // Reads an input path and writes an output path.
  kWritesFile,
  // Reads a path and returns a value; writes nothing.
  kValue,
  // Rewrites its first file in place from a second one (the union).
  kRewritesFirst,
};

// What the output may be, besides its exact bytes.
enum class Bound {
  // The input with some of its bytes left out, in order.
  kSubsequence,
  // No longer than the input.
  kNoLonger,
  // Exactly as long as the input.
  kSameLength,
  // At most both documents and the few bytes of a closing tag.
  kJoined,
  // No bound beyond the buffer the filter sizes for itself.
  kOwnBuffer,
};

// The arguments of one call beyond its paths. The integers go to the export
// in the order it takes them (unused ones are passed as reserved arguments);
// a list is a pointer and a length, as the caller gives them, so a null
// pointer with a non-zero length can be expressed.
struct CallArgs {
  std::int32_t first = 0;   // kinds, selection, image mode, marker code, list form, charset
  std::int32_t second = 0;  // use-marker flag
  std::int32_t third = 0;   // run mode
  const char* list = nullptr;  // image names, or the start marker
  std::int32_t list_length = 0;
  const char* list2 = nullptr;  // the end marker
  std::int32_t list2_length = 0;
};

// Arguments of integers only, in the export's order.
CallArgs Flags(std::int32_t first, std::int32_t second = 0, std::int32_t third = 0);

struct ExportEntry {
  const char* name;
  Family family;
  Shape shape;
  Bound bound;
  // The result when the input cannot be read, memory runs out or the output
  // cannot be written.
  std::int32_t failure;
  // Results the export can give at all.
  std::int32_t lowest;
  std::int32_t highest;
  // The export on files. `input` is the document read (for the union: the
  // second document); `output` the file written (for the union: the first
  // document, read and rewritten; for value exports: unused).
  std::int32_t (*on_files)(const char* input, const char* output, const CallArgs& args);
  // The same call in memory; `old_output` is the first document of the union
  // and unused by every other export.
  Output (*in_memory)(Bytes input, Bytes old_output, const CallArgs& args);
  // Arguments that make the export work on a rich page (one or more sets).
  std::vector<CallArgs> representative;
};

const std::vector<ExportEntry>& ExportTable();
const ExportEntry& FindExport(std::string_view name);
// The names of the table's rows, in its order: the parameters of the tests
// that run once per export.
std::vector<std::string> ExportNames();

// A page with something for every filter to do: marquee, form controls,
// images, tables with borders and column spans, line breaks, non-breaking
// spaces, links, a head and a charset declaration, office generator marks and
// the section markers of RichPageArgs.
std::string RichPage();
// The second document of a union that joins RichPage().
std::string UnionSecondPage();
// The page an export's own tests start from: RichPage(), with a declared
// character set for the detection, so that its result differs from its
// failure result.
std::string PageFor(const ExportEntry& entry);

// Compares the export on files with the same call in memory: the result, and
// the output file (its bytes when the call wrote it; its old bytes, or its
// absence, when it did not). `old_output` is the output file's content before
// the call, or null when it does not exist (the union needs one). Returns an
// empty string when both forms agree, else what differs. Runs in `dir`.
std::string CompareFilesWithMemory(const ExportEntry& entry, const CallArgs& args, Bytes input,
                                   const std::string* old_output, const std::string& dir);

// Whether a written output keeps the export's bound, for this input (and
// the union's first document).
bool WithinBound(const ExportEntry& entry, Bytes input, Bytes first, const Output& output);

// The first bytes of `bytes`, printable, for failure messages.
std::string Excerpt(Bytes bytes, std::size_t limit = 80);

}  // namespace vormik::testing
