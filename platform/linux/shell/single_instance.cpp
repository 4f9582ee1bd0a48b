/*
 * Keeps one running copy per user and name by binding an abstract Unix socket; whether bind
 * succeeds decides who came first. The first copy accepts connections on its own thread, while a
 * later one connects, sends its arguments and folder as JSON, closes its writing side and waits
 * for a short answer. Both ends check that the peer belongs to the same user before they exchange
 * data.
 */
#include "platform/linux/shell/single_instance.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "src/core/json.hpp"

namespace kv::shell {
namespace {

constexpr size_t kMaxMessage = 1 << 20;
// Applies to each single wait, not to a whole message.
constexpr int kIoTimeoutMs = 5000;

sockaddr_un address_for(const std::string& name, socklen_t& len) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Abstract namespace: the leading NUL byte; the name is not NUL-terminated.
  std::string key = "kelvarion-" + std::to_string(::getuid()) + "-" + name;
  // sun_path holds 108 bytes on Linux and the first is the NUL, so a key is cut at 107.
  key.resize(std::min(key.size(), sizeof(addr.sun_path) - 1));
  std::memcpy(addr.sun_path + 1, key.data(), key.size());
  // Every byte within len belongs to the name, so it must end exactly after the key. With user id
  // 1000 and a 16-digit name the key has 10 + 4 + 1 + 16 = 31 bytes, and len is 2 + 1 + 31 = 34.
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
  return addr;
}

// Abstract names have no file permissions, so any local user can bind or connect; the kernel's
// record of the peer tells them apart.
bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

bool wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, kIoTimeoutMs);
  } while (r < 0 && errno == EINTR);
  // Zero is a time-out. A hang-up or error also counts as ready, and the following send or recv
  // reports it.
  return r > 0;
}

bool send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    if (!wait_for(fd, POLLOUT)) return false;
    // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE and could end the process.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the peer closes its side; false on time-out or oversize.
bool receive_all(int fd, std::string& out) {
  char buf[4096];
  while (true) {
    if (!wait_for(fd, POLLIN)) return false;
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    // Checked after appending, so out can exceed 1048576 bytes by at most one buffer of 4096.
    if (out.size() > kMaxMessage) return false;
  }
}

std::string encode(const SecondStart& start) {
  Json j = Json::object();
  j["args"] = start.args;
  j["cwd"] = start.cwd;
  return j.dump();
}

// args is required and cwd optional. On false, start may be partly filled and must be dropped.
bool decode(const std::string& text, SecondStart& start) {
  try {
    Json j = parse_json(text);
    if (!j.is_object() || !j.contains("args") || !j["args"].is_array()) return false;
    for (const auto& a : j["args"]) start.args.push_back(read_text(a));
    if (j.contains("cwd")) start.cwd = read_text(j["cwd"]);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

enum class Handover { Done, NoOwner, OtherUser };

Handover hand_over(const sockaddr_un& addr, socklen_t len, const SecondStart& start) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Handover::NoOwner;
  Handover result = Handover::NoOwner;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
    if (!peer_is_same_user(fd)) {
      result = Handover::OtherUser;
    } else if (send_all(fd, encode(start)) && ::shutdown(fd, SHUT_WR) == 0) {
      // The half-close marks the end of the message for the owner's receive_all and keeps our
      // reading side open.
      std::string ack;
      // The owner answers once it has taken the message; an owner that is
      // alive but stuck still counts as the running copy.
      receive_all(fd, ack);
      result = Handover::Done;
    } else {
      result = Handover::Done;
    }
  }
  ::close(fd);
  return result;
}

// Two starts meet only if both compute the same name, so the result must not vary between runs;
// std::hash does not promise that.
uint64_t fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string instance_name_for(const std::string& data_folder) {
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(fnv1a(data_folder)));
  return hex;
}

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::string& name,
                                                        const SecondStart& start, Role& role) {
  socklen_t len = 0;
  const sockaddr_un addr = address_for(name, len);
  // A copy that ends between our bind and connect attempts frees the name;
  // a few rounds settle such a race.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0 && ::listen(fd, 8) == 0) {
      role = Role::Primary;
      return std::unique_ptr<SingleInstance>(new SingleInstance(fd));
    }
    // Saved at once, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    if (err != EADDRINUSE) break;
    switch (hand_over(addr, len, start)) {
      case Handover::Done:
        role = Role::Forwarded;
        return nullptr;
      case Handover::OtherUser:
        role = Role::Unavailable;
        return nullptr;
      case Handover::NoOwner:
        ::usleep(20000);
        // After 20 ms the name is tried again, so five rounds sleep for about 100 ms in total.
        break;
    }
  }
  role = Role::Unavailable;
  return nullptr;
}

SingleInstance::~SingleInstance() { release(); }

// Call at most once: assigning over a running thread would terminate the program. on_start is
// called on that thread.
void SingleInstance::listen(std::function<void(SecondStart)> on_start) {
  on_start_ = std::move(on_start);
  thread_ = std::thread([this] { serve(); });
}

// The descriptor is closed only after the join, or its number could be reused while serve still
// accepts on it. A second call does nothing. Never call it from on_start, as the thread would join
// itself.
void SingleInstance::release() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes the accept below
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SingleInstance::serve() {
  while (true) {
    int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // released
    }
    SecondStart start;
    std::string message;
    // Evaluated left to right, so nothing is read from another user's process.
    bool ok = peer_is_same_user(peer) && receive_all(peer, message) && decode(message, start);
    // Answered before on_start_ runs, so the second start does not wait for the callback.
    if (ok) send_all(peer, "ok\n");
    ::close(peer);
    if (ok && on_start_) on_start_(std::move(start));
  }
}

}  // namespace kv::shell
