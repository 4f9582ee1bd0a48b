#include "src/commands/ai/project_message.hpp"

#include "src/commands/ai/work_time.hpp"

namespace kv {
namespace {

struct ValueWords {
  const char* en;
  const char* zh;
  double weight;
};

ValueWords words_of(const std::string& value) {
  if (value == "important") return {"important", "重要", 1.5};
  if (value == "critical") return {"critical", "关键", 2.0};
  return {"normal", "常规", 1.0};
}

}  // namespace

std::string build_project_user_message(const ProjectRecord& r, bool zh) {
  const std::string total = format_score_number(r.total);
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
    ValueWords w = words_of(rec.value);
    const std::string score = std::to_string(rec.score);
    const std::string weighted = format_score_number(static_cast<double>(rec.score) * w.weight);
    if (zh) {
      out += "- " + rec.name + " [" + w.zh + "]（" + score + " 分 → " + weighted + "）\n";
    } else {
      out += "- " + rec.name + " [" + w.en + "] (" + score + " pts → " + weighted + ")\n";
    }
  }
  if (r.records.empty()) out += zh ? "（暂无完成记录）\n" : "(no completed records yet)\n";
  out += r.profile;
  return out;
}

}  // namespace kv
