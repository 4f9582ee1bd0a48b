/*
 * Tests the key handling from password to wrapped data key: derivation from a password and a hex
 * salt, digests, random values, recovery codes, and wrapping one key under another. Deterministic
 * steps are compared with answers from independent tools, random ones by their form, freshness and
 * distribution. Wrapping is tested by round trip, by a layout assembled by hand and by its faults,
 * whose order of detection is fixed by the error texts.
 */
#include "src/qor/crypto/keys.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "src/qor/crypto/aes_gcm.hpp"
#include "src/qor/crypto/encoding.hpp"
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

// "somesaltsomesalt" and "saltsalt" as hex.
constexpr char kSalt[] = "736f6d6573616c74736f6d6573616c74";
constexpr char kShortSalt[] = "73616c7473616c74";

// Bytes 0 to 31 in order: a fixed key that is easy to rebuild in another tool, which the digest
// answers below depend on.
Key32 counting_key() {
  Key32 key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}

std::string crypto_error(const std::function<void()>& step) {
  try {
    step();
    return "succeeded";
  } catch (const QorError& e) {
    // A wrong kind is recorded as a failure but the detail is still returned, so the caller's
    // comparison runs as well.
    EXPECT_EQ(e.kind(), QorError::Kind::Crypto);
    return e.detail();
  }
}

// Known answers from the reference `argon2` tool (Debian's argon2 package):
//   printf '%s' PASSWORD | argon2 SALT -id -t 2 -k 19456 -p 1 -l 32 -r
TEST(DeriveKey, MatchesTheReferenceTool) {
  const struct {
    const char* password;
    const char* salt;
    const char* key;
  } cases[] = {
      {"correct horse", kSalt, "93da21ae87a3672d4f37913549b1cd3ee83abc1f1e4006a16f948e029ea2185e"},
      // Spaces are part of the password: nothing is trimmed.
      {" correct horse ", kSalt, "9d528c58a8529afe39d9ffc79d0e92c9a17d2f97b86b38bbecaa612ae0331b0f"},
      // UTF-8 bytes as they are; an 8-byte salt is the shortest allowed.
      {"密码", kShortSalt, "8469c6567d295b9b663bb43a86f204e7cb2f09bd2597eda76121fe365ef8133d"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(to_hex(key_bytes(derive_key(c.password, c.salt))), c.key) << c.password;
}

TEST(DeriveKey, TheSaltsCaseDoesNotMatterAndTheEmptyPasswordWorks) {
  std::string upper = "736F6D6573616C74736F6D6573616C74";
  // The salt is decoded to bytes before it is used, so both spellings give one key. This differs
  // from the keyed digest below, which takes the salt's characters.
  EXPECT_EQ(derive_key("correct horse", upper), derive_key("correct horse", kSalt));
  EXPECT_EQ(derive_key("", kSalt), derive_key("", kSalt));
  EXPECT_NE(derive_key("", kSalt), derive_key(" ", kSalt));
}

TEST(DeriveKey, RefusesSaltsThatAreNotHexOrTooShort) {
  // The hex is decoded before the length is judged. Fourteen digits are valid hex but just 7
  // bytes, so they are too short; fifteen fail as an odd count; "zz" would be one byte but is
  // reported for its character. Sixteen digits make 8 bytes and pass.
  const struct {
    std::string salt;
    const char* error;
  } cases[] = {
      {"", "salt is too short"},
      {std::string(14, 'a'), "salt is too short"},
      {std::string(15, 'a'), "盐格式不合法: Odd number of digits"},
      {"zz", "盐格式不合法: Invalid character 'z' at position 0"},
      {std::string(30, 'a') + "0x", "盐格式不合法: Invalid character 'x' at position 31"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crypto_error([&] { derive_key("pw", c.salt); }), c.error) << c.salt;
  EXPECT_EQ(crypto_error([] { derive_key("pw", std::string(16, 'a')); }), "succeeded");
}

// Known answers from Python's hmac and hashlib.
TEST(Digests, MatchPythonsHmacAndHashlib) {
  EXPECT_EQ(hmac_sha256_hex(counting_key(), "00112233445566778899aabbccddeeff"),
            "36ec4579078060dfb6c95e4a7a9d963671b37c5dd53a9e4b03955c21f8cbb93a");
  // The proof takes the salt's characters: another case, another proof.
  EXPECT_EQ(hmac_sha256_hex(counting_key(), "00112233445566778899AABBCCDDEEFF"),
            "b19724e49c83f18757736addfdc28fa5882776f93aefead2fa9d3c77ec3b4046");
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(to_hex(key_bytes(sha256_bytes("ABCDE-FGHJK-MNPQR-STUVW"))),
            "0d31b30b871a47f0398a17baf63533a02054c3705a182c03fa140aa16aa38bc5");
}

TEST(Digests, InPiecesAsAtOnce) {
  Sha256Stream none;
  // Finishing without any update must give the digest of the empty text.
  EXPECT_EQ(none.finish_hex(), sha256_hex(""));
  Sha256Stream pieces;
  // The empty piece in the middle must leave the running state unchanged.
  for (const char* piece : {"ABCDE-", "", "FGHJK-MNPQR-", "STUVW"}) pieces.update(piece);
  EXPECT_EQ(pieces.finish_hex(), "0d31b30b871a47f0398a17baf63533a02054c3705a182c03fa140aa16aa38bc5");
}

TEST(RandomValues, AreFreshAndOfTheirForm) {
  std::string a = random_salt_hex(), b = random_salt_hex();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(random_data_key(), random_data_key());
}

TEST(RecoveryCode, IsFourGroupsOfFiveAlphabetCharacters) {
  for (int i = 0; i < 200; ++i) {
    std::string code = generate_recovery_code();
    // Four groups of five characters and three dashes make 23, which puts the dashes at 5, 11 and
    // 17.
    ASSERT_EQ(code.size(), 23u) << code;
    for (size_t k = 0; k < code.size(); ++k) {
      if (k == 5 || k == 11 || k == 17) EXPECT_EQ(code[k], '-') << code;
      else EXPECT_NE(kRecoveryAlphabet.find(code[k]), std::string_view::npos) << code;
    }
  }
}

TEST(RecoveryCode, EveryCharacterIsAboutEquallyLikely) {
  std::map<char, int> seen;
  const int kDraws = 310000;
  for (char c : random_code_chars(kDraws)) ++seen[c];
  // This has to hold first: a character that was never drawn has no entry in the map, so it would
  // add nothing to the sum and hide the gap.
  ASSERT_EQ(seen.size(), kRecoveryAlphabet.size());
  // Chi-squared over 31 cells; 30 degrees of freedom put 100 far beyond any
  // honest draw (p < 1e-8), while a modulo bias of 256 % 31 shows as several
  // hundred.
  const double expected = kDraws / 31.0;
  // With 10000 expected per character, a plain modulo would give 8 characters about 10898 draws
  // and the other 23 about 9688, a sum near 870.
  double chi2 = 0;
  for (auto& [c, n] : seen) chi2 += (n - expected) * (n - expected) / expected;
  EXPECT_LT(chi2, 100.0);
}

TEST(WrappedKey, RoundTripsAndIsNewEveryTime) {
  Key32 data = random_data_key();
  Key32 kek = counting_key();
  std::string one = wrap_data_key(data, kek), two = wrap_data_key(data, kek);
  // The 12-byte nonce, 32-byte key and 16-byte tag make 60 bytes. That divides by three, so the
  // base64 is 80 characters without padding.
  EXPECT_EQ(one.size(), 80u);
  EXPECT_EQ(one.find('='), std::string::npos);
  // The same key wrapped twice must differ because the nonce is drawn anew; reusing a nonce under
  // one key would break GCM.
  EXPECT_NE(one, two);
  EXPECT_EQ(unwrap_data_key(one, kek), data);
  EXPECT_EQ(unwrap_data_key(two, kek), data);
}

TEST(WrappedKey, OpensAFixedLayoutBuiltFromItsParts) {
  // Nonce, ciphertext and tag laid out by hand. With a zero key and nonce
  // the first block of the ciphertext is that of the GCM specification's
  // test case 14.
  Key32 zero{};
  std::string nonce(12, '\0');
  std::string sealed = aes256_gcm_seal(key_bytes(zero), nonce, key_bytes(zero));
  Key32 opened = unwrap_data_key(to_base64(nonce + sealed), zero);
  EXPECT_EQ(opened, zero);
  EXPECT_EQ(to_hex(sealed.substr(0, 16)), "cea7403d4d606b6e074ec5d3baf39d18");
}

TEST(WrappedKey, NamesEachFaultOfAWrappedText) {
  Key32 kek = counting_key();
  std::string good = wrap_data_key(random_data_key(), kek);
  std::string raw = from_base64(good);
  std::string tampered = raw;
  // Byte 20 lies past the 12-byte nonce, within the ciphertext, so it is the tag check that fails.
  tampered[20] ^= 1;
  Key32 short_key{};
  // Sealed correctly under the right key but holding 16 bytes, so it passes the tag check and
  // reaches the length check after it.
  std::string short_layout = std::string(12, '\1') +
      aes256_gcm_seal(key_bytes(kek), std::string(12, '\1'), std::string(16, 'k'));
  // Sixteen symbols decode to 12 bytes, the nonce and nothing more, which counts as too short.
  // Twenty decode to 15, leaving 3 bytes after the nonce; that passes the length check and fails
  // on opening, with the same text as a wrong key.
  const struct {
    const char* name;
    std::string text;
    Key32 key;
    const char* error;
  } cases[] = {
      {"wrong key", good, short_key, "解锁失败（密码或恢复码不正确）"},
      {"altered", to_base64(tampered), kek, "解锁失败（密码或恢复码不正确）"},
      {"trailing line break", good + "\n", kek, "包裹密文不是合法 base64: Invalid symbol 10, offset 80."},
      {"missing padding", "AAAAAA", kek, "包裹密文不是合法 base64: Invalid padding"},
      {"empty", "", kek, "包裹密文过短"},
      {"twelve bytes", std::string(16, 'A'), kek, "包裹密文过短"},
      {"shorter than a tag", std::string(20, 'A'), kek, "解锁失败（密码或恢复码不正确）"},
      {"sixteen-byte key", to_base64(short_layout), kek, "包裹密文内容长度异常"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crypto_error([&] { unwrap_data_key(c.text, c.key); }), c.error) << c.name;
  // 12 + 16 + 16 = 44 bytes give 60 characters, which confirms that the short layout was built as
  // intended.
  EXPECT_EQ(to_base64(short_layout).size(), 60u);
}

}  // namespace
}  // namespace kv::qor
