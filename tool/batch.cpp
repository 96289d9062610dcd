#include "tool/batch.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "tool/progress.h"
#include "tool/report.h"

namespace vormik::tool {

namespace {

// A folder the walk could not read fails as its entry; memory that runs out
// fails the one file, and the batch goes on.
FileOutcome Outcome(const InputFile& file, const std::function<FileOutcome(const InputFile&)>& work) {
  FileOutcome outcome;
  if (!file.error.empty()) {
    outcome.failed = true;
    outcome.cause = file.error;
    return outcome;
  }
  try {
    return work(file);
  } catch (const std::bad_alloc&) {
    outcome.failed = true;
    outcome.cause = "memory ran out";
    return outcome;
  }
}

// The folder part of a path ("" for a name without one).
std::string_view FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
}

// Reorders each run of files of one size in `order` so that its folders take
// turns: the first file of each folder, then the second of each, and so on.
// Files listed by path put copies of one page, or pages of one size, side by
// side in one folder; threads that took them together would queue on that
// folder's lock, which creating and renaming an output there hold alone.
void TakeFoldersInTurn(const std::vector<InputFile>& files, std::vector<std::size_t>& order) {
  std::vector<std::size_t> turn(files.size());
  std::unordered_map<std::string_view, std::size_t> taken;
  for (std::size_t run = 0; run < order.size();) {
    std::size_t end = run + 1;
    while (end < order.size() && files[order[end]].size == files[order[run]].size) ++end;
    if (end - run > 1) {
      taken.clear();
      for (std::size_t k = run; k < end; ++k) turn[order[k]] = taken[FolderOf(files[order[k]].path)]++;
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(run), order.begin() + static_cast<std::ptrdiff_t>(end),
                       [&](std::size_t a, std::size_t b) { return turn[a] < turn[b]; });
    }
    run = end;
  }
}

}  // namespace

BatchTotals RunBatch(const std::vector<InputFile>& files, unsigned threads, bool progress,
                     const std::function<FileOutcome(const InputFile&)>& work) {
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t total_bytes = 0;
  for (const auto& f : files) total_bytes += f.size;
  Progress bar(progress, files.size(), total_bytes);

  std::vector<std::optional<FileOutcome>> outcomes(files.size());
  // The largest files start first, so that no big file is left to run
  // alone at the end of a batch; reports still come in input order.
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });
  TakeFoldersInTurn(files, order);
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::uint64_t files_done = 0, bytes_done = 0;
  // The next outcome to print: a worker wakes the printing thread only for
  // that one, not for every file, and never waits while reports are printed.
  std::size_t printed = 0;

  auto worker = [&] {
    for (std::size_t k; (k = next++) < files.size();) {
      const std::size_t i = order[k];
      FileOutcome outcome = Outcome(files[i], work);
      std::lock_guard lock(mutex);
      ++files_done;
      bytes_done += files[i].size;
      outcomes[i] = std::move(outcome);
      if (i == printed) finished.notify_one();
    }
  };
  const unsigned count = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(files.size())));
  std::vector<std::jthread> pool;
  for (unsigned t = 0; t < count && !files.empty(); ++t) pool.emplace_back(worker);

  // This thread prints the outcomes in input order as they come in, the
  // lock released while it prints.
  BatchTotals totals;
  std::vector<FileOutcome> ready;
  std::unique_lock lock(mutex);
  while (printed < files.size()) {
    finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return outcomes[printed].has_value(); });
    const std::size_t first = printed;
    for (; printed < files.size() && outcomes[printed]; ++printed) {
      ready.push_back(std::move(*outcomes[printed]));
      outcomes[printed].reset();
    }
    const std::uint64_t files_shown = files_done, bytes_shown = bytes_done;
    lock.unlock();
    for (std::size_t k = 0; k < ready.size(); ++k) {
      const FileOutcome& o = ready[k];
      bar.Clear();
      WriteOut(o.report);
      if (o.failed)
        std::fprintf(stderr, "vormik: %s: %s\n", PathInLine(files[first + k].path, false).c_str(), o.cause.c_str());
      ++totals.files;
      totals.bytes_in += o.bytes_in;
      totals.bytes_out += o.bytes_out;
      totals.changed += o.changed;
      totals.failed += o.failed;
    }
    ready.clear();
    bar.Show(files_shown, bytes_shown);
    lock.lock();
  }
  lock.unlock();
  pool.clear();
  bar.Clear();
  totals.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return totals;
}

void PrintSummary(const BatchTotals& t) {
  char in[32], out[32];
  std::fprintf(stderr, "vormik: %llu %s, %s in, %s out, %llu changed, %llu failed, %.2f s\n",
               static_cast<unsigned long long>(t.files), t.files == 1 ? "file" : "files",
               FormatSize(static_cast<double>(t.bytes_in), in).data(),
               FormatSize(static_cast<double>(t.bytes_out), out).data(), static_cast<unsigned long long>(t.changed),
               static_cast<unsigned long long>(t.failed), t.seconds);
}

}  // namespace vormik::tool
