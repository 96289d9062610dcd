// The office generator scan.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kCheckOfficeApp = [](const vormik::bench::Page& p) { return vormik::CheckOfficeApp(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(CheckOfficeApp, kCheckOfficeApp);
