/*
 * Runs the soul note functions against an SQLite store and checks both what they return and the
 * rows they leave. Notes are kept per account email in sort_order, while a separate configuration
 * row holds the rotation switch, the interval and the seeded flag that keeps the default notes
 * from being added twice. A stopped clock in UTC makes the stored timestamps exact, and tests
 * advance it to tell an update from a creation. The last test covers the choice of default list
 * without a store.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "src/commands/soul_notes/default_soul_notes.hpp"
#include "src/commands/soul_notes/soul_notes_store.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/task_store.hpp"

namespace kv {
namespace {

const std::string kAnn = "ann@example.com";
const std::string kBob = "bob@example.com";

class SoulNotesStore : public ::testing::Test {
 protected:
  db::Connection& conn() { return store.conn(); }
  std::vector<std::string> texts(const std::string& email) {
    std::vector<std::string> out;
    for (const SoulNote& n : list_soul_notes(conn(), email).notes) out.push_back(n.text);
    return out;
  }
  // Reads sort_order from the table because the listing shows the order of notes but not the
  // numbers, and gaps matter to these tests.
  std::int64_t position(const std::string& email, const std::string& id) {
    return db::query_one<std::int64_t>(
        conn(), "SELECT sort_order FROM soul_notes WHERE email = ?1 AND id = ?2", {email, id},
        [](const db::Row& r) { return r.integer(0); });
  }
  // A column name cannot be a bound parameter in SQL, so it is joined into the text; callers pass
  // fixed names, and just the id is bound.
  std::string note_column(const std::string& column, const std::string& id) {
    return db::query_row_str_arg(conn(), "SELECT " + column + " FROM soul_notes WHERE id = ?1", id);
  }

  // Members are built in this order: the zone must be in force before local_time works out the
  // clock's start.
  test::ScopedTimeZone tz{"UTC"};
  test::ScopedClock clock{test::local_time(2026, 5, 1, 10, 0, 0)};
  test::TaskStore store;
};

TEST_F(SoulNotesStore, AnAccountWithoutRowsReadsAsRotationOffAndUnseeded) {
  SoulNotesData data = list_soul_notes(conn(), kAnn);
  EXPECT_EQ(data, (SoulNotesData{{}, 300, false, false}));
  EXPECT_EQ(count_soul_notes(conn(), kAnn), 0);
}

TEST_F(SoulNotesStore, NewNotesGetNewIdsAtTheEndOfTheList) {
  SoulNoteWrite first = upsert_soul_note(conn(), kAnn, std::nullopt, "one");
  SoulNoteWrite second = upsert_soul_note(conn(), kAnn, std::nullopt, "two");
  // The pattern is that of a random UUID: version digit 4, then a variant digit of 8, 9, a or b,
  // in lower case.
  EXPECT_TRUE(std::regex_match(first.id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << first.id;
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(second.count, 2);
  EXPECT_EQ(position(kAnn, first.id), 1);
  EXPECT_EQ(position(kAnn, second.id), 2);
  EXPECT_EQ(note_column("created_at", first.id), "2026-05-01T10:00:00+00:00");
  EXPECT_EQ(note_column("updated_at", first.id), "2026-05-01T10:00:00+00:00");
  EXPECT_EQ(list_soul_notes(conn(), kAnn).notes,
            (std::vector<SoulNote>{{first.id, "one"}, {second.id, "two"}}));
}

TEST_F(SoulNotesStore, AGivenIdChangesItsNoteInPlaceOrAddsThatIdAtTheEnd) {
  std::string a = upsert_soul_note(conn(), kAnn, std::nullopt, "a").id;
  std::string b = upsert_soul_note(conn(), kAnn, std::nullopt, "b").id;
  clock.clock().advance(std::chrono::seconds(61));

  SoulNoteWrite changed = upsert_soul_note(conn(), kAnn, a, "a2");
  EXPECT_EQ(changed.id, a);
  EXPECT_EQ(changed.count, 2);
  EXPECT_EQ(position(kAnn, a), 1);
  EXPECT_EQ(note_column("created_at", a), "2026-05-01T10:00:00+00:00");
  // Ten o'clock plus the 61 seconds gives 10:01:01; created_at above keeps the first time, so the
  // change updates the row and does not replace it with a fresh one.
  EXPECT_EQ(note_column("updated_at", a), "2026-05-01T10:01:01+00:00");

  // An id taken as it comes: no format test, no trimming.
  SoulNoteWrite added = upsert_soul_note(conn(), kAnn, std::string(" mine "), "c");
  EXPECT_EQ(added.id, " mine ");
  EXPECT_EQ(added.count, 3);
  EXPECT_EQ(position(kAnn, " mine "), 3);
  EXPECT_EQ(texts(kAnn), (std::vector<std::string>{"a2", "b", "c"}));
  EXPECT_EQ(position(kAnn, b), 2);
}

TEST_F(SoulNotesStore, DeletingLeavesAGapThatNewNotesDoNotFill) {
  std::string ids[3];
  for (int i = 0; i < 3; ++i) ids[i] = upsert_soul_note(conn(), kAnn, std::nullopt, std::to_string(i + 1)).id;

  // The last one gone: the next note takes its position again.
  EXPECT_EQ(delete_soul_note_row(conn(), kAnn, ids[2]), 2);
  EXPECT_EQ(position(kAnn, upsert_soul_note(conn(), kAnn, std::nullopt, "x").id), 3);
  // A middle one gone: positions are never renumbered.
  EXPECT_EQ(delete_soul_note_row(conn(), kAnn, ids[1]), 2);
  // Positions 1 and 3 are left, so the new note gets 3 + 1 = 4. Numbering by count would give 3,
  // which x already holds.
  EXPECT_EQ(position(kAnn, upsert_soul_note(conn(), kAnn, std::nullopt, "y").id), 4);
  EXPECT_EQ(texts(kAnn), (std::vector<std::string>{"1", "x", "y"}));

  // An id the account does not hold deletes nothing and is no failure.
  EXPECT_EQ(delete_soul_note_row(conn(), kAnn, "no-such-id"), 3);
  // Bob names a note of Ann's: the result 0 is his own count, and her note stays, as the next line
  // shows.
  EXPECT_EQ(delete_soul_note_row(conn(), kBob, ids[0]), 0);
  EXPECT_EQ(count_soul_notes(conn(), kAnn), 3);
}

TEST_F(SoulNotesStore, ListsInPositionThenCreationOrder) {
  // Rows as an import may leave them: equal positions, older first.
  conn().execute(
      "INSERT INTO soul_notes (email, id, text, sort_order, created_at, updated_at) VALUES "
      "(?1, 'late', 'late', 2, '2026-01-02T00:00:00+00:00', 'u'),"
      "(?1, 'early', 'early', 2, '2026-01-01T00:00:00+00:00', 'u'),"
      "(?1, 'first', 'first', 1, '2026-01-03T00:00:00+00:00', 'u')",
      {kAnn});
  // "first" was created last but leads because position 1 comes before 2. "early" and "late" share
  // position 2, so the creation time decides, against the order of insertion.
  EXPECT_EQ(texts(kAnn), (std::vector<std::string>{"first", "early", "late"}));
}

TEST_F(SoulNotesStore, ConfigurationIsOneRowPerAccount) {
  upsert_soul_notes_config(conn(), kAnn, true, 60, false);
  clock.clock().advance(std::chrono::seconds(5));
  upsert_soul_notes_config(conn(), kAnn, false, -30, true);  // the interval is stored unchanged
  SoulNotesData data = list_soul_notes(conn(), kAnn);
  EXPECT_FALSE(data.enabled);
  EXPECT_EQ(data.interval_secs, -30);
  EXPECT_TRUE(data.seeded);
  EXPECT_EQ(db::query_row_no_args(conn(), "SELECT COUNT(*) FROM soul_notes_config"), 1);
  EXPECT_EQ(db::query_row_str_arg(conn(), "SELECT updated_at FROM soul_notes_config WHERE email = ?1", kAnn),
            "2026-05-01T10:00:05+00:00");
  EXPECT_EQ(list_soul_notes(conn(), kBob), SoulNotesData{});
}

TEST_F(SoulNotesStore, FlagsReadAsTrueWhenNotZeroAndOtherTypesFail) {
  conn().execute(
      "INSERT INTO soul_notes_config (email, enabled, interval_secs, seeded, updated_at) "
      "VALUES (?1, 2, 3600, 7, 'u')",
      {kAnn});
  SoulNotesData data = list_soul_notes(conn(), kAnn);
  EXPECT_TRUE(data.enabled);
  EXPECT_TRUE(data.seeded);
  EXPECT_EQ(data.interval_secs, 3600);

  // '300s' cannot become a number without loss, so SQLite keeps it as text. The listing then
  // throws instead of falling back to the default of 300.
  conn().execute("UPDATE soul_notes_config SET interval_secs = '300s' WHERE email = ?1", {kAnn});
  EXPECT_THROW(list_soul_notes(conn(), kAnn), db::SqliteError);
}

TEST_F(SoulNotesStore, SeedsAnAccountOnceWithItsLanguagesNotes) {
  upsert_soul_notes_config(conn(), kAnn, true, 60, false);  // not seeded yet: replaced
  seed_default_soul_notes(conn(), kAnn, default_soul_notes("zh-CN"));
  SoulNotesData data = list_soul_notes(conn(), kAnn);
  EXPECT_EQ(texts(kAnn), (std::vector<std::string>{"行百里者半九十", "不忘初心，方得始终",
                                                   "一张一弛，文武之道也", "临渊羡鱼，不如退而结网",
                                                   "学而不思则罔，思而不学则殆"}));
  // Seeding overwrites the earlier configuration: rotation on with an interval of 60 becomes off
  // with 300.
  EXPECT_EQ(data.enabled, false);
  EXPECT_EQ(data.interval_secs, 300);
  EXPECT_TRUE(data.seeded);
  for (std::int64_t i = 0; i < 5; ++i) EXPECT_EQ(position(kAnn, data.notes[i].id), i + 1);

  // A second seeding, in any language, changes nothing, even after every
  // note is gone.
  seed_default_soul_notes(conn(), kAnn, default_soul_notes("en"));
  // The ids are compared too, so this also proves the notes were not deleted and inserted anew.
  EXPECT_EQ(list_soul_notes(conn(), kAnn), data);
  for (const SoulNote& n : data.notes) delete_soul_note_row(conn(), kAnn, n.id);
  seed_default_soul_notes(conn(), kAnn, default_soul_notes("en"));
  // The seeded flag decides, not the number of notes; otherwise deleting all notes would bring the
  // defaults back.
  EXPECT_EQ(count_soul_notes(conn(), kAnn), 0);

  // Accounts are seeded one by one.
  seed_default_soul_notes(conn(), kBob, default_soul_notes("en"));
  EXPECT_EQ(texts(kBob).front(), "The darkest hour is just before the dawn.");
  EXPECT_EQ(count_soul_notes(conn(), kBob), 5);
}

TEST_F(SoulNotesStore, AFailedSeedingStoresNothingSoTheNextOneIsWhole) {
  // The third insert fails half-way through the list.
  conn().execute_batch(
      "CREATE TEMP TRIGGER refuse_third BEFORE INSERT ON soul_notes "
      "WHEN NEW.text = 'three' BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // ABORT undoes just the failing insert, so "one" and "two" would stay unless the whole seeding
  // is rolled back.
  EXPECT_THROW(seed_default_soul_notes(conn(), kAnn, {"one", "two", "three", "four"}),
               db::SqliteError);
  EXPECT_EQ(count_soul_notes(conn(), kAnn), 0);
  EXPECT_FALSE(list_soul_notes(conn(), kAnn).seeded);

  conn().execute_batch("DROP TRIGGER refuse_third");
  // Works because the failed try left seeded false; had the flag been stored first on its own,
  // this call would do nothing.
  seed_default_soul_notes(conn(), kAnn, {"one", "two", "three", "four"});
  EXPECT_EQ(texts(kAnn), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_TRUE(list_soul_notes(conn(), kAnn).seeded);
}

TEST(DefaultSoulNotes, OnlyExactlyZhCnGetsTheChineseList) {
  EXPECT_EQ(default_soul_notes("zh-CN").front(), "行百里者半九十");
  // zh-cn differs from the match in case alone and still gets the English list.
  for (const char* locale : {"en", "zh", "zh-cn", "zh-TW", ""})
    EXPECT_EQ(default_soul_notes(locale).front(), "The darkest hour is just before the dawn.")
        << locale;
  EXPECT_EQ(default_soul_notes("en").size(), 5u);
  EXPECT_EQ(default_soul_notes("en").back(), "A little learning is a dangerous thing.");
}

}  // namespace
}  // namespace kv
