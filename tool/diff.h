// What a filter changed in a document: places, counts, and their display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vormik::tool {

// One changed place: the bytes [before_at, before_at + removed) of the old
// document became [after_at, after_at + added) of the new one.
struct Change {
  std::size_t before_at = 0, removed = 0, after_at = 0, added = 0;
};

// The changes that turn `before` into `after`, in order. Tags and text runs
// are matched first, then the bytes inside each changed stretch; where a
// stretch differs too much for an exact match it is one change.
std::vector<Change> FindChanges(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after);

// Each changed place on one line, with `context` bytes either side: removed
// bytes red and added bytes green when `colour`, else within [- -] and {+ +}.
// Control bytes show as escapes (\n, \r, \t, \xHH).
std::string RenderChanges(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                          const std::vector<Change>& changes, bool colour, std::size_t context = 30);

}  // namespace vormik::tool
