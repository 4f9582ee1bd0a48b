/*
 * Exercises saving and reading the working week: seven day flags starting with Monday, a start and
 * an end time. A save first decodes the record, then needs a session, and stores the days as a
 * list of 1 and 0 only if days and times hold up. Reading is more lenient and returns what an
 * imported row holds. An account that never saved gets null instead of a default week.
 */
#include <string>

#include "tests/unit/commands/qor_personal/personal_fixture.hpp"

namespace kv::test {
namespace {

using WorkScheduleCommands = PersonalTest;

// "end" is a keyword in SQL, so the column name must stand in quotes.
const char kScheduleRows[] = "SELECT email || '|' || workdays || '|' || start || '|' || \"end\" FROM work_schedule";

// Checks nothing itself, so tests can also build records that a save must refuse.
Json schedule(Json workdays, const std::string& start, const std::string& end) {
  return {{"workdays", std::move(workdays)}, {"start", start}, {"end", end}};
}

const Json kMonToThu = Json::array({true, true, true, true, false, false, false});

TEST_F(WorkScheduleCommands, NoneIsStoredUntilTheFirstSave) {
  EXPECT_EQ(ok("qor_get_work_schedule"), nullptr);
  // The times are trimmed before they are checked and stored: " 10:00 " is kept as "10:00".
  EXPECT_EQ(ok("qor_set_work_schedule", {{"data", schedule(kMonToThu, " 10:00 ", "16:00")}}), nullptr);
  Json back = ok("qor_get_work_schedule");
  EXPECT_EQ(back.dump(), R"({"workdays":[true,true,true,true,false,false,false],"start":"10:00","end":"16:00"})");
  EXPECT_EQ(back.begin().key(), "workdays");
  EXPECT_EQ(rows(kScheduleRows), kAnn + "|1,1,1,1,0,0,0|10:00|16:00\n");
}

TEST_F(WorkScheduleCommands, TheArrayFormIsReadTheSame) {
  Json only_sunday = Json::array({false, false, false, false, false, false, true});
  // The same record without names, by position: days, start, end. 00:00 and 23:59 are the first
  // and last times of the day that are accepted.
  ok("qor_set_work_schedule", {{"data", Json::array({only_sunday, "00:00", "23:59"})}});
  EXPECT_EQ(rows(kScheduleRows), kAnn + "|0,0,0,0,0,0,1|00:00|23:59\n");
}

TEST_F(WorkScheduleCommands, ARefusedScheduleGivesItsKeyAndChangesNothing) {
  ok("qor_set_work_schedule", {{"data", schedule(kMonToThu, "10:00", "16:00")}});
  const std::string before = rows(kScheduleRows);
  const Json six = Json::array({true, true, true, true, true, false});
  const Json eight = Json::array({true, true, true, true, true, false, false, false});
  const Json none = Json::array({false, false, false, false, false, false, false});
  struct Case {
    const char* name;
    Json data;
    std::string error;
  };
  // The checks run in a fixed order: eight days with a bad time report the days. Seven days that
  // are all off get a key of their own. A time needs two digits on each side of the colon; "+9:00"
  // has the right length but no digit in front. The end must be later on the same day, so equal
  // times and a shift over midnight are both refused.
  const Case cases[] = {
      {"six days", schedule(six, "09:00", "18:00"), "work_schedule.invalid_days"},
      {"eight days, also a bad time", schedule(eight, "9:00", "18:00"), "work_schedule.invalid_days"},
      {"no days", schedule(Json::array(), "09:00", "18:00"), "work_schedule.invalid_days"},
      {"no working day", schedule(none, "09:00", "18:00"), "work_schedule.no_workdays"},
      {"24:00", schedule(kMonToThu, "09:00", "24:00"), "work_schedule.invalid_time"},
      {"one-digit hour", schedule(kMonToThu, "9:00", "18:00"), "work_schedule.invalid_time"},
      {"seconds", schedule(kMonToThu, "09:00:00", "18:00"), "work_schedule.invalid_time"},
      {"minute 60", schedule(kMonToThu, "12:60", "18:00"), "work_schedule.invalid_time"},
      {"sign", schedule(kMonToThu, "+9:00", "18:00"), "work_schedule.invalid_time"},
      {"letters", schedule(kMonToThu, "09:00", "ab:cd"), "work_schedule.invalid_time"},
      {"equal times", schedule(kMonToThu, "09:00", "09:00"), "work_schedule.end_not_after_start"},
      {"end before start", schedule(kMonToThu, "18:00", "09:00"), "work_schedule.end_not_after_start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error("qor_set_work_schedule", {{"data", c.data}}), c.error);
    EXPECT_EQ(rows(kScheduleRows), before);
  }
}

TEST_F(WorkScheduleCommands, AMalformedRecordIsRefusedBeforeTheSession) {
  sign_out();
  // A missing key, a day that is no boolean, a number for a time, and an array one item short.
  // These fail while the record is decoded, before the session is looked at; the well-formed
  // record after the loop gets the session error instead.
  const Json bad[] = {
      Json({{"workdays", kMonToThu}, {"start", "09:00"}}),
      schedule(Json::array({"mon"}), "09:00", "18:00"),
      Json({{"workdays", kMonToThu}, {"start", 900}, {"end", "18:00"}}),
      Json::array({kMonToThu, "09:00"}),
  };
  for (const Json& data : bad) {
    SCOPED_TRACE(data.dump());
    EXPECT_NE(error("qor_set_work_schedule", {{"data", data}}).find("argument `data` is invalid"),
              std::string::npos);
  }
  EXPECT_EQ(error("qor_set_work_schedule", {{"data", schedule(kMonToThu, "09:00", "18:00")}}),
            "状态错误: 尚未登录");
  EXPECT_EQ(error("qor_get_work_schedule"), "状态错误: 尚未登录");
}

// Reading does not apply the rules of a save. From " 1 ,0" the blanks are dropped and the five
// missing days filled in as off, while times that a save would refuse come back unchanged.
TEST_F(WorkScheduleCommands, AnImportedRowReadsAsSevenDaysWithItsTimesAsStored) {
  exec("INSERT INTO work_schedule (email, workdays, start, \"end\", updated_at) VALUES ('" + kAnn +
       "', ' 1 ,0', 'soon', '25:00', 'x')");
  EXPECT_EQ(ok("qor_get_work_schedule"),
            schedule(Json::array({true, false, false, false, false, false, false}), "soon", "25:00"));
}

}  // namespace
}  // namespace kv::test
