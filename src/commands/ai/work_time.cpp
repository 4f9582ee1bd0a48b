/*
 * Writes working time as text for the reviews: weighted minutes as durations, scores as compact
 * numbers, and a paragraph on the time left today or this week. The English and Chinese functions
 * pass a language flag to shared formatters. build_time_context counts the remaining minutes first
 * and then picks the sentence that fits them. The clock and the schedule are passed in, not read
 * here.
 */
#include "src/commands/ai/work_time.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace kv {
namespace {

constexpr std::int64_t kDayMinutes = 480;

// Limits the value before the cast, since converting NaN or an out-of-range double to an integer
// is undefined. NaN and negatives become 0, and 89.5 becomes 90.
std::int64_t whole_minutes(double minutes) {
  if (std::isnan(minutes) || minutes < 0) return 0;
  double rounded = std::round(minutes);  // halves away from zero
  // As a double this literal is 2^63, one above the largest int64, so >= stops every value the
  // cast could not hold.
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(rounded);
}

// Units that are zero are left out. 545 minutes are one day of 480 and 65 more, giving "1d 1h
// 5min" or "1天1小时5分"; 485 give "1d 5min".
std::string format_work_time(double weighted_minutes, bool chinese) {
  const std::int64_t m = whole_minutes(weighted_minutes);
  const std::int64_t days = m / kDayMinutes;
  const std::int64_t hours = (m % kDayMinutes) / 60;
  // A day of 480 minutes is a whole number of hours, so the days need not be taken off first.
  const std::int64_t minutes = m % 60;
  std::vector<std::string> parts;
  if (m >= kDayMinutes) parts.push_back(std::to_string(days) + (chinese ? "天" : "d"));
  if (m % kDayMinutes >= 60) parts.push_back(std::to_string(hours) + (chinese ? "小时" : "h"));
  if (minutes > 0) parts.push_back(std::to_string(minutes) + (chinese ? "分" : "min"));
  // Reached for 0, for NaN or negative input, and for anything that rounds to less than a minute.
  if (parts.empty()) return chinese ? "0分" : "0min";
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty() && !chinese) out += ' ';
    out += part;
  }
  return out;
}

// Hours are not folded into days here: 600 minutes read "10h", where format_work_time gives "1d
// 2h". Below an hour the Chinese unit is 分钟 instead of 分.
std::string format_remaining(std::int64_t r, bool chinese) {
  const std::int64_t h = r / 60, m = r % 60;
  if (r >= 60 || r <= -60) {
    if (m != 0)
      return chinese ? std::to_string(h) + "小时" + std::to_string(m) + "分"
                     : std::to_string(h) + "h " + std::to_string(m) + "min";
    return std::to_string(h) + (chinese ? "小时" : "h");
  }
  return std::to_string(r) + (chinese ? "分钟" : "min");
}

// 0 for Monday .. 6 for Sunday.
unsigned weekday_index(const LocalDateTime& now) {
  using namespace std::chrono;
  year_month_day date{year(now.year), month(static_cast<unsigned>(now.month)),
                      day(static_cast<unsigned>(now.day))};
  // iso_encoding runs from 1 for Monday to 7 for Sunday; less 1, it indexes both the day names and
  // schedule.workdays.
  return weekday(sys_days(date)).iso_encoding() - 1;
}

}  // namespace

std::string format_work_time_en(double weighted_minutes) {
  return format_work_time(weighted_minutes, false);
}

std::string format_work_time_zh(double weighted_minutes) {
  return format_work_time(weighted_minutes, true);
}

std::string format_score_number(double value) {
  char buf[64];
  // Only exactly whole values lose the decimal: 12.0 reads "12", while 11.96 takes the other
  // branch and reads "12.0".
  if (std::isfinite(value) && value == std::floor(value)) {
    std::snprintf(buf, sizeof buf, "%.0f", value);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f", value);
  }
  return buf;
}

std::string format_remaining_en(std::int64_t minutes) { return format_remaining(minutes, false); }

std::string format_remaining_zh(std::int64_t minutes) { return format_remaining(minutes, true); }

std::optional<std::string> build_time_context(AnalysisPeriod period, bool chinese,
                                              const LocalDateTime& now,
                                              const EffectiveSchedule& schedule) {
  if (period != AnalysisPeriod::Today && period != AnalysisPeriod::Week) return std::nullopt;
  static const char* const kDaysEn[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kDaysZh[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
  const unsigned w = weekday_index(now);
  const std::int64_t minutes_now = now.hour * 60 + now.minute;

  char clock_text[16];
  std::snprintf(clock_text, sizeof clock_text, "%02d:%02d", now.hour, now.minute);
  std::string line = chinese ? std::string("- 当前时间：") + kDaysZh[w] + " " + clock_text + "。"
                             : std::string("- Current time: ") + kDaysEn[w] + " " + clock_text + ". ";

  const std::int64_t day_length = schedule.end - schedule.start;
  // The clamp counts time before the start as the start and time after the end as the end. With
  // 540 to 1080, 08:00 leaves 540 minutes, 15:30 (930) leaves 150 and 20:00 leaves 0. std::clamp
  // requires that start is not above end.
  std::int64_t remaining =
      schedule.workdays[w]
          ? schedule.end - std::clamp(minutes_now, schedule.start, schedule.end)
          : 0;
  if (period == AnalysisPeriod::Week) {
    // Today is already counted, so only later days up to Sunday are added, each in full. On a
    // Wednesday at 15:30 with the default schedule this is 150 + 2 * 540 = 1230 minutes, "20h
    // 30min".
    for (unsigned later = w + 1; later < 7; ++later)
      if (schedule.workdays[later]) remaining += day_length;
  }

  const bool today = period == AnalysisPeriod::Today;
  std::string sentence;
  if (remaining > 0) {
    std::string duration = chinese ? format_remaining_zh(remaining) : format_remaining_en(remaining);
    // The default note spells out 9:00–18:00, so it has to change together with the default start
    // and end in EffectiveSchedule.
    std::string note = chinese ? (schedule.custom ? "（按你的自定义工作时间计）" : "（工作时间按 9:00–18:00 计）")
                               : (schedule.custom ? "(based on your custom working hours)"
                                                  : "(working hours 9:00–18:00)");
    if (chinese) {
      sentence = std::string(today ? "今天" : "本周") + "剩余工作时间约 " + duration + note +
                 "，后续还可能产生新的完成记录。";
    } else {
      sentence = "About " + duration + " of working time remains " +
                 (today ? "today " : "this week ") + note +
                 ", so more completions may still come in.";
    }
  } else if (chinese) {
    sentence = today ? "今天已无剩余工作时间（已过工作时间或今天为非工作日），本期数据接近最终。"
                     : "本周已无剩余工作时间（剩余日子均为休息日），本期数据接近最终。";
  } else {
    sentence = today ? "No working time remains today (past your working hours or a non-workday), "
                       "so this data is close to final."
                     : "No working time remains this week (the remaining days are non-workdays), "
                       "so this data is close to final.";
  }
  return line + sentence;
}

}  // namespace kv
