// Every export on the same three inputs (bench_support.h): one row an export,
// from the name its benchmarks carry to the in-memory call of vormik.hpp on
// one page, with arguments that make it do its real work; a second row where
// other arguments make other work (the caller's marker, one form kind, a list
// of image names, scripts as the sections). A row registers name_LargePages,
// name_Corpus and name_Generated/<bytes> (64 KB, 1 MB, 32 MB and 64 MB);
// bench/report reads them by those names. The first row is no export but a
// memcpy of the same bytes, so that every figure reads as a ratio to the
// memory's own speed.
//
// After the table, the studies that need inputs of their own: the encoding
// guess on the Japanese pages of the corpus, whose multi-byte text the byte
// grammars walk all through; the column-span repair on a generated page of
// 16 MB with 10,000 tables, where its passes (one per table) must not make
// the cost grow with tables times length, and on tables nested 1,000 to
// 100,000 deep (52 bytes a level), where they must not make it grow with the
// depth times the length.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "vormik.h"
#include "vormik.hpp"

namespace {

using vormik::bench::Page;
using vormik::bench::RunOverPages;

// Each call is a lambda of its own type, so that RunOverPages calls the
// export directly, as a caller of vormik.hpp would.
template <class Call>
void Row(const std::string& name, Call call) {
  benchmark::RegisterBenchmark((name + "_LargePages").c_str(), [call](benchmark::State& state) {
    RunOverPages(state, vormik::bench::LargePages(), call);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((name + "_Corpus").c_str(), [call](benchmark::State& state) {
    RunOverPages(state, vormik::bench::CorpusPages(), call);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((name + "_Generated").c_str(), [call](benchmark::State& state) {
    const std::vector<Page> pages{vormik::bench::GeneratedPage(static_cast<std::size_t>(state.range(0)))};
    RunOverPages(state, pages, call);
  })->RangeMultiplier(32)->Range(64 << 10, 64 << 20)->Unit(benchmark::kMillisecond);
}

// Each byte of a source value is tried against every name.
constexpr std::string_view kImageNames = "logo.gif\r\nspacer.gif\r\n.png\r\nbanner\r\nicon";

const auto kCheckColSpan = [](const Page& p) { return vormik::CheckColSpan(p); };
const auto kGuessCharset = [](const Page& p) { return vormik::GuessCharset(p).encoding; };

const bool kRegistered = [] {
  Row("Memcpy", [](const Page& p) {
    static thread_local std::vector<std::uint8_t> out;
    out.resize(p.size());
    if (!p.empty()) std::memcpy(out.data(), p.data(), p.size());
    return out.data();
  });
  // The automatic marker (three walks in run mode 1), and the caller's.
  Row("ChangeBR", [](const Page& p) { return vormik::ChangeBR(p, 3, 0, 1); });
  Row("ChangeBR_OwnMarker", [](const Page& p) { return vormik::ChangeBR(p, 3, 1, 1); });
  Row("ChangeNbsp", [](const Page& p) { return vormik::ChangeNbsp(p); });
  Row("GetCharset", [](const Page& p) { return vormik::GetCharset(p); });
  Row("CheckAndCharset", [](const Page& p) { return vormik::CheckAndCharset(p, 3); });
  // No export: the encoding guess.
  Row("GuessCharset", kGuessCharset);
  Row("CheckColSpan", kCheckColSpan);
  Row("DeleteBRTag", [](const Page& p) { return vormik::DeleteBRTag(p); });
  // The comments (many short sections), and scripts (fewer, longer ones).
  Row("DeleteSelectCommentData", [](const Page& p) { return vormik::DeleteSelectCommentData(p, "<!--", 4, "-->", 3); });
  Row("DeleteSelectCommentData_Scripts",
      [](const Page& p) { return vormik::DeleteSelectCommentData(p, "<script", 7, "</script>", 9); });
  // All ten kinds at once, and one.
  Row("DeleteFormInfo", [](const Page& p) { return vormik::DeleteFormInfo(p, VORMIK_FORM_ALL); });
  Row("DeleteFormInfo_Input", [](const Page& p) { return vormik::DeleteFormInfo(p, VORMIK_FORM_INPUT); });
  Row("LeaveImgSrc", [](const Page& p) { return vormik::LeaveImgSrc(p); });
  // Every image tag, and those a list of names picks.
  Row("DeleteImgTag", [](const Page& p) { return vormik::DeleteImgTag(p, nullptr, 0, 0); });
  Row("DeleteImgTag_Listed", [](const Page& p) {
    return vormik::DeleteImgTag(p, kImageNames.data(), static_cast<std::int32_t>(kImageNames.size()), 1);
  });
  Row("LeaveSelectCommentData", [](const Page& p) { return vormik::LeaveSelectCommentData(p, "<!--", 4, "-->", 3); });
  Row("LeaveSelectCommentData_Scripts",
      [](const Page& p) { return vormik::LeaveSelectCommentData(p, "<script", 7, "</script>", 9); });
  // Both forms of the list.
  Row("LeaveLinkTag", [](const Page& p) { return vormik::LeaveLinkTag(p, 0); });
  Row("LeaveLinkTag_Form1", [](const Page& p) { return vormik::LeaveLinkTag(p, 1); });
  Row("DeleteMarqueeTag", [](const Page& p) { return vormik::DeleteMarqueeTag(p); });
  Row("DeleteNothingEndTag", [](const Page& p) { return vormik::DeleteNothingEndTag(p); });
  Row("CheckOfficeApp", [](const Page& p) { return vormik::CheckOfficeApp(p); });
  Row("DeleteOutSideTableTag", [](const Page& p) { return vormik::DeleteOutSideTableTag(p); });
  Row("LeaveTableOnlyTag", [](const Page& p) { return vormik::LeaveTableOnlyTag(p); });
  Row("DeleteTableTag", [](const Page& p) { return vormik::DeleteTableTag(p, 3); });
  // The first document and the second are the same bytes.
  Row("UnionHtml", [](const Page& p) { return vormik::UnionHtml(p, p); });
  return true;
}();

const std::vector<Page>& JapanesePages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> read;
    const std::filesystem::path dir = std::filesystem::path(VORMIK_CORPUS_DIR) / "ja-web";
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      read.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return read;
  }();
  return pages;
}

void GuessCharset_JapanesePages(benchmark::State& state) { RunOverPages(state, JapanesePages(), kGuessCharset); }

// `tables` tables in `size` bytes: each a first row of two cells, then rows
// one column too wide through a colspan, then plain text up to its share of
// the page.
Page ManyTables(std::size_t size, int tables) {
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
  return Page(page.begin(), page.end());
}

void CheckColSpan_ManyTables(benchmark::State& state) {
  const std::vector<Page> pages{ManyTables(16u << 20, static_cast<int>(state.range(0)))};
  RunOverPages(state, pages, kCheckColSpan);
  state.counters["tables"] = static_cast<double>(state.range(0));
}

// `depth` tables, each in a cell of the one around it, each cell with a
// colspan that is one too wide.
Page NestedTables(std::size_t depth) {
  std::string page;
  for (std::size_t k = 0; k < depth; ++k) page += "<table border=0><tr><td colspan=3>";
  page += "deep";
  for (std::size_t k = 0; k < depth; ++k) page += "</td></tr></table>";
  return Page(page.begin(), page.end());
}

void CheckColSpan_NestedTables(benchmark::State& state) {
  const std::vector<Page> pages{NestedTables(static_cast<std::size_t>(state.range(0)))};
  RunOverPages(state, pages, kCheckColSpan);
  state.counters["depth"] = static_cast<double>(state.range(0));
}

// Rows that run on over the rows behind them: `depth` tables nested through
// "<table\t>" (a start tag the row check does not take for a nested table),
// each with a row that never ends; and one table of `depth` rows without
// end tags.
Page RunOnRows(std::size_t depth, bool nested) {
  std::string page = nested ? "" : "<table><tr><td>a</td>";
  for (std::size_t k = 0; k < depth; ++k) page += nested ? "<table\t><tr><td>a</td><tr><td colspan=5>" : "<tr><td colspan=2>x</td>";
  for (std::size_t k = 0; nested && k < depth; ++k) page += "</table>";
  return Page(page.begin(), page.end());
}

void CheckColSpan_TabNestedTables(benchmark::State& state) {
  const std::vector<Page> pages{RunOnRows(static_cast<std::size_t>(state.range(0)), true)};
  RunOverPages(state, pages, kCheckColSpan);
  state.counters["depth"] = static_cast<double>(state.range(0));
}

void CheckColSpan_RowsWithoutEndTags(benchmark::State& state) {
  const std::vector<Page> pages{RunOnRows(static_cast<std::size_t>(state.range(0)), false)};
  RunOverPages(state, pages, kCheckColSpan);
  state.counters["rows"] = static_cast<double>(state.range(0));
}

// `tables` tables, each with a second row one column too wide through the
// colspan of a table nested through "<table\t>", whose excess goes on to
// the next table's "<p colspan=...>". Where the value runs up to the tag's
// '>' it is never written, and the passes meet the tables in two states by
// turns; where a space ends it, every pass lowers it in every table behind
// its own (the literal result takes T * T / 2 rewrites).
Page CarriedExcessTables(std::size_t tables, bool written) {
  const std::string table = std::string("<table><p colspan=99999999") + (written ? " >" : ">") +
                            "<tr><td>a</td></tr><tr><td>b<table\t><tr><td colspan=2></table></td></tr></table>";
  std::string page;
  for (std::size_t k = 0; k < tables; ++k) page += table;
  return Page(page.begin(), page.end());
}

// Arguments: the tables, and 1 where the carried values are written.
void CheckColSpan_CarriedExcess(benchmark::State& state) {
  const std::vector<Page> pages{CarriedExcessTables(static_cast<std::size_t>(state.range(0)), state.range(1) != 0)};
  RunOverPages(state, pages, kCheckColSpan);
  state.counters["tables"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(GuessCharset_JapanesePages)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckColSpan_ManyTables)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckColSpan_NestedTables)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckColSpan_TabNestedTables)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckColSpan_RowsWithoutEndTags)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckColSpan_CarriedExcess)
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({16000, 0})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);
