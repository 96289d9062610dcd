// The loaded document as a core receives it: its bytes, their length and
// the room where the core writes its output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "frame/platform.h"

namespace vormik {

// Zero bytes behind the own bytes of every loaded document: they end every
// literal comparison before the end of the buffer.
inline constexpr std::uint32_t kClosingZeros = 2;

// Sizing modes of the result room that a document is loaded with (L: the
// loaded length).
enum SizingMode : std::uint32_t {
  kSizeLoadedPlusExtra = 0,       // L + extra
  kSizeTwiceLoaded = 1,           // 2L, the extra size unused
  kSizeTwiceLoadedPlusExtra = 2,  // 2L + extra
};

class Document {
 public:
  // `text` holds `loaded` bytes (at least kClosingZeros), the last
  // kClosingZeros of them zero; `result` holds `result_size` bytes. Both stay
  // the caller's; only a room grown by Room belongs to the document.
  Document(std::uint8_t* text, std::uint32_t loaded, std::uint8_t* result, std::uint32_t result_size)
      : text_(text), result_(result), loaded_(loaded), text_size_(loaded), result_size_(result_size) {}
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() { platform::FreeMemory(grown_); }

  // The document's own bytes and the kClosingZeros zero bytes: loaded() bytes.
  std::uint8_t* text() const { return text_; }
  std::uint32_t loaded() const { return loaded_; }
  // The bytes before the closing zeros.
  std::uint32_t own_length() const { return loaded_ - kClosingZeros; }

  // Where the output goes: it starts at result(), which holds result_size()
  // bytes.
  std::uint8_t* result() const { return result_; }
  std::uint32_t result_size() const { return result_size_; }

  // Room for an output of `needed` bytes: result() when it holds them,
  // otherwise a zero-filled buffer of exactly that size, which becomes
  // result() and is freed with the document. Null when the output is too
  // long for a 32-bit length or the buffer cannot be allocated; result()
  // stays as it was.
  std::uint8_t* Room(std::uint64_t needed) {
    if (needed > 0xFFFFFFFFull) return nullptr;
    if (needed <= result_size_) return result_;
    auto* grown = static_cast<std::uint8_t*>(platform::AllocateZeroed(static_cast<std::size_t>(needed)));
    if (grown == nullptr) return nullptr;
    platform::FreeMemory(grown_);
    grown_ = grown;
    result_ = grown;
    result_size_ = static_cast<std::uint32_t>(needed);
    return result_;
  }

  // The two buffers trade places: what the core wrote into result(), the
  // first `loaded` bytes there, becomes the document, and the old
  // document's buffer the room for the next result.
  void Exchange(std::uint32_t loaded) {
    std::swap(text_, result_);
    std::swap(text_size_, result_size_);
    loaded_ = loaded;
    exchanged_ = !exchanged_;
  }

  // Whether text() and result() have traded places an odd number of times.
  bool exchanged() const { return exchanged_; }

 private:
  std::uint8_t* text_;
  std::uint8_t* result_;
  std::uint32_t loaded_;
  std::uint32_t text_size_;  // the bytes text() may hold
  std::uint32_t result_size_;
  std::uint8_t* grown_ = nullptr;
  bool exchanged_ = false;
};

}  // namespace vormik
