// The character-set declaration check.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kCheckAndCharset = [](const vormik::bench::Page& p) { return vormik::CheckAndCharset(p, 3); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(CheckAndCharset, kCheckAndCharset);
