/*
 * Fills a zeroed string of the requested length through RAND_bytes, and throws unless that call
 * reports exactly 1.
 */
#include "src/qor/crypto/random.hpp"

#include <openssl/rand.h>

#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {

std::string random_bytes(size_t count) {
  std::string out(count, '\0');
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw QorError::crypto("随机数生成失败");
  return out;
}

}  // namespace kv::qor
