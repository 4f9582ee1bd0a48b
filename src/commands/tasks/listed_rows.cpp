/*
 * Collects tasks as ready-made JSON and writes them out sorted, without keeping the Task objects.
 * Texts and sort keys each go into one growing string, and entries record offsets rather than
 * views because growth may move the buffers.
 */
#include "src/commands/tasks/listed_rows.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace kv {

void ListedRows::add(const Task& task) {
  Entry e{texts_.size(), keys_.size(), 0, static_cast<std::uint32_t>(task.updated_at.size()),
          static_cast<std::uint32_t>(task.id.size())};
  append_task_json(texts_, task);
  // The size is known only once the JSON has been appended.
  e.text_size = static_cast<std::uint32_t>(texts_.size() - e.text_at);
  keys_ += task.updated_at;
  keys_ += task.id;
  entries_.push_back(e);
}

std::string_view ListedRows::updated_at(const Entry& e) const {
  return std::string_view(keys_).substr(e.key_at, e.updated_size);
}

std::string_view ListedRows::id(const Entry& e) const {
  return std::string_view(keys_).substr(e.key_at + e.updated_size, e.id_size);
}

// Newest updated_at first, equal times by ascending id.
void ListedRows::write_in_order(TaskListText& list, bool keep_last_read) const {
  std::vector<std::uint32_t> order(entries_.size());
  std::iota(order.begin(), order.end(), 0u);
  // string_view compares as unsigned bytes, as memcmp does.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const Entry& x = entries_[a];
    const Entry& y = entries_[b];
    if (int c = updated_at(x).compare(updated_at(y)); c != 0) return c > 0;
    return id(x) < id(y);
  });
  std::unordered_map<std::string_view, std::uint32_t> last_read;
  // Later rows overwrite earlier ones: for ids a, b, a the map holds a at 2 and b at 1, so row 0
  // is skipped below.
  if (keep_last_read)
    for (std::uint32_t i = 0; i < entries_.size(); ++i) last_read[id(entries_[i])] = i;
  const std::string_view texts(texts_);
  for (std::uint32_t i : order) {
    if (keep_last_read && last_read[id(entries_[i])] != i) continue;
    const Entry& e = entries_[i];
    list.add_written(texts.substr(e.text_at, e.text_size));
  }
}

}  // namespace kv
