#include <string>

#include "src/period/period.hpp"

namespace kv {
namespace {

// All done tasks, newest completion first; the period filter runs below on
// the completion date's text, as the dates were written at completion.
constexpr const char* kDoneTasksSql =
    "SELECT t.id, t.project_id, t.name, t.description, t.value, t.score, t.status,\n"
    "                t.created_at, t.updated_at, t.completed_at,\n"
    "                p.name, p.icon\n"
    "         FROM tasks t JOIN projects p ON p.id = t.project_id\n"
    "         WHERE t.status = 'done' AND t.completed_at IS NOT NULL\n"
    "         ORDER BY t.completed_at DESC, t.id ASC";

constexpr int kValueColumn = 4;
constexpr int kCompletedAtColumn = 9;
constexpr int kProjectNameColumn = 10;
constexpr int kProjectIconColumn = 11;

// Inclusive bounds on the "%Y-%m-%d" completion date; a day is a range of one.
struct DateBounds {
  std::string first;
  std::string last;
};

std::optional<DateBounds> bounds_of(AnalysisPeriod period) {
  switch (period) {
    case AnalysisPeriod::Today:
    case AnalysisPeriod::Yesterday: {
      std::string key = period_key(period);
      return DateBounds{key, key};
    }
    case AnalysisPeriod::Week:
    case AnalysisPeriod::LastWeek: {
      auto range = parse_week_key(period_key(period));
      if (!range) return std::nullopt;
      return DateBounds{format_day(range->monday), format_day(range->sunday)};
    }
  }
  return std::nullopt;
}

// The first ten bytes of the completion time, unless the text is shorter or
// the cut would split a character.
std::optional<std::string_view> completion_date(std::string_view completed_at) {
  if (completed_at.size() < 10) return std::nullopt;
  if (completed_at.size() > 10 && (static_cast<unsigned char>(completed_at[10]) & 0xC0) == 0x80)
    return std::nullopt;
  return completed_at.substr(0, 10);
}

}  // namespace

std::vector<Task> query_period_tasks(db::Connection& conn, AnalysisPeriod period) {
  auto bounds = bounds_of(period);
  db::Statement stmt = conn.prepare(kDoneTasksSql);
  stmt.bind({});
  std::vector<Task> tasks;
  while (stmt.step()) {
    db::Row row = stmt.row();
    std::string completed_at = row.text(kCompletedAtColumn);
    auto date = completion_date(completed_at);
    if (!bounds || !date || *date < bounds->first || *date > bounds->last) {
      // Rows outside the period are not built (that would double the cost on
      // a large store), but a stored value the program cannot read still
      // fails the query, wherever the row lies.
      if (!parse_task_value(row.text(kValueColumn))) task_from_row(row);
      continue;
    }
    Task task = task_from_row(row);
    task.project_name = row.text(kProjectNameColumn);
    task.project_icon = row.text(kProjectIconColumn);
    tasks.push_back(std::move(task));
  }
  return tasks;
}

}  // namespace kv
