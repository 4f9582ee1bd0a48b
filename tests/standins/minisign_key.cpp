/*
 * Makes a minisign key pair in a folder and signs content with it, by running the minisign program
 * and passing everything through files. The constructor generates the pair, and the other methods
 * rely on the files it leaves: public_key() and id() read the public one, while sign() gives the
 * secret one to a new minisign process. Results come back as Base64 of whole files, made by
 * base64() below. A failed run is recorded as a non-fatal test failure, so the call still returns.
 */
#include "tests/standins/minisign_key.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Runs minisign with its input and output on /dev/null, so it never waits
// for a password; true when it exits with 0.
bool run_minisign(const std::vector<std::string>& args) {
  // The argument list needs writable, null-terminated char pointers, so program and copies own the
  // text and must outlive the spawn. copies is not changed once its pointers are taken.
  std::vector<char*> argv;
  std::string program = "minisign";
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "minisign", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, and on failure there is no child to wait for.
  if (rc != 0) return false;
  int status = 0;
  // A signal can interrupt the wait; without the retry the child would stay unreaped and status
  // would still be 0, which reads as success.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

MinisignKey::MinisignKey(fs::path folder)
    : folder_(std::move(folder)),
      public_file_(folder_ / "minisign.pub"),
      secret_file_(folder_ / "minisign.key") {
  EXPECT_TRUE(run_minisign({"-G", "-W", "-f", "-p", public_file_.string(), "-s", secret_file_.string()}))
      << "minisign could not make a key pair (is Debian's minisign installed?)";
}

std::string MinisignKey::public_key() const { return base64(slurp(public_file_)); }

std::string MinisignKey::id() const {
  std::string text = slurp(public_file_);
  size_t end = text.find('\n');
  // The id is the last 16 characters of the first line: with the newline at index 60 it is
  // characters 44 to 59. A newline before index 16 gives an empty string.
  return end < 16 ? std::string() : text.substr(end - 16, 16);
}

std::string MinisignKey::sign(std::string_view content, std::string_view trusted_comment,
                              bool legacy) const {
  // Shared by all keys in the process, so each signing gets file names of its own even when two
  // keys use one folder.
  static std::atomic<int> counter{0};
  fs::path file = folder_ / ("signed-" + std::to_string(counter++));
  fs::path sig = file;
  // += extends the file name itself, giving "signed-0.minisig"; /= would add a path level.
  sig += ".minisig";
  {
    // The enclosing block closes the stream, so the content is on file before minisign opens it.
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  std::vector<std::string> args = {"-S", "-s", secret_file_.string(), "-m", file.string(),
                                   "-x", sig.string(), "-t", std::string(trusted_comment)};
  if (legacy) args.push_back("-l");
  EXPECT_TRUE(run_minisign(args)) << "minisign could not sign";
  return base64(slurp(sig));
}

std::string MinisignKey::sign_release(std::string_view content, std::string_view version,
                                      bool legacy) const {
  return sign(content, "version:" + std::string(version), legacy);
}

std::string base64(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended over their neighbours. "Man"
    // packs into 0x4D616E, whose 6-bit groups 19, 22, 5 and 46 give "TWFu".
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
  }
  // One byte left fills two characters and two become three, padded to four: "M" gives "TQ==" and
  // "Ma" gives "TWE=".
  if (size_t left = bytes.size() - i) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string unbase64(std::string_view text) {
  std::string out;
  unsigned n = 0;
  int bits = 0;
  for (char c : text) {
    // strchr also matches the terminating null, so a null character needs its own test. Characters
    // outside the alphabet, line breaks included, are skipped.
    const char* at = std::strchr(kAlphabet, c);
    if (c == '=' || !at || c == '\0') continue;
    // bits counts the bits in n not yet written out; older ones above them are masked off on
    // output. "TQ==" brings in 12 bits: the first 8 give "M" and the remaining 4 are dropped.
    n = (n << 6) | static_cast<unsigned>(at - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((n >> bits) & 0xff);
    }
  }
  return out;
}

}  // namespace kv::test
