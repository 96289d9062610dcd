// The RowMask and the row builder of the list filters (links, image sources).
//
// A list filter's scan writes one action code per source byte into a RowMask;
// BuildListRows then turns source and mask into table rows in one forward
// walk, replacing each coded byte by its literal, copying each byte left at
// space and dropping every other one.
#pragma once

#include <cstdint>

#include "frame/document.h"
#include "frame/filter_run.h"
#include "frame/platform.h"

namespace vormik {

// Action codes of a RowMask byte, and what BuildListRows writes for each.
// Any value not named here drops its byte, as kRowDrop does.
enum RowCode : std::uint8_t {
  kRowCopy = ' ',           // the source byte itself
  kRowDrop = '1',           // nothing
  kRowOpenElement = '2',    // "<tr><td><": the row opens on the element's own '<'
  kRowCloseElement = '3',   // "></td></tr>": the element's own '>' closes the row
  kRowOpenCell = '4',       // "<tr><td>"
  kRowNextCell = '5',       // "</td><td>"
  kRowCloseCell = '6',      // "</td></tr>"
  kRowOpenAddress = 'A',    // "<tr><td>"
  kRowCloseAddress = 'B',   // "</td></tr>"
};

// A RowMask of `loaded` bytes, all kRowCopy, from platform::AllocateZeroed;
// null when it cannot be allocated. Freed with platform::FreeMemory.
std::uint8_t* AllocateRowMask(std::uint32_t loaded);

// The number of bytes BuildListRows appends for the first `length` codes.
std::uint64_t ListRowsLength(const std::uint8_t* mask, std::uint32_t length);

// Appends, for each index 0 to length - 1 in order, what the mask byte there
// gives, to `destination` from its start. Returns the number of bytes
// appended plus one (the byte at that extra position is not written).
// `destination` must hold ListRowsLength(mask, length) bytes; nothing else is
// written, and neither mask nor source is read at or past `length`.
std::uint32_t BuildListRows(const std::uint8_t* mask, const std::uint8_t* source, std::uint8_t* destination,
                            std::uint32_t length);

// Builds the rows of the loaded document's own bytes (those before the
// closing zeros, whose codes can only copy or drop them, so they are never
// written) into the document's result room, grown when the rows are longer.
// The run's length is the rows' length; it is refused only when the room
// cannot grow.
FilterRun WriteListRows(const std::uint8_t* mask, Document& document);

// A list filter on the loaded document: allocates the RowMask, runs
// scan(text, loaded, mask) over all L bytes, builds the rows and frees
// the mask. ok is false when the mask or the rows' buffer cannot be allocated.
template <class Scan>
FilterRun RunListScan(Document& document, Scan&& scan) {
  const std::uint32_t loaded = document.loaded();
  std::uint8_t* mask = AllocateRowMask(loaded);
  if (mask == nullptr) return FilterRun::Refused();
  scan(document.text(), loaded, mask);
  const FilterRun run = WriteListRows(mask, document);
  platform::FreeMemory(mask);
  return run;
}

}  // namespace vormik
