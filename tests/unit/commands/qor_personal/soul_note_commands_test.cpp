/*
 * Exercises the commands that list, add, edit, delete and rotate an account's notes. The first
 * read of an account stores five starter notes in the asked language and marks its configuration
 * row as seeded; after that the mark alone decides, so an emptied list stays empty. Each change
 * replies with the whole new view, which the tests compare along with the raw rows. The rotation
 * can be on only while at least one note exists, so most tests begin with a read that seeds the
 * list or with empty_list().
 */
#include <string>
#include <vector>

#include "src/commands/soul_notes/default_soul_notes.hpp"
#include "tests/unit/commands/qor_personal/personal_fixture.hpp"

namespace kv::test {
namespace {

class SoulNoteCommands : public PersonalTest {
 protected:
  std::vector<std::string> texts(const Json& view) {
    std::vector<std::string> out;
    for (const Json& note : view["notes"]) out.push_back(note["text"]);
    return out;
  }
  // Seeds the account as a side effect if it has not been read yet.
  std::string first_id() { return ok("qor_get_soul_notes", {{"locale", "en"}})["notes"][0]["id"]; }
  // Read from the table because a note in a reply carries only its id and text. Covers Ann's rows
  // only.
  std::string positions() {
    return rows("SELECT text || '@' || sort_order FROM soul_notes WHERE email = '" + kAnn +
                "' ORDER BY sort_order");
  }
  // Both tables in one text, taken before and after a refused command to show that it wrote
  // nothing.
  std::string all_rows() {
    return rows("SELECT email || '|' || id || '|' || text || '|' || sort_order FROM soul_notes ORDER BY email, "
                "sort_order") +
           rows("SELECT email || '|' || enabled || '|' || interval_secs || '|' || seeded FROM soul_notes_config");
  }
  // Seeded, then every note deleted.
  void empty_list() {
    // The read has to come first. An account that was never read would still be seeded by its next
    // read, and the test would find five notes it did not add. The loop walks this first reply, so
    // the deletions do not disturb it.
    const Json view = ok("qor_get_soul_notes", {{"locale", "en"}});
    for (const Json& note : view["notes"]) ok("qor_delete_soul_note", {{"id", note["id"]}});
  }
};

std::vector<std::string> list(const DefaultSoulNotes& notes) { return {notes.begin(), notes.end()}; }

TEST_F(SoulNoteCommands, TheFirstReadGivesTheStarterNotesOfItsLanguageOnce) {
  Json first = ok("qor_get_soul_notes", {{"locale", "zh-CN"}});
  EXPECT_EQ(first["enabled"], false);
  EXPECT_EQ(first["intervalSecs"], 300);
  EXPECT_EQ(texts(first), list(kDefaultSoulNotesZh));
  // The order of keys is checked as well as the values: the view opens with enabled and each note
  // with its id.
  EXPECT_EQ(first.begin().key(), "enabled");
  EXPECT_EQ(first["notes"][0].dump().substr(0, 7), R"({"id":")");
  EXPECT_EQ(positions(),
            "行百里者半九十@1\n不忘初心，方得始终@2\n一张一弛，文武之道也@3\n临渊羡鱼，不如退而结网@4\n"
            "学而不思则罔，思而不学则殆@5\n");
  // Later reads in another language find the same notes, never a second set.
  EXPECT_EQ(texts(ok("qor_get_soul_notes", {{"locale", "en"}})), list(kDefaultSoulNotesZh));
  EXPECT_EQ(count("SELECT COUNT(*) FROM soul_notes"), 5);
}

// Only the exact text "zh-CN" selects Chinese; another case, region or the bare language gives
// English. Seeding happens once per account, so each locale needs an account of its own.
TEST_F(SoulNoteCommands, EveryOtherLocaleGetsTheEnglishNotes) {
  const std::string emails[] = {"a@x.test", "b@x.test", "c@x.test", "d@x.test", "e@x.test"};
  const char* locales[] = {"en", "zh", "zh-cn", "zh-TW", ""};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(locales[i]);
    sign_in(emails[i]);
    EXPECT_EQ(texts(ok("qor_get_soul_notes", {{"locale", locales[i]}})), list(kDefaultSoulNotesEn));
  }
}

TEST_F(SoulNoteCommands, DeletingEveryNoteNeverBringsTheStarterNotesBack) {
  empty_list();
  Json view = ok("qor_get_soul_notes", {{"locale", "en"}});
  EXPECT_EQ(view["notes"], Json::array());
}

TEST_F(SoulNoteCommands, ANoteIsTrimmedAndMeasuredByWidth) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // empty: accepted
  };
  const std::string too_long = "寄语过长（最多 60 个英文字符宽，中文按 2 个计）";
  std::string chinese30, chinese31;
  for (int i = 0; i < 30; ++i) chinese30 += "字";
  chinese31 = chinese30 + "字";
  // ASCII counts one and Chinese two: 30 Chinese characters make 60 and pass, while 59 ASCII and
  // one Chinese make 61 and fail. The last emoji is two code points of width two, so 56 + 4 = 60
  // still fits.
  const Case cases[] = {
      {"60 ASCII", std::string(60, 'a'), ""},
      {"61 ASCII", std::string(61, 'a'), too_long},
      {"30 Chinese", chinese30, ""},
      {"31 Chinese", chinese31, too_long},
      {"59 ASCII and one Chinese", std::string(59, 'a') + "字", too_long},
      {"58 ASCII and an accent", std::string(58, 'a') + "é", ""},
      {"emoji of two code points count four", std::string(56, 'a') + "👍🏽", ""},
      {"empty", "", "寄语内容不能为空"},
      {"spaces only", " \t\n ", "寄语内容不能为空"},
      {"ideographic spaces only", "\u3000\u3000", "寄语内容不能为空"},
  };
  empty_list();
  // Accepted notes stay and pile up from case to case, which is why the new one is looked for at
  // the back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = all_rows();
    if (c.error.empty()) {
      // The padding is wider than what is left of the limit, so a text of exactly 60 passes only
      // if it is trimmed before it is measured.
      Json view = ok("qor_add_soul_note", {{"text", "  " + c.text + "\u3000"}});
      EXPECT_EQ(texts(view).back(), c.text);
    } else {
      EXPECT_EQ(error("qor_add_soul_note", {{"text", c.text}}), c.error);
      EXPECT_EQ(all_rows(), before);
      // An edit with an unknown id would add a note. The text is therefore checked on this path
      // too, and nothing may be added.
      std::string id = "unknown-id";
      EXPECT_EQ(error("qor_update_soul_note", {{"id", id}, {"text", c.text}}), c.error);
      EXPECT_EQ(all_rows(), before);
    }
  }
}

TEST_F(SoulNoteCommands, AnEditKeepsItsPlaceAndAnUnknownIdAddsAtTheEnd) {
  const std::string id = first_id();
  Json view = ok("qor_update_soul_note", {{"id", id}, {"text", " Keep going. "}});
  EXPECT_EQ(view["notes"][0], Json({{"id", id}, {"text", "Keep going."}}));
  // An edit of an id the account does not hold adds a note under that id, behind the five starter
  // notes.
  view = ok("qor_update_soul_note", {{"id", "my-own-id"}, {"text", "Last"}});
  EXPECT_EQ(view["notes"].size(), 6u);
  EXPECT_EQ(view["notes"][5], Json({{"id", "my-own-id"}, {"text", "Last"}}));
}

// The next position is the highest one left plus one, not the number of notes plus one. After
// "two" is deleted, positions 1 and 3 remain; counting would give 3 again and tie with "four",
// while the highest gives 4. Gaps are not closed.
TEST_F(SoulNoteCommands, ANewNoteGoesAfterTheHighestPositionLeft) {
  empty_list();
  std::vector<std::string> ids;
  for (const char* text : {"one", "two", "three"}) ids.push_back(ok("qor_add_soul_note", {{"text", text}})["notes"].back()["id"]);
  ok("qor_delete_soul_note", {{"id", ids[2]}});
  ok("qor_add_soul_note", {{"text", "four"}});
  EXPECT_EQ(positions(), "one@1\ntwo@2\nfour@3\n");
  ok("qor_delete_soul_note", {{"id", ids[1]}});
  ok("qor_add_soul_note", {{"text", "five"}});
  EXPECT_EQ(positions(), "one@1\nfour@3\nfive@4\n");
}

TEST_F(SoulNoteCommands, TheRotationTakesOnlyTheFiveIntervalsAndNeedsANoteToStart) {
  // Called for the seeding alone: with notes present, a refusal below can only be due to the
  // interval.
  first_id();
  const std::string invalid = "无效的切换时间";
  // The interval is checked even when the rotation is being switched off. The largest value still
  // fits a signed 64-bit number, so it reaches this check instead of failing while the arguments
  // are decoded.
  for (long long interval : {45LL, 0LL, -30LL, 301LL, 9000000000000000000LL}) {
    SCOPED_TRACE(interval);
    const std::string before = all_rows();
    EXPECT_EQ(error("qor_set_soul_notes_config", {{"enabled", false}, {"intervalSecs", interval}}), invalid);
    EXPECT_EQ(error("qor_set_soul_notes_config", {{"enabled", true}, {"intervalSecs", interval}}), invalid);
    EXPECT_EQ(all_rows(), before);
  }
  for (long long interval : {30LL, 60LL, 300LL, 1800LL, 3600LL}) {
    Json view = ok("qor_set_soul_notes_config", {{"enabled", true}, {"intervalSecs", interval}});
    EXPECT_EQ(view["enabled"], true);
    EXPECT_EQ(view["intervalSecs"], interval);
  }
  // Past the signed 64-bit range, or not a whole number, the argument itself is refused.
  EXPECT_EQ(error("qor_set_soul_notes_config", {{"enabled", true}, {"intervalSecs", 18446744073709551615ULL}}),
            "command qor_set_soul_notes_config: argument `intervalSecs` is invalid: invalid value: integer "
            "`18446744073709551615`, expected i64");
  EXPECT_NE(error("qor_set_soul_notes_config", {{"enabled", true}, {"intervalSecs", 60.5}}).find("intervalSecs"),
            std::string::npos);
  // Seeding is remembered through every configuration write.
  EXPECT_EQ(count("SELECT seeded FROM soul_notes_config"), 1);
}

TEST_F(SoulNoteCommands, WithoutNotesTheRotationStaysOff) {
  empty_list();
  const std::string before = all_rows();
  EXPECT_EQ(error("qor_set_soul_notes_config", {{"enabled", true}, {"intervalSecs", 60}}),
            "至少需要一条寄语才能开启");
  EXPECT_EQ(all_rows(), before);
  // Switching off needs no notes, and the interval sent along is still saved.
  Json view = ok("qor_set_soul_notes_config", {{"enabled", false}, {"intervalSecs", 60}});
  EXPECT_EQ(view, Json({{"enabled", false}, {"intervalSecs", 60}, {"notes", Json::array()}}));
}

TEST_F(SoulNoteCommands, DeletingTheLastNoteSwitchesTheRotationOffAndKeepsTheInterval) {
  Json view = ok("qor_get_soul_notes", {{"locale", "en"}});
  ok("qor_set_soul_notes_config", {{"enabled", true}, {"intervalSecs", 1800}});
  // An id the account does not hold deletes nothing and is no failure.
  EXPECT_EQ(ok("qor_delete_soul_note", {{"id", "nobody"}})["notes"].size(), 5u);
  // Four of the five go and the rotation stays on; only the deletion that empties the list turns
  // it off.
  for (size_t i = 0; i < 4; ++i) {
    Json after = ok("qor_delete_soul_note", {{"id", view["notes"][i]["id"]}});
    EXPECT_EQ(after["enabled"], true);
  }
  Json last = ok("qor_delete_soul_note", {{"id", view["notes"][4]["id"]}});
  EXPECT_EQ(last, Json({{"enabled", false}, {"intervalSecs", 1800}, {"notes", Json::array()}}));
}

// A configuration may be written before any read, and its row then carries no seeded mark. The
// first read seeds as usual and puts the defaults over it, so the interval of 60 goes back to 300.
TEST_F(SoulNoteCommands, AConfigurationBeforeTheFirstReadIsReplacedBySeeding) {
  ok("qor_set_soul_notes_config", {{"enabled", false}, {"intervalSecs", 60}});
  EXPECT_EQ(count("SELECT seeded FROM soul_notes_config"), 0);
  Json view = ok("qor_get_soul_notes", {{"locale", "en"}});
  EXPECT_EQ(view["intervalSecs"], 300);
  EXPECT_EQ(view["notes"].size(), 5u);
}

// The arguments have the right types, but several would be refused on their content: 45 seconds,
// an empty text, 99 letters. The session error has to win over all of them, and no configuration
// row may appear.
TEST_F(SoulNoteCommands, SignedOutEveryCommandFailsWhateverItsArguments) {
  sign_out();
  const std::string signed_out = "状态错误: 尚未登录";
  EXPECT_EQ(error("qor_get_soul_notes", {{"locale", "en"}}), signed_out);
  EXPECT_EQ(error("qor_set_soul_notes_config", {{"enabled", true}, {"intervalSecs", 45}}), signed_out);
  EXPECT_EQ(error("qor_add_soul_note", {{"text", ""}}), signed_out);
  EXPECT_EQ(error("qor_update_soul_note", {{"id", "x"}, {"text", std::string(99, 'a')}}), signed_out);
  EXPECT_EQ(error("qor_delete_soul_note", {{"id", "x"}}), signed_out);
  EXPECT_EQ(count("SELECT COUNT(*) FROM soul_notes_config"), 0);
}

// An id is unique only within its account. Bob's edit of "shared" must not reach Ann's note, and
// his first read seeds his own list in his own language.
TEST_F(SoulNoteCommands, TwoAccountsKeepSeparateNotesUnderTheSameId) {
  ok("qor_get_soul_notes", {{"locale", "en"}});
  ok("qor_update_soul_note", {{"id", "shared"}, {"text", "Ann's"}});
  ok("qor_set_soul_notes_config", {{"enabled", true}, {"intervalSecs", 60}});
  sign_in(kBob);
  Json bob = ok("qor_get_soul_notes", {{"locale", "zh-CN"}});
  EXPECT_EQ(texts(bob), list(kDefaultSoulNotesZh));
  EXPECT_EQ(bob["enabled"], false);
  bob = ok("qor_update_soul_note", {{"id", "shared"}, {"text", "Bob's"}});
  sign_in(kAnn);
  Json ann = ok("qor_get_soul_notes", {{"locale", "en"}});
  EXPECT_EQ(texts(ann).back(), "Ann's");
  EXPECT_EQ(ann["intervalSecs"], 60);
}

}  // namespace
}  // namespace kv::test
