// Non-breaking-space replacement.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kChangeNbsp = [](const vormik::bench::Page& p) { return vormik::ChangeNbsp(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(ChangeNbsp, kChangeNbsp);
