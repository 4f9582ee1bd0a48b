#pragma once
// A signing key pair made with Debian's minisign for one test only, in a
// folder of the test's own: no private key ever lives in the sources.
#include <filesystem>
#include <string>
#include <string_view>

namespace kv::test {

class MinisignKey {
 public:
  // Generates the pair in `folder` (which must exist); fails the test when
  // minisign is missing or refuses.
  explicit MinisignKey(std::filesystem::path folder);

  // The public key in the updater setting's form: the Base64 of the
  // two-line public-key file.
  std::string public_key() const;
  // The key id, as minisign writes it in the public key's comment.
  std::string id() const;

  // The Base64 of the signature file minisign writes for `content`; the
  // legacy form signs the content itself instead of its hash.
  std::string sign(std::string_view content, std::string_view trusted_comment = "kelvarion test",
                   bool legacy = false) const;
  // The signature of a package as the maker publishes it, whose trusted
  // comment names the version it is offered as ("version:0.5.1").
  std::string sign_release(std::string_view content, std::string_view version,
                           bool legacy = false) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path public_file_;
  std::filesystem::path secret_file_;
};

// Standard Base64 of `bytes`, and back; a test that tampers with a
// signature decodes it, changes it and encodes it again.
std::string base64(std::string_view bytes);
std::string unbase64(std::string_view text);

}  // namespace kv::test
