// Which files a batch works on, and how the tool reads and writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vormik::tool {

struct InputOptions {
  std::vector<std::string> paths;  // files and folders; "-" is standard input
  bool recursive = false;          // walk folders
  std::vector<std::string> include, exclude;  // globs for the files found in folders
  std::string files_from;          // a list of paths, one a line; "-" is standard input
  std::string shard;               // "K/N": the K-th of N slices of the sorted list
};

struct InputFile {
  std::string path;      // as given or found; "-" for standard input
  std::string relative;  // where it goes under an output folder
  std::uint64_t size = 0;  // as the folder listing gave it, for the progress bar
};

// The files of a batch, sorted by path, duplicates dropped. Throws
// UsageError for a folder without -r or one that cannot be walked.
std::vector<InputFile> GatherInputs(const InputOptions& options);

// The whole of a file ("-": standard input), or the cause why not.
std::optional<std::string> ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes);

// Writes `bytes` to `path` ("-": standard output) under a temporary name in
// the same folder and renames it over `path`, so that a reader never sees a
// part of it and a failure leaves the old file as it was. The new file keeps
// the permissions of the file it replaces. Returns the cause of a failure.
std::optional<std::string> WriteReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace vormik::tool
