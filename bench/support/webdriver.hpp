#pragma once
// A WebDriver session on the real program through WebKitWebDriver, spoken
// as JSON over HTTP on loopback: enough to run scripts in its page, as the
// end-to-end tests' driver does.
#include <sys/types.h>

#include <chrono>
#include <string>

#include "bench/support/program.hpp"
#include "src/core/json.hpp"

namespace kv::bench {

class WebDriverSession {
 public:
  // Starts WebKitWebDriver and through it `binary` with --automation, in
  // `home`'s environment; throws std::runtime_error when either fails.
  WebDriverSession(const std::string& binary, const ProgramHome& home, const std::string& display);
  ~WebDriverSession();
  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  // Runs `script` in the page with `args` (a JSON array) and returns its
  // value. An asynchronous script gets its callback as the last argument.
  Json execute(const std::string& script, Json args = Json::array());
  Json execute_async(const std::string& script, Json args, std::chrono::seconds patience);

  // Waits until the page is loaded and `css` matches an element.
  void wait_for(const std::string& css, std::chrono::seconds patience);

  // The program, which the driver started.
  pid_t program() const;

 private:
  Json call(const std::string& method, const std::string& path, const Json& body,
            std::chrono::seconds patience);

  pid_t driver_ = -1;
  int port_ = 0;
  std::string session_;
};

}  // namespace kv::bench
