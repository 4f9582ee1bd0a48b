#pragma once
// A task list written as JSON text while its rows are read. The list can hold
// the whole store (tens of megabytes), so no Json tree of it is built and the
// text is not made twice; what it writes is byte for byte what dumping
// to_json of each task gives with ensure_ascii set (see json_text.hpp).
#include <string>

#include "src/records/task.hpp"

namespace kv {

// Appends one task in its page form: to_json's members, in its order.
void append_task_json(std::string& out, const Task& task);

// Writes the list as it grows: "[" first, then each task, then "]".
class TaskListText {
 public:
  TaskListText();
  void add(const Task& task);
  // The finished list; the writer is spent afterwards.
  std::string finish() &&;

 private:
  std::string text_;
  bool empty_ = true;
};

}  // namespace kv
