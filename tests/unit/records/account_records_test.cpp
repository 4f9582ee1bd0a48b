/*
 * Checks that three settings records survive a trip through JSON: to_json writes each one, the
 * text is compared, and the record's own reader takes it back. The readers accept an object keyed
 * by field or an array in field order, and they throw JsonReadError on a missing or wrongly typed
 * field. read_error turns that throw into its message so that a test can compare the text. The
 * last test stands apart and covers parse_hhmm, which turns a strict clock text into minutes since
 * midnight.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/records/ai_personalization.hpp"
#include "src/records/webdav_config.hpp"
#include "src/records/work_schedule.hpp"

namespace kv {
namespace {

// Gives an empty text when nothing was thrown, which matches none of the expected messages.
// Another exception type passes through and fails the test.
template <typename Read>
std::string read_error(Read read, const char* json) {
  try {
    read(parse_json(json));
  } catch (const JsonReadError& e) {
    return e.what();
  }
  return "";
}

TEST(WebdavConfigData, WritesAllFiveKeysInOrderAndReadsLastSuccessAsOptional) {
  // The spaces around the password show that neither writing nor reading trims it.
  WebdavConfigData data{true, "https://dav.example.com/kv/", "ann", " pw ", std::nullopt};
  EXPECT_EQ(to_json(data).dump(),
            R"({"enabled":true,"url":"https://dav.example.com/kv/","username":"ann",)"
            R"("password":" pw ","lastSuccessAt":null})");
  // Absent and null both mean none; other keys are ignored.
  EXPECT_EQ(read_webdav_config_data(parse_json(
                R"({"enabled":true,"url":"https://dav.example.com/kv/","username":"ann",)"
                R"("password":" pw ","extra":1})")),
            data);
  EXPECT_EQ(read_webdav_config_data(to_json(data)), data);
  data.last_success_at = "2026-03-02T08:15:00+08:00";
  EXPECT_EQ(read_webdav_config_data(to_json(data)), data);
  // The array may stop after four values; the optional fifth then reads as none.
  EXPECT_EQ(read_webdav_config_data(parse_json(R"([false,"u","n","p"])")),
            (WebdavConfigData{false, "u", "n", "p", std::nullopt}));

  auto read = [](const Json& v) { return read_webdav_config_data(v); };
  EXPECT_EQ(read_error(read, R"({"enabled":true,"url":"u","username":"n"})"),
            "missing field `password`");
  // A number does not stand in for a boolean, so 1 is refused.
  EXPECT_NE(read_error(read, R"({"enabled":1,"url":"u","username":"n","password":"p"})")
                .find("invalid type"),
            std::string::npos);
}

TEST(AiPersonalizationData, DefaultsWritingAndReading) {
  EXPECT_EQ(to_json(default_ai_personalization()).dump(),
            R"({"enabled":false,"role":"","goals":"","tone":"encouraging","focus":"",)"
            R"("temperature":0.7})");
  // The line break has to be escaped on writing and restored on reading. The temperature 1.0 also
  // equals the plain 1 of the array form below.
  AiPersonalizationData data{true, "dev", "a\nb", "direct", "quality,balance", 1.0};
  EXPECT_EQ(read_ai_personalization_data(to_json(data)), data);
  // Any JSON number is a temperature; the array form takes all six.
  EXPECT_EQ(read_ai_personalization_data(parse_json(R"([true,"dev","a\nb","direct","quality,balance",1])")),
            data);

  auto read = [](const Json& v) { return read_ai_personalization_data(v); };
  EXPECT_EQ(read_error(read, R"({"enabled":true,"role":"","goals":"","tone":"direct","temperature":1})"),
            "missing field `focus`");
  // Five values leave out the temperature. An array has no keys, so the message speaks of the
  // length instead of a field.
  EXPECT_NE(read_error(read, R"([true,"","","direct",""])").find("invalid length"),
            std::string::npos);
  EXPECT_NE(read_error(read, R"({"enabled":true,"role":"","goals":"","tone":"direct","focus":"",)"
                             R"("temperature":"1"})")
                .find("invalid type"),
            std::string::npos);
}

TEST(WorkScheduleData, ReadsWithoutValidating) {
  // Three days, a padded hour and a text that is no time all pass: the record keeps what it is
  // given, and parse_hhmm is where " 9:00" is refused.
  WorkScheduleData data{{true, false, true}, " 9:00", "x"};
  EXPECT_EQ(to_json(data).dump(), R"({"workdays":[true,false,true],"start":" 9:00","end":"x"})");
  EXPECT_EQ(read_work_schedule_data(to_json(data)), data);
  EXPECT_EQ(read_work_schedule_data(parse_json(R"([[],"09:00","18:00"])")),
            (WorkScheduleData{{}, "09:00", "18:00"}));

  auto read = [](const Json& v) { return read_work_schedule_data(v); };
  EXPECT_EQ(read_error(read, R"({"workdays":[true],"start":"09:00"})"), "missing field `end`");
  EXPECT_NE(read_error(read, R"({"workdays":"1,1","start":"09:00","end":"18:00"})")
                .find("invalid type"),
            std::string::npos);
  // The elements are checked as well as the array around them.
  EXPECT_NE(read_error(read, R"({"workdays":[1,0],"start":"09:00","end":"18:00"})")
                .find("invalid type"),
            std::string::npos);
}

TEST(WorkScheduleData, ParsesHoursAndMinutes) {
  EXPECT_EQ(parse_hhmm("00:00"), 0);
  // 9 * 60 + 0 = 540, and the last minute of the day is 23 * 60 + 59 = 1439.
  EXPECT_EQ(parse_hhmm("09:00"), 540);
  EXPECT_EQ(parse_hhmm("23:59"), 1439);
  // "+9:00", "-1:30" and "09:-5" have five characters with the colon in third place, so a check of
  // length and separator alone would let them through; each digit has to be tested. The last text
  // uses full-width digits, which take several bytes each in UTF-8.
  for (const char* bad : {"24:00", "12:60", "9:00", "09:00:00", "09.00", "+9:00", "-1:30", "09:-5",
                          "ab:cd", " 09:00", "", "０９:００"})
    EXPECT_EQ(parse_hhmm(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace kv
