#pragma once
// What a command body may ask of the program around it: events to the page,
// native dialogs, URL opening, the version. The runtime implements it on the
// host API (src/runtime/host_app.hpp); tests use a recording fake.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/core/json.hpp"

namespace kv {

struct FileFilter {
  std::string name;                     // "Images"
  std::vector<std::string> extensions;  // {"png", "jpg"} without dots
};

struct FileDialogRequest {
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_name;  // save dialogs only
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends an event to the page ("achievements://unlocked", ...). Never blocks
  // on the page; safe from any thread.
  virtual void emit(const std::string& event, const Json& payload) = 0;

  // Like emit, but when no page listens for the event it calls `unheard`
  // instead. No listener can be added until `unheard` returns, so a page
  // that starts listening afterwards can ask for whatever it kept.
  // `unheard` must not emit.
  virtual void emit_or(const std::string& event, const Json& payload, const std::function<void()>& unheard) = 0;

  // Native dialogs: the calling thread waits while the main thread shows
  // them. Absent when the user cancels.
  virtual std::optional<std::filesystem::path> pick_file(const FileDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> save_file(const FileDialogRequest& request) = 0;

  // Opens an http(s), mailto or tel URL with the system handler; throws
  // CommandError for any other URL.
  virtual void open_url(const std::string& url) = 0;

  virtual std::string version() const = 0;
};

}  // namespace kv
