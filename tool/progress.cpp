#include "tool/progress.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

namespace vormik::tool {

namespace {

// Whether a bar stands on the terminal's last line, for the signal handler.
std::atomic<bool> bar_on_screen{false};

// Ctrl-C (or a kill) while the bar is drawn: the line is cleared so that
// the shell's prompt does not land behind it, then the signal does what it
// would have done.
void ClearAndStop(int signal_number) {
  if (bar_on_screen.load()) {
    constexpr char kClear[] = "\r\x1b[K";
    const ssize_t ignored = write(STDERR_FILENO, kClear, sizeof kClear - 1);
    static_cast<void>(ignored);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

std::string_view FormatSize(double bytes, char (&buffer)[32]) {
  static constexpr const char* kUnits[] = {"B", "kB", "MB", "GB", "TB"};
  int unit = 0;
  while (bytes >= 1000 && unit < 4) bytes /= 1000, ++unit;
  const int n = std::snprintf(buffer, sizeof buffer, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return {buffer, static_cast<std::size_t>(n)};
}

Progress::Progress(bool shown, std::uint64_t total_files, std::uint64_t total_bytes)
    : shown_(shown), total_files_(total_files), total_bytes_(total_bytes), start_(std::chrono::steady_clock::now()) {
  if (!shown_) return;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
    if (std::signal(signal_number, ClearAndStop) == SIG_IGN) std::signal(signal_number, SIG_IGN);
}

void Progress::Show(std::uint64_t files_done, std::uint64_t bytes_done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_ < std::chrono::milliseconds(100) && files_done < total_files_) return;
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double fraction = total_bytes_ > 0 ? static_cast<double>(bytes_done) / static_cast<double>(total_bytes_)
                          : total_files_ > 0 ? static_cast<double>(files_done) / static_cast<double>(total_files_)
                                             : 1.0;
  constexpr int kWidth = 24;
  const int filled = static_cast<int>(fraction * kWidth);
  const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
  const double rate = seconds > 0 ? static_cast<double>(bytes_done) / seconds : 0;
  // A file may have grown since the listing gave its size.
  const double left =
      rate > 0 && total_bytes_ > bytes_done ? static_cast<double>(total_bytes_ - bytes_done) / rate : 0;
  char done[32], total[32], speed[32];
  // Set first: a signal that comes while the bar is written still clears it.
  bar_on_screen = true;
  std::fprintf(stderr, "\r[%s] %llu/%llu files  %s of %s  %s/s  %.0f s left \x1b[K", bar.c_str(),
               static_cast<unsigned long long>(files_done), static_cast<unsigned long long>(total_files_),
               FormatSize(static_cast<double>(bytes_done), done).data(),
               FormatSize(static_cast<double>(total_bytes_), total).data(), FormatSize(rate, speed).data(), left);
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::Clear() {
  if (!drawn_) return;
  bar_on_screen = false;
  std::fputs("\r\x1b[K", stderr);
  drawn_ = false;
}

}  // namespace vormik::tool
