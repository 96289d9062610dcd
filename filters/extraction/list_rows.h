// The row writer of the list filters (links, image sources).
//
// A list filter's scan decides one action code per source byte, in the order
// of the bytes, and hands each to a RowSink, which writes the table rows at
// once: each coded byte replaced by its literal, each byte left at kRowCopy
// copied, every other one dropped (RunRowScan).
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/document.h"
#include "frame/filter_run.h"

namespace vormik {

// Action codes of a source byte, and what a RowSink writes for each.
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

// The literal that a code writes in place of its byte; null for a code that
// writes no literal (kRowCopy copies, every other such code drops).
const char* RowLiteral(std::uint8_t code);

// The rows of a scan that gives each byte's code in order: Put(i, code) for
// the byte at i, Drop(from, to) for bytes that are all dropped and
// Copy(from, to) for bytes that are all kRowCopy, each byte once and in
// order. The rows are written to `destination` while they fit in its `room`
// bytes and counted always, so that length() is their whole length and
// fits() says whether all of it was written. Bytes at `end` and past it (the
// loaded document's two zero bytes) give nothing.
class RowSink {
 public:
  RowSink(const std::uint8_t* source, std::uint32_t end, std::uint8_t* destination, std::uint64_t room)
      : source_(source), end_(end), destination_(destination), room_(room) {}

  void Put(std::uint32_t i, std::uint8_t code) {
    if (code == kRowDrop || i >= end_) return;
    if (code == kRowCopy) {
      if (length_ < room_) destination_[length_] = source_[i];
      ++length_;
    } else if (const char* literal = RowLiteral(code)) {
      const std::size_t k = std::strlen(literal);
      if (length_ <= room_ && room_ - length_ >= k) std::memcpy(destination_ + length_, literal, k);
      length_ += k;
    }
  }
  void Drop(std::uint32_t, std::uint32_t) {}
  // Put(i, kRowCopy) for each i in [from, to), written in one piece when
  // the whole run fits.
  void Copy(std::uint32_t from, std::uint32_t to) {
    if (to > end_) to = end_;
    if (from >= to) return;
    const std::uint32_t k = to - from;
    if (length_ <= room_ && room_ - length_ >= k) std::memcpy(destination_ + length_, source_ + from, k);
    length_ += k;
  }

  std::uint64_t length() const { return length_; }
  bool fits() const { return length_ <= room_; }

 private:
  const std::uint8_t* source_;
  std::uint32_t end_;
  std::uint8_t* destination_;
  std::uint64_t room_;
  std::uint64_t length_ = 0;
};

// A list filter on the loaded document with no RowMask: runs
// scan(text, loaded, sink) over all L bytes with a RowSink writing into the
// document's result room. When the rows are longer than the room, the room
// grows to their length and the scan runs again into it; the run is refused
// only when the room cannot grow.
template <class Scan>
FilterRun RunRowScan(Document& document, Scan&& scan) {
  const std::uint32_t loaded = document.loaded();
  RowSink rows(document.text(), document.own_length(), document.result(), document.result_size());
  scan(document.text(), loaded, rows);
  if (!rows.fits()) {
    std::uint8_t* destination = document.Room(rows.length());
    if (destination == nullptr) return FilterRun::Refused();
    rows = RowSink(document.text(), document.own_length(), destination, rows.length());
    scan(document.text(), loaded, rows);
  }
  return FilterRun::Written(static_cast<std::uint32_t>(rows.length()));
}

}  // namespace vormik
