#pragma once
// One running copy per user and data folder. The first copy binds a Unix
// socket file in a folder only this user can enter; a later copy connects,
// hands over its arguments and working folder, and ends. A later copy that
// finds a running one but cannot hand over to it ends too, with an error:
// two copies never run on one data folder. A socket file that refuses
// connections was left by a killed copy and is replaced. Peers of another
// user are refused on both sides (SO_PEERCRED).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kv::shell {

struct SecondStart {
  std::vector<std::string> args;  // the other copy's command line, program path first
  std::string cwd;
};

class SingleInstance {
 public:
  enum class Role {
    Primary,      // this copy runs; listen() receives later starts
    Forwarded,    // another copy runs and has our arguments: end now
    Refused,      // another copy runs but cannot take this start: end with an error
    Unavailable,  // no safe socket could be had: run on our own
  };
  struct Acquired;

  // `folder` holds the socket (see runtime_folder); `name` keys it; `start`
  // is what a second copy forwards.
  static Acquired acquire(const std::filesystem::path& folder, const std::string& name,
                          const SecondStart& start);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Receives each later start on a thread of its own; `on_start` is called
  // on that thread.
  void listen(std::function<void(SecondStart)> on_start);

  // Gives up the name at once (the socket file goes), so a restarted copy
  // can take it.
  void release();

 private:
  SingleInstance(int fd, std::filesystem::path socket, std::filesystem::path lock)
      : fd_(fd), socket_(std::move(socket)), lock_(std::move(lock)) {}
  void serve();

  int fd_;
  std::filesystem::path socket_;
  std::filesystem::path lock_;
  std::function<void(SecondStart)> on_start_;
  std::thread thread_;
};

struct SingleInstance::Acquired {
  Role role = Role::Unavailable;
  std::unique_ptr<SingleInstance> instance;  // set for Primary
  std::string reason;                        // why, for Refused and Unavailable
};

// The folder for the socket: $XDG_RUNTIME_DIR when it is an absolute path,
// otherwise "kelvarion-<uid>" under $TMPDIR (or /tmp), created with mode
// 0700 when missing. acquire() refuses either unless it is a real folder of
// this user with mode 0700.
std::filesystem::path runtime_folder();

// The socket key for the data folder in use (same folder, same instance).
std::string instance_name_for(const std::string& data_folder);

}  // namespace kv::shell
