// The progress bar of a batch on standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace vormik::tool {

class Progress {
 public:
  Progress(bool shown, std::uint64_t total_files, std::uint64_t total_bytes);
  // Redraws the bar (at most a few times a second).
  void Show(std::uint64_t files_done, std::uint64_t bytes_done);
  // Clears the bar, so that a message can take its line.
  void Clear();
  bool shown() const { return shown_; }

 private:
  bool shown_;
  std::uint64_t total_files_, total_bytes_;
  std::chrono::steady_clock::time_point start_, last_;
  bool drawn_ = false;
};

// "12.3 MB" and the like.
std::string_view FormatSize(double bytes, char (&buffer)[32]);

}  // namespace vormik::tool
