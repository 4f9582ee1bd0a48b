#pragma once
// The user's folders by the XDG base-directory rules: $XDG_DATA_HOME,
// $XDG_CONFIG_HOME and $XDG_CACHE_HOME when they are absolute paths, else
// ~/.local/share, ~/.config and ~/.cache. The home folder is $HOME when it
// is an absolute path, else the one the account database names, so a
// program started without HOME still finds the user's folders.
#include <filesystem>
#include <functional>
#include <optional>

#include "src/core/os_ports.hpp"

namespace kv::platform {

// What every lookup says when it fails, whichever folder was asked for.
inline constexpr char kNoHomeFolder[] =
    "cannot find the user's folders: HOME is not set and the user account names no home folder";

class XdgUserFolders final : public UserFolders {
 public:
  using AccountHome = std::function<std::optional<std::filesystem::path>()>;
  // `account_home` stands for the account database; tests pass one that
  // knows nothing.
  explicit XdgUserFolders(AccountHome account_home = account_home_folder)
      : account_home_(std::move(account_home)) {}

  std::filesystem::path data_home() const override;
  std::filesystem::path config_home() const override;
  std::filesystem::path cache_home() const override;

  // The home folder the account database names for this user, if any.
  static std::optional<std::filesystem::path> account_home_folder();

 private:
  std::filesystem::path base(const char* variable, const char* under_home) const;
  AccountHome account_home_;
};

}  // namespace kv::platform
