#include "tool/diff.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vormik::tool {

namespace {

using ByteView = std::string_view;

ByteView View(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A stretch where a's [a0, a1) differs from b's [b0, b1).
struct Stretch {
  std::size_t a0, a1, b0, b1;
};

// The shortest edit script between two sequences (Myers' greedy algorithm),
// as the stretches that differ; nullopt when more than `max_edits` edits are
// needed. Time O((n + m) * edits), memory O(edits^2).
template <class Same>
std::optional<std::vector<Stretch>> ShortestEdit(std::size_t n, std::size_t m, Same same, std::size_t max_edits) {
  const std::ptrdiff_t limit = static_cast<std::ptrdiff_t>(std::min(max_edits, n + m));
  const std::ptrdiff_t offset = limit + 1;
  std::vector<std::ptrdiff_t> v(2 * offset + 1, 0);
  std::vector<std::vector<std::ptrdiff_t>> trace;
  const auto sn = static_cast<std::ptrdiff_t>(n), sm = static_cast<std::ptrdiff_t>(m);
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= limit && found < 0; ++d) {
    // Only the diagonals -d..d can be read back for edit d.
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                         : v[offset + k - 1] + 1;
      std::ptrdiff_t y = x - k;
      while (x < sn && y < sm && same(x, y)) ++x, ++y;
      v[offset + k] = x;
      if (x >= sn && y >= sm) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return std::nullopt;

  // Walk back from the end, one edit per step.
  std::ptrdiff_t x = sn, y = sm;
  std::vector<Stretch> edits;
  for (std::ptrdiff_t d = found; d > 0; --d) {
    const auto& prev = trace[d];
    const std::ptrdiff_t k = x - y;
    const bool down = k == -d || (k != d && prev[k - 1 + d] < prev[k + 1 + d]);
    const std::ptrdiff_t pk = down ? k + 1 : k - 1;
    const std::ptrdiff_t px = prev[pk + d], py = px - pk;
    // The edit moved from (px, py) to (px, py + 1) or (px + 1, py).
    const auto ex = static_cast<std::size_t>(px), ey = static_cast<std::size_t>(py);
    if (down)
      edits.push_back({ex, ex, ey, ey + 1});
    else
      edits.push_back({ex, ex + 1, ey, ey});
    x = px;
    y = py;
  }
  std::reverse(edits.begin(), edits.end());
  // Adjacent single edits join into stretches.
  std::vector<Stretch> stretches;
  for (const auto& e : edits) {
    if (!stretches.empty() && stretches.back().a1 == e.a0 && stretches.back().b1 == e.b0) {
      stretches.back().a1 = e.a1;
      stretches.back().b1 = e.b1;
    } else {
      stretches.push_back(e);
    }
  }
  return stretches;
}

// Tags (from '<' through '>') and the text runs between them.
std::vector<ByteView> Tokens(ByteView text) {
  std::vector<ByteView> tokens;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool ends_here = text[i] == '>' || i + 1 == text.size() || text[i + 1] == '<';
    if (ends_here) {
      tokens.push_back(text.substr(begin, i + 1 - begin));
      begin = i + 1;
    }
  }
  return tokens;
}

// Bounds for the exact matches: edits, and the work of the byte match.
constexpr std::size_t kMaxTokenEdits = 1500;
constexpr std::size_t kMaxByteEdits = 1000;
constexpr std::size_t kMaxWork = 50'000'000;

std::size_t EditBound(std::size_t cap, std::size_t n, std::size_t m) {
  return std::min(cap, kMaxWork / std::max<std::size_t>(1, n + m));
}

void AddByteChanges(ByteView a, ByteView b, const Stretch& s, std::vector<Change>& out) {
  const std::size_t n = s.a1 - s.a0, m = s.b1 - s.b0;
  const std::size_t max_edits = EditBound(kMaxByteEdits, n, m);
  const auto fine = ShortestEdit(
      n, m, [&](std::ptrdiff_t x, std::ptrdiff_t y) { return a[s.a0 + x] == b[s.b0 + y]; }, max_edits);
  if (!fine) {
    out.push_back({s.a0, n, s.b0, m});
    return;
  }
  for (const auto& f : *fine) out.push_back({s.a0 + f.a0, f.a1 - f.a0, s.b0 + f.b0, f.b1 - f.b0});
}

void AppendShown(std::string& out, ByteView bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else if (u < 0x20 || u == 0x7F) out += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
    else out += c;
  }
}

}  // namespace

std::vector<Change> FindChanges(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
  const ByteView a = View(before), b = View(after);
  std::vector<Change> changes;
  if (a == b) return changes;
  // The common head and tail are no change.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const ByteView ma = a.substr(head, a.size() - head - tail), mb = b.substr(head, b.size() - head - tail);

  const auto ta = Tokens(ma), tb = Tokens(mb);
  std::vector<std::size_t> starts_a{0}, starts_b{0};
  for (const auto& t : ta) starts_a.push_back(starts_a.back() + t.size());
  for (const auto& t : tb) starts_b.push_back(starts_b.back() + t.size());
  const auto coarse = ShortestEdit(
      ta.size(), tb.size(), [&](std::ptrdiff_t x, std::ptrdiff_t y) { return ta[x] == tb[y]; },
      EditBound(kMaxTokenEdits, ta.size(), tb.size()));
  std::vector<Stretch> stretches;
  if (coarse) {
    for (const auto& s : *coarse)
      stretches.push_back({head + starts_a[s.a0], head + starts_a[s.a1], head + starts_b[s.b0], head + starts_b[s.b1]});
  } else {
    stretches.push_back({head, head + ma.size(), head, head + mb.size()});
  }
  for (const auto& s : stretches) AddByteChanges(a, b, s, changes);
  return changes;
}

std::string RenderChanges(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                          const std::vector<Change>& changes, bool colour, std::size_t context) {
  const ByteView a = View(before), b = View(after);
  std::string out;
  // Changes closer than two contexts share one line.
  for (std::size_t i = 0; i < changes.size();) {
    std::size_t j = i + 1;
    while (j < changes.size() &&
           changes[j].before_at - (changes[j - 1].before_at + changes[j - 1].removed) <= 2 * context)
      ++j;
    const std::size_t from = changes[i].before_at - std::min(context, changes[i].before_at);
    out += '@';
    out += std::to_string(changes[i].before_at);
    out += ": ";
    AppendShown(out, a.substr(from, changes[i].before_at - from));
    for (std::size_t c = i; c < j; ++c) {
      const Change& ch = changes[c];
      if (c > i) {
        const std::size_t gap_from = changes[c - 1].before_at + changes[c - 1].removed;
        AppendShown(out, a.substr(gap_from, ch.before_at - gap_from));
      }
      if (ch.removed > 0) {
        out += colour ? "\x1b[31m" : "[-";
        AppendShown(out, a.substr(ch.before_at, ch.removed));
        out += colour ? "\x1b[0m" : "-]";
      }
      if (ch.added > 0) {
        out += colour ? "\x1b[32m" : "{+";
        AppendShown(out, b.substr(ch.after_at, ch.added));
        out += colour ? "\x1b[0m" : "+}";
      }
    }
    const std::size_t end = changes[j - 1].before_at + changes[j - 1].removed;
    AppendShown(out, a.substr(end, std::min(context, a.size() - end)));
    out += '\n';
    i = j;
  }
  return out;
}

}  // namespace vormik::tool
