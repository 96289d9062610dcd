#include "support/files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vormik::testing {

ByteVector ToBytes(std::string_view text) { return ByteVector(text.begin(), text.end()); }

std::string ToString(const ByteVector& bytes) { return std::string(bytes.begin(), bytes.end()); }

ScratchDir::ScratchDir() {
  static std::atomic<unsigned> counter{0};
  const char* base = std::getenv("TMPDIR");
  std::filesystem::path root = base != nullptr && *base != '\0' ? base : "/tmp";
  path_ = root / ("vormik-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::File(std::string_view name) const { return (path_ / name).string(); }

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const ByteVector& bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<ByteVector> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsSubsequence(Bytes part, Bytes whole) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < whole.size() && j < part.size(); ++i) {
    if (whole[i] == part[j]) ++j;
  }
  return j == part.size();
}

std::filesystem::path CorpusDir() {
  if (const char* dir = std::getenv("VORMIK_CORPUS_DIR"); dir != nullptr && *dir != '\0') return dir;
  std::filesystem::path dir = VORMIK_CORPUS_DIR;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return {};
  return std::filesystem::canonical(dir, ec);
}

std::vector<std::filesystem::path> CorpusFiles(std::string_view subfolder) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = CorpusDir();
  if (root.empty()) return files;
  const std::filesystem::path dir = subfolder.empty() ? root : root / subfolder;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const auto name = entry.path().filename().string();
    if (name == "MANIFEST.tsv" || name == "README.md") continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace vormik::testing
