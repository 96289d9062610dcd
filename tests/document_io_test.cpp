// The load, save and release cycle, seen through the marquee export: what a
// host gets from a call on files, under faults, on a full disk, on threads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame/document_io.h"
#include "frame/platform.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::ToString;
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
  const std::string cases[] = {
      std::string("a\0", 2), std::string("a\0\0", 3), std::string("a\0\0\0", 4), std::string("\0", 1),
      // A UTF-16 page: zero bytes everywhere, the last one included.
      std::string("<\0h\0t\0m\0l\0>\0", 12),
  };
  for (const std::string& page : cases) {
    WriteFile(dir.File("in.html"), page);
    ASSERT_EQ(Marquee(dir.File("in.html"), dir.File("out.html")), 1);
    EXPECT_EQ(ToString(*ReadFile(dir.File("out.html"))), page) << page.size() << " bytes";
  }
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
  bool short_write;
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
    const std::string out = existing ? dir.File("old.html") : dir.File("new.html");
    platform::FaultPlan plan;
    if (c.short_write) {
      plan.short_write_at = c.nth;
    } else {
      plan.fail_at[static_cast<int>(c.call)] = c.nth;
    }
    platform::InstallFaultPlan(plan);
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
    ::testing::Values(FaultCase{"the input cannot be opened", platform::Call::kOpen, 1, false},
                      FaultCase{"the output cannot be opened", platform::Call::kOpen, 2, false},
                      FaultCase{"the input's size cannot be got", platform::Call::kSize, 1, false},
                      FaultCase{"the output's size cannot be got", platform::Call::kSize, 2, false},
                      FaultCase{"the input cannot be read", platform::Call::kRead, 1, false},
                      FaultCase{"SourceText cannot be allocated", platform::Call::kAllocate, 1, false},
                      FaultCase{"ResultText cannot be allocated", platform::Call::kAllocate, 2, false},
                      FaultCase{"the DeleteMask cannot be allocated", platform::Call::kAllocate, 3, false},
                      FaultCase{"the range list cannot be allocated", platform::Call::kAllocate, 4, false},
                      FaultCase{"the output cannot be grown", platform::Call::kSetLength, 1, false},
                      FaultCase{"the write fails", platform::Call::kWrite, 1, false},
                      FaultCase{"the write comes up short", platform::Call::kWrite, 1, true},
                      FaultCase{"the cut fails", platform::Call::kSetLength, 2, false}));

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
