// Every export from sixteen threads at once, each thread on its own
// documents, in memory and on files, many rounds: every output equals the
// one that a single thread got before. Built also with the thread sanitizer
// (scripts/test.sh), which reports any access that two calls share.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/corpus_pages.h"
#include "support/export_table.h"
#include "support/files.h"

namespace vormik {
namespace {

using testing::ByteVector;
using testing::CallArgs;
using testing::ExportEntry;
using testing::ExportTable;
using testing::ScratchDir;
using testing::Shape;
using testing::View;

constexpr int kThreads = 16;
constexpr int kRounds = 5;
constexpr int kDocumentsPerThread = 3;
constexpr std::uintmax_t kLargestPage = 64 * 1024;

// One call of the workload and what a single thread got from it.
struct Job {
  const ExportEntry* entry;
  const CallArgs* args;
  const ByteVector* input;
  const ByteVector* first;  // the union's first document
  Output want;
};

Bytes AsBytes(const ByteVector& v) { return {v.data(), v.size()}; }

// Pages for the threads: corpus pages of moderate size, spread over its
// folders, then generated ones, so that the test runs without the corpus too.
std::vector<ByteVector> Documents(std::size_t count) {
  std::vector<ByteVector> pages;
  if (!testing::CorpusDir().empty()) {
    testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
      if (page.bytes.size() <= kLargestPage) pages.push_back(page.bytes);
    });
  }
  std::vector<ByteVector> docs;
  const std::size_t stride = pages.size() / count + 1;
  for (std::size_t i = 0; i < pages.size() && docs.size() < count; i += stride) {
    docs.push_back(pages[i]);
  }
  for (std::size_t k = 0; docs.size() < count; ++k) {
    std::string page = testing::RichPage();
    for (std::size_t r = 0; r < k % 5; ++r) page.insert(page.find("</body>"), "<marquee><marquee>x</marquee></marquee>");
    docs.push_back(testing::ToBytes(page));
  }
  return docs;
}

TEST(ExportThreads, SixteenThreadsGetWhatOneThreadGets) {
  const std::vector<ByteVector> docs = Documents(kThreads * kDocumentsPerThread);
  // jobs[t]: thread t's calls, every export on each of its own documents.
  std::vector<std::vector<Job>> jobs(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    for (int d = 0; d < kDocumentsPerThread; ++d) {
      const ByteVector& doc = docs[t * kDocumentsPerThread + d];
      const ByteVector& other = docs[t * kDocumentsPerThread + (d + 1) % kDocumentsPerThread];
      for (const ExportEntry& e : ExportTable()) {
        for (const CallArgs& args : e.representative) {
          Job job{&e, &args, &doc, &other, {}};
          job.want = e.in_memory(AsBytes(doc), AsBytes(other), args);
          jobs[t].push_back(std::move(job));
        }
      }
    }
  }

  std::vector<std::string> failures(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ScratchDir dir;
      const std::string in = dir.File("in.html");
      const std::string out = dir.File("out.html");
      // Start together, so that the calls overlap.
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        for (const Job& job : jobs[t]) {
          const ExportEntry& e = *job.entry;
          const Output got = e.in_memory(AsBytes(*job.input), AsBytes(*job.first), *job.args);
          if (got.value != job.want.value || got.written != job.want.written || got.bytes != job.want.bytes) {
            failures[t] += std::string(e.name) + " in memory differs; ";
          }
          if (round != 0) continue;  // files once per thread: the disk is slow
          testing::WriteFile(in, *job.input);
          std::filesystem::remove(out);
          if (e.shape == Shape::kRewritesFirst) testing::WriteFile(out, *job.first);
          const std::int32_t result = e.on_files(in.c_str(), out.c_str(), *job.args);
          const std::int32_t want =
              job.want.written || e.shape == Shape::kValue ? job.want.value : e.failure;
          if (result != want) failures[t] += std::string(e.name) + " on files: result differs; ";
          if (job.want.written && testing::ReadFile(out) != job.want.bytes) {
            failures[t] += std::string(e.name) + " on files: bytes differ; ";
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

}  // namespace
}  // namespace vormik
