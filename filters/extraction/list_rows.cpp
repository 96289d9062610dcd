// The literals of the rows that the link list and the image source list
// write (RowSink).
// Tested by tests/link_tag_test.cpp and tests/img_src_test.cpp.
#include "filters/extraction/list_rows.h"

namespace vormik {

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

}  // namespace vormik
