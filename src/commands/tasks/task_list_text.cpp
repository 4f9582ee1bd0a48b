#include "src/commands/tasks/task_list_text.hpp"

namespace kv {
namespace {

// Room for a part with some slack, so a part never grows by copying itself.
std::size_t part_room(const ListSink& parts) { return parts.part_bytes() + parts.part_bytes() / 16 + 64; }

}  // namespace

TaskListText::TaskListText(ListSink* parts) : parts_(parts) {
  if (parts_) text_.reserve(part_room(*parts_));
  text_.push_back('[');
}

void TaskListText::add(const Task& task) {
  if (!empty_) text_ += ',';
  empty_ = false;
  append_task_json(text_, task);
  if (parts_ && text_.size() >= parts_->part_bytes()) hand_over();
}

void TaskListText::add_written(std::string_view element) {
  if (!empty_) text_ += ',';
  empty_ = false;
  text_ += element;
  if (parts_ && text_.size() >= parts_->part_bytes()) hand_over();
}

void TaskListText::hand_over() {
  // The first part leaves its "[" behind: the sink takes bare elements.
  std::string part = handed_ ? std::move(text_) : text_.substr(1);
  handed_ = true;
  text_ = std::string();
  text_.reserve(part_room(*parts_));
  empty_ = true;
  parts_->elements(std::move(part));
}

std::string TaskListText::finish() && {
  if (handed_) {
    if (!empty_) parts_->elements(std::move(text_));
    return {};
  }
  text_ += ']';
  return std::move(text_);
}

}  // namespace kv
