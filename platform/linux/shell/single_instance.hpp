#pragma once
// One running copy per user and data folder. The first copy binds an
// abstract Unix socket (nothing is left behind when it dies); a later copy
// connects, hands over its arguments and working folder, and ends. Peers of
// another user are refused on both sides (SO_PEERCRED).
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
    Unavailable,  // the name is held by another user: run on our own
  };

  // `name` keys the socket (the user id is added); `start` is what a second
  // copy forwards.
  static std::unique_ptr<SingleInstance> acquire(const std::string& name, const SecondStart& start,
                                                 Role& role);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Receives each later start on a thread of its own; `on_start` is called
  // on that thread.
  void listen(std::function<void(SecondStart)> on_start);

  // Releases the name at once, so a restarted copy can take it.
  void release();

 private:
  explicit SingleInstance(int fd) : fd_(fd) {}
  void serve();

  int fd_;
  std::function<void(SecondStart)> on_start_;
  std::thread thread_;
};

// The socket key for the data folder in use (same folder, same instance).
std::string instance_name_for(const std::string& data_folder);

}  // namespace kv::shell
