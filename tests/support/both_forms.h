// A table of filter cases held to both forms of a scan: the fast one, and
// the literal one that steps every byte.
#pragma once

#include "frame/scanner.h"
#include "support/cases.h"

namespace vormik::testing {

// The literal scans on for as long as it lives, whatever happens.
struct LiteralScansOn {
  LiteralScansOn() { LiteralScans = true; }
  ~LiteralScansOn() { LiteralScans = false; }
  LiteralScansOn(const LiteralScansOn&) = delete;
  LiteralScansOn& operator=(const LiteralScansOn&) = delete;
};

template <class Cases, class Call>
void ExpectFilterCasesInBothForms(const Cases& cases, Call&& call) {
  ExpectFilterCases(cases, call);
  const LiteralScansOn literal;
  ExpectFilterCases(cases, call);
}

}  // namespace vormik::testing
