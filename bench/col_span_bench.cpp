// Column span repair: the common inputs, a generated page of 16 MB with
// 10,000 tables, where the repair's passes (one per table) must not make the
// cost grow with tables times length, and tables nested 1,000 to 100,000
// deep (a page of 52 bytes a level), where they must not make it grow with
// the depth times the length.
#include <string>

#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kCheckColSpan = [](const vormik::bench::Page& p) { return vormik::CheckColSpan(p); };

// `tables` tables in `size` bytes: each a first row of two cells, then rows
// one column too wide through a colspan, then plain text up to its share of
// the page.
vormik::bench::Page ManyTables(std::size_t size, int tables) {
  std::string page = "<html><body>\r\n";
  const std::size_t share = size / static_cast<std::size_t>(tables);
  for (int t = 0; t < tables; ++t) {
    const std::size_t start = page.size();
    page += "<table border=1><tr><td>a</td><td>b</td></tr>\r\n";
    page += "<tr><td colspan=3>c</td></tr>\r\n<tr><td>d</td><td colspan=\"2\">e</td></tr></table>\r\n<p>";
    while (page.size() - start + 6 < share) page += "text and <b>more</b> text. ";
    page += "</p>\r\n";
  }
  page += "</body></html>\r\n";
  return vormik::bench::Page(page.begin(), page.end());
}

void CheckColSpan_ManyTables(benchmark::State& state) {
  const std::vector<vormik::bench::Page> pages{ManyTables(16u << 20, static_cast<int>(state.range(0)))};
  vormik::bench::RunOverPages(state, pages, kCheckColSpan);
  state.counters["tables"] = static_cast<double>(state.range(0));
}

// `depth` tables, each in a cell of the one around it, each cell with a
// colspan that is one too wide.
vormik::bench::Page NestedTables(std::size_t depth) {
  std::string page;
  for (std::size_t k = 0; k < depth; ++k) page += "<table border=0><tr><td colspan=3>";
  page += "deep";
  for (std::size_t k = 0; k < depth; ++k) page += "</td></tr></table>";
  return vormik::bench::Page(page.begin(), page.end());
}

void CheckColSpan_NestedTables(benchmark::State& state) {
  const std::vector<vormik::bench::Page> pages{NestedTables(static_cast<std::size_t>(state.range(0)))};
  vormik::bench::RunOverPages(state, pages, kCheckColSpan);
  state.counters["depth"] = static_cast<double>(state.range(0));
}
}  // namespace

VORMIK_FILTER_BENCHMARKS(CheckColSpan, kCheckColSpan);
BENCHMARK(CheckColSpan_ManyTables)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckColSpan_NestedTables)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
