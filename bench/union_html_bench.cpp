// The union of a page with itself: the first document and the second are
// the same bytes.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kUnionHtml = [](const vormik::bench::Page& p) { return vormik::UnionHtml(p, p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(UnionHtml, kUnionHtml);
