/*
 * Turns a personalization into the form to be stored, or refuses it. Overlong text, too many goals
 * and a temperature outside 0 to 2 throw, while an unknown tone falls back to a default and
 * unknown focus keys are dropped. Both lists are split, trimmed, freed of duplicates and joined
 * again with the same separator. The result is a new record, so the input stays as it was.
 */
#include "src/commands/personalization/personalization_rules.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "src/commands/personalization/personalization_error.hpp"
#include "src/core/text.hpp"
#include "src/core/utf8.hpp"

namespace kv {
namespace {

constexpr size_t kMaxChars = 60;
constexpr size_t kMaxGoals = 3;
constexpr std::string_view kTones[] = {"encouraging", "direct", "concise"};
constexpr std::string_view kFocusKeys[] = {"efficiency", "quality", "learning", "balance"};

// The pieces are views into text, which must outlive them. Empty pieces are kept, so "a,,b" gives
// three; the callers filter them out.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::string_view::npos; from = at + 1)
    pieces.push_back(text.substr(from, at - from));
  pieces.push_back(text.substr(from));
  return pieces;
}

bool contains(const std::vector<std::string>& kept, const std::string& item) {
  return std::find(kept.begin(), kept.end(), item) != kept.end();
}

std::string join(const std::vector<std::string>& items, char sep) {
  std::string out;
  for (const std::string& item : items) {
    // An empty out is taken to mean that no item was added yet, which holds because both callers
    // pass only non-empty items.
    if (!out.empty()) out += sep;
    out += item;
  }
  return out;
}

// A CR before a line's LF is white space, so trimming drops it too.
std::string normalize_goals(std::string_view goals) {
  std::vector<std::string> kept;
  for (std::string_view line : split(goals, '\n')) {
    std::string goal = trim_unicode(line);
    if (goal.empty() || contains(kept, goal)) continue;
    if (utf8::char_count(goal) > kMaxChars) throw AiPersonalizationError::goal_too_long();
    kept.push_back(std::move(goal));
  }
  // Counted after blanks and repeats are gone: the lines "a", "", "a", "b" leave two goals and
  // pass.
  if (kept.size() > kMaxGoals) throw AiPersonalizationError::too_many_goals();
  return join(kept, '\n');
}

std::string normalize_focus(std::string_view focus) {
  std::vector<std::string> kept;
  for (std::string_view piece : split(focus, ',')) {
    std::string key = trim_unicode(piece);
    // The match is exact, letter case included: "Quality, learning,learning" becomes "learning".
    // Kept keys stay in the order they were given.
    bool known = std::find(std::begin(kFocusKeys), std::end(kFocusKeys), key) != std::end(kFocusKeys);
    if (known && !contains(kept, key)) kept.push_back(std::move(key));
  }
  return join(kept, ',');
}

}  // namespace

AiPersonalizationData normalize_ai_personalization(const AiPersonalizationData& data) {
  AiPersonalizationData out;
  out.enabled = data.enabled;
  out.role = trim_unicode(data.role);
  if (utf8::char_count(out.role) > kMaxChars) throw AiPersonalizationError::role_too_long();
  out.goals = normalize_goals(data.goals);
  bool known_tone = std::find(std::begin(kTones), std::end(kTones), data.tone) != std::end(kTones);
  // The tone is compared untrimmed, unlike the role, so " direct" with a leading space also
  // becomes "encouraging".
  out.tone = known_tone ? data.tone : "encouraging";
  out.focus = normalize_focus(data.focus);
  // Written so that NaN fails as well.
  if (!(data.temperature >= 0.0 && data.temperature <= 2.0))
    throw AiPersonalizationError::temperature_out_of_range();
  out.temperature = data.temperature;
  return out;
}

}  // namespace kv
