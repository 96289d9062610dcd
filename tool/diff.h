// What a filter changed in a document: the exact count of bytes removed and
// added, and a unified diff by lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vormik::tool {

// The size of the smallest edit that turns one document into the other:
// removed + added is least, and removed - added is the shrinking. A filter
// that only removes bytes always counts added 0.
struct EditCounts {
  std::uint64_t removed = 0, added = 0;
  // false: the edit was too large to find the smallest, and the counts are
  // those of an edit line by line, which may be larger.
  bool exact = true;
};

// Exact at any size when one document is a subsequence of the other (every
// removal filter: linear time), and for up to some 14 000 edits otherwise
// (Myers' greedy algorithm after the common head and tail: O((n + m) * d)
// time, O(d) memory for d edits, well within a second). Beyond that the
// lines are matched first and the counts are not exact.
EditCounts CountEdits(std::string_view before, std::string_view after);

// `diff -u` of the two documents by lines, with `context` lines either side
// of each hunk, under the headers "--- before_name" and "+++ after_name":
// `patch` applies it to the old document. A last line without a line break
// is followed by "\ No newline at end of file". Empty when they are equal.
// With `colour`, headers are bold, hunk lines cyan, removed lines red and
// added lines green (the escapes of a terminal).
// The matched lines are a longest common subsequence of the lines (Myers'
// linear-space algorithm), so no unchanged line is shown as changed, up to
// some thousands of changed lines among repeated ones in one stretch; past
// that the diff stays correct but may show more lines than changed.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view before_name,
                        std::string_view after_name, bool colour, std::size_t context = 3);

}  // namespace vormik::tool
