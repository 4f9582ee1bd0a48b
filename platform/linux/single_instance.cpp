#include "platform/linux/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/core/json.hpp"

namespace kv::shell {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxMessage = 1 << 20;
constexpr int kIoTimeoutMs = 5000;
constexpr char kAnswer[] = "ok\n";

// Why `folder` may not hold the socket, or "" when it may. Only a real
// folder of this user that nobody else can enter keeps the name from being
// taken or listened on by someone else.
std::string folder_problem(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return folder.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
  if (info.st_uid != ::getuid()) return folder.string() + " belongs to another user";
  if ((info.st_mode & 0777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 0777));
    return folder.string() + " has mode " + mode + ", not 0700";
  }
  return {};
}

// An exclusive lock on the file beside the socket, held while alive. Starting
// copies and a releasing one take turns with it, so two simultaneous starts
// never both find the name free, and a releasing copy never removes the
// socket file of its successor.
class Turn {
 public:
  explicit Turn(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~Turn() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

  bool held() const { return fd_ >= 0; }
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

enum class Io { Ok, TimedOut, Failed };

Io wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, kIoTimeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return Io::TimedOut;
  return r > 0 ? Io::Ok : Io::Failed;
}

Io send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    if (Io ready = wait_for(fd, POLLOUT); ready != Io::Ok) return ready;
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Io::Failed;
    sent += static_cast<size_t>(n);
  }
  return Io::Ok;
}

// Reads until the peer closes its side; Failed also for oversize.
Io receive_all(int fd, std::string& out) {
  char buf[4096];
  while (true) {
    if (Io ready = wait_for(fd, POLLIN); ready != Io::Ok) return ready;
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Io::Failed;
    if (n == 0) return Io::Ok;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > kMaxMessage) return Io::Failed;
  }
}

std::string encode(const SecondStart& start) {
  Json j = Json::object();
  j["args"] = start.args;
  j["cwd"] = start.cwd;
  return j.dump();
}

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

enum class Handover {
  Done,         // the running copy has our start
  NoListener,   // no socket file, or one nobody listens on
  OwnerGone,    // the owner went away while we spoke to it
  TooLarge,     // a copy runs, but our start is more than it may take
  Unreachable,  // something holds the socket file but cannot be reached; `err` says why
  OtherUser,
  Failed,       // `err` says why
};

Handover hand_over(const sockaddr_un& addr, const std::string& message, int& err) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = errno;
    return Handover::Failed;
  }
  // A full backlog would otherwise hold connect() for good.
  timeval limit{kIoTimeoutMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  Handover result = Handover::Done;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    err = errno;
    result = err == ECONNREFUSED || err == ENOENT ? Handover::NoListener : Handover::Unreachable;
  } else if (!peer_is_same_user(fd)) {
    result = Handover::OtherUser;
  } else if (message.size() > kMaxMessage) {
    // The owner would drop it unread and look as if it were going away.
    result = Handover::TooLarge;
  } else {
    // An owner that is alive but stuck (it times out) still counts as the
    // running copy; one that closes without answering is on its way out.
    Io sent = send_all(fd, message);
    if (sent == Io::Ok && ::shutdown(fd, SHUT_WR) != 0) sent = Io::Failed;
    std::string answer;
    Io got = sent == Io::Ok ? receive_all(fd, answer) : sent;
    if (got == Io::Failed || (got == Io::Ok && answer != kAnswer)) result = Handover::OwnerGone;
  }
  ::close(fd);
  return result;
}

int bind_and_listen(const sockaddr_un& addr, int& err) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 &&
      ::listen(fd, 8) == 0)
    return fd;
  err = errno;
  if (fd >= 0) ::close(fd);
  return -1;
}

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

fs::path runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  // Without a runtime folder (no login session), a folder of our own in the
  // shared temp folder. Another user may have made it first: acquire()
  // then refuses it, and this copy runs alone.
  const char* tmp = std::getenv("TMPDIR");
  fs::path own = fs::path(tmp && tmp[0] == '/' ? tmp : "/tmp") /
                 ("kelvarion-" + std::to_string(::getuid()));
  ::mkdir(own.c_str(), 0700);
  return own;
}

SingleInstance::Acquired SingleInstance::acquire(const fs::path& folder, const std::string& name,
                                                 const SecondStart& start) {
  Acquired out;
  if (std::string problem = folder_problem(folder); !problem.empty()) {
    out.reason = "the single-instance folder " + problem;
    return out;
  }
  const fs::path socket_path = folder / ("kelvarion-" + name + ".sock");
  const fs::path lock_path = folder / ("kelvarion-" + name + ".lock");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socket_path.native().size() >= sizeof(addr.sun_path)) {
    out.reason = "the single-instance socket path is too long: " + socket_path.string();
    return out;
  }
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.native().size());

  Turn turn(lock_path);
  if (!turn.held()) {
    out.reason = "cannot lock " + lock_path.string() + ": " + std::strerror(turn.error());
    return out;
  }
  const std::string message = encode(start);
  // An owner that ends while we speak to it frees the name; a few rounds
  // settle such a race.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int err = 0;
    switch (hand_over(addr, message, err)) {
      case Handover::Done:
        out.role = Role::Forwarded;
        return out;
      case Handover::TooLarge:
        out.role = Role::Refused;
        out.reason = "the command line is " + std::to_string(message.size()) +
                     " bytes, more than the 1 MiB it may hand over";
        return out;
      case Handover::Unreachable:
        out.role = Role::Refused;
        out.reason = "cannot reach it through " + socket_path.string() + ": " + std::strerror(err);
        return out;
      case Handover::OtherUser:
        out.reason = socket_path.string() + " is held by another user";
        return out;
      case Handover::Failed:
        out.reason = "cannot reach " + socket_path.string() + ": " + std::strerror(err);
        return out;
      case Handover::OwnerGone:
        ::usleep(20000);
        break;
      case Handover::NoListener: {
        // A file nobody listens on was left by a copy that was killed.
        ::unlink(socket_path.c_str());
        int fd = bind_and_listen(addr, err);
        if (fd < 0) {
          out.reason = "cannot listen on " + socket_path.string() + ": " + std::strerror(err);
          return out;
        }
        out.role = Role::Primary;
        out.instance.reset(new SingleInstance(fd, socket_path, lock_path));
        return out;
      }
    }
  }
  // It answers each connection and takes nothing: it is there all the same.
  out.role = Role::Refused;
  out.reason = "it does not take the hand-over through " + socket_path.string();
  return out;
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::listen(std::function<void(SecondStart)> on_start) {
  on_start_ = std::move(on_start);
  thread_ = std::thread([this] { serve(); });
}

void SingleInstance::release() {
  if (fd_ < 0) return;
  // Whatever the lock's fate, the name is given up; the turn only keeps a
  // starting copy from binding in between.
  Turn turn(lock_);
  ::shutdown(fd_, SHUT_RDWR);  // wakes the accept below
  if (thread_.joinable()) thread_.join();
  ::unlink(socket_.c_str());
  ::close(fd_);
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
    bool ok = peer_is_same_user(peer) && receive_all(peer, message) == Io::Ok && decode(message, start);
    if (ok) send_all(peer, kAnswer);
    ::close(peer);
    if (ok && on_start_) on_start_(std::move(start));
  }
}

}  // namespace kv::shell
