#include "platform/linux/ports/key_store.hpp"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace kv::platform {
namespace {

using Outcome = KeyStore::Outcome;
using Lookup = KeyStore::Lookup;

constexpr const char* kPurposeAttr = "purpose";
constexpr const char* kPurposeValue = "master-key";

const SecretSchema& master_key_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s;
    std::memset(&s, 0, sizeof s);
    s.name = "org.kelvarion.Kelvarion.MasterKey";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0].name = kPurposeAttr;
    s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return s;
  }();
  return schema;
}

// One libsecret call on a thread of its own. The caller waits at most the
// timeout, then cancels; a call that ignores even the cancellation is left to
// finish alone, which is why the state is shared rather than on the stack.
struct BoundedCall {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  Lookup result;
  GCancellable* cancellable = g_cancellable_new();
  ~BoundedCall() { g_object_unref(cancellable); }
};

Lookup run_bounded(std::function<Lookup(GCancellable*)> work,
                         std::chrono::milliseconds timeout) {
  auto call = std::make_shared<BoundedCall>();
  std::thread([call, work = std::move(work)] {
    Lookup result = work(call->cancellable);
    std::lock_guard lock(call->mutex);
    call->result = std::move(result);
    call->done = true;
    call->done_cv.notify_all();
  }).detach();

  std::unique_lock lock(call->mutex);
  if (!call->done_cv.wait_for(lock, timeout, [&] { return call->done; })) {
    g_cancellable_cancel(call->cancellable);
    // A cancelled call normally returns at once; do not wait for one that
    // does not.
    if (!call->done_cv.wait_for(lock, std::chrono::seconds(2), [&] { return call->done; }))
      return {};
  }
  return std::move(call->result);
}

}  // namespace

bool session_bus_configured() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    // The conventional way to say "there is no bus".
    return std::string_view(address).rfind("disabled:", 0) != 0;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st{};
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

Lookup SecretServiceKeyStore::lookup_master_key(std::chrono::milliseconds timeout) {
  if (!session_bus_configured()) return {};
  return run_bounded(
      [](GCancellable* cancellable) {
        GError* error = nullptr;
        gchar* value = secret_password_lookup_nonpageable_sync(
            &master_key_schema(), cancellable, &error, kPurposeAttr, kPurposeValue, nullptr);
        if (error) {
          // The message may name the bus or service, never the secret; it is
          // dropped all the same since there is nothing the user could do.
          g_error_free(error);
          if (value) secret_password_free(value);
          return Lookup{};
        }
        if (!value) return Lookup{Outcome::NotFound, {}};
        Lookup found{Outcome::Found, value};
        secret_password_free(value);
        return found;
      },
      timeout);
}

bool SecretServiceKeyStore::store_master_key(const std::string& value,
                                             std::chrono::milliseconds timeout) {
  if (!session_bus_configured()) return false;
  Lookup stored = run_bounded(
      [value](GCancellable* cancellable) {
        GError* error = nullptr;
        gboolean ok = secret_password_store_sync(&master_key_schema(), SECRET_COLLECTION_DEFAULT,
                                                 "Kelvarion master key", value.c_str(),
                                                 cancellable, &error, kPurposeAttr, kPurposeValue,
                                                 nullptr);
        if (error) g_error_free(error);
        return Lookup{ok ? Outcome::Found : Outcome::Unavailable, {}};
      },
      timeout);
  return stored.outcome == Outcome::Found;
}

}  // namespace kv::platform
