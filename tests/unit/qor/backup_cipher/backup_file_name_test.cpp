// Backup file names from the program's clock, in the local time zone.
#include <gtest/gtest.h>

#include "src/qor/backup_cipher/backup_file_name.hpp"
#include "tests/support/test_support.hpp"

namespace kv::qor {
namespace {

using namespace std::chrono_literals;

TEST(BackupFileName, NamesTheLocalTimeOfTheClock) {
  struct Case {
    const char* zone;
    // A function rather than a time, because a local time can only be worked out once the case's
    // zone is in force.
    TimePoint (*at)();
    const char* name;
  };
  const Case cases[] = {
      {"Asia/Shanghai", [] { return test::local_time(2024, 1, 1, 23, 59, 59); },
       "Kelvarion-backup-20240101-235959.zip.enc"},
      {"Asia/Shanghai", [] { return test::local_time(2024, 1, 2, 0, 0, 0); },
       "Kelvarion-backup-20240102-000000.zip.enc"},
      {"UTC", [] { return test::local_time(2031, 12, 9, 7, 5, 3); },
       "Kelvarion-backup-20311209-070503.zip.enc"},
      // Summer time counts: 10:00 UTC is noon in Berlin in July.
      {"Europe/Berlin",
       [] { return TimePoint(std::chrono::sys_days{std::chrono::July / 15 / 2025}) + 10h; },
       "Kelvarion-backup-20250715-120000.zip.enc"},
  };
  for (const Case& c : cases) {
    // The zone comes first: c.at() in the next line turns a local time into a point in time and
    // needs it set.
    test::ScopedTimeZone zone(c.zone);
    test::ScopedClock clock(c.at());
    EXPECT_EQ(backup_file_name(), c.name) << c.zone;
    // 17 characters of prefix, 15 of date, dash and time, and 8 of suffix. The zero padding in
    // 070503 keeps the length fixed.
    EXPECT_EQ(backup_file_name().size(), 40u);
    EXPECT_TRUE(is_backup_file_name(backup_file_name()));
  }
}

TEST(BackupFileName, NamesWithinOneSecondAreEqualAndLaterOnesSortAfter) {
  test::ScopedTimeZone zone("Asia/Shanghai");
  // Starts at 59.1 seconds. Adding 800 ms gives 59.9, still the same second and so the same name;
  // one more second gives 0.9 in the new year, and the fraction is dropped, not rounded up.
  test::ScopedClock clock(test::local_time(2024, 12, 31, 23, 59, 59) + 100ms);
  const std::string first = backup_file_name();
  clock.clock().set(clock.clock().now() + 800ms);
  EXPECT_EQ(backup_file_name(), first);
  clock.clock().advance(1s);
  const std::string next_year = backup_file_name();
  EXPECT_EQ(next_year, "Kelvarion-backup-20250101-000000.zip.enc");
  // Plain text order matches time order because the fields run from year to second with a fixed
  // width.
  EXPECT_LT(first, next_year);
}

TEST(BackupFileName, RecognisesTheFormByItsPrefixAndSuffixAlone) {
  struct Case {
    const char* name;
    bool backup;
  };
  // What stands between prefix and suffix is not looked at and may be empty, so a match does not
  // prove there is a date to read. Upper and lower case count as different.
  const Case cases[] = {
      {"Kelvarion-backup-20240101-000000.zip.enc", true},
      {"Kelvarion-backup-.zip.enc", true},
      {"Kelvarion-backup-written elsewhere.zip.enc", true},
      {"kelvarion-backup-20240101-000000.zip.enc", false},
      {"Kelvarion-backup-20240101-000000.zip", false},
      {"Kelvarion-backup-20240101-000000.ZIP.ENC", false},
      {"notes.txt", false},
      {"Kelvarion-backup-.zip.en", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_backup_file_name(c.name), c.backup) << c.name;
}

}  // namespace
}  // namespace kv::qor
