#pragma once
// Large answers to page calls, waiting for the page to fetch them.
//
// Handing a reply of tens of megabytes to the page through the script
// channel makes the UI thread turn it into a script value in one go, which
// freezes the window for about a second. A large answer is kept here
// instead, the channel carries only its id, and the page reads the text
// through the app's own scheme, which WebKit streams in small pieces.
//
// Each text can be taken once. Ids are random UUIDs, so a page cannot guess
// another call's answer; a text nobody fetches in time is dropped, and so is
// everything when the page navigates (nobody is left to fetch it).
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kv::shell {

class ReplyStore {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A page fetches its answer as soon as the id arrives; two minutes covers
  // a page busy with something else, and bounds what a lost id costs.
  static constexpr std::chrono::seconds kKeep{120};

  explicit ReplyStore(std::chrono::steady_clock::duration keep = kKeep,
                      Clock now = std::chrono::steady_clock::now);

  // Keeps `text` (taken over, not copied) and returns its new id.
  std::string put(std::string text);

  // The text of `id`, once; absent for an unknown, taken or expired id.
  std::optional<std::string> take(std::string_view id);

  // Frees the texts whose time has run out.
  void drop_expired();

  // Frees everything.
  void drop_all();

  std::size_t size() const;

 private:
  struct Entry {
    std::string text;
    std::chrono::steady_clock::time_point expires;
  };

  const std::chrono::steady_clock::duration keep_;
  const Clock now_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// The store shared by the page bridge, which fills it, and the app scheme,
// which serves it. Like the scheme, it is one per process.
ReplyStore& large_replies();

// The app-origin path under which the scheme serves a stored answer.
inline constexpr char kReplyPath[] = "/.reply/";

}  // namespace kv::shell
