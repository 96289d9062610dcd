// What a filter's in-memory core hands back to the export that runs it.
#pragma once

#include <cstdint>

namespace vormik {

class FilterRun {
 public:
  // The output is the first `length` bytes at the document's result(), its
  // own bytes only (never zero bytes behind them); the export returns
  // `value` once they are written.
  static constexpr FilterRun Written(std::uint32_t length, std::int32_t value = 1) {
    return FilterRun(true, length, value);
  }
  // A core that writes nothing and finds `value`.
  static constexpr FilterRun Found(std::int32_t value) { return FilterRun(true, 0, value); }
  // The export returns its failure result and writes nothing, because a
  // working buffer could not be allocated or an argument rules the call out
  // (a negative length, a missing list or marker).
  static constexpr FilterRun Refused() { return FilterRun(false, 0, 0); }

  bool ok() const { return ok_; }
  std::uint32_t length() const { return length_; }
  std::int32_t value() const { return value_; }

 private:
  constexpr FilterRun(bool ok, std::uint32_t length, std::int32_t value) : ok_(ok), length_(length), value_(value) {}

  bool ok_;
  std::uint32_t length_;
  std::int32_t value_;
};

}  // namespace vormik
