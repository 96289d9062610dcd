// The load, filter, save cycle that every export and every in-memory call
// runs around a filter's core.
#pragma once

#include <cstdint>

#include "filters/filters.h"
#include "frame/document_io.h"
#include "frame/platform.h"
#include "vormik.hpp"

namespace vormik {

// Export form: load the input path, run the core, save to the output path,
// release on every path. The core's value is the result once the output was
// written; anything else gives 0.
template <class Core>
std::int32_t RunFileFilter(const char* input, const char* output, LoadSizing sizing, Core&& core) {
  std::int32_t result = 0;
  platform::FileIdentity identity;
  const std::int64_t loaded = LoadDocument(input, sizing.extra, sizing.mode, &identity);
  if (loaded >= 0) {
    const FilterRun run = core(static_cast<std::uint32_t>(loaded));
    const std::uint8_t* bytes = run.own_result != nullptr ? run.own_result : ResultText;
    if (run.ok && SaveResult(output, bytes, run.length, &identity) == 1) result = run.value;
    platform::FreeMemory(run.own_result);
  }
  ReleaseDocument();
  return result;
}

// In-memory form of the same cycle.
template <class Core>
Output RunMemoryFilter(Bytes document, LoadSizing sizing, Core&& core) {
  Output out;
  const std::int64_t loaded = LoadDocumentFromMemory(document.data(), document.size(), sizing.extra, sizing.mode);
  if (loaded >= 0) {
    const FilterRun run = core(static_cast<std::uint32_t>(loaded));
    const std::uint8_t* bytes = run.own_result != nullptr ? run.own_result : ResultText;
    if (run.ok) {
      out.value = run.value;
      out.written = true;
      out.bytes.assign(bytes, bytes + run.length);
    }
    platform::FreeMemory(run.own_result);
  }
  ReleaseDocument();
  return out;
}

// Value filters that load with LoadDocument: `failure` when the document
// cannot be loaded.
template <class Core>
std::int32_t RunFileValue(const char* input, LoadSizing sizing, std::int32_t failure, Core&& core) {
  std::int32_t result = failure;
  const std::int64_t loaded = LoadDocument(input, sizing.extra, sizing.mode);
  if (loaded >= 0) result = core(static_cast<std::uint32_t>(loaded));
  ReleaseDocument();
  return result;
}

template <class Core>
std::int32_t RunMemoryValue(Bytes document, LoadSizing sizing, std::int32_t failure, Core&& core) {
  std::int32_t result = failure;
  const std::int64_t loaded = LoadDocumentFromMemory(document.data(), document.size(), sizing.extra, sizing.mode);
  if (loaded >= 0) result = core(static_cast<std::uint32_t>(loaded));
  ReleaseDocument();
  return result;
}

}  // namespace vormik
