#pragma once
#include <string_view>

namespace kv {

// True for a "YYYY-MM-DD" text naming a day that exists ("2025-02-30" does
// not). Stricter than a lenient parser on purpose: the text is stored as the
// user typed it, so a one-digit month would reach the page unchanged.
bool is_calendar_date(std::string_view text);

}  // namespace kv
