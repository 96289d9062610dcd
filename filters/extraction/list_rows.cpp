// The row builder shared by the link list and the image source list: turns
// the source and its RowMask into rows. Cost: one walk of the mask to measure
// the rows and one to write them; nothing is allocated unless the rows are
// longer than the result room.
// Tested by tests/link_tag_test.cpp and tests/img_src_test.cpp.
#include "filters/extraction/list_rows.h"

#include <cstring>

#include "frame/byte_search.h"
#include "frame/platform.h"
#include "frame/scanner.h"

namespace vormik {
namespace {

// Bytes that each code appends: 1 for kRowCopy, the literal's length for a
// code with a literal, 0 for every code that drops its byte.
struct RowLengths {
  std::uint8_t of[256] = {};
  RowLengths() {
    of[kRowCopy] = 1;
    for (int code = 0; code < 256; ++code) {
      if (const char* literal = RowLiteral(static_cast<std::uint8_t>(code))) {
        of[code] = static_cast<std::uint8_t>(std::strlen(literal));
      }
    }
  }
};

}  // namespace

const char* RowLiteral(std::uint8_t code) {
  switch (code) {
    case kRowOpenElement: return "<tr><td><";
    case kRowCloseElement: return "></td></tr>";
    case kRowOpenCell:
    case kRowOpenAddress: return "<tr><td>";
    case kRowNextCell: return "</td><td>";
    case kRowCloseCell:
    case kRowCloseAddress: return "</td></tr>";
    default: return nullptr;
  }
}

std::uint8_t* AllocateRowMask(std::uint32_t loaded) {
  auto* mask = static_cast<std::uint8_t*>(platform::AllocateZeroed(loaded));
  if (mask != nullptr) std::memset(mask, kRowCopy, loaded);
  return mask;
}

// Runs of kRowDrop and of kRowCopy, which most of a mask is made of, are
// passed over or copied whole; every other code is taken one at a time.
std::uint64_t ListRowsLength(const std::uint8_t* mask, std::uint32_t length) {
  static const RowLengths lengths;
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (LiteralScans) {
      total += lengths.of[mask[i]];
    } else if (mask[i] == kRowDrop) {
      i = FindOtherThan<kRowDrop>(mask, i, length) - 1;
    } else if (mask[i] == kRowCopy) {
      const std::uint32_t end = FindOtherThan<kRowCopy>(mask, i, length);
      total += end - i;
      i = end - 1;
    } else {
      total += lengths.of[mask[i]];
    }
  }
  return total;
}

std::uint32_t BuildListRows(const std::uint8_t* mask, const std::uint8_t* source, std::uint8_t* destination,
                            std::uint32_t length) {
  std::uint32_t out = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::uint8_t code = mask[i];
    if (code == kRowDrop && !LiteralScans) {
      i = FindOtherThan<kRowDrop>(mask, i, length) - 1;
    } else if (code == kRowCopy) {
      const std::uint32_t end = LiteralScans ? i + 1 : FindOtherThan<kRowCopy>(mask, i, length);
      std::memcpy(destination + out, source + i, end - i);
      out += end - i;
      i = end - 1;
    } else if (const char* literal = RowLiteral(code)) {
      // AppendLiteral counts the literal's NUL; stepping back by one leaves
      // the write position right behind the literal's last byte.
      out = AppendLiteral(destination, out, literal) - 1;
    }
  }
  return out + 1;
}

FilterRun WriteListRows(const std::uint8_t* mask, Document& document) {
  const std::uint32_t own_bytes = document.own_length();
  const std::uint64_t needed = ListRowsLength(mask, own_bytes);
  std::uint8_t* destination = document.Room(needed);
  if (destination == nullptr) return FilterRun::Refused();
  return FilterRun::Written(BuildListRows(mask, document.text(), destination, own_bytes) - 1);
}

}  // namespace vormik
