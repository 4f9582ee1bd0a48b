// Minisign signatures made by Debian's minisign with keys of the test's own,
// checked by the program's verifier, and every way of tampering with them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "src/updates/minisign.hpp"
#include "src/updates/update_error.hpp"
#include "tests/standins/minisign_key.hpp"
#include "tests/support/test_support.hpp"

namespace kv::updates {
namespace {

using test::base64;
using test::unbase64;

// The code an UpdateError carries, or "verified".
template <typename Work>
std::string outcome(Work work) {
  // An exception of another type is not caught here, so it ends the test as a failure: a refusal
  // counts only when it comes as an UpdateError.
  try {
    work();
    return "verified";
  } catch (const UpdateError& e) {
    return e.what();
  }
}

// The signature file's text with line `line` (0-based) replaced.
std::string with_line(const std::string& signature_b64, size_t line, const std::string& text) {
  // Each round moves start past one more line end. The replaced line's own line end stays in the
  // tail, so text is given without one. The line must have a line end: otherwise end is npos and
  // substr(end) throws.
  std::string file = unbase64(signature_b64);
  size_t start = 0;
  for (size_t i = 0; i < line; ++i) start = file.find('\n', start) + 1;
  size_t end = file.find('\n', start);
  return base64(file.substr(0, start) + text + file.substr(end));
}

std::string line_of(const std::string& signature_b64, size_t line) {
  std::string file = unbase64(signature_b64);
  size_t start = 0;
  for (size_t i = 0; i < line; ++i) start = file.find('\n', start) + 1;
  return file.substr(start, file.find('\n', start) - start);
}

// One byte of a Base64 line's decoded value flipped.
std::string flip_byte(const std::string& line_b64, size_t at) {
  // Flipping the lowest bit keeps the length and encodes to valid Base64 again, so a refusal comes
  // from the value and not from the form. The index must be below the decoded length.
  std::string raw = unbase64(line_b64);
  raw[at] = static_cast<char>(raw[at] ^ 0x01);
  return base64(raw);
}

// Google Test builds a new fixture for each test. The members depend on one another in the order
// they are declared: the folder, the key made with its path, then the public key parsed from it.
class MinisignTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::MinisignKey key{dir.path()};
  PublicKey public_key = parse_public_key(key.public_key());
  const std::string content = "the new executable\n" + std::string(100000, '\x7f');
};

TEST_F(MinisignTest, BothSignatureFormsVerifyFromMemoryAndFromAFile) {
  for (bool legacy : {false, true}) {
    std::string sig_b64 = key.sign(content, "timestamp:1 file:kelvarion", legacy);
    Signature sig = parse_signature(sig_b64);
    // The legacy form signs the content itself and the other one a hash of it, so prehashed must
    // be the opposite of legacy.
    EXPECT_EQ(sig.prehashed, !legacy);
    EXPECT_EQ(sig.trusted_comment, "timestamp:1 file:kelvarion");
    EXPECT_EQ(outcome([&] { verify(public_key, sig, content); }), "verified") << legacy;

    std::filesystem::path file = dir.path() / "package";
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before open reads it back.
    std::ofstream(file, std::ios::binary) << content;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(outcome([&] { verify_file(public_key, sig, fd); }), "verified") << legacy;
    ::close(fd);
  }
}

TEST_F(MinisignTest, EveryTamperingIsRefusedWithItsOwnReason) {
  const std::string good = key.sign(content, "version 0.6.0");
  struct Case {
    const char* what;
    std::string signature;
    std::string content;
    std::string expected;
  };
  std::filesystem::create_directories(dir.path() / "other");
  test::MinisignKey stranger{dir.path() / "other"};
  const Case cases[] = {
      {"untouched", good, content, "verified"},
      {"package changed after signing", good, content + "!", "updater.signature_mismatch"},
      {"empty package", good, "", "updater.signature_mismatch"},
      {"signature bytes changed", with_line(good, 1, flip_byte(line_of(good, 1), 40)), content,
       "updater.signature_mismatch"},
      {"trusted comment changed", with_line(good, 2, "trusted comment: version 9.9.9"), content,
       "updater.comment_mismatch"},
      {"global signature changed", with_line(good, 3, flip_byte(line_of(good, 3), 5)), content,
       "updater.comment_mismatch"},
      {"signed by another key", stranger.sign(content), content, "updater.wrong_key"},
      {"another key's id on our signature", with_line(good, 1, flip_byte(line_of(good, 1), 3)),
       content, "updater.wrong_key"},
      {"untrusted comment changed", with_line(good, 0, "untrusted comment: anything"), content,
       "verified"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome([&] { verify(public_key, parse_signature(c.signature), c.content); }),
              c.expected)
        << c.what;
  }
}

TEST_F(MinisignTest, ASignatureVouchesOnlyForTheVersionItsTrustedCommentNames) {
  struct Case {
    std::string comment;
    const char* offered;
    const char* expected;
  };
  // The comment has to be "version:" followed by exactly the offered text. Matching by prefix
  // would let 0.5.10 pass for 0.5.1, and trimming would accept the trailing space.
  const Case cases[] = {
      {"version:0.5.1", "0.5.1", "verified"},
      {"version:0.6.0-qor.2", "0.6.0-qor.2", "verified"},
      {"version:0.5.0", "0.5.1", "updater.signature_mismatch"},
      {"version:0.5.1", "0.5.10", "updater.signature_mismatch"},
      {"version:0.5.10", "0.5.1", "updater.signature_mismatch"},
      {"version:0.5.1 ", "0.5.1", "updater.signature_mismatch"},
      {"version: 0.5.1", "0.5.1", "updater.signature_mismatch"},
      {"Version:0.5.1", "0.5.1", "updater.signature_mismatch"},
      {"0.5.1", "0.5.1", "updater.signature_mismatch"},
      {"timestamp:1 file:kelvarion", "0.5.1", "updater.signature_mismatch"},
  };
  for (const Case& c : cases) {
    // Signed for real: the comment is the signer's, and still it must fit.
    Signature sig = parse_signature(key.sign(content, c.comment));
    // verify comes first because the trusted comment means nothing until the global signature has
    // vouched for it. The signatures are genuine, so the refusals come from check_signed_version.
    EXPECT_EQ(outcome([&] {
                verify(public_key, sig, content);
                check_signed_version(sig, c.offered);
              }),
              c.expected)
        << '"' << c.comment << "\" offered as " << c.offered;
  }
}

TEST_F(MinisignTest, MalformedSignaturesAndKeysAreRefusedBeforeAnyCheck) {
  const std::string good = key.sign(content);
  const std::string file = unbase64(good);
  // To keep three lines, the search starts at size() - 2 and so steps over the final line end to
  // the one before it. A signature line of 73 bytes is one short, and "Xx" replaces the two
  // algorithm bytes without changing the length.
  const std::pair<const char*, std::string> signatures[] = {
      {"not Base64", "%%%"},
      {"empty", ""},
      {"Base64 of nothing like a signature", base64("hello")},
      {"three lines", base64(file.substr(0, file.rfind('\n', file.size() - 2) + 1))},
      {"no trusted comment prefix", with_line(good, 2, "comment: x")},
      {"signature line too short", with_line(good, 1, base64(unbase64(line_of(good, 1)).substr(0, 73)))},
      {"unknown algorithm", with_line(good, 1, base64("Xx" + unbase64(line_of(good, 1)).substr(2)))},
      {"global signature not Base64", with_line(good, 3, "***")},
      {"raw file instead of its Base64", file},
  };
  for (const auto& [what, text] : signatures)
    EXPECT_EQ(outcome([&] { parse_signature(text); }), "updater.invalid_signature") << what;

  const std::string pub = unbase64(key.public_key());
  // Dropping everything up to the first line end leaves the key line without its comment line. The
  // short key loses the last six characters of the file and gets a line end back, so its comment
  // line is still there.
  const std::pair<const char*, std::string> keys[] = {
      {"not Base64", "%%%"},
      {"one line", base64(pub.substr(pub.find('\n') + 1))},
      {"key line too short", base64(pub.substr(0, pub.size() - 6) + "\n")},
      {"raw file instead of its Base64", pub},
  };
  for (const auto& [what, text] : keys)
    EXPECT_EQ(outcome([&] { parse_public_key(text); }), "updater.invalid_key") << what;
  // The settings' form tolerates a line end after the Base64.
  EXPECT_EQ(outcome([&] { parse_public_key(key.public_key() + "\n"); }), "verified");
}

}  // namespace
}  // namespace kv::updates
