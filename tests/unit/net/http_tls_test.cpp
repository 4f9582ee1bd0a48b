// TLS verification against a real TLS server on loopback (openssl s_server
// with a throw-away self-signed certificate).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/net/http_client.hpp"
#include "tests/support/test_support.hpp"

// Passed to posix_spawnp so that the child inherits this process's environment.
extern char** environ;

namespace kv {
namespace {

// Runs openssl s_server as a child process for as long as the object lives. A setup step that
// fails leaves port_ at 0, which the test checks before it connects.
class TlsServer {
 public:
  explicit TlsServer(const std::filesystem::path& dir) {
    cert_ = dir / "cert.pem";
    key_ = dir / "key.pem";
    // The URL names the server by IP address, so the certificate carries that address as a
    // subjectAltName. With -nodes the key is stored unencrypted and s_server can start without
    // asking for a passphrase.
    std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                       " -keyout '" + key_.string() + "' -out '" + cert_.string() +
                       "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
                       " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string cert = cert_.string(), key = key_.string();
    // Port 0 lets the kernel pick a free one, so parallel runs don't collide; -www answers a GET
    // with a status page.
    const char* argv[] = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert.c_str(),
                          "-key", key.c_str(), "-www", nullptr};
    if (posix_spawnp(&pid_, "openssl", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The server names its port on the line "ACCEPT 127.0.0.1:PORT".
    std::string text;
    char c;
    pollfd pfd{out[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&pfd, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1) {
      text += c;
      auto at = text.find("ACCEPT ");
      if (c == '\n' && at != std::string::npos) {
        port_ = std::stoi(text.substr(text.rfind(':') + 1));
        break;
      }
    }
    // Stays open while the server runs, since a later write to a pipe without a reader would raise
    // SIGPIPE in it.
    pipe_ = out[0];
  }
  ~TlsServer() {
    // The guard matters: kill with a pid of -1 would signal every process this user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (pipe_ >= 0) ::close(pipe_);
  }
  int port() const { return port_; }
  const std::filesystem::path& cert() const { return cert_; }

 private:
  std::filesystem::path cert_, key_;
  pid_t pid_ = -1;
  int port_ = 0;
  int pipe_ = -1;
};

TEST(HttpTls, VerifiesThePeerAndTrustsOnlyItsAnchors) {
  test::TempDir dir;
  TlsServer server(dir.path());
  ASSERT_GT(server.port(), 0) << "openssl s_server did not start";
  http::Request req;
  req.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";

  http::ClientOptions system_trust;
  system_trust.limits = {std::chrono::seconds(10), std::chrono::seconds(10)};
  try {
    http::Client(system_trust).fetch(req);
    ADD_FAILURE() << "a self-signed certificate was accepted";
  } catch (const http::Error& e) {
    // The text is checked too, so that a refused connection can't pass for a rejected certificate.
    EXPECT_EQ(e.stage(), http::Error::Stage::Request);
    EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
  }

  // Same server and request, with its own certificate as the anchor: success here shows that only
  // trust was lacking above.
  http::ClientOptions test_ca = system_trust;
  test_ca.ca_file = server.cert();
  http::FullResponse res = http::Client(test_ca).fetch(req);
  EXPECT_EQ(res.status, 200);
}

}  // namespace
}  // namespace kv
