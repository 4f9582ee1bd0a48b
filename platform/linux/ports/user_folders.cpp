/*
 * Resolves the XDG data, config and cache folders. The three public methods differ only in the
 * variable and the subfolder they pass to base, which tries the environment first and asks
 * account_home_ last, throwing OsError when that has no answer either.
 */
#include "platform/linux/ports/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kv::platform {

std::optional<std::filesystem::path> XdgUserFolders::account_home_folder() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to suggest, hence the fallback size.
  std::string buf(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry yields 0 with found left null, so both are checked. pw_dir points into
  // buf, so the path copies it before returning.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return std::filesystem::path(found->pw_dir);
  return std::nullopt;
}

std::filesystem::path XdgUserFolders::base(const char* variable, const char* under_home) const {
  // The base-directory rules ignore a relative value, and so does HOME here.
  if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::filesystem::path(home) / under_home;
  if (auto home = account_home_()) return *home / under_home;
  throw OsError(kNoHomeFolder);
}

std::filesystem::path XdgUserFolders::data_home() const {
  return base("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path XdgUserFolders::config_home() const {
  return base("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path XdgUserFolders::cache_home() const {
  return base("XDG_CACHE_HOME", ".cache");
}

}  // namespace kv::platform
