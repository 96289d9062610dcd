// The batch runner: files on a pool of threads, reports in input order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tool/files.h"

namespace vormik::tool {

// What became of one file.
struct FileOutcome {
  bool failed = false;
  std::string cause;        // when failed
  std::uint64_t bytes_in = 0, bytes_out = 0;
  bool changed = false;
  std::string report;       // printed to standard output in input order
};

struct BatchTotals {
  std::uint64_t files = 0, bytes_in = 0, bytes_out = 0, changed = 0, failed = 0;
  double seconds = 0;
};

// Runs `work` for every file on `threads` threads (each file on one thread,
// through that thread's own documents), prints each file's report, and each
// failure with its path and cause on standard error, in the order of
// `files`; shows the progress bar while it runs when `progress`.
BatchTotals RunBatch(const std::vector<InputFile>& files, unsigned threads, bool progress,
                     const std::function<FileOutcome(const InputFile&)>& work);

// "vormik: 598 files, 21.3 MB in, 20.9 MB out, 439 changed, 0 failed, 0.07 s" on standard
// error; the exact counts are in the summary object of --json.
void PrintSummary(const BatchTotals& totals);

}  // namespace vormik::tool
