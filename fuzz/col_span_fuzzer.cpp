// The column span repair in its skipping form gives the bytes of its literal
// form (every pass over the whole text, byte by byte) on any document: the
// fuzzer's bytes as they are (a seed page stays a page), or documents built
// from them out of the pieces that the rule reacts to: tables nested deep and
// left open, rows, cells, column definitions, "colspan" and "span" values
// (wrapping at 32 bits, digits glued to tag names), comments, and near
// literals that differ by one byte ("<tabl", "</table5", "<table\t"), rows
// that run on over hundreds of others, tables that carry an excess on to
// the tables behind them (with the values they lower glued to their tag's
// '>' or ending inside the tag, so that every pass writes them), and tables
// of many rows with their end tags.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filters/tables/col_span.h"

namespace {

using vormik::ColSpanForm;
using vormik::RepairColSpans;

constexpr const char* kPieces[] = {
    "<table>", "<TABLE border=1>", "<table", "<table\t", "<table/>", "<tabl", "</table>", "</TABLE>", "</table >",
    "</table", "</table5", "</tablex>", "<tr>", "<TR ", "<tr", "<tr\t", "</tr>", "</tr", "</tr5", "<td>", "<td ",
    "<TD", "<td5", "<th>", "</td>", "</th>", "</TD>", "</thead>", " colspan=", " COLSPAN=\"", "colspan", "colspa",
    " span=", "span", "SPAN=", "<col>", "<col ", "<col/>", "<col5", "<colgroup>", "<colgroup ", "</colgroup>", "0",
    "1", "2", "3", "9", "10", "12", "-", "4294967298", "2147483647", "99999999999", "\"", "'", ">", "<", "--",
    "<!--", "-->", "<!-->", " ", "x", "\r\n", "\n", "<p>", "<b>", "</b>", "<tablE\r", "</tR\n", "<th\r", "</th",
    "<Col\n", "<colgroupx", "<colg", "</t", "<t", "</", "<c", "0012", "00003", "4294967307"};

// A value as a page may write it: small, on the 32-bit edges, or long.
std::string ConsumeValue(FuzzedDataProvider& p) {
  switch (p.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return std::to_string(p.ConsumeIntegralInRange<int>(0, 12));
    case 1:
      return std::to_string(p.ConsumeIntegral<std::uint32_t>());
    case 2:
      return std::to_string(p.ConsumeIntegral<std::uint64_t>());
    default:
      return "";
  }
}

// Start tags of `depth` tables, each with a row and a cell, the cells with
// or without a colspan; then the end tags of all, some or none of them.
std::string ConsumeNest(FuzzedDataProvider& p) {
  const auto depth = p.ConsumeIntegralInRange<int>(1, 200);
  const auto closed = p.ConsumeIntegralInRange<int>(0, depth);
  const bool colspans = p.ConsumeBool();
  std::string open = "<table><tr><td" + (colspans ? " colspan=" + ConsumeValue(p) : std::string()) + ">";
  std::string s;
  for (int k = 0; k < depth; ++k) s += open;
  s += "x";
  for (int k = 0; k < closed; ++k) s += "</td></tr></table>";
  return s;
}

// Rows that run on over many others: a table whose rows have no end tags,
// or tables nested through start tags that the row check does not take for
// nested tables, with rows that never end; long enough that the skipping
// form goes on by the moves of whole blocks. The pieces of the repeated
// part are drawn once and repeated, with a few bytes changed here and there.
std::string ConsumeRunOn(FuzzedDataProvider& p) {
  static constexpr const char* kTableStarts[] = {"<table>", "<table\t>", "<TABLE\t>", "<table/>", "<table\f>",
                                                 "<table<", "<table", "<table\v>", "<table\t<!-- -->"};
  static constexpr const char* kRowParts[] = {
      "<tr>", "<TR>", "<tr\t>", "<td>", "<td colspan=", "<TD COLSPAN=", "<td colspan=2>", "x", "</td>", "</th>",
      "<th>", "<!-- c -->", "<!--", "-->", "<col span=", "<colgroup>", "</tr5>", "</table7>", "</tr", "</table\t>",
      "\"", " ", ">", "<"};
  const bool nested = p.ConsumeBool();
  std::string body;
  if (nested) body += kTableStarts[p.ConsumeIntegralInRange<std::size_t>(0, std::size(kTableStarts) - 1)];
  for (int parts = p.ConsumeIntegralInRange<int>(1, 8); parts > 0; --parts) {
    const auto pick = p.ConsumeIntegralInRange<std::size_t>(0, std::size(kRowParts));
    body += pick < std::size(kRowParts) ? std::string(kRowParts[pick]) : ConsumeValue(p);
  }
  const std::string close = nested && p.ConsumeBool() ? "</table>" : "";
  std::string s = p.ConsumeBool() ? "<table><tr><td>a</td>" : "";
  const auto count = p.ConsumeIntegralInRange<int>(50, 600);
  for (int k = 0; k < count && s.size() < 8192; ++k) {
    s += body;
    // Now and then a row that differs: one byte of the body another.
    if (p.ConsumeIntegralInRange<int>(0, 15) == 0) {
      const auto back = p.ConsumeIntegralInRange<std::size_t>(1, body.size());
      s[s.size() - back] = static_cast<char>(p.ConsumeIntegral<std::uint8_t>());
    }
  }
  for (int k = 0; k < count && s.size() < 12288; ++k) s += close;
  return s;
}

// Tables one after the other, each with a row whose colspans stand in a
// table nested through a start tag that the row check does not take for a
// nested table: the excess goes on to the next value the rewrite meets, in
// a table behind, which every later pass lowers again (values drawn once,
// so that they run down through zero, lose digits and turn to spaces).
std::string ConsumeCarriedExcess(FuzzedDataProvider& p) {
  static constexpr const char* kNestedStarts[] = {"<table\t>", "<table/>", "<TABLE\t>", "<table>"};
  const std::string nested = kNestedStarts[p.ConsumeIntegralInRange<std::size_t>(0, std::size(kNestedStarts) - 1)];
  const std::string carried = ConsumeValue(p);
  const std::string inner = ConsumeValue(p);
  const bool end_tags = p.ConsumeBool();
  const std::string table = "<table><p colspan=" + carried + "><tr><td>a</td></tr><tr><td>b" + nested +
                            "<tr><td colspan=" + inner + ">" + (end_tags ? "</td></tr>" : "") + "</table></td></tr></table>";
  std::string s;
  for (int k = p.ConsumeIntegralInRange<int>(1, 60); k > 0 && s.size() < 8192; --k) s += table;
  return s;
}

// The same tables with the carried value ending inside its tag, so that
// every pass writes it: glued to the '>', followed by a blank, a quote, a
// near table end tag or a comment, in a tag that holds it before the first
// row or in the first row, in a column tag (whose "span" reader reads it)
// or a cell; values drawn once or per table, and now and then a table that
// differs, a row that runs on into the next table, a table left open or a
// run of empty tables.
std::string ConsumeWrittenCarries(FuzzedDataProvider& p) {
  static constexpr const char* kHolders[] = {"<p colspan=", "<p colspan=\"", "<col colspan=", "<td colspan=",
                                             "<colgroup colspan=", "<b COLSPAN= "};
  static constexpr const char* kEnds[] = {" >", "\" >", " ", ">", "</table7 >", "<!-- 7 --> >", "\t>", "  x>"};
  static constexpr const char* kSecondRows[] = {
      "<tr><td>b<table\t><tr><td colspan=2></table></td></tr>", "<tr><td>b<table\t><tr><td colspan=3></table></td></tr>",
      "<tr><td>b<table/><tr><td colspan=2></table></td>", "<tr><td colspan=2>b</td></tr>", "<tr><td>b<td colspan=2>"};
  const auto pick = [&p](const auto& list) { return std::string(list[p.ConsumeIntegralInRange<std::size_t>(0, std::size(list) - 1)]); };
  // Values of three to six digits, which stay above zero over every pass,
  // or any other value.
  const auto value_of = [&p] {
    return p.ConsumeBool() ? std::to_string(p.ConsumeIntegralInRange<int>(100, 999999)) : ConsumeValue(p);
  };
  const bool shared = p.ConsumeBool();
  const std::string holder = pick(kHolders);
  const std::string end = pick(kEnds);
  const std::string value = value_of();
  const std::string rows = pick(kSecondRows);
  std::string s;
  for (int k = p.ConsumeIntegralInRange<int>(1, 80); k > 0 && s.size() < 8192; --k) {
    const bool differs = p.ConsumeIntegralInRange<int>(0, 15) == 0;
    const bool fresh = !shared || differs;
    s += "<table>" + (fresh ? pick(kHolders) : holder) + (fresh ? value_of() : value) + (fresh ? pick(kEnds) : end);
    s += differs && p.ConsumeBool() ? "<tr><td>a</td>" : "<tr><td>a</td></tr>";
    s += differs ? pick(kSecondRows) : rows;
    if (!differs || p.ConsumeBool()) s += "</table>";
    // Now and then a run of empty tables: table starts so dense that the
    // lowerings owed to the values would take more room than the text.
    if (p.ConsumeIntegralInRange<int>(0, 7) == 0) {
      for (int e = p.ConsumeIntegralInRange<int>(1, 200); e > 0 && s.size() < 8192; --e) s += "<table></table>";
    }
  }
  return s;
}

// One table of many rows with their end tags: the rows that fit, and now
// and then one that is too wide, holds a nested table, a row start or a
// table start that the row check does not take for a nested table, or a
// comment; rows that a main scan goes over from start to end at once.
std::string ConsumeRows(FuzzedDataProvider& p) {
  static constexpr const char* kRows[] = {
      "<tr><td colspan=2>a</td><td>b</td></tr>", "<tr><td>a</td><td>b</td><td>c</td></tr>",
      "<tr><td colspan=4>a</td></tr>",           "<tr><td colspan=2><table><tr><td>n</td></tr></table></td></tr>",
      "<tr><td colspan=2><table\t>x</td></tr>",  "<tr><td>a<tr><td colspan=5>b</td></tr>",
      "<tr><!-- </tr> --><td colspan=3>c</td></tr>", "<tr><td colspan=2>a</td></tr\t>", "<tr><td colspan=1>a</td>",
      "<tr><col span=9><td colspan=3>a</td></tr>", "<tr><td colspan=3>a</table ></tr>"};
  std::string s = p.ConsumeBool() ? "<table><tr><td>a</td><td>b</td><td>c</td></tr>" : "<table><col span=3>";
  const auto common = p.ConsumeIntegralInRange<std::size_t>(0, 1);
  for (int k = p.ConsumeIntegralInRange<int>(1, 400); k > 0 && s.size() < 8192; --k) {
    s += p.ConsumeIntegralInRange<int>(0, 7) != 0 ? kRows[common]
                                                  : kRows[p.ConsumeIntegralInRange<std::size_t>(0, std::size(kRows) - 1)];
  }
  if (p.ConsumeBool()) s += "</table>";
  return s;
}

std::string ConsumeDocument(FuzzedDataProvider& p) {
  if (p.ConsumeBool()) return p.ConsumeRemainingBytesAsString();
  std::string doc;
  while (p.remaining_bytes() > 0 && doc.size() < 8192) {
    const auto pick = p.ConsumeIntegralInRange<std::size_t>(0, std::size(kPieces) + 7);
    if (pick < std::size(kPieces)) {
      doc += kPieces[pick];
    } else if (pick == std::size(kPieces) + 5) {
      doc += ConsumeCarriedExcess(p);
    } else if (pick == std::size(kPieces) + 6) {
      doc += ConsumeRows(p);
    } else if (pick == std::size(kPieces) + 7) {
      doc += ConsumeWrittenCarries(p);
    } else if (pick == std::size(kPieces) + 4) {
      doc += ConsumeRunOn(p);
    } else if (pick == std::size(kPieces)) {
      doc += ConsumeValue(p);
    } else if (pick == std::size(kPieces) + 1) {
      doc += ConsumeNest(p);
    } else if (pick == std::size(kPieces) + 2) {
      doc += static_cast<char>(p.ConsumeIntegral<std::uint8_t>());
    } else {
      // A piece of what came before again: tables that repeat, as pages do.
      if (doc.empty()) continue;
      const auto from = p.ConsumeIntegralInRange<std::size_t>(0, doc.size() - 1);
      const auto length = p.ConsumeIntegralInRange<std::size_t>(1, doc.size() - from);
      for (int times = p.ConsumeIntegralInRange<int>(1, 8); times > 0 && doc.size() < 8192; --times) {
        doc += doc.substr(from, length);
      }
    }
  }
  return doc;
}

// The literal form makes a pass over the whole document per table start:
// documents are cut until that stays within a bound, so that the fuzzer
// runs many of them.
constexpr std::uint64_t kLiteralBytes = 1u << 19;

std::uint64_t TableStarts(const std::string& doc) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i + 6 <= doc.size(); ++i) {
    if (doc[i] != '<') continue;
    std::size_t k = 1;
    while (k < 6 && (doc[i + k] | 0x20) == "<table"[k]) ++k;
    count += k == 6 ? 1 : 0;
  }
  return count;
}

void CutToBound(std::string& doc) {
  while ((TableStarts(doc) + 1) * doc.size() > kLiteralBytes) doc.resize(doc.size() / 2);
}

std::vector<std::uint8_t> Repaired(const std::string& doc, bool skipping) {
  std::vector<std::uint8_t> buffer(doc.begin(), doc.end());
  buffer.resize(doc.size() + 2, 0);
  const auto length = static_cast<std::uint32_t>(buffer.size());
  const bool ok = skipping ? RepairColSpans<ColSpanForm::kSkipping>(buffer.data(), length)
                           : RepairColSpans<ColSpanForm::kLiteral>(buffer.data(), length);
  if (!ok) {
    std::fprintf(stderr, "the repair failed (%s form)\n", skipping ? "skipping" : "literal");
    std::abort();
  }
  return buffer;
}

void Show(const char* what, const std::vector<std::uint8_t>& bytes) {
  std::fprintf(stderr, "%s (%zu bytes): ", what, bytes.size());
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider p(data, size);
  std::string doc = ConsumeDocument(p);
  CutToBound(doc);
  const std::vector<std::uint8_t> literal = Repaired(doc, false);
  const std::vector<std::uint8_t> skipping = Repaired(doc, true);
  if (skipping != literal) {
    std::size_t at = 0;
    while (at < literal.size() && literal[at] == skipping[at]) ++at;
    std::fprintf(stderr, "the skipping form differs from the literal form, first at byte %zu\n", at);
    Show("document", std::vector<std::uint8_t>(doc.begin(), doc.end()));
    Show("literal", literal);
    Show("skipping", skipping);
    std::abort();
  }
  return 0;
}
