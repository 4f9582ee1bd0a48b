// The encrypted backup file against known answers computed elsewhere: the
// published AES-256-GCM test vectors for the whole layout, tag included, and
// the `openssl` tool for the ciphertext of files this code makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "src/qor/backup_cipher/backup_cipher.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "tests/support/test_support.hpp"

namespace kv::qor {
namespace {

// Reads two digits at a time: "cafe" becomes the bytes CA and FE. A single digit left at the end
// is ignored, and std::stoi throws on a pair that does not start with a hex digit.
std::string from_hex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

std::string to_hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char ch : bytes) {
    // Where char is signed, a byte such as 0xE9 is negative and would index outside the table. As
    // unsigned it gives 'e' from the high half and '9' from the low one.
    const auto c = static_cast<unsigned char>(ch);
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
  }
  return out;
}

Key32 key_from_hex(std::string_view hex) {
  const std::string raw = from_hex(hex);
  Key32 key{};
  // The text must not hold more than 32 bytes, as the copy runs to the end of `raw` without
  // checking the key's size. A shorter one leaves zeros at the end.
  std::copy(raw.begin(), raw.end(), key.begin());
  return key;
}

Key32 filled_key(uint8_t byte) {
  Key32 key;
  key.fill(byte);
  return key;
}

// The Crypto message a decryption failed with, or "opened" when it did not.
std::string failure_of(const Key32& key, std::string_view file) {
  try {
    decrypt_backup(key, file);
    return "opened";
  } catch (const QorError& e) {
    // Checked here for every failing case: the kind is Crypto, and the full message is the fixed
    // prefix followed by the detail that callers compare.
    EXPECT_EQ(e.kind(), QorError::Kind::Crypto);
    EXPECT_EQ(std::string(e.what()), "加密失败: " + e.detail());
    return e.detail();
  }
}

TEST(BackupCipher, OpensThePublishedVectorsLaidOutAsABackupFile) {
  // AES-256-GCM test cases 13 and 15 of the GCM specification (McGrew and
  // Viega), no associated data: nonce, then ciphertext, then tag.
  struct Vector {
    const char* key;
    const char* nonce;
    const char* plain;
    const char* cipher;
    const char* tag;
  };
  const Vector vectors[] = {
      {"0000000000000000000000000000000000000000000000000000000000000000",
       "000000000000000000000000", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
      {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
       "cafebabefacedbaddecaf888",
       "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
       "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
       "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
       "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
       "b094dac5d93471bdec1a502270e3cc6c"},
  };
  for (const Vector& v : vectors) {
    // decrypt_backup takes one run of bytes: 12 of nonce, the ciphertext, then 16 of tag. The
    // first vector has no ciphertext, so its file is 28 bytes long and opens to an empty text.
    const std::string file = from_hex(v.nonce) + from_hex(v.cipher) + from_hex(v.tag);
    EXPECT_EQ(to_hex(decrypt_backup(key_from_hex(v.key), file)), v.plain) << v.cipher;
  }
}

TEST(BackupCipher, TheCiphertextIsWhatOpensslComputes) {
  // GCM encrypts with AES in counter mode from the nonce followed by the
  // 32-bit counter 2, so `openssl enc -aes-256-ctr` gives the same bytes
  // between the nonce and the tag.
  test::TempDir dir;
  const Key32 key = key_from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  std::string archive = "PK\x03\x04";
  // Multiplying by 7 and keeping the low byte runs through all 256 values before repeating. The
  // 5004 bytes span 313 AES blocks, so the counter also has to carry beyond its lowest byte.
  for (int i = 0; i < 5000; ++i) archive += static_cast<char>(i * 7);
  const std::string file = encrypt_backup(key, archive);
  // 28 is the nonce of 12 bytes plus the tag of 16; the ciphertext is as long as the archive.
  ASSERT_EQ(file.size(), archive.size() + 28);

  const auto plain_path = dir.path() / "archive.zip";
  const auto out_path = dir.path() / "openssl.out";
  std::ofstream(plain_path, std::ios::binary) << archive;
  // The initial counter block is the file's own nonce with 00000002 behind it, 16 bytes in all.
  // GCM uses counter 1 to mask the tag, so the data starts at 2.
  const std::string command = "openssl enc -aes-256-ctr -nosalt -K " + to_hex(std::string_view(
      reinterpret_cast<const char*>(key.data()), key.size())) + " -iv " +
      to_hex(file.substr(0, 12)) + "00000002 -in " + plain_path.string() + " -out " +
      out_path.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out_path, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compared as hex, so a mismatch prints readably.
  EXPECT_EQ(to_hex(file.substr(12, archive.size())), to_hex(expected));
}

TEST(BackupCipher, RoundTripsArchivesOfEverySize) {
  const Key32 key = filled_key(0x42);
  // Empty, one byte, and one below, at and above the 16-byte AES block, where handling of a
  // partial block could go wrong; then 1 MiB for a long input.
  for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{1} << 20}) {
    std::string archive(size, '\0');
    for (size_t i = 0; i < size; ++i) archive[i] = static_cast<char>(i * 31 + 5);
    const std::string file = encrypt_backup(key, archive);
    EXPECT_EQ(file.size(), size + 28);
    EXPECT_EQ(decrypt_backup(key, file), archive) << size;
  }
}

TEST(BackupCipher, EveryFileHasANonceOfItsOwn) {
  const Key32 key = filled_key(7);
  std::set<std::string> nonces;
  for (int i = 0; i < 50; ++i) {
    // Key and archive stay the same, so only the nonce can make the files differ. Using a nonce
    // twice under one key breaks GCM's protection.
    const std::string file = encrypt_backup(key, "the same archive");
    nonces.insert(file.substr(0, 12));
    EXPECT_EQ(decrypt_backup(key, file), "the same archive");
  }
  EXPECT_EQ(nonces.size(), 50u);
}

TEST(BackupCipher, ShortWrongOrDamagedFilesNeverOpen) {
  const Key32 key = filled_key(1);
  const std::string file = encrypt_backup(key, "projects, tasks and logs");
  const std::string too_short(kBackupTooShort);
  const std::string wrong_key(kBackupWrongKey);
  struct Case {
    std::string name;
    std::string bytes;
    std::string failure;
  };
  // Up to the 12 bytes of the nonce a file counts as too short. From 13 on it is reported as a
  // wrong key, even at 27 bytes, where a whole nonce and tag cannot both fit.
  std::vector<Case> cases = {
      {"empty", "", too_short},
      {"one byte", "x", too_short},
      {"nonce only", file.substr(0, 12), too_short},
      {"13 bytes", file.substr(0, 13), wrong_key},
      {"27 bytes", file.substr(0, 27), wrong_key},
      {"last byte cut", file.substr(0, file.size() - 1), wrong_key},
      {"a byte more", file + "x", wrong_key},
      {"a plain ZIP", std::string("PK\x05\x06", 4) + std::string(18, '\0'), wrong_key},
  };
  // The file has 12 + 24 + 16 = 52 bytes, and one bit is flipped in each in turn. Nonce,
  // ciphertext and tag are thus all covered, and the tag check must catch every change.
  for (size_t i = 0; i < file.size(); ++i) {
    std::string flipped = file;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
    cases.push_back({"bit flipped at " + std::to_string(i), flipped, wrong_key});
  }
  for (const Case& c : cases) EXPECT_EQ(failure_of(key, c.bytes), c.failure) << c.name;
  EXPECT_EQ(failure_of(filled_key(2), file), wrong_key) << "another key";
  // The untouched file still opens with its key, so the failures above come from the changes and
  // not from the file itself.
  EXPECT_EQ(failure_of(key, file), "opened");
}

}  // namespace
}  // namespace kv::qor
