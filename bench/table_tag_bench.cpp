// Table tag removal, both border classes.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kDeleteTableTag = [](const vormik::bench::Page& p) { return vormik::DeleteTableTag(p, 3); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(DeleteTableTag, kDeleteTableTag);
