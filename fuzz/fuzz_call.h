// The shared data producer of the fuzz targets: turns the fuzzer's bytes into
// one call of one export of a family (the export, its integer arguments, its
// lists, its documents), and checks what every call must give whatever the
// bytes were. A target adds the properties of its own family.
//
// Integers and lists are taken from the end of the bytes and the documents
// from the front, so a seed page stays a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/export_table.h"

namespace vormik::fuzz {

using testing::CallArgs;
using testing::ExportEntry;
using testing::Family;

struct FuzzCall {
  const ExportEntry* entry = nullptr;
  CallArgs args;
  // The document the export reads (the union's second document).
  std::vector<std::uint8_t> document;
  // The union's first document, rewritten by the call; empty otherwise.
  std::vector<std::uint8_t> first;
  // Storage of the lists that args points into.
  std::string list;
  std::string list2;
  // The in-memory call's output.
  Output output;

  FuzzCall() = default;
  FuzzCall(const FuzzCall&) = delete;
  FuzzCall& operator=(const FuzzCall&) = delete;
};

// Fills `call` from the fuzzer's bytes, with an export of `family`, and runs
// it in memory, checking the properties below. Aborts with a message on the
// first one that fails:
// - the result is one the export can give, its failure result when nothing is
//   written, and the output keeps its bound;
// - the call leaves no file open, no block allocated, no document loaded;
// - the many-bytes-at-a-time byte search finds what a plain loop finds;
// - for a sample of small inputs: a second call gives the same, and the
//   export on files gives the same result and bytes.
void RunCall(const std::uint8_t* data, std::size_t size, Family family, FuzzCall& call);

// Aborts with `what` and the call when `holds` is false.
void Require(bool holds, const FuzzCall& call, const std::string& what);

// Calls the export of `call` again in memory with the literal scans (every
// byte stepped) and aborts unless it gives what the fast form gave.
void RequireLiteralFormAgrees(const FuzzCall& call);

// The low 16 bits of an argument as a signed number.
inline std::int16_t Low16(std::int32_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }

}  // namespace vormik::fuzz
