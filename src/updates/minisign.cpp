/*
 * Reads minisign public keys and signature files that are wrapped in Base64, and checks Ed25519
 * signatures with libsodium. Parsing peels off two layers: the outer Base64 gives the lines of the
 * file, and the coded lines among them give binary records of fixed size. Verification matches the
 * key ids, then checks the signature over the content or its hash, and last the global signature
 * over the trusted comment. The version check reads that comment without proving it, so its answer
 * counts only together with a successful verification of the same signature.
 */
#include "src/updates/minisign.hpp"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "src/updates/update_error.hpp"

namespace kv::updates {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The closing space belongs to the prefix: what follows it is the exact text the global signature
// covers.
constexpr std::string_view kTrusted = "trusted comment: ";

// Called first by both parsers and both verify functions, so none of them depends on the caller
// having started libsodium.
void init_sodium() {
  // Safe to call from any thread, any number of times.
  if (sodium_init() < 0) throw UpdateError("updater.install_failed", "libsodium cannot start");
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
  return s;
}

// Strict standard Base64: absent unless the whole text decodes.
std::optional<std::string> decode_base64(std::string_view text) {
  // Never too small: the 56 characters of a 42-byte key record reserve 45 bytes. The extra 3 cover
  // a length that is not a multiple of four.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports where it stopped instead of failing on leftover
  // characters, so the comparison with the end of the text is what makes this strict.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The lines of a minisign file, without their line ends.
std::optional<std::vector<std::string_view>> file_lines(std::string_view base64_file,
                                                        std::string& storage) {
  std::optional<std::string> text = decode_base64(trim(base64_file));
  if (!text) return std::nullopt;
  // The returned lines are views into `storage`, so the caller has to keep it alive and unchanged
  // while using them.
  storage = std::move(*text);
  std::vector<std::string_view> lines;
  std::string_view rest = storage;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Copies N bytes without looking at the length of `from`. The parsers test the record sizes before
// they call it.
template <size_t N>
void copy_into(std::array<unsigned char, N>& to, std::string_view from) {
  std::memcpy(to.data(), from.data(), N);
}

// Checks the message exactly as given; hashing for a prehashed signature is done by the callers.
// libsodium answers 0 for a valid signature.
bool verifies(const std::array<unsigned char, 64>& signature, std::string_view message,
              const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.key.data()) == 0;
}

// The signed message is the 64 signature bytes followed directly by the trusted comment, which
// ties the comment to this one signature: neither editing it nor moving it to another signature
// passes.
void check_global(const PublicKey& key, const Signature& signature) {
  std::string signed_part(reinterpret_cast<const char*>(signature.signature.data()),
                          signature.signature.size());
  signed_part += signature.trusted_comment;
  if (!verifies(signature.global_signature, signed_part, key))
    throw UpdateError("updater.comment_mismatch");
}

[[noreturn]] void unreadable(int code) {
  throw UpdateError("updater.install_failed",
                    std::string("cannot read the downloaded package: ") + std::strerror(code));
}

}  // namespace

// The id is only a label and proves nothing about the signer. Comparing it first gives a wrong key
// its own error instead of a failed signature.
void check_signer(const PublicKey& key, const Signature& signature) {
  if (key.id != signature.key_id) throw UpdateError("updater.wrong_key");
}

// The whole comment has to match: for version "0.6.0" it must read "version:0.6.0", with nothing
// before or after.
void check_signed_version(const Signature& signature, std::string_view version) {
  const std::string expected = "version:" + std::string(version);
  if (signature.trusted_comment != expected)
    throw UpdateError("updater.signature_mismatch",
                      "the signature's trusted comment is \"" + signature.trusted_comment +
                          "\", not \"" + expected + "\"");
}

PublicKey parse_public_key(std::string_view base64_file) {
  init_sodium();
  std::string storage;
  auto lines = file_lines(base64_file, storage);
  // A comment line and the key line. Empty lines at the end were already dropped by file_lines.
  if (!lines || lines->size() != 2 || !(*lines)[0].starts_with(kUntrusted))
    throw UpdateError("updater.invalid_key");
  std::optional<std::string> raw = decode_base64((*lines)[1]);
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of Ed25519 key.
  if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed") throw UpdateError("updater.invalid_key");
  PublicKey key;
  copy_into(key.id, std::string_view(*raw).substr(2, 8));
  copy_into(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

Signature parse_signature(std::string_view base64_file) {
  init_sodium();
  std::string storage;
  auto lines = file_lines(base64_file, storage);
  // The order is fixed: untrusted comment, signature, trusted comment, global signature.
  if (!lines || lines->size() != 4 || !(*lines)[0].starts_with(kUntrusted) ||
      !(*lines)[2].starts_with(kTrusted))
    throw UpdateError("updater.invalid_signature");
  std::optional<std::string> raw = decode_base64((*lines)[1]);
  std::optional<std::string> global = decode_base64((*lines)[3]);
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the global signature is a bare
  // 64 bytes.
  if (!raw || raw->size() != 74 || !global || global->size() != 64)
    throw UpdateError("updater.invalid_signature");
  std::string_view algorithm = std::string_view(*raw).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") throw UpdateError("updater.invalid_signature");
  Signature sig;
  // With "ED" the signature covers the BLAKE2b hash of the content, with "Ed" the content itself.
  sig.prehashed = algorithm == "ED";
  copy_into(sig.key_id, std::string_view(*raw).substr(2, 8));
  copy_into(sig.signature, std::string_view(*raw).substr(10, 64));
  sig.trusted_comment = (*lines)[2].substr(kTrusted.size());
  copy_into(sig.global_signature, *global);
  return sig;
}

void verify(const PublicKey& key, const Signature& signature, std::string_view content) {
  init_sodium();
  check_signer(key, signature);
  std::string hashed;
  if (signature.prehashed) {
    hashed.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(reinterpret_cast<unsigned char*>(hashed.data()), hashed.size(),
                       reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                       nullptr, 0);
    // `content` now views `hashed`, which is why that string is declared outside this block.
    content = hashed;
  }
  if (!verifies(signature.signature, content, key)) throw UpdateError("updater.signature_mismatch");
  check_global(key, signature);
}

// Makes the same checks as verify on an open file. The descriptor stays the caller's and is not
// closed here.
void verify_file(const PublicKey& key, const Signature& signature, int fd) {
  init_sodium();
  check_signer(key, signature);
  if (signature.prehashed) {
    // The hash is built block by block, so the size of the package costs no
    // memory.
    crypto_generichash_state state;
    // BLAKE2b mixes the output length into the hash, so the length given here must equal the one
    // at the final call and the one verify uses.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<unsigned char> block(1 << 20);
    for (off_t at = 0;;) {
      // pread takes its own offset, so the descriptor's position neither matters nor moves, and an
      // interrupted read is repeated at the same place.
      ssize_t n = ::pread(fd, block.data(), block.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) unreadable(errno);
      if (n == 0) break;
      crypto_generichash_update(&state, block.data(), static_cast<size_t>(n));
      at += n;
    }
    std::string hash(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
    if (!verifies(signature.signature, hash, key)) throw UpdateError("updater.signature_mismatch");
    check_global(key, signature);
    return;
  }
  // A signature of the content itself needs the content at once: the file
  // is mapped rather than read into memory.
  struct stat info {};
  if (::fstat(fd, &info) != 0) unreadable(errno);
  size_t size = static_cast<size_t>(info.st_size);
  // mmap refuses a length of zero, so an empty file is checked as empty content.
  if (size == 0) return verify(key, signature, {});
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) unreadable(errno);
  // verify reports a failed check by throwing, so the mapping has to be released on this path as
  // well as on the normal one.
  try {
    verify(key, signature, std::string_view(static_cast<const char*>(mapped), size));
  } catch (...) {
    ::munmap(mapped, size);
    throw;
  }
  ::munmap(mapped, size);
}

}  // namespace kv::updates
