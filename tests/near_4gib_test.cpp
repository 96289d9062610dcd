// The largest inputs that are let in (4 GiB - 20 to 4 GiB - 3 bytes): every
// scan ends inside the document and in time, through one export of each
// kind. The inputs are sparse files, which read as zero bytes.
//
// Each call reads about 4 GiB, and the removal and copy kinds write as much:
// the test needs some 13 GiB of free memory and a few seconds per call, so it
// runs only when asked for: VORMIK_NEAR_4GIB_TEST=1 runs the two ends of the
// range, VORMIK_NEAR_4GIB_TEST=all every size of it.
// The searches themselves are held at every length of that range by
// byte_search_test.cpp, without a large buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "vormik.h"

namespace vormik {
namespace {

constexpr std::uint64_t k4GiB = 0x100000000ull;

// Free memory in bytes, from /proc/meminfo (0 when it cannot be read).
std::uint64_t AvailableMemory() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (info >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return 0;
}

// A file of `size` zero bytes that takes (almost) no room on the disk; false
// when the file system cannot make one.
bool MakeSparseFile(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fstat(fd, &st) == 0 &&
                  static_cast<std::uint64_t>(st.st_blocks) * 512 < (1u << 20);
  ::close(fd);
  return ok;
}

// True when the file at `path` holds `size` bytes and its last bytes are
// zero, as a copy of a sparse input must end.
bool EndsAsZeroBytes(const std::string& path, std::uint64_t size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != size) return false;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  unsigned char tail[64] = {1};
  const ssize_t got = ::pread(fd, tail, sizeof tail, static_cast<off_t>(size - sizeof tail));
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof tail)) return false;
  for (const unsigned char b : tail) {
    if (b != 0) return false;
  }
  return true;
}

std::uint64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : ~0ull;
}

TEST(Near4GiB, EveryKindOfExportEndsInsideTheLargestInputs) {
  const char* asked = std::getenv("VORMIK_NEAR_4GIB_TEST");
  if (asked == nullptr || *asked == '\0') {
    GTEST_SKIP() << "reads and writes about 4 GiB per call: set VORMIK_NEAR_4GIB_TEST=1 (or =all)";
  }
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  if (AvailableMemory() < (13ull << 30)) GTEST_SKIP() << "needs 13 GiB of free memory";
  std::vector<std::uint64_t> sizes;
  if (std::string(asked) == "all") {
    for (std::uint64_t s = k4GiB - 20; s <= k4GiB - 3; ++s) sizes.push_back(s);
  } else {
    sizes = {k4GiB - 20, k4GiB - 3};
  }
  testing::ScratchDir dir;
  const std::string input = dir.File("in.html");
  const std::string output = dir.File("out.html");
  for (const std::uint64_t size : sizes) {
    std::remove(input.c_str());
    if (!MakeSparseFile(input, size)) GTEST_SKIP() << "the file system makes no sparse files here";
    const auto started = std::chrono::steady_clock::now();
    SCOPED_TRACE("input of 4 GiB - " + std::to_string(k4GiB - size) + " bytes");
    // Worked out from the rules for a document of zero bytes only:
    // value: no declaration and no byte that the heuristic takes.
    EXPECT_EQ(fHtmlGetCharset(input.c_str()), VORMIK_CHARSET_NONE);
    // Removal on the pass loop, and the direct mask: nothing to remove, the
    // document comes out whole.
    EXPECT_EQ(fHtmlDeleteMarqueeTag(input.c_str(), output.c_str(), 0, 0), 1);
    EXPECT_TRUE(EndsAsZeroBytes(output, size));
    std::remove(output.c_str());
    EXPECT_EQ(fHtmlDeleteImgTag(input.c_str(), output.c_str(), nullptr, 0, 0, 0), 1);
    EXPECT_TRUE(EndsAsZeroBytes(output, size));
    std::remove(output.c_str());
    // Copy: without "<body" the document is copied whole.
    EXPECT_EQ(fHtmlLeaveTableOnlyTag(input.c_str(), output.c_str(), 0, 0), 1);
    EXPECT_TRUE(EndsAsZeroBytes(output, size));
    std::remove(output.c_str());
    // Mask and build: no link, no row.
    EXPECT_EQ(fHtmlLeaveLinkTag(input.c_str(), output.c_str(), 0, 0), 1);
    EXPECT_EQ(FileSize(output), 0u);
    std::remove(output.c_str());
    // A copy filter whose result room is twice the document cannot be
    // sized in 32 bits: refused at once, nothing written.
    EXPECT_EQ(fHtmlChangeBR(input.c_str(), output.c_str(), 0, 0, 0), 0);
    EXPECT_EQ(FileSize(output), ~0ull);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    std::printf("input of 4 GiB - %llu bytes: %lld s\n", static_cast<unsigned long long>(k4GiB - size),
                static_cast<long long>(seconds));
  }
}

}  // namespace
}  // namespace vormik
