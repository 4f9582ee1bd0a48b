#include "src/commands/tasks/task_list_text.hpp"

#include "src/core/json_text.hpp"

namespace kv {
namespace {

// `"key":` for a key that needs no escape.
void append_key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

void append_member(std::string& out, std::string_view key, std::string_view text) {
  append_key(out, key);
  append_json_string(out, text);
}

// Room for a part with some slack, so a part never grows by copying itself.
std::size_t part_room(const ListSink& parts) { return parts.part_bytes() + parts.part_bytes() / 16 + 64; }

}  // namespace

void append_task_json(std::string& out, const Task& t) {
  out += '{';
  append_member(out, "id", t.id);
  out += ',';
  append_member(out, "projectId", t.project_id);
  out += ',';
  append_member(out, "name", t.name);
  out += ',';
  append_member(out, "description", t.description);
  out += ',';
  append_member(out, "value", task_value_text(t.value));
  out += ',';
  append_key(out, "score");
  append_json_number(out, t.score);
  out += ',';
  append_member(out, "status", task_status_text(t.status));
  out += ',';
  append_member(out, "createdAt", t.created_at);
  out += ',';
  append_member(out, "updatedAt", t.updated_at);
  out += ',';
  append_key(out, "completedAt");
  if (t.completed_at) append_json_string(out, *t.completed_at);
  else out += "null";
  out += ',';
  append_key(out, "actualScore");
  append_json_number(out, t.actual_score);
  if (t.project_name) {
    out += ',';
    append_member(out, "projectName", *t.project_name);
  }
  if (t.project_icon) {
    out += ',';
    append_member(out, "projectIcon", *t.project_icon);
  }
  out += '}';
}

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
