#pragma once
// Decoders for ZIP entries that are unpacked here rather than by the archive
// library: Deflate (8, libdeflate, several times faster than streaming zlib),
// and the methods libzip 1.7 does not know: LZMA (14), Zstandard (93), XZ (95)
// and Deflate64 (9). Each works on an entry's raw compressed bytes and stops
// as soon as the output would pass `limit`, so a lying size header cannot make
// it inflate without bound.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kv {

class CodecError : public std::runtime_error {
 public:
  enum class Kind { Damaged, TooLarge };
  CodecError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

bool raw_decoder_handles(int method);

// Returns the entry's bytes; throws CodecError. `expected_size` is the size
// the archive declares (LZMA needs it where its stream has no end marker).
std::string decode_raw_entry(int method, std::string_view compressed, size_t expected_size,
                             size_t limit);

}  // namespace kv
