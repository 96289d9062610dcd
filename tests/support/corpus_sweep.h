// Checks that must hold on any page of the corpus: the walk, the walk after
// generated documents, and the page lowered for finding tags in any case.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/generated_documents.h"

namespace vormik::testing {

// The page with 'A' to 'Z' lowered, for finding tags in any case.
inline std::string Lowered(const ByteVector& bytes) {
  std::string lower(bytes.begin(), bytes.end());
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Calls check(document) on `count` generated documents (each under a trace
// that shows it), then on every page of the corpus.
template <class Check>
void ForEachGeneratedDocumentAndPage(int count, Check check) {
  for (const std::string& doc : GeneratedDocuments(count)) {
    SCOPED_TRACE(doc);
    check(std::string_view(doc));
  }
  ForEachCorpusPage([&](const CorpusPage& page) {
    check(std::string_view(reinterpret_cast<const char*>(page.bytes.data()), page.bytes.size()));
  });
}

}  // namespace vormik::testing
