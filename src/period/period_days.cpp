#include <string>

#include "src/period/period.hpp"

namespace kv {

std::optional<DayRange> period_days(AnalysisPeriod period) {
  switch (period) {
    case AnalysisPeriod::Today:
    case AnalysisPeriod::Yesterday: {
      std::string key = period_key(period);
      return DayRange{key, key};
    }
    case AnalysisPeriod::Week:
    case AnalysisPeriod::LastWeek: {
      auto range = parse_week_key(period_key(period));
      if (!range) return std::nullopt;
      return DayRange{format_day(range->monday), format_day(range->sunday)};
    }
  }
  return std::nullopt;
}

bool completed_within(const std::optional<DayRange>& days, std::string_view completed_at) {
  if (!days || completed_at.size() < 10) return false;
  // Ten bytes that would cut a character in two are no date.
  if (completed_at.size() > 10 && (static_cast<unsigned char>(completed_at[10]) & 0xC0) == 0x80)
    return false;
  std::string_view date = completed_at.substr(0, 10);
  return date >= days->first && date <= days->last;
}

std::string completed_before(const DayRange& days) {
  std::string end = days.last;
  // A day is "%Y-%m-%d": its final byte is a digit, never 0xFF.
  end.back() = static_cast<char>(end.back() + 1);
  return end;
}

}  // namespace kv
