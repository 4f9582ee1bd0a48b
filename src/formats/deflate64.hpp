#pragma once
// Deflate64 ("enhanced deflate", ZIP method 9): Deflate with a 64 KiB window,
// length code 285 carrying 16 extra bits and two more distance codes. No
// packaged library decodes it, so this small decoder does.
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

struct Inflate64Result {
  bool ok = false;
  bool too_large = false;  // the output would have passed the limit
  std::string error;       // what was wrong, when not ok
  std::string data;
};

Inflate64Result inflate64(std::string_view compressed, size_t limit);

}  // namespace kv
