#pragma once
// The operating system as the portable code sees it: five narrow ports, each
// an interface a platform layer implements (platform/linux today). The
// program's entry installs the platform's implementations before anything
// else runs; tests install the same ones, or a fake for one port. Nothing
// under src/ asks the system for these things any other way, so a second
// platform only has to implement them.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kv {

// A port that cannot do its job; what() says why in plain words.
class OsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user's own folders. Each lookup throws OsError when the folder cannot
// be determined, with the same text wherever it is asked.
class UserFolders {
 public:
  virtual ~UserFolders() = default;
  // Per-user application data: the database and review logs live below it.
  virtual std::filesystem::path data_home() const = 0;
  // Per-user settings: the master key file lives below it, away from the data.
  virtual std::filesystem::path config_home() const = 0;
  // Per-user caches that may be thrown away.
  virtual std::filesystem::path cache_home() const = 0;
};

// The system's keyring, holding the one master key that seals stored
// secrets. Every call is bounded by `timeout`, so a keyring that hangs or
// asks the user to unlock it never holds the caller for long.
class KeyStore {
 public:
  enum class Outcome {
    Found,        // the item exists; value holds it
    NotFound,     // the keyring answered and holds no such item
    Unavailable,  // no keyring, an error, or the time ran out
  };
  struct Lookup {
    Outcome outcome = Outcome::Unavailable;
    std::string value;
  };
  virtual ~KeyStore() = default;
  virtual Lookup lookup_master_key(std::chrono::milliseconds timeout) = 0;
  // False when the keyring did not take it in time.
  virtual bool store_master_key(const std::string& value, std::chrono::milliseconds timeout) = 0;
};

// The language the user prefers for the interface.
class UiLanguage {
 public:
  virtual ~UiLanguage() = default;
  // A BCP 47 tag ("zh-CN"); "en" when the system says nothing usable.
  virtual std::string preferred() const = 0;
};

// Makes this program the current user's handler of kelvarion:// URLs.
class UrlSchemeRegistrar {
 public:
  virtual ~UrlSchemeRegistrar() = default;
  // Throws OsError naming what could not be written.
  virtual void register_url_scheme() = 0;
};

// Opens a URI with the user's default handler, without a shell and without
// waiting for it. Callers decide which URIs may go (src/core/url_policy.hpp).
class Launcher {
 public:
  virtual ~Launcher() = default;
  // May block briefly: never on the UI thread. Throws CommandError with the
  // system's reason when no handler can be started.
  virtual void open(const std::string& uri) = 0;
};

struct OsPorts {
  UserFolders* user_folders = nullptr;
  KeyStore* key_store = nullptr;
  UiLanguage* ui_language = nullptr;
  UrlSchemeRegistrar* url_scheme_registrar = nullptr;
  Launcher* launcher = nullptr;
};

// Installs the implementations, which must outlive their use. Called before
// other threads start (by the program's entry, and by tests).
void install_os_ports(const OsPorts& ports);
const OsPorts& installed_os_ports();

// The installed port; std::logic_error when none was installed, which is a
// mistake of the program's entry, not of the user's system.
UserFolders& user_folders();
KeyStore& key_store();
UiLanguage& ui_language();
UrlSchemeRegistrar& url_scheme_registrar();
Launcher& launcher();

}  // namespace kv
