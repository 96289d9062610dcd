// The load, save and release cycle, seen through the marquee export: what a
// host gets from a call on files, under faults, on a full disk, on threads.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frame/document_io.h"
#include "frame/platform.h"
#include "support/cases.h"
#include "support/export_table.h"
#include "support/faults.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::Short;
using testing::ToString;
using testing::View;
using testing::WriteFile;

std::int32_t Marquee(const std::string& in, const std::string& out) {
  return fHtmlDeleteMarqueeTag(in.c_str(), out.c_str(), 0, 0);
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(Frame, MissingInputGivesZeroAndNoOutput) {
  ScratchDir dir;
  EXPECT_EQ(Marquee(dir.File("missing.html"), dir.File("out.html")), 0);
  EXPECT_FALSE(Exists(dir.File("out.html")));
}

TEST(Frame, NullPathsAreAFailureNotACrash) {
  ScratchDir dir;
  WriteFile(dir.File("in.html"), "x");
  EXPECT_EQ(fHtmlDeleteMarqueeTag(nullptr, dir.File("out.html").c_str(), 0, 0), 0);
  EXPECT_EQ(fHtmlDeleteMarqueeTag(dir.File("in.html").c_str(), nullptr, 0, 0), 0);
  EXPECT_FALSE(Exists(dir.File("out.html")));
}

TEST(Frame, DirectoryAsInputOrOutputFails) {
  ScratchDir dir;
  WriteFile(dir.File("in.html"), "x");
  EXPECT_EQ(Marquee(dir.path().string(), dir.File("out.html")), 0);
  EXPECT_EQ(Marquee(dir.File("in.html"), dir.path().string()), 0);
}

TEST(Frame, EmptyInputGivesAnEmptyOutput) {
  ScratchDir dir;
  WriteFile(dir.File("in.html"), "");
  EXPECT_EQ(Marquee(dir.File("in.html"), dir.File("out.html")), 1);
  ASSERT_TRUE(Exists(dir.File("out.html")));
  EXPECT_EQ(std::filesystem::file_size(dir.File("out.html")), 0u);
}

TEST(Frame, NothingToChangeComesBackByteForByte) {
  ScratchDir dir;
  const std::string page = "<html>\r\n\x93\xFA\x96\x7B\x8C\xEA</html>\n";
  WriteFile(dir.File("in.html"), page);
  EXPECT_EQ(Marquee(dir.File("in.html"), dir.File("out.html")), 1);
  EXPECT_EQ(ToString(*ReadFile(dir.File("out.html"))), page);
}

TEST(Frame, ExistingLongerOutputIsCut) {
  ScratchDir dir;
  WriteFile(dir.File("in.html"), "<marquee>ab</marquee>");
  WriteFile(dir.File("out.html"), std::string(1000, 'o'));
  EXPECT_EQ(Marquee(dir.File("in.html"), dir.File("out.html")), 1);
  EXPECT_EQ(ToString(*ReadFile(dir.File("out.html"))), "ab");
}

TEST(Frame, OutputMayBeTheInputItself) {
  ScratchDir dir;
  WriteFile(dir.File("page.html"), "1<marquee>2</marquee>3");
  EXPECT_EQ(Marquee(dir.File("page.html"), dir.File("page.html")), 1);
  EXPECT_EQ(ToString(*ReadFile(dir.File("page.html"))), "123");
}

TEST(Frame, OutputInAMissingDirectoryFails) {
  ScratchDir dir;
  WriteFile(dir.File("in.html"), "x");
  EXPECT_EQ(Marquee(dir.File("in.html"), dir.File("no/such/dir/out.html")), 0);
}

TEST(Frame, TrailingZeroBytesOfTheDocumentAreKept) {
  ScratchDir dir;
  struct Case {
    const char* why;
    std::string page;
  };
  const Case cases[] = {
      {"one zero byte at the end", std::string("a\0", 2)},
      {"two zero bytes at the end", std::string("a\0\0", 3)},
      {"three zero bytes at the end", std::string("a\0\0\0", 4)},
      {"a document of one zero byte", std::string("\0", 1)},
      {"a UTF-16 page: zero bytes everywhere, the last one included", std::string("<\0h\0t\0m\0l\0>\0", 12)},
  };
  testing::ForEachCase(cases, [&](const Case& c) {
    WriteFile(dir.File("in.html"), c.page);
    ASSERT_EQ(Marquee(dir.File("in.html"), dir.File("out.html")), 1);
    EXPECT_EQ(ToString(*ReadFile(dir.File("out.html"))), c.page) << c.page.size() << " bytes";
  });
}

TEST(Frame, TwoCallsInARowAreIndependent) {
  ScratchDir dir;
  WriteFile(dir.File("a.html"), "<marquee>long first document</marquee>");
  WriteFile(dir.File("b.html"), "b");
  EXPECT_EQ(Marquee(dir.File("a.html"), dir.File("a.out")), 1);
  EXPECT_EQ(Marquee(dir.File("b.html"), dir.File("b.out")), 1);
  EXPECT_EQ(ToString(*ReadFile(dir.File("b.out"))), "b");
  EXPECT_EQ(SourceText, nullptr);
  EXPECT_EQ(ResultText, nullptr);
}

TEST(Frame, TooLargeInputsAreRefused) {
  ScratchDir dir;
  // Sparse files: the size is what counts, no byte is read.
  const std::uint64_t sizes[] = {0xFFFFFFFEull, 0x100000000ull + 10};
  for (std::uint64_t size : sizes) {
    const std::string path = dir.File("big.html");
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!sized) GTEST_SKIP() << "this file system takes no sparse file of that size";
    EXPECT_EQ(Marquee(path, dir.File("out.html")), 0) << size;
    EXPECT_FALSE(Exists(dir.File("out.html"))) << size;
  }
}

// ---- faults through the platform seam ------------------------------------------

struct FaultCase {
  const char* why;
  platform::Call call;
  unsigned nth;
  Short shortfall;
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  void TearDown() override { platform::ClearFaultPlan(); }
};

// Every failing call gives 0, leaks nothing, leaves an existing output with
// its old bytes and size, and leaves no new file behind.
TEST_P(FaultTest, FailureLeavesEverythingAsItWas) {
  const FaultCase& c = GetParam();
  ScratchDir dir;
  const std::string input = "<marquee>" + std::string(5000, 'n') + "</marquee>";
  WriteFile(dir.File("in.html"), input);
  const std::string old_output = "old output, shorter than the new one";
  WriteFile(dir.File("old.html"), old_output);

  for (const bool existing : {true, false}) {
    // A new output is written without a reservation: no length to set
    // (tests/output_rewrite_test.cpp holds the calls of each kind of output).
    if (c.call == platform::Call::kSetLength && !existing) continue;
    const std::string out = existing ? dir.File("old.html") : dir.File("new.html");
    platform::InstallFaultPlan(testing::PlanAt(c.call, c.nth, c.shortfall));
    const std::int32_t result = Marquee(dir.File("in.html"), out);
    const platform::CallCounts counts = platform::CurrentCounts();
    platform::ClearFaultPlan();

    EXPECT_EQ(result, 0) << c.why;
    EXPECT_EQ(counts.open_files, 0) << c.why << ": a file was left open";
    EXPECT_EQ(counts.live_blocks, 0) << c.why << ": a buffer was not freed";
    if (existing) {
      EXPECT_EQ(ToString(*ReadFile(out)), old_output) << c.why;
    } else {
      EXPECT_FALSE(Exists(out)) << c.why;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachPlatformCall, FaultTest,
    ::testing::Values(FaultCase{"the input cannot be opened", platform::Call::kOpen, 1, Short::kNo},
                      FaultCase{"the output cannot be opened", platform::Call::kOpen, 2, Short::kNo},
                      FaultCase{"the input's size cannot be got", platform::Call::kSize, 1, Short::kNo},
                      FaultCase{"the output's size cannot be got", platform::Call::kSize, 2, Short::kNo},
                      FaultCase{"the input cannot be read", platform::Call::kRead, 1, Short::kNo},
                      FaultCase{"the input reads short", platform::Call::kRead, 1, Short::kRead},
                      FaultCase{"SourceText cannot be allocated", platform::Call::kAllocate, 1, Short::kNo},
                      FaultCase{"ResultText cannot be allocated", platform::Call::kAllocate, 2, Short::kNo},
                      FaultCase{"the DeleteMask cannot be allocated", platform::Call::kAllocate, 3, Short::kNo},
                      FaultCase{"the range list cannot be allocated", platform::Call::kAllocate, 4, Short::kNo},
                      FaultCase{"the output cannot be grown", platform::Call::kSetLength, 1, Short::kNo},
                      FaultCase{"the write fails", platform::Call::kWrite, 1, Short::kNo},
                      FaultCase{"the write comes up short", platform::Call::kWrite, 1, Short::kWrite},
                      // The input's close is the first; a failing one loses nothing.
                      FaultCase{"the output's close fails", platform::Call::kClose, 2, Short::kNo},
                      FaultCase{"no second handle to the output", platform::Call::kOpen, 3, Short::kNo}));

TEST(Frame, ACallWithoutFaultsLeaksNothing) {
  ScratchDir dir;
  WriteFile(dir.File("in.html"), "<marquee>x</marquee>");
  WriteFile(dir.File("out.html"), "previous");
  platform::InstallFaultPlan(platform::FaultPlan{});
  EXPECT_EQ(Marquee(dir.File("in.html"), dir.File("out.html")), 1);
  const platform::CallCounts counts = platform::CurrentCounts();
  platform::ClearFaultPlan();
  EXPECT_EQ(counts.open_files, 0);
  EXPECT_EQ(counts.live_blocks, 0);
  EXPECT_EQ(counts.calls[static_cast<int>(platform::Call::kWrite)], 1u) << "the result is written with one write";
}

// ---- what the file really holds, and what kind of file it is ---------------------

// A file of the kernel's whose size says more than it holds: such a file
// reports 4096 bytes and gives a few. None where no such file can be read.
std::string FileThatHoldsLessThanItsSize() {
  for (const char* path : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
                           "/sys/kernel/profiling"}) {
    struct stat st {};
    const auto bytes = ReadFile(path);
    if (::stat(path, &st) == 0 && S_ISREG(st.st_mode) && bytes && bytes->size() < static_cast<std::size_t>(st.st_size)) {
      return path;
    }
  }
  return "";
}

TEST(Frame, AFileHoldingLessThanItsSizeIsRefused) {
  const std::string lying = FileThatHoldsLessThanItsSize();
  if (lying.empty()) GTEST_SKIP() << "no readable file whose size says more than it holds";
  ScratchDir dir;
  EXPECT_EQ(Marquee(lying, dir.File("out.html")), 0) << lying;
  EXPECT_FALSE(Exists(dir.File("out.html")));
  EXPECT_EQ(fHtmlGetCharset(lying.c_str()), -1) << lying;
}

// Runs `call` and gives its result, or nullopt when it has not returned
// within the bound. A call blocked in opening `fifo` is then let go by a
// writer that opens and closes the FIFO, so that the test itself ends.
std::optional<std::int32_t> WithinBound(const std::function<std::int32_t()>& call, const std::string& fifo) {
  std::atomic<bool> returned{false};
  std::thread rescue([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!returned && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    while (!returned) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  const std::int32_t result = call();
  const bool late = std::chrono::steady_clock::now() - start >= std::chrono::seconds(5);
  returned = true;
  rescue.join();
  if (late) return std::nullopt;
  return result;
}

TEST(Frame, AFifoWithNoWriterIsRefusedAtOnceByEveryExport) {
  ScratchDir dir;
  const std::string fifo = dir.File("fifo.html");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string page = testing::RichPage();
  WriteFile(dir.File("page.html"), page);
  for (const testing::ExportEntry& entry : testing::ExportTable()) {
    SCOPED_TRACE(entry.name);
    const std::string out = dir.File("out.html");
    if (entry.shape == testing::Shape::kRewritesFirst) {
      // The union reads its second document, and its first one too.
      const std::string other = dir.File("page.html");
      for (const bool fifo_first : {false, true}) {
        const std::string& first = fifo_first ? fifo : other;
        const std::string& second = fifo_first ? other : fifo;
        const auto result = WithinBound([&] { return entry.on_files(second.c_str(), first.c_str(), {}); }, fifo);
        EXPECT_EQ(result, std::optional<std::int32_t>(entry.failure)) << "the FIFO first: " << fifo_first;
      }
      EXPECT_EQ(ToString(*ReadFile(other)), page);
      continue;
    }
    const auto result = WithinBound([&] { return entry.on_files(fifo.c_str(), out.c_str(), entry.representative.front()); }, fifo);
    EXPECT_EQ(result, std::optional<std::int32_t>(entry.failure));
    EXPECT_FALSE(Exists(out));
  }
}

// A device node made here, never one of the system's own: the null device
// (1, 3), which takes every byte and reads as empty.
bool MakeNullDevice(const std::string& path) {
  return ::getuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

TEST(Frame, ADeviceIsNoInput) {
  ScratchDir dir;
  const std::string device = dir.File("null");
  if (!MakeNullDevice(device)) GTEST_SKIP() << "device nodes need root";
  EXPECT_EQ(Marquee(device, dir.File("out.html")), 0);
  EXPECT_FALSE(Exists(dir.File("out.html")));
  EXPECT_EQ(fHtmlGetCharset(device.c_str()), -1);
}

TEST(Frame, ADeviceAsOutputTakesTheBytesAndStaysADevice) {
  ScratchDir dir;
  const std::string device = dir.File("null");
  if (!MakeNullDevice(device)) GTEST_SKIP() << "device nodes need root";
  WriteFile(dir.File("in.html"), "<marquee>x</marquee>");
  EXPECT_EQ(Marquee(dir.File("in.html"), device), 1);
  struct stat st {};
  ASSERT_EQ(::lstat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
}

TEST(Frame, AFifoAsOutputIsWrittenAsItIs) {
  ScratchDir dir;
  const std::string fifo = dir.File("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(dir.File("in.html"), "1<marquee>2</marquee>3" + std::string(100000, 'z'));
  std::string got;
  std::atomic<bool> read_all{false};
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char chunk[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
    if (fd >= 0) ::close(fd);
    read_all = true;
  });
  EXPECT_EQ(Marquee(dir.File("in.html"), fifo), 1);
  // A reader still waiting for a writer (the call did not write the FIFO)
  // is let go with an empty stream.
  while (!read_all) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(got, "123" + std::string(100000, 'z'));
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

TEST(Frame, ALinkAsOutputWritesItsTargetAndStays) {
  ScratchDir dir;
  WriteFile(dir.File("in.html"), "1<marquee>2</marquee>3");
  WriteFile(dir.File("target.html"), "old target, longer than the result");
  std::filesystem::create_symlink("target.html", dir.File("link.html"));
  EXPECT_EQ(Marquee(dir.File("in.html"), dir.File("link.html")), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.html")));
  EXPECT_EQ(ToString(*ReadFile(dir.File("target.html"))), "123");
}

// ---- an output that is its own input ------------------------------------------

struct FileState {
  ino_t inode = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

FileState StateOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// Names in the folder besides `keep`: a new file left behind shows here.
std::vector<std::string> OtherNames(const ScratchDir& dir, std::initializer_list<std::string> keep) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = item.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) names.push_back(name);
  }
  return names;
}

TEST(Frame, TheInputAsOutputIsReplacedByANewFileWithItsModeAndOwner) {
  ScratchDir dir;
  const std::string page = dir.File("page.html");
  WriteFile(page, "1<marquee>2</marquee>3");
  ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
  // As root the page belongs to another user, whom the new file must keep.
  if (::getuid() == 0) {
    ASSERT_EQ(::chown(page.c_str(), 65534, 65534), 0);
  }
  const FileState before = StateOf(page);

  EXPECT_EQ(Marquee(page, page), 1);
  const FileState after = StateOf(page);
  EXPECT_EQ(ToString(*ReadFile(page)), "123");
  EXPECT_NE(after.inode, before.inode) << "the page was rewritten in place";
  EXPECT_EQ(after.mode, 0640u);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.group, before.group);
  EXPECT_TRUE(OtherNames(dir, {"page.html"}).empty());
}

TEST(Frame, TheInputReachedThroughALinkIsReplacedAtItsTarget) {
  ScratchDir dir;
  WriteFile(dir.File("page.html"), "1<marquee>2</marquee>3");
  std::filesystem::create_symlink("page.html", dir.File("link.html"));
  const FileState before = StateOf(dir.File("page.html"));
  EXPECT_EQ(Marquee(dir.File("page.html"), dir.File("link.html")), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.html")));
  EXPECT_EQ(ToString(*ReadFile(dir.File("page.html"))), "123");
  EXPECT_NE(StateOf(dir.File("page.html")).inode, before.inode);
  EXPECT_TRUE(OtherNames(dir, {"page.html", "link.html"}).empty());
}

TEST(Frame, TheColumnSpanRepairOfItsOwnInputReplacesIt) {
  ScratchDir dir;
  const std::string page = dir.File("page.html");
  WriteFile(page, "<table><tr><td>a</td></tr><tr><td colspan=3>b</td></tr></table>");
  const FileState before = StateOf(page);
  EXPECT_EQ(fHtmlCheckColSpan(page.c_str(), page.c_str(), 0, 0), 1);
  EXPECT_EQ(ToString(*ReadFile(page)), "<table><tr><td>a</td></tr><tr><td colspan=1>b</td></tr></table>");
  EXPECT_NE(StateOf(page).inode, before.inode);
}

// A kind of platform call, and whether it fails or comes up short.
struct FaultKind {
  platform::Call call;
  Short shortfall;
};

std::string Why(const FaultKind& kind) {
  std::string why = "call ";
  why += std::to_string(static_cast<int>(kind.call));
  if (kind.shortfall != Short::kNo) why += " short";
  return why;
}

// Every platform call failing in turn while a page is written over itself:
// the page holds its old bytes or its new ones, nothing is left open or
// allocated, and no new file stays in the folder.
TEST(Frame, FaultsWhileAPageIsWrittenOverItselfLeaveTheOldPageOrTheNew) {
  ScratchDir dir;
  const std::string page = dir.File("page.html");
  const std::string old_bytes = "<marquee>" + std::string(5000, 'n') + "</marquee>";
  const std::string new_bytes(5000, 'n');
  const FaultKind kinds[] = {{platform::Call::kOpen, Short::kNo},     {platform::Call::kSize, Short::kNo},
                             {platform::Call::kRead, Short::kNo},     {platform::Call::kRead, Short::kRead},
                             {platform::Call::kWrite, Short::kNo},    {platform::Call::kWrite, Short::kWrite},
                             {platform::Call::kSetLength, Short::kNo}, {platform::Call::kAllocate, Short::kNo},
                             {platform::Call::kReplace, Short::kNo}, {platform::Call::kClose, Short::kNo}};
  testing::ForEachCase(kinds, [&](const FaultKind& kind) {
    for (unsigned k = 1; k < 8; ++k) {
      WriteFile(page, old_bytes);
      platform::InstallFaultPlan(testing::PlanAt(kind.call, k, kind.shortfall));
      const std::int32_t result = Marquee(page, page);
      const platform::CallCounts counts = platform::CurrentCounts();
      platform::ClearFaultPlan();
      EXPECT_EQ(counts.open_files, 0) << "#" << k;
      EXPECT_EQ(counts.live_blocks, 0) << "#" << k;
      EXPECT_EQ(ToString(*ReadFile(page)), result == 1 ? new_bytes : old_bytes) << "#" << k << ", result " << result;
      EXPECT_TRUE(OtherNames(dir, {"page.html"}).empty()) << "#" << k;
    }
  });
}

// A child writes a large page over itself and is killed at a random moment
// late in the call (where the write is), again and again: every time, the
// page is the old one or the new one.
TEST(Frame, APageWrittenOverItselfSurvivesAKillWhole) {
  ScratchDir dir;
  const std::string page = dir.File("page.html");
  std::string old_bytes;
  for (int i = 0; i < 400000; ++i) old_bytes += "<marquee>row " + std::to_string(i) + "</marquee>\n";
  const Output want = DeleteMarqueeTag(View(old_bytes));
  ASSERT_TRUE(want.written);
  const std::string new_bytes(want.bytes.begin(), want.bytes.end());

  // How long one whole call takes here, run to its end in a child.
  const auto run_child = [&] {
    const pid_t child = ::fork();
    if (child == 0) _exit(Marquee(page, page) == 1 ? 0 : 1);
    return child;
  };
  WriteFile(page, old_bytes);
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = run_child();
  ASSERT_GE(timed, 0);
  int status = 0;
  ::waitpid(timed, &status, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(ToString(*ReadFile(page)), new_bytes);

  std::mt19937 random(12345);
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  for (int round = 0; round < 40 && std::chrono::steady_clock::now() < stop; ++round) {
    WriteFile(page, old_bytes);
    const pid_t child = run_child();
    ASSERT_GE(child, 0);
    const auto delay = whole.count() / 2 + static_cast<long>(random() % static_cast<unsigned>(whole.count() / 2 + 1));
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    const std::string now = ToString(*ReadFile(page));
    ASSERT_TRUE(now == old_bytes || now == new_bytes)
        << "round " << round << ", killed after " << delay << " us: " << now.size()
        << " bytes, neither the old page nor the new";
    // A killed call may leave its unfinished new file; only the page counts.
    for (const std::string& name : OtherNames(dir, {"page.html"})) std::filesystem::remove(dir.File(name));
  }
}

// ---- a full disk -----------------------------------------------------------------

TEST(Frame, FullDiskFailsAndKeepsTheOldOutput) {
  const char* full = std::getenv("VORMIK_FULL_DISK_DIR");
  if (full == nullptr || *full == '\0') GTEST_SKIP() << "no small file system mounted (needs root)";
  ScratchDir dir;
  const std::string big(256 * 1024, 'b');
  WriteFile(dir.File("in.html"), big);
  const std::string out = std::string(full) + "/out-" + std::to_string(::getpid()) + ".html";
  const std::string created = std::string(full) + "/new-" + std::to_string(::getpid()) + ".html";
  WriteFile(out, "old bytes");
  EXPECT_EQ(Marquee(dir.File("in.html"), out), 0);
  EXPECT_EQ(ToString(*ReadFile(out)), "old bytes");
  EXPECT_EQ(Marquee(dir.File("in.html"), created), 0);
  EXPECT_FALSE(Exists(created));
  std::filesystem::remove(out);
}

// ---- threads -----------------------------------------------------------------------

TEST(Frame, CallsOnSeveralThreadsEachGetTheirOwnDocument) {
  ScratchDir dir;
  constexpr int kThreads = 8;
  std::vector<std::string> want(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    std::string page;
    for (int k = 0; k <= t; ++k) page += "<marquee>" + std::string(1000 * (t + 1), static_cast<char>('a' + t));
    for (int k = 0; k <= t; ++k) page += "</marquee>";
    WriteFile(dir.File("in" + std::to_string(t)), page);
    want[t] = std::string(static_cast<std::size_t>(1000 * (t + 1) * (t + 1)), static_cast<char>('a' + t));
  }
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const std::string out = dir.File("out" + std::to_string(t));
        if (Marquee(dir.File("in" + std::to_string(t)), out) != 1 || ToString(*ReadFile(out)) != want[t]) {
          ++failures[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace vormik
