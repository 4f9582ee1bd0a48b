#pragma once
// Large answers to page calls, waiting for the page to take them in pieces.
//
// Handing a reply of tens of megabytes to the page in one message makes the
// UI thread convert and copy it in one go, which freezes the window for a
// while. The app's own scheme is no way round it either: WebKit reads a
// scheme's stream 8 KiB at a time, one main-loop turn each, which delivers
// tens of megabytes in seconds. A large answer is kept here instead, the
// channel carries only its id, and the page asks for the text piece by
// piece; each piece is a short, separate turn of the main loop.
//
// Each text can be taken once. Ids are random UUIDs, so a page cannot guess
// another call's answer; a text nobody finishes taking in time is dropped,
// and so is everything when the page navigates (nobody is left to take it).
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

  // A page takes its answer as soon as the id arrives; two minutes covers
  // a page busy with something else, and bounds what a lost id costs.
  static constexpr std::chrono::seconds kKeep{120};

  explicit ReplyStore(std::chrono::steady_clock::duration keep = kKeep,
                      Clock now = std::chrono::steady_clock::now);

  // Keeps `text` (taken over, not copied) and returns its new id.
  std::string put(std::string text);

  struct Piece {
    std::string text;
    bool last = false;  // the text is then forgotten
  };

  // The next piece of `id`'s text: at most `max_bytes` (at least 4), never
  // cut inside a UTF-8 sequence, since each piece travels as text of its
  // own. Absent for an unknown, finished or expired id.
  std::optional<Piece> take_piece(std::string_view id, std::size_t max_bytes);

  // Frees the texts whose time has run out.
  void drop_expired();

  // Frees everything.
  void drop_all();

  std::size_t size() const;

 private:
  struct Entry {
    std::string text;
    std::size_t taken = 0;  // bytes already handed out
    std::chrono::steady_clock::time_point expires;
  };

  const std::chrono::steady_clock::duration keep_;
  const Clock now_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// The store shared by the page bridge, which fills it and hands it out, and
// the heap trimmer. One per process.
ReplyStore& large_replies();

}  // namespace kv::shell
