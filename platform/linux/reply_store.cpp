#include "platform/linux/reply_store.hpp"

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
  entries_.insert_or_assign(id, Entry{std::move(text), now_() + keep_});
  return id;
}

std::optional<std::string> ReplyStore::take(std::string_view id) {
  std::optional<std::string> text;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    if (it->second.expires > now_()) text = std::move(it->second.text);
    entries_.erase(it);
  }
  return text;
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
