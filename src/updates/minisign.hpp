#pragma once
// Minisign signatures, checked with libsodium: the only proof that an update
// package comes from the maker. A signature file holds four lines: an
// untrusted comment, the signature (algorithm, key id, Ed25519 signature),
// a trusted comment, and the global signature over the signature and the
// trusted comment together, so the comment cannot be changed either.
// "Ed" signs the content itself; "ED" signs its BLAKE2b-512 hash, which is
// what minisign writes by default.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::updates {

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
  KeyId id{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED" rather than "Ed"
  KeyId key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<unsigned char, 64> global_signature{};
};

// Both take the form the updater settings and the manifest use: the Base64
// of the whole minisign file. They throw UpdateError, "updater.invalid_key"
// and "updater.invalid_signature" respectively.
PublicKey parse_public_key(std::string_view base64_file);
Signature parse_signature(std::string_view base64_file);

// Whether the signature names `key` at all ("updater.wrong_key"): known
// before any content is there, so a package signed by another key need not
// be downloaded.
void check_signer(const PublicKey& key, const Signature& signature);

// Checks `content` in that order: the key id ("updater.wrong_key"), the
// signature of the content ("updater.signature_mismatch") and the global
// signature ("updater.comment_mismatch"). Returns only when all three hold.
void verify(const PublicKey& key, const Signature& signature, std::string_view content);

// The version a package is signed as: its trusted comment must be exactly
// "version:" and the version it is offered as, or a package signed for one
// version could be offered as another, newer one. Throws UpdateError
// ("updater.signature_mismatch") otherwise. The comment is the signer's only
// once verify() or verify_file() has held.
void check_signed_version(const Signature& signature, std::string_view version);

// The same for the content of an open file, read from its start without
// holding it in memory when the signature is of its hash. Throws
// UpdateError ("updater.install_failed") when the file cannot be read.
void verify_file(const PublicKey& key, const Signature& signature, int fd);

}  // namespace kv::updates
