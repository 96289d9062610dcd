// Character-set detection.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kGetCharset = [](const vormik::bench::Page& p) { return vormik::GetCharset(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(GetCharset, kGetCharset);
