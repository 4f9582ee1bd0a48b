/*
 * Loads libcurl at run time and keeps one table of its functions for all callers. The first call
 * of curl() has open_library look up the symbols and start libcurl; the table is stored only when
 * all of that worked, and later calls return it as it is. Load and start failures become an Error
 * of the Request stage.
 */
#include "src/net/curl_library.hpp"

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "src/net/http_client.hpp"
#include "src/core/runtime_library.hpp"

namespace kv::http {
namespace {

// The shared-object version of libcurl has been 4 since 2006.
constexpr char kSoname[] = "libcurl.so.4";

[[noreturn]] void unavailable(const std::string& why) {
  throw Error(Error::Stage::Request, "the HTTP library could not be loaded: " + why);
}

CurlLibrary open_library() {
  CurlLibrary lib{};
  // Kept out of the table because it is called just once, below; decltype takes only its type and
  // does not link against libcurl.
  decltype(&::curl_global_init) global_init = nullptr;
  try {
    // The bound pointers are used after this object is gone, so they depend on the library staying
    // loaded.
    const RuntimeLibrary library(kSoname);
    library.bind("curl_easy_init", lib.easy_init);
    library.bind("curl_easy_cleanup", lib.easy_cleanup);
    library.bind("curl_easy_setopt", lib.easy_setopt);
    library.bind("curl_easy_getinfo", lib.easy_getinfo);
    library.bind("curl_easy_strerror", lib.easy_strerror);
    library.bind("curl_free", lib.free);
    library.bind("curl_multi_init", lib.multi_init);
    library.bind("curl_multi_cleanup", lib.multi_cleanup);
    library.bind("curl_multi_add_handle", lib.multi_add_handle);
    library.bind("curl_multi_remove_handle", lib.multi_remove_handle);
    library.bind("curl_multi_perform", lib.multi_perform);
    library.bind("curl_multi_poll", lib.multi_poll);
    library.bind("curl_multi_info_read", lib.multi_info_read);
    library.bind("curl_multi_strerror", lib.multi_strerror);
    library.bind("curl_multi_wakeup", lib.multi_wakeup);
    library.bind("curl_slist_append", lib.slist_append);
    library.bind("curl_slist_free_all", lib.slist_free_all);
    library.bind("curl_url", lib.url);
    library.bind("curl_url_cleanup", lib.url_cleanup);
    library.bind("curl_url_get", lib.url_get);
    library.bind("curl_url_set", lib.url_set);
    library.bind("curl_url_strerror", lib.url_strerror);
    library.bind("curl_global_init", global_init);
  } catch (const std::runtime_error& e) {
    unavailable(e.what());
  }
  // Must succeed before the table is handed out, as the other functions need an initialised
  // libcurl.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) unavailable("it failed to start");
  return lib;
}

}  // namespace

const CurlLibrary& curl() {
  // A failed load is tried again on the next request rather than remembered.
  static std::mutex mutex;
  static std::optional<CurlLibrary> library;
  // Held during the load as well, so simultaneous first calls cannot start libcurl twice. The
  // returned reference outlives the lock because a filled table is not replaced.
  std::lock_guard lock(mutex);
  if (!library) library = open_library();
  return *library;
}

}  // namespace kv::http
