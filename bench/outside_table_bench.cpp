// Removal of the tags of outermost tables.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kDeleteOutSideTableTag = [](const vormik::bench::Page& p) { return vormik::DeleteOutSideTableTag(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(DeleteOutSideTableTag, kDeleteOutSideTableTag);
