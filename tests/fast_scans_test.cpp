// Every filter whose scan passes over the bytes that cannot change its state
// against the same filter stepping every byte, as the rules read: the same
// result and the same bytes on the corpus and on generated documents.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/scanner.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"
#include "vormik.hpp"

namespace vormik {
namespace {

struct NamedCall {
  const char* name;
  std::function<Output(Bytes)> call;
};

const std::vector<NamedCall>& Calls() {
  static const std::vector<NamedCall> calls = {
      {"DeleteMarqueeTag", [](Bytes d) { return DeleteMarqueeTag(d); }},
      {"DeleteFormInfo all", [](Bytes d) { return DeleteFormInfo(d, 0x3FF); }},
      {"DeleteFormInfo input and select", [](Bytes d) { return DeleteFormInfo(d, 0x11); }},
      {"DeleteImgTag all", [](Bytes d) { return DeleteImgTag(d, nullptr, 0, 0); }},
      {"DeleteImgTag listed", [](Bytes d) { return DeleteImgTag(d, "i.gif\r\nj", 8, 1); }},
      {"DeleteImgTag unlisted", [](Bytes d) { return DeleteImgTag(d, "k", 1, 2); }},
      {"DeleteNothingEndTag", [](Bytes d) { return DeleteNothingEndTag(d); }},
      {"DeleteTableTag 1", [](Bytes d) { return DeleteTableTag(d, 1); }},
      {"DeleteTableTag 2", [](Bytes d) { return DeleteTableTag(d, 2); }},
      {"DeleteTableTag 3", [](Bytes d) { return DeleteTableTag(d, 3); }},
      {"DeleteOutSideTableTag", [](Bytes d) { return DeleteOutSideTableTag(d); }},
      {"LeaveTableOnlyTag", [](Bytes d) { return LeaveTableOnlyTag(d); }},
      {"LeaveLinkTag 0", [](Bytes d) { return LeaveLinkTag(d, 0); }},
      {"LeaveLinkTag 1", [](Bytes d) { return LeaveLinkTag(d, 1); }},
      {"LeaveImgSrc", [](Bytes d) { return LeaveImgSrc(d); }},
      {"ChangeBR marker chosen, runs kept", [](Bytes d) { return ChangeBR(d, 3, 0, 0); }},
      {"ChangeBR marker chosen, runs to a marker", [](Bytes d) { return ChangeBR(d, 3, 0, 1); }},
      {"ChangeBR own marker, runs to a break", [](Bytes d) { return ChangeBR(d, 3, 1, 2); }},
      {"ChangeBR marker chosen, runs to a break", [](Bytes d) { return ChangeBR(d, 3, 0, 2); }},
      {"ChangeBR entity marker, runs to a marker", [](Bytes d) { return ChangeBR(d, 0xFFFF, 1, 1); }},
      {"ChangeNbsp", [](Bytes d) { return ChangeNbsp(d); }},
      {"DeleteBRTag", [](Bytes d) { return DeleteBRTag(d); }},
      {"CheckAndCharset", [](Bytes d) { return CheckAndCharset(d, 3); }},
      {"UnionHtml with itself", [](Bytes d) { return UnionHtml(d, d); }},
      {"UnionHtml with a page", [](Bytes d) {
         static const std::string page = "<html><head><title>t</title></head><body>x<p>y</body></html>\r\n";
         return UnionHtml(d, Bytes(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
       }},
      {"UnionHtml into a page", [](Bytes d) {
         static const std::string page = "<HTML><body>first</body></HTML>\r\n";
         return UnionHtml(Bytes(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()), d);
       }},
      {"GetCharset", [](Bytes d) { return Output{GetCharset(d), true, {}}; }},
  };
  return calls;
}

// Runs the call with the literal scans switched on, whatever happens.
Output Literally(const NamedCall& c, Bytes document) {
  LiteralScans = true;
  Output out = c.call(document);
  LiteralScans = false;
  return out;
}

void ExpectSameAsLiteral(Bytes document) {
  for (const NamedCall& c : Calls()) {
    const Output fast = c.call(document);
    const Output literal = Literally(c, document);
    ASSERT_EQ(fast.value, literal.value) << c.name;
    ASSERT_EQ(fast.written, literal.written) << c.name;
    ASSERT_EQ(fast.bytes, literal.bytes) << c.name << "\n"
                                          << std::string(document.begin(), document.end());
  }
}

TEST(FastScans, AgreeWithTheLiteralScansOnGeneratedDocuments) {
  for (const std::string& doc : testing::GeneratedMarkupDocuments(6000, 50)) {
    ExpectSameAsLiteral(Bytes(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()));
  }
}

TEST(FastScans, AgreeWithTheLiteralScansOnTheCorpus) {
  testing::ForEachCorpusPage([](const testing::CorpusPage& page) { ExpectSameAsLiteral(page.View()); });
}

}  // namespace
}  // namespace vormik
