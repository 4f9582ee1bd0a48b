#include "platform/linux/reply_store.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "src/core/uuid.hpp"

namespace kv::shell {

ReplyStore::ReplyStore(std::chrono::steady_clock::duration keep, Clock now)
    : keep_(keep), now_(std::move(now)) {}

std::string ReplyStore::put(std::string text) {
  drop_expired();
  std::string id = new_uuid_v4();
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(id, Entry{std::move(text), 0, now_() + keep_});
  return id;
}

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

std::optional<ReplyStore::Piece> ReplyStore::take_piece(std::string_view id, std::size_t max_bytes) {
  std::string finished;  // a large text is freed after the lock is let go
  Piece piece;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    Entry& entry = it->second;
    if (entry.expires <= now_()) {
      finished = std::move(entry.text);
      entries_.erase(it);
      return std::nullopt;
    }
    const std::string_view rest = std::string_view(entry.text).substr(entry.taken);
    const std::size_t length = piece_length(rest, std::max<std::size_t>(max_bytes, 4));
    piece.last = length == rest.size();
    if (piece.last && entry.taken == 0) {
      piece.text = std::move(entry.text);  // all in one piece: no copy
    } else {
      piece.text.assign(rest.substr(0, length));
      entry.taken += length;
    }
    if (piece.last) {
      finished = std::move(entry.text);
      entries_.erase(it);
    }
  }
  return piece;
}

void ReplyStore::drop_expired() {
  // Texts can be large: they are freed after the lock is let go.
  std::vector<std::string> expired;
  {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.expires <= now) {
        expired.push_back(std::move(it->second.text));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void ReplyStore::drop_all() {
  std::map<std::string, Entry, std::less<>> dropped;  // freed after the lock, as above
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

}  // namespace kv::shell
