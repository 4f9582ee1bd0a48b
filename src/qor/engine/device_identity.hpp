#pragma once
// How this installation introduces itself at every sign-in: a device id that
// stays the same for the installation, and a device name the user knows it
// by in the account's device list: "<host name> · <system name>".
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace kv::qor {

// What the system tells about itself; an empty text when it tells nothing.
struct DeviceFacts {
  std::string host_name;  // gethostname()
  std::string os_name;    // PRETTY_NAME of os-release
};

// The facts of this machine. No child process is started.
DeviceFacts read_device_facts(const std::filesystem::path& os_release = "/etc/os-release");

// Each part trimmed and cut to 40 (host) or 60 (system) characters, a
// missing one replaced by "Linux"; "Kelvarion 桌面端" when both are missing.
std::string device_label(const DeviceFacts& facts);

// The installation's device id: a UUID kept in `file` (in the data folder),
// made the first time it is asked for. A file that cannot be written costs
// only the id's stability across starts: the new id is used all the same.
class DeviceId {
 public:
  explicit DeviceId(std::filesystem::path file) : file_(std::move(file)) {}
  std::string get();

 private:
  std::filesystem::path file_;
  std::mutex mutex_;
  std::optional<std::string> id_;
};

}  // namespace kv::qor
