// Unmatched end-tag removal.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kDeleteNothingEndTag = [](const vormik::bench::Page& p) { return vormik::DeleteNothingEndTag(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(DeleteNothingEndTag, kDeleteNothingEndTag);
