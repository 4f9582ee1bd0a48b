/*
 * Builds the message in a fixed order: heading and totals, time context, project briefs, profile,
 * then the numbered tasks. It only formats, since the review has gathered the record under the Db
 * lock and released it before calling. Both languages are written out side by side, so a change of
 * layout has to be made in each branch.
 */
#include "src/commands/ai/period_message.hpp"

#include "src/commands/ai/work_time.hpp"
#include "src/core/text.hpp"

namespace kv {
namespace {

const char* period_title(AnalysisPeriod period, bool chinese) {
  switch (period) {
    case AnalysisPeriod::Today: return chinese ? "今日" : "Today";
    case AnalysisPeriod::Yesterday: return chinese ? "昨日" : "Yesterday";
    case AnalysisPeriod::Week: return chinese ? "本周" : "This Week";
    case AnalysisPeriod::LastWeek: return chinese ? "上周" : "Last Week";
  }
  // Reached only by a value outside the enumerators. It must not be null, because the caller
  // appends it to a std::string.
  return "";
}

}  // namespace

std::string build_period_user_message(const PeriodRecord& r, bool zh) {
  auto work_time = [zh](double minutes) {
    return zh ? format_work_time_zh(minutes) : format_work_time_en(minutes);
  };
  const std::string count = std::to_string(r.tasks.size());
  std::string out;
  if (zh) {
    out += std::string("# ") + period_title(r.period, zh) + " 成果记录（" + r.key + "）\n\n## 总览\n- 完成任务：" +
           count + " 个\n- 累计工时：" + work_time(r.total) + "\n";
  } else {
    out += std::string("# ") + period_title(r.period, zh) + " Achievement Record (" + r.key +
           ")\n\n## Overview\n- Tasks completed: " + count + "\n- Work hours: " + work_time(r.total) + "\n";
  }

  if (r.time_context) out += (zh ? "\n## 时间背景\n" : "\n## Time context\n") + *r.time_context + "\n";

  out += zh ? "\n## 项目情报\n" : "\n## Project brief\n";
  for (const ProjectBrief& b : r.briefs) {
    // Trimmed first, so a description of nothing but white space also gets the placeholder.
    std::string description = trim_unicode(b.description);
    if (description.empty()) description = zh ? "（无简介）" : "(no description)";
    if (zh) {
      out += "- " + b.name + "（" + (b.core ? "核心项目" : "普通项目") + "）：" + description + "\n";
    } else {
      out += "- " + b.name + " (" + (b.core ? "core project" : "regular project") + "): " + description + "\n";
    }
  }

  // The profile brings its own headings and leading blank lines, so none are added here.
  if (!r.profile.empty()) out += r.profile + "\n";

  out += zh ? "\n## 任务清单\n" : "\n## Task list\n";
  for (size_t i = 0; i < r.tasks.size(); ++i) {
    const Task& t = r.tasks[i];
    // The fallback covers an absent name only; an empty one is shown as "[]".
    const std::string project = t.project_name.value_or(zh ? "未知项目" : "Unknown project");
    const std::string position = std::to_string(i + 1);
    if (zh) {
      out += position + ". [" + project + "] " + t.name + "（工时 " + work_time(t.actual_score) + "）";
    } else {
      out += position + ". [" + project + "] " + t.name + " (work hours " + work_time(t.actual_score) + ")";
    }
    std::string description = trim_unicode(t.description);
    // The three leading spaces keep the description inside its numbered Markdown item.
    if (!description.empty()) out += (zh ? "\n   描述：" : "\n   Description: ") + description;
    out += "\n";
  }
  return out;
}

}  // namespace kv
