/*
 * Checks how a weekly work schedule is validated, stored as one row per email and read back.
 * Saving is strict: it trims the times, then refuses a bad day count, an empty week, a malformed
 * time or an end that is not after the start. Reading is lenient about text, turning whatever day
 * list is stored into seven flags and returning the times untouched. The fixture therefore has two
 * ways in, the checked save and a raw insert that skips the checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/commands/work_schedule/work_schedule_error.hpp"
#include "src/commands/work_schedule/work_schedule_store.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/task_store.hpp"

namespace kv {
namespace {

// One flag per day, Monday first and Sunday last; the same order is used in the stored
// "1,1,1,1,1,0,0".
const std::vector<bool> kMonToFri = {true, true, true, true, true, false, false};
const std::vector<bool> kSundayOnly = {false, false, false, false, false, false, true};

class WorkScheduleStore : public ::testing::Test {
 protected:
  db::Connection& conn() { return store.conn(); }
  std::string column(const std::string& name, const std::string& email = "a@example.com") {
    return db::query_row_str_arg(conn(), "SELECT " + name + " FROM work_schedule WHERE email = ?1",
                                 email);
  }
  std::int64_t rows() { return db::query_row_no_args(conn(), "SELECT COUNT(*) FROM work_schedule"); }
  // Skips upsert_work_schedule, so any text can be planted. The email is fixed, so a caller
  // planting several rows in turn clears the table first.
  void put_raw(const std::string& workdays, const std::string& start, const std::string& end) {
    conn().execute(
        "INSERT INTO work_schedule (email, workdays, start, end, updated_at) "
        "VALUES ('a@example.com', ?1, ?2, ?3, 'u')",
        {workdays, start, end});
  }
  // Returns the error key, or an empty string after a save that succeeded and so changed the row.
  // Database errors are not caught and fail the test.
  std::string save_error(const WorkScheduleData& data) {
    try {
      upsert_work_schedule(conn(), "a@example.com", data);
    } catch (const WorkScheduleError& e) {
      return e.text();
    }
    return "";
  }

  test::ScopedTimeZone tz{"Asia/Shanghai"};
  test::ScopedClock clock{test::local_time(2026, 3, 2, 8, 15, 0)};
  test::TaskStore store;
};

TEST_F(WorkScheduleStore, SavesOneRowPerAccountAndReadsItBack) {
  EXPECT_EQ(get_work_schedule(conn(), "a@example.com"), std::nullopt);
  upsert_work_schedule(conn(), "a@example.com", {kMonToFri, "09:00", "18:00"});
  EXPECT_EQ(column("workdays"), "1,1,1,1,1,0,0");
  EXPECT_EQ(column("updated_at"), "2026-03-02T08:15:00+08:00");

  // 90 seconds after 08:15:00 gives the 08:16:30 expected below, which shows that a replacing save
  // also renews updated_at.
  clock.clock().advance(std::chrono::seconds(90));
  upsert_work_schedule(conn(), "a@example.com", {kSundayOnly, "10:30", "12:00"});
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(column("workdays"), "0,0,0,0,0,0,1");
  EXPECT_EQ(column("updated_at"), "2026-03-02T08:16:30+08:00");
  EXPECT_EQ(get_work_schedule(conn(), "a@example.com"),
            (WorkScheduleData{kSundayOnly, "10:30", "12:00"}));
  // Another account has its own row, or none.
  EXPECT_EQ(get_work_schedule(conn(), "b@example.com"), std::nullopt);
}

TEST_F(WorkScheduleStore, RefusesTheFirstBrokenRuleAndKeepsTheStoredRow) {
  upsert_work_schedule(conn(), "a@example.com", {kMonToFri, "09:00", "18:00"});
  struct Case {
    std::vector<bool> days;
    const char* start;
    const char* end;
    const char* error;
  };
  const std::vector<bool> six(6, true), eight(8, true), none(7, false);
  // Rows with two faults fix the order of the rules: seven unset days with the start "bad" report
  // the missing workdays, not the time. Equal times are refused as well, so a schedule cannot have
  // zero length.
  const Case cases[] = {
      // The day count is tested first, even when a time is also wrong.
      {six, "9:00", "18:00", "work_schedule.invalid_days"},
      {eight, "09:00", "18:00", "work_schedule.invalid_days"},
      {{}, "09:00", "18:00", "work_schedule.invalid_days"},
      {none, "bad", "18:00", "work_schedule.no_workdays"},
      {kMonToFri, "24:00", "18:00", "work_schedule.invalid_time"},
      {kMonToFri, "09:00", "12:60", "work_schedule.invalid_time"},
      {kMonToFri, "9:00", "18:00", "work_schedule.invalid_time"},
      {kMonToFri, "09:00", "", "work_schedule.invalid_time"},
      {kMonToFri, "09:00", "09:00", "work_schedule.end_not_after_start"},
      {kMonToFri, "18:00", "09:00", "work_schedule.end_not_after_start"},
  };
  // Reads the row again after each refusal, so a case that wrote anything before failing is caught
  // at that case.
  for (const Case& c : cases) {
    EXPECT_EQ(save_error({c.days, c.start, c.end}), c.error) << c.start << "-" << c.end;
    EXPECT_EQ(get_work_schedule(conn(), "a@example.com"),
              (WorkScheduleData{kMonToFri, "09:00", "18:00"}));
  }
}

TEST_F(WorkScheduleStore, TrimsTimesBeforeCheckingThem) {
  upsert_work_schedule(conn(), "a@example.com", {kMonToFri, " 09:00 ", "\u300018:00\t"});
  EXPECT_EQ(column("start"), "09:00");
  EXPECT_EQ(column("end"), "18:00");
}

TEST_F(WorkScheduleStore, ReadsAnyStoredTextAsSevenDays) {
  // Rows an import wrote without the checks.
  struct Case {
    const char* stored;
    std::vector<bool> days;
  };
  // Only an entry that is "1" after trimming sets its day. Missing entries read as false and an
  // eighth is ignored. In "true,2,1,,1" the third and fifth days are set: the empty fourth entry
  // still holds its place.
  const Case cases[] = {
      {"1,0", {true, false, false, false, false, false, false}},
      {"1,1,1,1,1,1,1,1", std::vector<bool>(7, true)},
      {" 1 ,0,0,0,0,0,1", {true, false, false, false, false, false, true}},
      {"", std::vector<bool>(7, false)},
      {"true,2,1,,1", {false, false, true, false, true, false, false}},
  };
  for (const Case& c : cases) {
    // Each case needs the account's only row to be its own.
    conn().execute("DELETE FROM work_schedule");
    put_raw(c.stored, "25:99", "noon");
    auto read = get_work_schedule(conn(), "a@example.com");
    // Must stop the test on failure, because the lines below dereference the optional.
    ASSERT_TRUE(read) << c.stored;
    EXPECT_EQ(read->workdays, c.days) << c.stored;
    // Times come back as stored, valid or not.
    EXPECT_EQ(read->start, "25:99");
    EXPECT_EQ(read->end, "noon");
  }
}

TEST_F(WorkScheduleStore, AColumnOfTheWrongTypeIsADatabaseError) {
  // X'31' is a blob holding the byte of the character "1". As text it would be a readable day
  // list, so it is the column type alone that makes the read fail.
  conn().execute(
      "INSERT INTO work_schedule (email, workdays, start, end, updated_at) "
      "VALUES ('a@example.com', X'31', '09:00', '18:00', 'u')");
  EXPECT_THROW(get_work_schedule(conn(), "a@example.com"), db::SqliteError);
}

}  // namespace
}  // namespace kv
