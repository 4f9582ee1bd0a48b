#include "src/ai/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

#include "src/ai/http_client.hpp"

namespace kv::http {
namespace {

// The shared-object version of libcurl has been 4 since 2006.
constexpr char kSoname[] = "libcurl.so.4";

[[noreturn]] void unavailable(const std::string& why) {
  throw Error(Error::Stage::Request, "the HTTP library could not be loaded: " + why);
}

template <typename Function>
void bind(void* handle, const char* name, Function& slot) {
  void* symbol = dlsym(handle, name);
  if (!symbol) unavailable(std::string("missing ") + name);
  slot = reinterpret_cast<Function>(symbol);
}

CurlLibrary open_library() {
  // Kept open for the rest of the run: libcurl's global state is set up once
  // and never torn down while threads may still use it.
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) unavailable(dlerror());
  CurlLibrary lib{};
  bind(handle, "curl_easy_init", lib.easy_init);
  bind(handle, "curl_easy_cleanup", lib.easy_cleanup);
  bind(handle, "curl_easy_setopt", lib.easy_setopt);
  bind(handle, "curl_easy_getinfo", lib.easy_getinfo);
  bind(handle, "curl_easy_strerror", lib.easy_strerror);
  bind(handle, "curl_free", lib.free);
  bind(handle, "curl_multi_init", lib.multi_init);
  bind(handle, "curl_multi_cleanup", lib.multi_cleanup);
  bind(handle, "curl_multi_add_handle", lib.multi_add_handle);
  bind(handle, "curl_multi_remove_handle", lib.multi_remove_handle);
  bind(handle, "curl_multi_perform", lib.multi_perform);
  bind(handle, "curl_multi_poll", lib.multi_poll);
  bind(handle, "curl_multi_info_read", lib.multi_info_read);
  bind(handle, "curl_multi_strerror", lib.multi_strerror);
  bind(handle, "curl_multi_wakeup", lib.multi_wakeup);
  bind(handle, "curl_slist_append", lib.slist_append);
  bind(handle, "curl_slist_free_all", lib.slist_free_all);
  bind(handle, "curl_url", lib.url);
  bind(handle, "curl_url_cleanup", lib.url_cleanup);
  bind(handle, "curl_url_get", lib.url_get);
  bind(handle, "curl_url_set", lib.url_set);
  bind(handle, "curl_url_strerror", lib.url_strerror);
  decltype(&::curl_global_init) global_init = nullptr;
  bind(handle, "curl_global_init", global_init);
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) unavailable("it failed to start");
  return lib;
}

}  // namespace

const CurlLibrary& curl() {
  // A failed load is tried again on the next request rather than remembered.
  static std::mutex mutex;
  static std::optional<CurlLibrary> library;
  std::lock_guard lock(mutex);
  if (!library) library = open_library();
  return *library;
}

}  // namespace kv::http
