// Form control removal: one kind, and all ten at once.
#include "vormik.h"
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kDeleteFormInfo = [](const vormik::bench::Page& p) { return vormik::DeleteFormInfo(p, VORMIK_FORM_ALL); };
const auto kDeleteFormInfo_Input = [](const vormik::bench::Page& p) { return vormik::DeleteFormInfo(p, VORMIK_FORM_INPUT); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(DeleteFormInfo, kDeleteFormInfo);
VORMIK_FILTER_BENCHMARKS(DeleteFormInfo_Input, kDeleteFormInfo_Input);
