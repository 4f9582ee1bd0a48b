/*
 * Exercises the commands behind two AI settings: a switch kept once for the whole installation,
 * and a personalization record kept for each account. The tests call the commands by name through
 * the fixture, then look at the database directly to see what was really stored. Some write rows
 * with plain SQL first, to see how values that no command saved are read. A save tidies or refuses
 * its input, while a read returns the row as it is.
 */
#include <string>

#include "tests/unit/commands/qor_personal/personal_fixture.hpp"

namespace kv::test {
namespace {

using OfficialAiSwitch = PersonalTest;
using PersonalizationCommands = PersonalTest;

// Line breaks inside the goals become slashes, so each account stays on one line of the picture.
// The time of the last update is left out, so a change to that column alone would not show.
const char kPersonalizationRows[] =
    "SELECT email || '|' || enabled || '|' || role || '|' || replace(goals, char(10), '/') || '|' || tone || '|' "
    "|| focus || '|' || temperature FROM ai_personalization ORDER BY email";

// Serves both as the argument of a save and as the expected reply of a read, so the two can be
// compared directly.
Json record(bool enabled, const std::string& role, const std::string& goals, const std::string& tone,
            const std::string& focus, double temperature) {
  return {{"enabled", enabled}, {"role", role},   {"goals", goals},
          {"tone", tone},       {"focus", focus}, {"temperature", temperature}};
}

TEST_F(OfficialAiSwitch, StartsOffAndKeepsExactlyOneOrZero) {
  EXPECT_EQ(ok("qor_get_ai_official"), false);
  EXPECT_EQ(ok("qor_set_ai_official", {{"enabled", true}}), nullptr);
  EXPECT_EQ(ok("qor_get_ai_official"), true);
  EXPECT_EQ(rows("SELECT value FROM settings WHERE key = 'ai_use_official'"), "1\n");
  ok("qor_set_ai_official", {{"enabled", false}});
  EXPECT_EQ(rows("SELECT value FROM settings WHERE key = 'ai_use_official'"), "0\n");
}

// The values go in by SQL because the command itself stores only 1 or 0. The comparison is on the
// exact text: " 1" and "01" are equal to one as numbers but still read as off.
TEST_F(OfficialAiSwitch, OnlyAStoredOneReadsAsOn) {
  for (const char* value : {"true", "yes", " 1", "01", ""}) {
    SCOPED_TRACE(value);
    exec(std::string("INSERT OR REPLACE INTO settings (key, value) VALUES ('ai_use_official', '") + value + "')");
    EXPECT_EQ(ok("qor_get_ai_official"), false);
  }
}

// The switch can be set with nobody signed in, and Bob then finds it on. The refused text argument
// must leave the stored value alone, as the last read shows.
TEST_F(OfficialAiSwitch, BelongsToTheInstallationNotTheAccount) {
  sign_out();
  ok("qor_set_ai_official", {{"enabled", true}});
  sign_in(kBob);
  EXPECT_EQ(ok("qor_get_ai_official"), true);
  EXPECT_EQ(error("qor_set_ai_official", {{"enabled", "1"}}),
            "command qor_set_ai_official: argument `enabled` is invalid: invalid type: string \"1\", expected a "
            "boolean");
  EXPECT_EQ(ok("qor_get_ai_official"), true);
}

TEST_F(PersonalizationCommands, WithoutARowTheDefaultsAnswerAndNoRowIsMade) {
  Json reply = ok("qor_get_ai_personalization");
  // Comparing the text, and not the parsed value, also fixes the order of the keys and the way 0.7
  // is written.
  EXPECT_EQ(reply.dump(),
            R"({"enabled":false,"role":"","goals":"","tone":"encouraging","focus":"","temperature":0.7})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_personalization"), 0);
}

// In the first case the goals lose their carriage return, the blank line, the outer spaces and the
// second "a", which leaves a, b and c. Tones must match exactly, so neither "Direct" nor "
// concise" is recognised. The temperatures 0.0 and 2.0 are both accepted as the ends of the range.
// Four goal lines with a repeat become three, which shows that the limit is applied after repeats
// are removed.
TEST_F(PersonalizationCommands, ASaveComesBackTidied) {
  struct Case {
    const char* name;
    Json data;
    Json stored;
  };
  const Case cases[] = {
      {"goals cleaned",
       record(true, "  Indie developer ", "a\r\nb\n\n  a  \nc", "direct", "", 1.0),
       record(true, "Indie developer", "a\nb\nc", "direct", "", 1.0)},
      {"unknown tones read as the default",
       record(true, "", "", "Direct", "", 0.0), record(true, "", "", "encouraging", "", 0.0)},
      {"a tone with a space", record(true, "", "", " concise", "", 2.0),
       record(true, "", "", "encouraging", "", 2.0)},
      {"concise kept", record(false, "", "", "concise", "", 0.5), record(false, "", "", "concise", "", 0.5)},
      {"focus filtered",
       record(true, "", "", "encouraging", "learning, quality,learning,speed,,Balance", 0.7),
       record(true, "", "", "encouraging", "learning,quality", 0.7)},
      {"four lines of which two repeat", record(true, "", "x\ny\n x\nz", "direct", "", 0.7),
       record(true, "", "x\ny\nz", "direct", "", 0.7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ok("qor_set_ai_personalization", {{"data", c.data}}), nullptr);
    EXPECT_EQ(ok("qor_get_ai_personalization"), c.stored);
  }
  std::string role;
  // Sixty of these characters take 180 bytes in UTF-8, so the limit of 60 must count characters,
  // not bytes.
  for (int i = 0; i < 60; ++i) role += "角";
  ok("qor_set_ai_personalization", {{"data", record(true, role, "", "direct", "", 1)}});
  Json back = ok("qor_get_ai_personalization");
  EXPECT_EQ(back["role"], role);
  // A whole number is kept as a number and reads back as 1.0.
  EXPECT_EQ(back["temperature"].dump(), "1.0");
}

TEST_F(PersonalizationCommands, TheArrayFormOfTheRecordIsReadTheSame) {
  // The values are matched by position: enabled, role, goals, tone, focus, temperature.
  ok("qor_set_ai_personalization", {{"data", Json::array({true, "Role", "g1", "direct", "quality", 1.5})}});
  EXPECT_EQ(ok("qor_get_ai_personalization"), record(true, "Role", "g1", "direct", "quality", 1.5));
}

TEST_F(PersonalizationCommands, ARefusedSaveGivesItsKeyAndChangesNothing) {
  // A valid row is saved first, so a refused save that wrote anything would be seen to change it.
  ok("qor_set_ai_personalization", {{"data", record(true, "Dev", "ship", "direct", "quality", 1.2)}});
  const std::string before = rows(kPersonalizationRows);
  struct Case {
    const char* name;
    Json data;
    std::string error;
  };
  const std::string long61(61, 'r');
  // Some cases break two rules to fix which one is reported: the role comes before the goals, and
  // a goal that is too long comes before there being too many. A record that is switched off is
  // checked just the same.
  const Case cases[] = {
      {"role of 61", record(true, long61, "", "direct", "", 0.7), "ai_personalization.role_too_long"},
      {"role of 61 switched off", record(false, long61, "", "direct", "", 0.7),
       "ai_personalization.role_too_long"},
      {"role before goals", record(true, long61, "a\nb\nc\nd", "direct", "", 0.7),
       "ai_personalization.role_too_long"},
      {"four goals", record(true, "", "a\nb\nc\nd", "direct", "", 0.7), "ai_personalization.too_many_goals"},
      {"a long fifth goal", record(true, "", "a\nb\nc\nd\n" + long61, "direct", "", 0.7),
       "ai_personalization.goal_too_long"},
      {"temperature above", record(true, "", "", "direct", "", 2.01),
       "ai_personalization.temperature_out_of_range"},
      {"temperature below", record(true, "", "", "direct", "", -0.1),
       "ai_personalization.temperature_out_of_range"},
      {"huge temperature", record(true, "", "", "direct", "", 1e300),
       "ai_personalization.temperature_out_of_range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error("qor_set_ai_personalization", {{"data", c.data}}), c.error);
    EXPECT_EQ(rows(kPersonalizationRows), before);
  }
}

// With nobody signed in, a malformed record is still reported as a bad argument, so the argument
// is read before the session is looked at. Only the well-formed record gets as far as the sign-in
// error.
TEST_F(PersonalizationCommands, AMalformedRecordIsRefusedBeforeTheSession) {
  sign_out();
  Json without_focus = record(true, "", "", "direct", "", 0.7);
  without_focus.erase("focus");
  const std::string reply = error("qor_set_ai_personalization", {{"data", without_focus}});
  EXPECT_NE(reply.find("argument `data` is invalid"), std::string::npos) << reply;
  EXPECT_NE(reply.find("focus"), std::string::npos) << reply;
  Json goals_as_list = record(true, "", "", "direct", "", 0.7);
  goals_as_list["goals"] = Json::array({"a"});
  EXPECT_NE(error("qor_set_ai_personalization", {{"data", goals_as_list}}).find("argument `data`"),
            std::string::npos);
  EXPECT_EQ(error("qor_set_ai_personalization", {{"data", record(true, "", "", "direct", "", 0.7)}}),
            "状态错误: 尚未登录");
  EXPECT_EQ(error("qor_get_ai_personalization"), "状态错误: 尚未登录");
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_personalization"), 0);
}

// This row breaks the rules of a save in its spaces, blank goal line, tone, focus list and
// temperature of 3. It still comes back unchanged, so tidying and range checks belong to saving
// and must not be relied on when reading.
TEST_F(PersonalizationCommands, AnImportedRowReadsBackExactlyAsStored) {
  exec("INSERT INTO ai_personalization (email, enabled, role, goals, tone, focus, temperature, updated_at) "
       "VALUES ('" + kAnn + "', 1, '  spaced  ', 'a\n\nb', 'Loud', 'speed, quality', 3, 'x')");
  EXPECT_EQ(ok("qor_get_ai_personalization"), record(true, "  spaced  ", "a\n\nb", "Loud", "speed, quality", 3.0));
}

}  // namespace
}  // namespace kv::test
