// Line-break tag removal.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kDeleteBRTag = [](const vormik::bench::Page& p) { return vormik::DeleteBRTag(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(DeleteBRTag, kDeleteBRTag);
