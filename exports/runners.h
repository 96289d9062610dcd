// The load, filter, save cycle that every export and every in-memory call
// runs around a filter's core.
#pragma once

#include <cstdint>

#include "filters/filters.h"
#include "frame/document.h"
#include "frame/document_io.h"
#include "frame/platform.h"
#include "vormik.hpp"

namespace vormik {

// Gives the thread's document back when the call leaves, by its return or by
// an exception (an output's copy that runs out of memory), so that the next
// call on the thread finds its buffers free.
class DocumentRelease {
 public:
  DocumentRelease() = default;
  DocumentRelease(const DocumentRelease&) = delete;
  DocumentRelease& operator=(const DocumentRelease&) = delete;
  ~DocumentRelease() { ReleaseDocument(); }
};

// Runs `core` on the document just loaded into SourceText (`loaded` bytes)
// and ResultText, and hands its run and the output's first byte to `take`
// while the output is still there. Buffers that the core exchanged are
// exchanged under their names too, so that ReleaseDocument gives back each
// block as what it was allocated as.
template <class Core, class Take>
void RunOnLoaded(std::uint32_t loaded, Core& core, Take&& take) {
  Document document(SourceText, loaded, ResultText, ResultSize);
  const FilterRun run = core(document);
  if (document.exchanged()) ExchangeDocumentBuffers();
  take(run, document.result());
}

// Export form: load the input path, run the core, save to the output path,
// release on every path. The core's value is the result once the output was
// written; anything else gives 0.
template <class Core>
std::int32_t RunFileFilter(const char* input, const char* output, LoadSizing sizing, Core&& core) {
  std::int32_t result = 0;
  platform::FileIdentity identity;
  const DocumentRelease release;
  const std::int64_t loaded = LoadDocument(input, sizing.extra, sizing.mode, &identity);
  if (loaded >= 0) {
    RunOnLoaded(static_cast<std::uint32_t>(loaded), core, [&](const FilterRun& run, const std::uint8_t* bytes) {
      if (run.ok() && SaveResult(output, bytes, run.length(), &identity) == 1) result = run.value();
    });
  }
  return result;
}

// In-memory form of the same cycle.
template <class Core>
Output RunMemoryFilter(Bytes document, LoadSizing sizing, Core&& core) {
  Output out;
  const DocumentRelease release;
  const std::int64_t loaded = LoadDocumentFromMemory(document.data(), document.size(), sizing.extra, sizing.mode);
  if (loaded >= 0) {
    RunOnLoaded(static_cast<std::uint32_t>(loaded), core, [&](const FilterRun& run, const std::uint8_t* bytes) {
      if (!run.ok()) return;
      out.value = run.value();
      out.written = true;
      out.bytes.assign(bytes, bytes + run.length());
    });
  }
  return out;
}

// The value a value core found, `failure` when it refused.
template <class Core>
std::int32_t RunValueCore(std::uint32_t loaded, Core& core, std::int32_t failure) {
  std::int32_t result = failure;
  RunOnLoaded(loaded, core, [&](const FilterRun& run, const std::uint8_t*) {
    if (run.ok()) result = run.value();
  });
  return result;
}

// Value filters that load with LoadDocument: `failure` when the document
// cannot be loaded.
template <class Core>
std::int32_t RunFileValue(const char* input, LoadSizing sizing, std::int32_t failure, Core&& core) {
  std::int32_t result = failure;
  const DocumentRelease release;
  const std::int64_t loaded = LoadDocument(input, sizing.extra, sizing.mode);
  if (loaded >= 0) result = RunValueCore(static_cast<std::uint32_t>(loaded), core, failure);
  return result;
}

template <class Core>
std::int32_t RunMemoryValue(Bytes document, LoadSizing sizing, std::int32_t failure, Core&& core) {
  std::int32_t result = failure;
  const DocumentRelease release;
  const std::int64_t loaded = LoadDocumentFromMemory(document.data(), document.size(), sizing.extra, sizing.mode);
  if (loaded >= 0) result = RunValueCore(static_cast<std::uint32_t>(loaded), core, failure);
  return result;
}

}  // namespace vormik
