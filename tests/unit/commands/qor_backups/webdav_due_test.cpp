/*
 * Checks the two steps that decide whether an hourly WebDAV backup runs: reading the stored time
 * of the last success, and comparing it with the present. Both tests walk a table of cases and
 * pass the current time in as a value, so no clock is involved.
 */
#include "src/commands/qor_backups/webdav_due.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::qor {
namespace {

using std::chrono::seconds;

TEST(WebdavDue, ReadsRfc3339InstantsWhateverTheirOffset) {
  const TimePoint noon_utc{seconds(1709812800)};  // 2024-03-07T12:00:00Z
  struct Case {
    const char* text;
    std::optional<TimePoint> expected;
  };
  // Offsets are taken off to reach UTC: 20:00 at +08:00 and 07:30 at -04:30 are both 12:00.
  // Fractions of a second are dropped, and lower-case letters are accepted. A missing offset, an
  // offset without its colon, a trailing blank or an impossible date gives no value.
  const std::vector<Case> cases = {
      {"2024-03-07T12:00:00Z", noon_utc},
      {"2024-03-07T20:00:00+08:00", noon_utc},
      {"2024-03-07T07:30:00-04:30", noon_utc},
      {"2024-03-07t12:00:00.999z", noon_utc},
      {"2024-02-29T00:00:00+00:00", TimePoint{seconds(1709164800)}},
      {"2024-03-07", std::nullopt},
      {"", std::nullopt},
      {"2024-03-07T12:00:00", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-03-07T24:00:00Z", std::nullopt},
      {"2024-03-07T12:00:00+0800", std::nullopt},
      {"2024-03-07T12:00:00Z ", std::nullopt},
      {"2024-03-07 12:00:00Z", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_rfc3339(c.text), c.expected) << c.text;
}

TEST(WebdavDue, AnHourAfterTheLastSuccessOrWithoutOne) {
  const TimePoint now{seconds(1709812800)};  // 2024-03-07T12:00:00Z
  struct Case {
    std::optional<std::string> last;
    bool due;
  };
  // No backup is due while the last success lies between 3,599 seconds back and 300 seconds ahead.
  // Text that cannot be read counts as no success at all, so a damaged record leads to a backup
  // instead of blocking it.
  const std::vector<Case> cases = {
      {std::nullopt, true},
      {"not a time", true},
      {"2024-03-07", true},
      {"2024-03-07T11:00:00Z", true},       // exactly an hour
      {"2024-03-07T19:00:00+08:00", true},  // the same instant elsewhere
      {"2024-03-07T11:00:01Z", false},      // 3,599 seconds
      {"2024-03-07T12:00:00Z", false},
      {"2024-03-07T12:05:00Z", false},  // slightly ahead: a clock a little off
      {"2024-03-07T12:05:01Z", true},   // far ahead: the clock was set back
      {"2024-03-08T12:00:00Z", true},
  };
  for (const Case& c : cases) EXPECT_EQ(webdav_backup_due(c.last, now), c.due) << c.last.value_or("(none)");
}

}  // namespace
}  // namespace kv::qor
