/*
 * Turns a stored personalization record into two texts. personalization_lines splits the goals and
 * focus into pieces, picks the table of one language and fills its templates. The reviews append
 * the style text to the system prompt and place the profile text in the user message. With no
 * record, or one switched off, both stay empty.
 */
#include "src/commands/ai/personalization_lines.hpp"

#include <vector>

#include "src/core/text.hpp"

namespace kv {
namespace {

// The wording of one language, label functions included, so the assembly below needs no language
// branches. The tables are filled by position and neighbouring fields share a type: a swapped pair
// would compile and put the wrong text in place.
struct Texts {
  const char* style_header;
  const char* tone_line;
  const char* style_focus_line;
  const char* check_in;
  const char* profile_header;
  const char* role_line;
  const char* profile_focus_line;
  const char* goals_header;
  const char* label_separator;
  std::string (*tone_label)(std::string_view);
  std::string (*focus_label)(std::string_view);
};

std::string tone_label_zh(std::string_view tone) {
  if (tone == "direct") return "直率型——语气直率犀利，直接点出问题与风险";
  if (tone == "concise") return "简洁型——行文简洁克制，减少铺垫，只给干货";
  // An unknown tone also ends here, so it reads as the encouraging one.
  return "鼓励型——语气温暖鼓励，多肯定投入与进展";
}

std::string tone_label_en(std::string_view tone) {
  if (tone == "direct") return "Direct — be blunt and call out problems and risks directly";
  if (tone == "concise") return "Concise — keep it tight and to the point, no fluff";
  return "Encouraging — warm and supportive, acknowledge effort and progress";
}

const Texts kZh = {
    "\n\n【个性化】\n",
    "- 语气：{}\n",
    "- 复盘侧重点：{}——请重点分析这些方面，其余从简。\n",
    "- 在结论之后输出「目标对照」小节：逐条说明本周期与目标的关联、进展与偏差；无关联的目标直说无关联；"
    "如有偏差，给出回到轨道的具体建议。\n",
    "\n\n## 个性化档案\n",
    "- 身份/角色：{}\n",
    "- 复盘侧重点：{}\n",
    "\n## 当前目标\n",
    "、",
    tone_label_zh,
    focus_label_zh,
};

const Texts kEn = {
    "\n\n[Personalization]\n",
    "- Tone: {}\n",
    "- Review focus: {} — analyze these areas in depth and keep the rest brief.\n",
    "- After your conclusions, add a \"Goals check-in\" section: for each goal, state how this period relates "
    "to it, the progress and any drift; if a goal is unrelated, say so plainly; where there is drift, give "
    "concrete suggestions to get back on track.\n",
    "\n\n## Personal profile\n",
    "- Role: {}\n",
    "- Review focus: {}\n",
    "\n## Current goals\n",
    ", ",
    tone_label_en,
    focus_label_en,
};

// The one "{}" of a template replaced by `value`.
std::string fill(std::string_view pattern, std::string_view value) {
  // The pattern must contain "{}"; without it replace throws std::out_of_range. The inserted value
  // is not searched again, so a role that itself contains "{}" stays as typed.
  std::string out(pattern);
  size_t at = out.find("{}");
  return out.replace(at, 2, value);
}

// Pieces trimmed, the empty ones dropped; a CR before a line's LF is white
// space, so it goes with the trim.
std::vector<std::string> pieces(std::string_view text, char separator) {
  // For example, "quality,, learning" split at commas gives "quality" and "learning": the piece
  // between the two commas is empty and dropped, and the space goes with the trim.
  std::vector<std::string> out;
  size_t from = 0;
  while (true) {
    size_t at = text.find(separator, from);
    // After a trailing separator `from` equals the text's length, which substr still accepts; the
    // empty piece is then dropped.
    std::string piece = trim_unicode(text.substr(from, at == std::string_view::npos ? at : at - from));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return out;
}

}  // namespace

std::string focus_label_zh(std::string_view key) {
  if (key == "efficiency") return "效率";
  if (key == "quality") return "质量";
  if (key == "balance") return "工作生活平衡";
  if (key == "learning") return "学习成长";
  // An unknown key gets this general word instead of vanishing from the list.
  return "侧重点";
}

std::string focus_label_en(std::string_view key) {
  if (key == "efficiency") return "Efficiency";
  if (key == "quality") return "Quality";
  if (key == "balance") return "Work-life balance";
  if (key == "learning") return "Learning & growth";
  return "Focus";
}

Personalization personalization_lines(const std::optional<AiPersonalizationData>& record, bool chinese,
                                      bool want_goals) {
  Personalization out;
  if (!record) return out;
  // Has to come before the switch is tested, or a switched-off record would lose its own
  // temperature.
  out.temperature = record->temperature;
  if (!record->enabled) return out;

  const std::string role = trim_unicode(record->role);
  // Goals are split for a project review too: they are not listed there, but having one still
  // brings in the line for the default tone.
  const std::vector<std::string> goals = pieces(record->goals, '\n');
  const std::vector<std::string> focus = pieces(record->focus, ',');
  // Only the default tone with nothing else to say adds nothing; any other
  // tone, even an unknown one, is worth its line.
  if (role.empty() && goals.empty() && focus.empty() && record->tone == "encouraging") return out;

  const Texts& t = chinese ? kZh : kEn;
  std::string labels;
  // Every label is non-empty, so an empty `labels` means the first one. In English "quality,other"
  // becomes "Quality, Focus".
  for (const std::string& key : focus) {
    if (!labels.empty()) labels += t.label_separator;
    labels += t.focus_label(key);
  }
  // The period review also reads this flag to raise its word limit, for a single day from 500 to
  // 650.
  out.goals_check_in = want_goals && !goals.empty();

  out.style = t.style_header;
  out.style += fill(t.tone_line, t.tone_label(record->tone));
  if (!focus.empty()) out.style += fill(t.style_focus_line, labels);
  if (out.goals_check_in) out.style += t.check_in;

  // With goals alone this header is left out and the profile begins at the goals header.
  if (!role.empty() || !focus.empty()) out.profile += t.profile_header;
  if (!role.empty()) out.profile += fill(t.role_line, role);
  if (!focus.empty()) out.profile += fill(t.profile_focus_line, labels);
  if (want_goals && !goals.empty()) {
    out.profile += t.goals_header;
    // Blank lines are already gone, so the numbers have no gaps: "A", a blank line and "B" give 1.
    // A and 2. B.
    for (size_t i = 0; i < goals.size(); ++i) out.profile += std::to_string(i + 1) + ". " + goals[i] + "\n";
  }
  return out;
}

}  // namespace kv
