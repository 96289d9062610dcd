#include "tool/diff.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace vormik::tool {

namespace {

// Whether `small` is a subsequence of `large`: the leftmost match of each
// byte in turn is found if any match is.
bool IsSubsequence(std::string_view small, std::string_view large) {
  std::size_t at = 0;
  for (const char c : small) {
    const std::size_t found = large.find(c, at);
    if (found == std::string_view::npos) return false;
    at = found + 1;
  }
  return true;
}

// The number of edits (one byte removed or added each) of the shortest edit
// script: Myers' greedy walk over the diagonals k = x - y, where v[k] is the
// furthest x reached on diagonal k with d edits. Gives up (none) once the
// walk has visited `budget` diagonals: its cost grows with the square of
// the edits.
std::optional<std::uint64_t> ShortestEditLength(std::string_view a, std::string_view b, std::uint64_t budget) {
  const auto n = static_cast<std::ptrdiff_t>(a.size()), m = static_cast<std::ptrdiff_t>(b.size());
  std::vector<std::ptrdiff_t> v{0, 0, 0};  // diagonals -d-1 .. d+1, grown by two each round
  std::uint64_t visited = 0;
  for (std::ptrdiff_t d = 0;; ++d) {
    if ((visited += static_cast<std::uint64_t>(d) + 1) > budget) return std::nullopt;
    const std::ptrdiff_t offset = d + 1;
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                         : v[offset + k - 1] + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) return static_cast<std::uint64_t>(d);
    }
    v.insert(v.begin(), 0);
    v.push_back(0);
  }
}

// ---- lines -------------------------------------------------------------------

// Lines with their line breaks; the last one may lack it.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// Marks which elements of a and b belong to a longest common subsequence
// (the rest are changed), in linear space: Myers' middle snake splits each
// stretch in two halves of about half the edits each.
class LineMatcher {
 public:
  LineMatcher(const std::vector<int>& a, const std::vector<int>& b, std::vector<bool>& changed_a,
              std::vector<bool>& changed_b)
      : a_(a), b_(b), changed_a_(changed_a), changed_b_(changed_b) {
    const std::size_t size = a.size() + b.size() + 3;
    offset_ = static_cast<std::ptrdiff_t>(size);
    forward_.assign(2 * size + 1, 0);
    backward_.assign(2 * size + 1, 0);
  }

  void Compare(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) ++a0, ++b0;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) --a1, --b1;
    if (a0 == a1 || b0 == b1) {
      for (std::size_t i = a0; i < a1; ++i) changed_a_[i] = true;
      for (std::size_t j = b0; j < b1; ++j) changed_b_[j] = true;
      return;
    }
    const Snake s = MiddleSnake(a0, a1, b0, b1);
    Compare(a0, s.x0, b0, s.y0);
    Compare(s.x1, a1, s.y1, b1);
  }

 private:
  struct Snake {
    std::size_t x0, y0, x1, y1;
  };

  // The middle snake of the shortest edit script of a[a0, a1) and b[b0, b1):
  // walked forward from the start and backward from the end, d edits each
  // round, until the two walks overlap on a diagonal.
  Snake MiddleSnake(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    const auto n = static_cast<std::ptrdiff_t>(a1 - a0), m = static_cast<std::ptrdiff_t>(b1 - b0);
    const std::ptrdiff_t delta = n - m;
    const bool odd = (delta & 1) != 0;
    const int* a = a_.data() + a0;
    const int* b = b_.data() + b0;
    auto fv = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return forward_[offset_ + k]; };
    auto bv = [&](std::ptrdiff_t k) -> std::ptrdiff_t& { return backward_[offset_ + k]; };
    fv(1) = 0;
    bv(1) = 0;
    for (std::ptrdiff_t d = 0;; ++d) {
      if (d > kMostEdits) return FurthestForward(a0, b0, n, m, d - 1);
      for (std::ptrdiff_t k = -d; k <= d; k += 2) {
        std::ptrdiff_t x = (k == -d || (k != d && fv(k - 1) < fv(k + 1))) ? fv(k + 1) : fv(k - 1) + 1;
        std::ptrdiff_t y = x - k;
        const std::ptrdiff_t sx = x, sy = y;
        while (x < n && y < m && a[x] == b[y]) ++x, ++y;
        fv(k) = x;
        if (odd && delta - k >= -(d - 1) && delta - k <= d - 1 && x + bv(delta - k) >= n)
          return {a0 + static_cast<std::size_t>(sx), b0 + static_cast<std::size_t>(sy),
                  a0 + static_cast<std::size_t>(x), b0 + static_cast<std::size_t>(y)};
      }
      for (std::ptrdiff_t k = -d; k <= d; k += 2) {
        std::ptrdiff_t x = (k == -d || (k != d && bv(k - 1) < bv(k + 1))) ? bv(k + 1) : bv(k - 1) + 1;
        std::ptrdiff_t y = x - k;
        const std::ptrdiff_t sx = x, sy = y;
        while (x < n && y < m && a[n - 1 - x] == b[m - 1 - y]) ++x, ++y;
        bv(k) = x;
        if (!odd && delta - k >= -d && delta - k <= d && x + fv(delta - k) >= n)
          return {a0 + static_cast<std::size_t>(n - x), b0 + static_cast<std::size_t>(m - y),
                  a0 + static_cast<std::size_t>(n - sx), b0 + static_cast<std::size_t>(m - sy)};
      }
    }
  }

  // Past this many edits in one stretch the search stops at the point that
  // the forward walk reached furthest, so that a huge edit among repeated
  // lines costs no square of its size: the diff stays correct, if longer.
  static constexpr std::ptrdiff_t kMostEdits = 2048;

  // The point of the forward walk after `d` edits with the largest x + y
  // inside the grid, as an empty snake.
  Snake FurthestForward(std::size_t a0, std::size_t b0, std::ptrdiff_t n, std::ptrdiff_t m, std::ptrdiff_t d) const {
    std::ptrdiff_t best_x = 0, best_y = 0;
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      const std::ptrdiff_t x = std::min(forward_[offset_ + k], n), y = x - k;
      if (y < 0 || y > m || x + y <= best_x + best_y) continue;
      best_x = x, best_y = y;
    }
    const auto x = static_cast<std::size_t>(best_x), y = static_cast<std::size_t>(best_y);
    return {a0 + x, b0 + y, a0 + x, b0 + y};
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  std::vector<bool>& changed_a_;
  std::vector<bool>& changed_b_;
  std::ptrdiff_t offset_ = 0;
  std::vector<std::ptrdiff_t> forward_, backward_;
};

// Which lines of each side are changed. Lines that occur only on one side
// are changed for certain and left out of the matching, so that a document
// whose every line changed costs linear time.
void MarkChangedLines(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                      std::vector<bool>& changed_a, std::vector<bool>& changed_b) {
  changed_a.assign(a.size(), true);
  changed_b.assign(b.size(), true);
  // The common head and tail first: a change among equal lines stays where
  // it is.
  std::size_t head = 0, tail = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) changed_a[head] = changed_b[head] = false, ++head;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    changed_a[a.size() - 1 - tail] = changed_b[b.size() - 1 - tail] = false;
    ++tail;
  }
  std::unordered_map<std::string_view, int> ids;
  std::vector<int> id_a, id_b;
  for (std::size_t i = head; i < a.size() - tail; ++i)
    id_a.push_back(ids.try_emplace(a[i], static_cast<int>(ids.size())).first->second);
  std::vector<char> in_a(ids.size(), 1), in_b(ids.size(), 0);
  for (std::size_t j = head; j < b.size() - tail; ++j) {
    const auto line = b[j];
    const int id = ids.try_emplace(line, static_cast<int>(ids.size())).first->second;
    if (static_cast<std::size_t>(id) >= in_b.size()) in_b.resize(id + 1, 0);
    in_b[id] = 1;
    id_b.push_back(id);
  }
  in_a.resize(ids.size(), 0);
  in_b.resize(ids.size(), 0);
  // The lines both sides have, with where each stands.
  std::vector<int> kept_a, kept_b;
  std::vector<std::size_t> at_a, at_b;
  for (std::size_t i = 0; i < id_a.size(); ++i)
    if (in_b[id_a[i]]) kept_a.push_back(id_a[i]), at_a.push_back(head + i);
  for (std::size_t j = 0; j < id_b.size(); ++j)
    if (in_a[id_b[j]]) kept_b.push_back(id_b[j]), at_b.push_back(head + j);
  std::vector<bool> kept_changed_a(kept_a.size(), false), kept_changed_b(kept_b.size(), false);
  LineMatcher matcher(kept_a, kept_b, kept_changed_a, kept_changed_b);
  matcher.Compare(0, kept_a.size(), 0, kept_b.size());
  for (std::size_t i = 0; i < kept_a.size(); ++i) changed_a[at_a[i]] = kept_changed_a[i];
  for (std::size_t j = 0; j < kept_b.size(); ++j) changed_b[at_b[j]] = kept_changed_b[j];
}

// "start,count" of a hunk's side: an empty side names the line before it.
std::string Range(std::size_t first, std::size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

constexpr std::string_view kBold = "\x1b[1m", kCyan = "\x1b[36m", kRed = "\x1b[31m", kGreen = "\x1b[32m",
                           kReset = "\x1b[0m";

void AppendLine(std::string& out, char sign, std::string_view line, bool colour) {
  const bool painted = colour && sign != ' ';
  if (painted) out += sign == '-' ? kRed : kGreen;
  out += sign;
  const bool broken = !line.empty() && line.back() == '\n';
  out += broken ? line.substr(0, line.size() - 1) : line;
  if (painted) out += kReset;
  out += '\n';
  if (!broken) out += "\\ No newline at end of file\n";
}

}  // namespace

namespace {

// The diagonals the exact count may visit: well under a second of work,
// reached near 14 000 edits; a larger edit is counted line by line.
constexpr std::uint64_t kExactBudget = 100'000'000;

// The exact count of two stretches, or none past `budget`.
std::optional<EditCounts> ExactCounts(std::string_view a, std::string_view b, std::uint64_t budget) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  a.remove_prefix(head), b.remove_prefix(head);
  std::size_t tail = 0;
  while (tail < a.size() && tail < b.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  a.remove_suffix(tail), b.remove_suffix(tail);
  // Every edit removes or adds one byte, and at least the difference of the
  // sizes is needed: a subsequence reaches that bound.
  if (b.size() <= a.size() && IsSubsequence(b, a)) return EditCounts{a.size() - b.size(), 0, true};
  if (a.size() < b.size() && IsSubsequence(a, b)) return EditCounts{0, b.size() - a.size(), true};
  const auto edits = ShortestEditLength(a, b, budget);
  if (!edits) return std::nullopt;
  // removed + added = edits, removed - added = a.size() - b.size().
  const std::uint64_t removed = (*edits + a.size() - b.size()) / 2;
  return EditCounts{removed, *edits - removed, true};
}

}  // namespace

EditCounts CountEdits(std::string_view a, std::string_view b) {
  if (auto exact = ExactCounts(a, b, kExactBudget)) return *exact;
  // Too many edits for the exact walk: the lines of the longest common
  // subsequence of lines stay, and in each changed stretch the k-th removed
  // line is counted against the k-th added one (exactly where that is cheap,
  // else as wholly replaced). An edit of that size, so at least the smallest.
  const auto la = Lines(a), lb = Lines(b);
  std::vector<bool> changed_a, changed_b;
  MarkChangedLines(la, lb, changed_a, changed_b);
  EditCounts total{0, 0, false};
  std::size_t i = 0, j = 0;
  while (i < la.size() || j < lb.size()) {
    if (i < la.size() && j < lb.size() && !changed_a[i] && !changed_b[j]) {
      ++i, ++j;
      continue;
    }
    std::size_t ei = i, ej = j;
    while (ei < la.size() && changed_a[ei]) ++ei;
    while (ej < lb.size() && changed_b[ej]) ++ej;
    for (std::size_t k = 0; k < std::max(ei - i, ej - j); ++k) {
      const std::string_view x = i + k < ei ? la[i + k] : std::string_view();
      const std::string_view y = j + k < ej ? lb[j + k] : std::string_view();
      const auto pair = ExactCounts(x, y, std::uint64_t{1} << 16);
      total.removed += pair ? pair->removed : x.size();
      total.added += pair ? pair->added : y.size();
    }
    i = ei, j = ej;
  }
  return total;
}

std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view before_name,
                        std::string_view after_name, bool colour, std::size_t context) {
  if (before == after) return {};
  const auto a = Lines(before), b = Lines(after);
  std::vector<bool> changed_a, changed_b;
  MarkChangedLines(a, b, changed_a, changed_b);

  std::string out;
  for (const auto& [sign, name] : {std::pair{"--- ", before_name}, std::pair{"+++ ", after_name}}) {
    if (colour) out += kBold;
    out += sign;
    out += name;
    if (colour) out += kReset;
    out += '\n';
  }
  // Walk both sides together: i and j stand at the same place of the
  // common subsequence whenever neither is at a changed line.
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // The next change.
    std::size_t ci = i, cj = j;
    while (ci < a.size() && cj < b.size() && !changed_a[ci] && !changed_b[cj]) ++ci, ++cj;
    if (ci == a.size() && cj == b.size()) break;
    // The hunk runs from `context` lines before it to `context` lines after
    // its last change, where changes closer than two contexts join.
    const std::size_t lead = std::min(context, ci - i);
    const std::size_t start_a = ci - lead, start_b = cj - lead;
    std::size_t ea = ci, eb = cj;
    for (;;) {
      while (ea < a.size() && changed_a[ea]) ++ea;
      while (eb < b.size() && changed_b[eb]) ++eb;
      std::size_t same = 0;
      while (ea + same < a.size() && eb + same < b.size() && !changed_a[ea + same] && !changed_b[eb + same] &&
             same <= 2 * context)
        ++same;
      const bool more = ea + same < a.size() || eb + same < b.size();
      if (same > 2 * context || !more) {
        ea += std::min(same, context);
        eb += std::min(same, context);
        break;
      }
      ea += same, eb += same;
    }
    if (colour) out += kCyan;
    out += "@@ -" + Range(start_a, ea - start_a) + " +" + Range(start_b, eb - start_b) + " @@";
    if (colour) out += kReset;
    out += '\n';
    std::size_t x = start_a, y = start_b;
    while (x < ea || y < eb) {
      if (x < ea && changed_a[x]) {
        AppendLine(out, '-', a[x++], colour);
      } else if (y < eb && changed_b[y]) {
        AppendLine(out, '+', b[y++], colour);
      } else {
        AppendLine(out, ' ', a[x++], colour);
        ++y;
      }
    }
    i = ea, j = eb;
  }
  return out;
}

}  // namespace vormik::tool
