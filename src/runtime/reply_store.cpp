#include "src/runtime/reply_store.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "src/core/uuid.hpp"

namespace kv {
namespace {

// The longest prefix of `text` of at most `max_bytes` that ends between two
// UTF-8 sequences: continuation bytes (10xxxxxx) never start a piece.
std::size_t piece_length(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end > 0 ? end : max_bytes;  // not UTF-8 at all: cut where asked
}

}  // namespace

ReplyStore::ReplyStore(std::chrono::steady_clock::duration keep, Clock now)
    : keep_(keep), now_(std::move(now)) {}

std::string ReplyStore::put(std::string text) {
  drop_expired();
  std::string id = new_uuid_v4();
  Entry entry;
  entry.text = std::move(text);
  entry.expires = now_() + keep_;
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, std::move(entry));
  return id;
}

std::string ReplyStore::open() {
  drop_expired();
  std::string id = new_uuid_v4();
  Entry entry;
  entry.stream = true;
  entry.expires = now_() + keep_;
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, std::move(entry));
  return id;
}

void ReplyStore::append(std::string_view id, std::string part) {
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.ended) return;  // dropped meanwhile
    it->second.parts.push_back(std::move(part));
    it->second.expires = now_() + keep_;
  }
  serve_waiting(id);
}

void ReplyStore::close(std::string_view id) {
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    it->second.ended = true;
    it->second.expires = now_() + keep_;
  }
  serve_waiting(id);
}

void ReplyStore::fail(std::string_view id, std::string answer) {
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.ended) return;
    it->second.ended = true;
    it->second.failure = std::move(answer);
    it->second.expires = now_() + keep_;
  }
  serve_waiting(id);
}

std::optional<ReplyStore::Piece> ReplyStore::next_locked(Entries::iterator it, std::size_t max_bytes,
                                                         std::string& freed) {
  Entry& entry = it->second;
  Piece piece;
  if (entry.stream) {
    if (!entry.parts.empty()) {
      piece.text = std::move(entry.parts.front());
      entry.parts.pop_front();
      // A failure still to come is told by a take of its own.
      piece.kind = entry.ended && entry.parts.empty() && !entry.failure ? Piece::Kind::Last
                                                                       : Piece::Kind::More;
    } else if (entry.failure) {
      piece.kind = Piece::Kind::Failed;
      piece.text = std::move(*entry.failure);
    } else if (entry.ended) {
      piece.kind = Piece::Kind::Last;
    } else {
      return std::nullopt;
    }
  } else {
    const std::string_view rest = std::string_view(entry.text).substr(entry.taken);
    const std::size_t length = piece_length(rest, std::max<std::size_t>(max_bytes, 4));
    piece.kind = length == rest.size() ? Piece::Kind::Last : Piece::Kind::More;
    if (piece.kind == Piece::Kind::Last && entry.taken == 0) {
      piece.text = std::move(entry.text);  // all in one piece: no copy
    } else {
      piece.text.assign(rest.substr(0, length));
      entry.taken += length;
    }
  }
  if (piece.kind != Piece::Kind::More) {
    freed = std::move(entry.text);
    entries_.erase(it);
  }
  return piece;
}

void ReplyStore::take(std::string_view id, std::size_t max_bytes, Taker taker) {
  // What is freed (a large text, an expired entry with its waiting taker)
  // is let go after the lock, as in drop_expired().
  std::string freed;
  Entry expired;
  std::optional<Piece> piece;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it != entries_.end() && it->second.expires <= now_()) {
      expired = std::move(it->second);
      entries_.erase(it);
      it = entries_.end();
    }
    if (it != entries_.end()) {
      if (it->second.waiting) {
        // One take at a time: the second finds nothing.
      } else {
        piece = next_locked(it, max_bytes, freed);
        if (!piece) {
          it->second.waiting = std::move(taker);
          it->second.waiting_max = max_bytes;
          return;
        }
      }
    }
  }
  taker(std::move(piece));
}

void ReplyStore::serve_waiting(std::string_view id) {
  std::string freed;
  Taker taker;
  std::optional<Piece> piece;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || !it->second.waiting) return;
    const std::size_t max_bytes = it->second.waiting_max;
    taker = std::move(it->second.waiting);
    it->second.waiting = nullptr;
    piece = next_locked(it, max_bytes, freed);
    if (!piece) {  // nothing new for it after all
      it->second.waiting = std::move(taker);
      return;
    }
  }
  taker(std::move(piece));
}

void ReplyStore::drop_expired() {
  // Texts can be large, and takers hold page replies: both are let go after
  // the lock.
  std::vector<Entry> expired;
  {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.expires <= now) {
        expired.push_back(std::move(it->second));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void ReplyStore::drop_all() {
  Entries dropped;  // let go after the lock, as above
  std::lock_guard lock(mutex_);
  dropped.swap(entries_);
}

std::size_t ReplyStore::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

ReplyStore& large_replies() {
  // Never destroyed: a command thread may still answer while the process ends.
  static auto* store = new ReplyStore();
  return *store;
}

}  // namespace kv
