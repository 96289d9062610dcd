// Every export against the same export stepping every byte, as the rules
// read: the same result and the same bytes on the corpus and on generated
// documents. The calls are the rows of the export table, each with its
// representative arguments, and a few more argument sets; and a guard holds
// that every export with fast scans reads the switch, so that the comparison
// cannot pass by comparing a form with itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "frame/scanner.h"
#include "support/corpus_pages.h"
#include "support/export_table.h"
#include "support/files.h"
#include "support/generated_documents.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::CallArgs;
using testing::ExportEntry;
using testing::ExportTable;
using testing::FindExport;
using testing::Flags;

// What the union joins with the document under test.
enum class Join {
  kNothing,       // no first document (every export but the union ignores it)
  kItself,        // the document is both the first and the second
  kPageSecond,    // the document first, kUnionPage second
  kPageFirst,     // kUnionIntoPage first, the document second
};

constexpr std::string_view kUnionPage = "<html><head><title>t</title></head><body>x<p>y</body></html>\r\n";
constexpr std::string_view kUnionIntoPage = "<HTML><body>first</body></HTML>\r\n";

struct Check {
  std::string name;
  const ExportEntry* entry;
  CallArgs args;
  Join join = Join::kNothing;
};

CallArgs Names(const char* list, std::int32_t length, std::int32_t mode) {
  CallArgs a;
  a.list = list;
  a.list_length = length;
  a.first = mode;
  return a;
}

// Argument sets beyond the table's representative ones.
std::vector<Check> MoreChecks() {
  const auto& form = FindExport("fHtmlDeleteFormInfo");
  const auto& img = FindExport("fHtmlDeleteImgTag");
  const auto& br = FindExport("fHtmlChangeBR");
  const auto& join = FindExport("fHtmlUnionHtml");
  const auto& cut = FindExport("fHtmlDeleteSelectCommentData");
  const auto& keep = FindExport("fHtmlLeaveSelectCommentData");
  const auto markers = [](const char* start, const char* end) {
    CallArgs a;
    a.list = start;
    a.list_length = static_cast<std::int32_t>(std::strlen(start));
    a.list2 = end;
    a.list2_length = static_cast<std::int32_t>(std::strlen(end));
    return a;
  };
  return {
      {"DeleteFormInfo input and select", &form, Flags(0x11)},
      {"DeleteImgTag listed", &img, Names("i.gif\r\nj", 8, 1)},
      {"DeleteImgTag unlisted", &img, Names("k", 1, 2)},
      {"ChangeBR marker chosen, runs kept", &br, Flags(3, 0, 0)},
      {"ChangeBR marker chosen, runs to a marker", &br, Flags(3, 0, 1)},
      {"ChangeBR own marker, runs to a break", &br, Flags(3, 1, 2)},
      {"ChangeBR marker chosen, runs to a break", &br, Flags(3, 0, 2)},
      {"ChangeBR entity marker, runs to a marker", &br, Flags(0xFFFF, 1, 1)},
      {"UnionHtml with itself", &join, {}, Join::kItself},
      {"UnionHtml with a page", &join, {}, Join::kPageSecond},
      {"UnionHtml into a page", &join, {}, Join::kPageFirst},
      {"DeleteSelectCommentData one-byte markers", &cut, markers("<", ">")},
      {"DeleteSelectCommentData scripts", &cut, markers("<script", "</script>")},
      {"LeaveSelectCommentData one-byte markers", &keep, markers("<", ">")},
      {"LeaveSelectCommentData cells", &keep, markers("<td", "<td")},
  };
}

// Every row of the export table with each of its representative argument
// sets, then the sets above.
const std::vector<Check>& Checks() {
  static const std::vector<Check> checks = [] {
    std::vector<Check> all;
    for (const ExportEntry& e : ExportTable()) {
      for (std::size_t k = 0; k < e.representative.size(); ++k) {
        all.push_back({std::string(e.name) + " representative " + std::to_string(k), &e, e.representative[k]});
      }
    }
    for (Check& c : MoreChecks()) all.push_back(std::move(c));
    return all;
  }();
  return checks;
}

Output Call(const Check& c, Bytes document) {
  const Bytes page = testing::View(kUnionPage);
  switch (c.join) {
    case Join::kNothing: return c.entry->in_memory(document, {}, c.args);
    case Join::kItself: return c.entry->in_memory(document, document, c.args);
    case Join::kPageSecond: return c.entry->in_memory(page, document, c.args);
    case Join::kPageFirst: return c.entry->in_memory(document, testing::View(kUnionIntoPage), c.args);
  }
  return {};
}

// Runs the call with the literal scans switched on, whatever happens.
Output Literally(const Check& c, Bytes document) {
  LiteralScans = true;
  Output out = Call(c, document);
  LiteralScans = false;
  return out;
}

void ExpectSameAsLiteral(Bytes document) {
  for (const Check& c : Checks()) {
    const Output fast = Call(c, document);
    const Output literal = Literally(c, document);
    ASSERT_EQ(fast.value, literal.value) << c.name;
    ASSERT_EQ(fast.written, literal.written) << c.name;
    ASSERT_EQ(fast.bytes, literal.bytes) << c.name << "\n" << std::string(document.begin(), document.end());
  }
}

TEST(FastScans, EveryExportRunsBothForms) {
  std::set<std::string> covered;
  for (const Check& c : Checks()) covered.insert(c.entry->name);
  for (const ExportEntry& e : ExportTable()) EXPECT_EQ(covered.count(e.name), 1u) << e.name;
  EXPECT_EQ(covered.size(), ExportTable().size());
}

TEST(FastScans, AgreeWithTheLiteralScansOnGeneratedDocuments) {
  for (const std::string& doc : testing::GeneratedMarkupDocuments(6000, 50)) ExpectSameAsLiteral(testing::View(doc));
}

TEST(FastScans, AgreeWithTheLiteralScansOnTheCorpus) {
  testing::ForEachCorpusPage([](const testing::CorpusPage& page) { ExpectSameAsLiteral(page.View()); });
}

// ---- the guard: the literal form is another path ----------------------------

// The exports whose scans pass over bytes unless the literal scans are on,
// read from their sources: each of them, or the frame's seeks and pass loop
// it calls, tests LiteralScans.
const char* const kWithFastScans[] = {
    "fHtmlDeleteMarqueeTag",      "fHtmlDeleteFormInfo",    "fHtmlDeleteImgTag",      "fHtmlDeleteTableTag",
    "fHtmlDeleteOutSideTableTag", "fHtmlLeaveTableOnlyTag", "fHtmlUnionHtml",         "fHtmlDeleteNothingEndTag",
    "fHtmlChangeBR",              "fHtmlDeleteBRTag",       "fHtmlChange_nbsp",       "fHtmlLeaveLinkTag",
    "fHtmlLeaveImgSrc",           "fHtmlGetCharset",        "fHtmlCheckAndCharset",   "fCheckOfficeApp",
    "fHtmlDeleteSelectCommentData", "fHtmlLeaveSelectCommentData",
};
// The exports that step every byte in both forms: the column-span repair
// (its fast form is held against the literal one in col_span_fast_test).
const char* const kSteppingOnly[] = {
    "fHtmlCheckColSpan",
};

TEST(FastScansGuard, EveryExportIsListedOnceAsFastOrSteppingOnly) {
  std::multiset<std::string> listed(std::begin(kWithFastScans), std::end(kWithFastScans));
  listed.insert(std::begin(kSteppingOnly), std::end(kSteppingOnly));
  for (const ExportEntry& e : ExportTable()) EXPECT_EQ(listed.count(e.name), 1u) << e.name;
  EXPECT_EQ(listed.size(), ExportTable().size());
}

// Counts the user-space reads and writes of one byte while it is on: a
// hardware watchpoint of the calling thread. None where the system gives no
// watchpoint (then Watch::ok is false).
class Watch {
 public:
  explicit Watch(const volatile void* byte) {
#if defined(__linux__)
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof attr);
    attr.type = PERF_TYPE_BREAKPOINT;
    attr.size = sizeof attr;
    attr.bp_type = HW_BREAKPOINT_RW;
    attr.bp_addr = reinterpret_cast<std::uintptr_t>(byte);
    attr.bp_len = HW_BREAKPOINT_LEN_1;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
#else
    (void)byte;
#endif
  }
  ~Watch() {
#if defined(__linux__)
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  bool ok() const { return fd_ >= 0; }

  // The reads and writes of the byte while `run` runs.
  template <class Run>
  long long Count(Run&& run) {
#if defined(__linux__)
    ::ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ::ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
    run();
    ::ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    long long count = -1;
    if (::read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return -1;
    return count;
#else
    run();
    return -1;
#endif
  }

 private:
  int fd_ = -1;
};

// If an export stopped reading LiteralScans, both of its forms would be the
// fast one and the comparison above would hold trivially. So each export
// with fast scans reads the flag in its fast run on the page of its own
// tests, and no stepping-only export reads it (it would then belong to the
// first list).
TEST(FastScansGuard, ExportsWithFastScansAndOnlyTheyReadTheFlag) {
  Watch watch(&LiteralScans);
  if (!watch.ok()) GTEST_SKIP() << "no hardware watchpoint here";
  const std::set<std::string> fast(std::begin(kWithFastScans), std::end(kWithFastScans));
  for (const ExportEntry& e : ExportTable()) {
    const std::string page = testing::PageFor(e);
    long long reads = 0;
    for (const Check& c : Checks()) {
      if (c.entry != &e) continue;
      const long long n = watch.Count([&] { Call(c, testing::View(page)); });
      ASSERT_GE(n, 0) << c.name;
      reads += n;
    }
    if (fast.count(e.name) == 1) {
      EXPECT_GT(reads, 0) << e.name << " no longer reads LiteralScans";
    } else {
      EXPECT_EQ(reads, 0) << e.name << " reads LiteralScans: list it with the fast scans";
    }
  }
}

}  // namespace
}  // namespace vormik
