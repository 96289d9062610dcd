// Line-break conversion: the automatic marker (three walks in run mode 1),
// and the caller's marker.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kChangeBR = [](const vormik::bench::Page& p) { return vormik::ChangeBR(p, 3, 0, 1); };
const auto kChangeBR_OwnMarker = [](const vormik::bench::Page& p) { return vormik::ChangeBR(p, 3, 1, 1); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(ChangeBR, kChangeBR);
VORMIK_FILTER_BENCHMARKS(ChangeBR_OwnMarker, kChangeBR_OwnMarker);
