#pragma once
// A task list written as JSON text while its rows are read. The list can hold
// the whole store (tens of megabytes), so no Json tree of it is built and the
// text is not made twice; what it writes is byte for byte what dumping
// to_json of each task gives with ensure_ascii set (see json_text.hpp).
#include <string>
#include <string_view>

#include "src/records/task.hpp"
#include "src/router/list_sink.hpp"

namespace kv {

// Writes the list as it grows: "[" first, then each task, then "]". Given a
// sink, a list that grows past the sink's part size goes there in parts
// instead, as it is written.
class TaskListText {
 public:
  explicit TaskListText(ListSink* parts = nullptr);
  void add(const Task& task);
  // One task already written by append_task_json.
  void add_written(std::string_view element);
  // The finished list, or no text when it went to the sink; the writer is
  // spent afterwards.
  std::string finish() &&;

 private:
  void hand_over();

  ListSink* parts_;
  std::string text_;
  bool empty_ = true;     // no element in text_ yet
  bool handed_ = false;   // a part went to the sink
};

}  // namespace kv
