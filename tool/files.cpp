#include "tool/files.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tool/commands.h"

namespace vormik::tool {

namespace fs = std::filesystem;

namespace {

bool IsHtmlName(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".html" || ext == ".htm" || ext == ".xhtml" || ext == ".shtml";
}

// A glob matches the path under its folder or the file's name.
bool MatchesAny(const std::vector<std::string>& globs, const std::string& relative) {
  const std::string name = fs::path(relative).filename().string();
  for (const auto& glob : globs)
    if (fnmatch(glob.c_str(), relative.c_str(), 0) == 0 || fnmatch(glob.c_str(), name.c_str(), 0) == 0)
      return true;
  return false;
}

// Under an output folder a named file keeps the path it was given by when
// that path stays below the current folder, and its name otherwise.
std::string RelativeOfNamedFile(const fs::path& path) {
  const fs::path normal = path.lexically_normal();
  if (normal.is_relative() && !normal.empty() && *normal.begin() != "..") return normal.generic_string();
  return path.filename().string();
}

void AddPath(const std::string& path, const InputOptions& options, std::vector<InputFile>& files) {
  if (path == "-") {
    files.push_back({path, "stdin.html", 0});
    return;
  }
  // A named file that cannot be looked at stays in the list: its read fails
  // and is reported with the other files' outcomes.
  std::error_code error;
  const auto status = fs::status(path, error);
  if (error || !fs::is_directory(status)) {
    files.push_back({path, RelativeOfNamedFile(path), fs::file_size(path, error)});
    return;
  }
  if (!options.recursive) throw UsageError(path + " is a folder (give -r to work on the pages in it)");
  for (auto it = fs::recursive_directory_iterator(path, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string relative = it->path().lexically_relative(path).generic_string();
    const bool included = options.include.empty() ? IsHtmlName(it->path()) : MatchesAny(options.include, relative);
    if (included && !MatchesAny(options.exclude, relative))
      files.push_back({it->path().string(), relative, it->file_size(error)});
  }
  if (error) throw UsageError(path + ": " + error.message());
}

std::vector<std::string> ReadList(const std::string& list) {
  std::ifstream file;
  if (list != "-") {
    file.open(list);
    if (!file) throw UsageError("--files-from: cannot read " + list + ": " + std::strerror(errno));
  }
  std::istream& in = list == "-" ? std::cin : file;
  std::vector<std::string> paths;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

// The K-th (from 1) of N contiguous slices of the sorted list: slices differ
// in size by one at most and depend on nothing but the list.
void KeepShard(const std::string& shard, std::vector<InputFile>& files) {
  const auto slash = shard.find('/');
  std::uint64_t k = 0, n = 0;
  const char* text = shard.data();
  const bool parsed = slash != std::string::npos &&
                      std::from_chars(text, text + slash, k).ptr == text + slash &&
                      std::from_chars(text + slash + 1, text + shard.size(), n).ptr == text + shard.size();
  if (!parsed || n == 0 || k == 0 || k > n) throw UsageError("--shard: give K/N with 1 <= K <= N, like 2/8");
  const std::uint64_t count = files.size();
  const auto first = static_cast<std::ptrdiff_t>((k - 1) * count / n);
  const auto last = static_cast<std::ptrdiff_t>(k * count / n);
  files.erase(files.begin() + last, files.end());
  files.erase(files.begin(), files.begin() + first);
}

}  // namespace

std::vector<InputFile> GatherInputs(const InputOptions& options) {
  std::vector<std::string> paths = options.paths;
  if (!options.files_from.empty()) {
    const auto listed = ReadList(options.files_from);
    paths.insert(paths.end(), listed.begin(), listed.end());
  }
  std::vector<InputFile> files;
  for (const auto& path : paths) AddPath(path, options, files);
  std::sort(files.begin(), files.end(), [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
  files.erase(std::unique(files.begin(), files.end(),
                          [](const InputFile& a, const InputFile& b) { return a.path == b.path; }),
              files.end());
  if (!options.shard.empty()) KeepShard(options.shard, files);
  return files;
}

std::optional<std::string> ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string("cannot read: ") + std::strerror(errno);
  bytes.clear();
  std::uint8_t block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  const bool failed = std::ferror(file) != 0;
  const int cause = errno;
  if (file != stdin) std::fclose(file);
  if (failed) return std::string("cannot read: ") + std::strerror(cause);
  return std::nullopt;
}

std::optional<std::string> WriteReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (path == "-") {
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) || std::fflush(stdout) != 0)
      return std::string("cannot write to standard output: ") + std::strerror(errno);
    return std::nullopt;
  }
  static std::atomic<unsigned> serial{0};
  const fs::path target(path);
  std::string hidden_name = ".";
  hidden_name += target.filename().string();
  hidden_name += ".vormik-";
  hidden_name += std::to_string(getpid());
  hidden_name += '-';
  hidden_name += std::to_string(serial++);
  const fs::path temporary = target.parent_path() / hidden_name;
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return "cannot write " + path + ": " + std::strerror(errno);
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
  int cause = errno;
  ok = std::fclose(file) == 0 && ok;
  if (ok) {
    std::error_code error;
    const auto old = fs::status(target, error);
    if (!error && fs::exists(old)) fs::permissions(temporary, old.permissions(), error);
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return std::nullopt;
  }
  cause = errno ? errno : cause;
  std::remove(temporary.c_str());
  return "cannot write " + path + ": " + std::strerror(cause);
}

}  // namespace vormik::tool
