// The "data.json" document: its byte form, and the strict reader's messages
// and positions.
#include <gtest/gtest.h>

#include "src/commands/backup/backup_json.hpp"
#include "src/formats/json_cursor.hpp"

namespace kv {
namespace {

// Holds the seven keys that a document must have, and stops before the closing brace so that tests
// can append further keys, a proper end or broken text.
const std::string kSevenKeys =
    R"({"version":1,"exportedAt":"x","projects":[],"tasks":[],"settings":[],)"
    R"("analysisReports":[],"aiLogs":[])";

// The document with its last brace replaced by `rest`.
std::string with(const std::string& rest) { return kSevenKeys + rest; }

// Returns the reader's message, or the marker "<read>" when the document is accepted, so a missing
// error shows up as a plain mismatch. Other exception types pass through and fail the test.
std::string read_error(const std::string& doc) {
  try {
    parse_backup_json(doc);
  } catch (const JsonCursorError& e) {
    return e.what();
  }
  return "<read>";
}

// Columns count from 1 and usually point at the last character read: in {"version":1.0} the value
// takes columns 12 to 14, and the error says 14.
std::string col(size_t column) { return " at line 1 column " + std::to_string(column); }

TEST(BackupJsonWriter, EmptyDocumentHasAllFourteenKeys) {
  // The version is not set here, so the expected 1 is the default of BackupData.
  BackupData data;
  data.exported_at = "2026-01-02T03:04:05+08:00";
  EXPECT_EQ(write_backup_json(data),
            "{\n"
            "  \"version\": 1,\n"
            "  \"exportedAt\": \"2026-01-02T03:04:05+08:00\",\n"
            "  \"projects\": [],\n"
            "  \"tasks\": [],\n"
            "  \"settings\": [],\n"
            "  \"analysisReports\": [],\n"
            "  \"aiLogs\": [],\n"
            "  \"profile\": [],\n"
            "  \"soulNotes\": [],\n"
            "  \"soulNotesConfig\": [],\n"
            "  \"systemAchievements\": [],\n"
            "  \"aiPersonalization\": [],\n"
            "  \"webdavConfig\": [],\n"
            "  \"workSchedule\": []\n"
            "}");
  // Reading back the written text has to give an equal value, empty lists included.
  EXPECT_EQ(parse_backup_json(write_backup_json(data)), data);
}

TEST(BackupJsonWriter, RowsStringsAndNumbers) {
  BackupData data;
  data.exported_at = "t";
  data.profile.push_back({"a\"b\\c\n\t\b\f\r\x01\x1f/é中", std::nullopt, "x", "u"});
  data.soul_notes_config.push_back({"e", -5, 300, 1, "u"});
  std::string json = write_backup_json(data);
  EXPECT_NE(json.find("  \"profile\": [\n"
                      "    {\n"
                      "      \"email\": \"a\\\"b\\\\c\\n\\t\\b\\f\\r\\u0001\\u001f/é中\",\n"
                      "      \"nickname\": null,\n"
                      "      \"avatar\": \"x\",\n"
                      "      \"updated_at\": \"u\"\n"
                      "    }\n"
                      "  ],\n"),
            std::string::npos)
      << json;
  // The flag is kept as the integer it is, not turned into true or false.
  EXPECT_NE(json.find("\"enabled\": -5,\n"), std::string::npos);
  EXPECT_EQ(parse_backup_json(json), data);

  // Whole numbers keep a ".0", so they stay recognisable as reals. Small values change to exponent
  // form between 0.00001 and 0.000001, written 1e-6 without padding, and 1e16 shows that form at
  // the large end.
  const std::pair<double, const char*> reals[] = {
      {0.7, "0.7"}, {1.0, "1.0"}, {2.0, "2.0"}, {0.0, "0.0"}, {1e16, "1e16"}, {1.5e-7, "1.5e-7"},
      {12340000000.0, "12340000000.0"}, {0.00001, "0.00001"}, {0.000001, "1e-6"}, {123.456, "123.456"}};
  for (const auto& [value, text] : reals) {
    BackupData d;
    d.ai_personalization.push_back({"e", 1, "", "", "", "", value, "u"});
    std::string out = write_backup_json(d);
    EXPECT_NE(out.find(std::string("\"temperature\": ") + text + ",\n"), std::string::npos) << text;
    // Compared with plain equality, since the short text must lead back to the very same double.
    EXPECT_EQ(parse_backup_json(out).ai_personalization[0].temperature, value) << text;
  }
}

TEST(BackupJsonReader, SevenKeysAreAWholeDocumentInAnyOrder) {
  BackupData a = parse_backup_json(with("}"));
  EXPECT_EQ(a.version, 1);
  EXPECT_TRUE(a.profile.empty() && a.work_schedule.empty());
  // Unknown keys are skipped however deep their value goes, and white space may surround the
  // document.
  BackupData b = parse_backup_json(
      R"( {"aiLogs":[],"analysisReports":[],"settings":[],"tasks":[],"projects":[],)"
      R"("exportedAt":"x","version":1, "extra": {"deep": [1, {"x": null}, "s", -2.5e3]}} )"
      "\n\t\r\n");
  EXPECT_EQ(a, b);
  // The array form: the seven required values, the rest may follow.
  BackupData c = parse_backup_json(R"([1,"x",[],[],[],[],[]])");
  EXPECT_EQ(a, c);
  // Fourteen values fill columns 1 to 42 and a comma is at 43, so the error points at 44, where a
  // fifteenth value starts.
  EXPECT_EQ(read_error(R"([1,"x",[],[],[],[],[],[],[],[],[],[],[],[],[],[]])"),
            "trailing characters" + col(44));
  // Six values end at column 18, and the closing bracket at 19 shows that the seventh is missing.
  EXPECT_EQ(read_error(R"([1,"x",[],[],[],[]])"),
            "invalid length 6, expected struct BackupData with 14 elements" + col(19));
}

TEST(BackupJsonReader, DocumentLevelMessages) {
  const std::string missing_logs =
      R"({"version":1,"exportedAt":"x","projects":[],"tasks":[],"settings":[],"analysisReports":[]})";
  // Missing fields are reported at the closing brace, and the first one in the struct's order is
  // named; a repeated key is reported at its own closing quote. Key names are case-sensitive, so
  // "Version" is an unknown key. In the last case the text is cut off, but the empty project row
  // fails first, at column 44.
  const std::pair<std::string, std::string> cases[] = {
      {missing_logs, "missing field `aiLogs`" + col(missing_logs.size())},
      {R"({"version":1,"version":1})", "duplicate field `version`" + col(22)},
      {R"({"version":1.0})", "invalid type: floating point `1.0`, expected i32" + col(14)},
      {R"({"version":"1"})", "invalid type: string \"1\", expected i32" + col(14)},
      {R"({"version":3000000000})", "invalid value: integer `3000000000`, expected i32" + col(21)},
      {R"({"version":2,"projects":[]})", "missing field `exportedAt`" + col(27)},
      {R"({"Version":1})", "missing field `version`" + col(13)},
      {with("}x"), "trailing characters" + col(kSevenKeys.size() + 2)},
      {with("} }"), "trailing characters" + col(kSevenKeys.size() + 3)},
      {"\xEF\xBB\xBF" + with("}"), "expected value" + col(1)},
      {with(",\"profile\":null}"),
       "invalid type: null, expected a sequence" + col(kSevenKeys.size() + 15)},
      {with(",}"), "trailing comma" + col(kSevenKeys.size() + 2)},
      {with(""), "EOF while parsing an object" + col(kSevenKeys.size())},
      {R"({1:2})", "key must be a string" + col(2)},
      {R"("text")", "invalid type: string \"text\", expected struct BackupData" + col(6)},
      {"", "EOF while parsing a value" + col(0)},
      {R"({"version":1,"exportedAt":"x","projects":[{}],"tasks")",
       "missing field `id`" + col(44)},
  };
  for (const auto& [doc, message] : cases) EXPECT_EQ(read_error(doc), message) << doc;
}

TEST(BackupJsonReader, RowMessages) {
  // Leaves out the three nullable keys launched_at, archived_at and archived_from_status, which an
  // object may do; they read as empty.
  const std::string project =
      R"({"id":"p","name":"n","icon":"i","description":"","priority":50,"status":"active",)"
      R"("is_default":0,"sort_order":0,"is_core":0,"created_at":"c","updated_at":"u"})";
  const std::string six_keys =
      R"({"version":1,"exportedAt":"x","tasks":[],"settings":[],"analysisReports":[],"aiLogs":[])";
  BackupData ok = parse_backup_json(six_keys + ",\"projects\":[" + project + "]}");
  ASSERT_EQ(ok.projects.size(), 1u);
  EXPECT_EQ(ok.projects[0].priority, 50);
  EXPECT_FALSE(ok.projects[0].launched_at || ok.projects[0].archived_at ||
               ok.projects[0].archived_from_status);

  // Swaps one piece of the good row and reads a document with nothing but that row. The other
  // required keys can be absent because the row fails before the end of the document is reached.
  // The text in from must occur in the row, and its first occurrence is replaced.
  auto project_error = [&](const std::string& from, const std::string& to) {
    std::string row = project;
    row.replace(row.find(from), from.size(), to);
    return read_error(R"({"projects":[)" + row + "]}");
  };
  // The priority starts at column 74, so 50.0 ends at 77 and 5e1 at 76. A number with a fraction
  // or exponent is a real even when its value is whole.
  EXPECT_EQ(project_error("50", "50.0"),
            "invalid type: floating point `50.0`, expected i64" + col(77));
  EXPECT_EQ(project_error("50", "5e1"), "invalid type: floating point `50.0`, expected i64" + col(76));
  EXPECT_EQ(project_error("50", "\"50\""), "invalid type: string \"50\", expected i64" + col(77));
  EXPECT_EQ(project_error("\"is_core\":0", "\"is_core\":true"),
            "invalid type: boolean `true`, expected i64" + col(138));
  // An integer cannot hold a negative zero, so -0 is read as a real and refused.
  EXPECT_EQ(project_error("\"sort_order\":0", "\"sort_order\":-0"),
            "invalid type: floating point `-0.0`, expected i64" + col(124));
  EXPECT_EQ(project_error("\"status\":\"active\"", "\"status\":null"),
            "invalid type: null, expected a string" + col(89));
  // This is 2 to the power of 63, one more than the largest i64, so it is an integer of the wrong
  // size, not of the wrong type.
  EXPECT_EQ(project_error("\"priority\":50", "\"priority\":9223372036854775808"),
            "invalid value: integer `9223372036854775808`, expected i64" + col(92));

  // The array form holds every value, optional ones included.
  std::string array14 = R"(["p","n","i","",50,"active",0,0,0,"c","u",null,null,null])";
  BackupData arr = parse_backup_json(six_keys + ",\"projects\":[" + array14 + "]}");
  EXPECT_EQ(arr.projects, ok.projects);
  // One null fewer than above. Unlike the object form, and unlike the array form of the whole
  // document, a row given as an array may not drop its trailing optional values.
  std::string array13 = R"(["p","n","i","",50,"active",0,0,0,"c","u",null,null])";
  EXPECT_EQ(read_error(R"({"projects":[)" + array13 + "]}"),
            "invalid length 13, expected struct ProjectRow with 14 elements" + col(65));
  EXPECT_EQ(read_error(R"({"tasks":[["t","p","n","",)" R"("normal",1,"done","c","u"]]})"),
            "invalid length 9, expected struct TaskRow with 10 elements" + col(52));

  EXPECT_EQ(read_error(R"({"tasks":[{"name":"n","project_id":"p"}]})"),
            "missing field `id`" + col(39));
  EXPECT_EQ(read_error(R"({"tasks":[{"id":"t","project_id":"p","name":"n","description":"",)"
                       R"("value":"normal","status":"done","created_at":"c","updated_at":"u"}]})"),
            "missing field `score`" + col(132));
  // last_success_at is missing as well but may be null, so only the password is reported.
  EXPECT_EQ(read_error(R"({"webdavConfig":[{"email":"e","enabled":1,"url":"u","username":"n",)"
                       R"("updated_at":"u"}]})"),
            "missing field `password`" + col(84));
  // The repeat is refused even though both values are equal, and before the missing id is noticed
  // at the end of the row.
  EXPECT_EQ(read_error(R"({"soulNotes":[{"email":"e","text":"a","text":"a"}]})"),
            "duplicate field `text`" + col(44));
  EXPECT_EQ(read_error(R"({"workSchedule":[["e","1,1,1,1,1,0,0","09:00","18:00"]]})"),
            "invalid length 4, expected struct WorkScheduleRow with 5 elements" + col(54));
  EXPECT_EQ(read_error(R"({"profile":[["e","n"]]})"),
            "invalid length 2, expected struct ProfileRow with 4 elements" + col(21));
  EXPECT_EQ(read_error(R"({"tasks":[{}],"x")"), "missing field `id`" + col(12));
  EXPECT_EQ(read_error(R"({"aiPersonalization":[{"temperature":"0.7"}]})"),
            "invalid type: string \"0.7\", expected f64" + col(42));

  // A report row with the table's own id and any extra value reads normally;
  // a profile row without its nullable keys, a temperature given as 1.
  BackupData extra = parse_backup_json(
      R"({"version":1,"exportedAt":"x","projects":[],"tasks":[],"settings":[],"aiLogs":[])"
      R"(,"analysisReports":[{"id":7,"type":"today","period_key":"k","content":"c","created_at":"t",)"
      R"("more":{"a":[1,2,{"b":null}]}}],"profile":[{"email":"e","updated_at":"u"}],)"
      R"("aiPersonalization":[{"email":"e","enabled":2,"role":"","goals":"","tone":"","focus":"",)"
      R"("temperature":1,"updated_at":"u"}],"webdavConfig":[{"email":"e","enabled":0,"url":"",)"
      R"("username":"","password":"","last_success_at":null,"updated_at":"u"}]})");
  EXPECT_EQ(extra.analysis_reports[0].content, "c");
  EXPECT_FALSE(extra.profile[0].nickname || extra.profile[0].avatar);
  EXPECT_EQ(extra.ai_personalization[0].temperature, 1.0);
  // The number 2 is kept and not reduced to 1.
  EXPECT_EQ(extra.ai_personalization[0].enabled, 2);
  // An explicit null reads the same as a key that is left out.
  EXPECT_FALSE(extra.webdav_config[0].last_success_at);
}

TEST(BackupJsonReader, PositionsCountLinesOfThePrettyForm) {
  BackupData data;
  data.exported_at = "t";
  data.tasks.push_back({"t", "p", "n", "", "normal", 5, "done", "c", "u", std::nullopt});
  std::string json = write_backup_json(data);
  // A repeated key in the task's third line: line 7, after its closing quote.
  std::string broken = json;
  broken.replace(broken.find("\"name\""), 6, "\"id\"");
  EXPECT_EQ(read_error(broken), "duplicate field `id` at line 9 column 10");
  std::string no_score = json;
  no_score.replace(no_score.find("\"score\""), 7, "\"Score\"");
  EXPECT_EQ(read_error(no_score), "missing field `score` at line 17 column 5");
}

TEST(BackupJsonReader, SyntaxMessages) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"settings":[{"key":"k","value":"v"},]})", "trailing comma" + col(38)},
      {R"({"tasks":[1]})", "invalid type: integer `1`, expected struct TaskRow" + col(11)},
      {R"({"tasks":[)", "EOF while parsing a list" + col(10)},
      {R"({"x":[1,]})", "expected value" + col(9)},
      {R"({"x":tru})", "expected ident" + col(9)},
      {R"({"x":01})", "invalid number" + col(7)},
      {R"({"x":"a\q"})", "invalid escape" + col(9)},
      {R"({"version":1e999})", "number out of range" + col(16)},
      {R"({"exportedAt":"\ud800x"})", "unexpected end of hex escape" + col(22)},
      {"{\"exportedAt\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {R"({"version" 1})", "expected `:`" + col(12)},
      {R"({"version":1 "x":2})", "expected `,` or `}`" + col(14)},
  };
  for (const auto& [doc, message] : cases) EXPECT_EQ(read_error(doc), message) << doc;
}

}  // namespace
}  // namespace kv
