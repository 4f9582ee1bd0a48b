#pragma once
// Large answers to page calls, waiting for the page to take them in pieces.
//
// Handing a reply of tens of megabytes to the page in one message makes the
// backend's UI thread convert and copy it in one go, which freezes the
// window for a while. (WebKitGTK's app scheme is no way round it either: it
// reads a scheme's stream 8 KiB at a time, one main-loop turn each, which
// delivers tens of megabytes in seconds.) A large answer is kept here
// instead, the channel carries only its id, and the page asks for the text
// piece by piece (page_channel.hpp); each piece is a short, separate turn of
// the main loop.
//
// An answer is either a whole text, cut into pieces as they are taken, or a
// list still being written (a stream), whose parts are taken as they come:
// the page reads the front of a long list while its command reads the rest.
//
// Each text can be taken once. Ids are random UUIDs, so a page cannot guess
// another call's answer; an answer nobody finishes taking in time is
// dropped, and so is everything when the page navigates (nobody is left to
// take it).
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

class ReplyStore {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // A page takes its answer as soon as the id arrives; two minutes (since
  // the last part came) covers a page busy with something else, and bounds
  // what a lost id costs.
  static constexpr std::chrono::seconds kKeep{120};

  explicit ReplyStore(std::chrono::steady_clock::duration keep = kKeep,
                      Clock now = std::chrono::steady_clock::now);

  // Keeps the whole `text` (taken over, not copied) and returns its new id.
  std::string put(std::string text);

  // Opens a stream and returns its id; its writer then appends parts and
  // ends it with close() or fail().
  std::string open();
  void append(std::string_view id, std::string part);
  void close(std::string_view id);
  // Ends the stream with `answer`, the failure's own answer text.
  void fail(std::string_view id, std::string answer);

  struct Piece {
    enum class Kind { More, Last, Failed };
    Kind kind = Kind::Last;
    // A piece of the text (with Failed: the failure's answer). Pieces of a
    // whole text are at most the asked size and never cut inside a UTF-8
    // sequence, since each travels as text of its own; a stream's pieces are
    // its parts as appended (the last may be empty).
    std::string text;
  };
  // Absent for an unknown, finished or expired id.
  using Taker = std::function<void(std::optional<Piece>)>;

  // Hands `taker` the next piece of `id`: at once when there is one, or
  // when a stream's next part has not come yet, as soon as its writer
  // appends, closes or fails it (then on the writer's thread). One take per
  // id at a time; a second one while the first waits gets nothing.
  void take(std::string_view id, std::size_t max_bytes, Taker taker);

  // Frees the answers whose time has run out.
  void drop_expired();

  // Frees everything; waiting takers are dropped unanswered.
  void drop_all();

  std::size_t size() const;

 private:
  struct Entry {
    std::string text;       // a whole text, cut as it is taken
    std::size_t taken = 0;  // bytes of it already handed out
    bool stream = false;
    std::deque<std::string> parts;  // a stream's parts not yet taken
    bool ended = false;             // a stream's writer is done
    std::optional<std::string> failure;
    Taker waiting;  // a take that came before its part
    std::size_t waiting_max = 0;
    std::chrono::steady_clock::time_point expires;
  };
  using Entries = std::map<std::string, Entry, std::less<>>;

  // The next piece of `it`, erasing the entry after its last; absent when
  // a stream's next part has not come yet. Under the lock.
  std::optional<Piece> next_locked(Entries::iterator it, std::size_t max_bytes,
                                   std::string& freed);
  // After a writer's change: serves a waiting take, outside the lock.
  void serve_waiting(std::string_view id);

  const std::chrono::steady_clock::duration keep_;
  const Clock now_;
  mutable std::mutex mutex_;
  Entries entries_;
};

// The store the page channel fills and hands out. One per process.
ReplyStore& large_replies();

}  // namespace kv
