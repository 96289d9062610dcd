// Helpers of the tests: scratch folders, whole-file reads and writes, and the
// pages of the shared corpus.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vormik.hpp"

namespace vormik::testing {

using ByteVector = std::vector<std::uint8_t>;

ByteVector ToBytes(std::string_view text);
std::string ToString(const ByteVector& bytes);
inline Bytes View(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // path() / name, as a string for the C interface.
  std::string File(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, const ByteVector& bytes);
std::optional<ByteVector> ReadFile(const std::string& path);

// True when `part` is `whole` with some bytes left out (in order).
bool IsSubsequence(Bytes part, Bytes whole);

// The corpus folder (../shared/corpus beside the repository), or empty when
// it is not there.
std::filesystem::path CorpusDir();
// Every regular file of the corpus under `subfolder` ("" for all), sorted.
std::vector<std::filesystem::path> CorpusFiles(std::string_view subfolder = "");

}  // namespace vormik::testing
