/*
 * Writes a project's name, day and total, then one line per done task and the profile text. The
 * review fills the record under the Db lock and calls this after releasing it. Records keep the
 * order they arrive in, which is oldest first.
 */
#include "src/commands/ai/project_message.hpp"

#include "src/commands/ai/work_time.hpp"
#include "src/records/task.hpp"

namespace kv {
namespace {

const char* chinese_word(TaskValue value) {
  switch (value) {
    case TaskValue::Important: return "重要";
    case TaskValue::Critical: return "关键";
    case TaskValue::Normal: break;
  }
  return "常规";
}

}  // namespace

std::string build_project_user_message(const ProjectRecord& r, bool zh) {
  const std::string total = format_score_number(r.total);
  // Counts the records handed over, which can be below 20 even for a long history: the review
  // drops rows with an unknown value text after fetching.
  const std::string count = std::to_string(r.records.size());
  std::string out;
  if (zh) {
    out += "# 项目「" + r.project_name + "」复盘（" + r.today_key + "）\n\n## 总览\n- 项目总分：" + total +
           "\n- 最近完成记录（近 20 条）：" + count + " 条\n";
  } else {
    out += "# Project \"" + r.project_name + "\" Review (" + r.today_key +
           ")\n\n## Overview\n- Project total score: " + total + "\n- Recent completions (up to 20): " +
           count + "\n";
  }
  for (const ReviewRecord& rec : r.records) {
    // A value text outside the three is told as a normal task.
    const TaskValue value = parse_task_value(rec.value).value_or(TaskValue::Normal);
    const std::string score = std::to_string(rec.score);
    // The score is multiplied by the weight of the task's value, and the line shows both the plain
    // and the weighted figure.
    const std::string weighted =
        format_score_number(static_cast<double>(rec.score) * task_value_weight(value));
    if (zh) {
      out += "- " + rec.name + " [" + chinese_word(value) + "]（" + score + " 分 → " + weighted + "）\n";
    } else {
      out += "- " + rec.name + " [" + task_value_text(value) + "] (" + score + " pts → " + weighted +
             ")\n";
    }
  }
  if (r.records.empty()) out += zh ? "（暂无完成记录）\n" : "(no completed records yet)\n";
  // Added even when empty; a filled profile opens with its own line breaks.
  out += r.profile;
  return out;
}

}  // namespace kv
