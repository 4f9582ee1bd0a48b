#pragma once
// The task list's rows while they are read in slices and put in order. Each
// task is kept only as its page text and its two sort keys, so ordering a
// hundred thousand of them sorts small entries, and the list is then written
// by copying texts: about what writing the rows straight from the ordered
// statement costs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/commands/tasks/task_list_text.hpp"
#include "src/records/task.hpp"

namespace kv {

class ListedRows {
 public:
  void add(const Task& task);

  // Writes the rows in the list's order (updated_at DESC, id ASC, both
  // compared as bytes, as the store's BINARY collation does). With
  // `keep_last_read`, a task read more than once (deleted and written again
  // between two slices) is written as it was read last.
  void write_in_order(TaskListText& list, bool keep_last_read) const;

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::size_t text_at;
    std::size_t key_at;
    std::uint32_t text_size;
    std::uint32_t updated_size;
    std::uint32_t id_size;
  };
  std::string_view updated_at(const Entry& e) const;
  std::string_view id(const Entry& e) const;

  std::string texts_;  // every task's element, one after another
  std::string keys_;   // every task's updated_at, then its id
  std::vector<Entry> entries_;
};

}  // namespace kv
