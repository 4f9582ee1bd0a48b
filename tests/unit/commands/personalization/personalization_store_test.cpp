/*
 * Saves and reads personalization records through a test store's connection, with zone and clock
 * fixed so that updated_at can be compared as text. Saving normalises the record first and keeps
 * one row per email; reading hands the columns back without tidying them. Rows that a save could
 * not produce are written with plain SQL.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/commands/personalization/personalization_error.hpp"
#include "src/commands/personalization/personalization_store.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/task_store.hpp"

namespace kv {
namespace {

const std::string kAnn = "ann@example.com";

class AiPersonalizationStore : public ::testing::Test {
 protected:
  db::Connection& conn() { return store.conn(); }
  std::int64_t rows() { return db::query_row_no_args(conn(), "SELECT COUNT(*) FROM ai_personalization"); }
  // Read with SQL because AiPersonalizationData does not carry the time of saving.
  std::string updated_at() {
    return db::query_row_str_arg(conn(), "SELECT updated_at FROM ai_personalization WHERE email = ?1", kAnn);
  }

  // Members are built in the order declared, so the zone is in place before local_time works out
  // the clock's start. GoogleTest makes a new fixture for each test, so no rows carry over.
  test::ScopedTimeZone tz{"America/New_York"};
  test::ScopedClock clock{test::local_time(2026, 1, 15, 9, 0, 0)};
  test::TaskStore store;
};

// Reading must not insert a default row as a side effect.
TEST_F(AiPersonalizationStore, NoRowReadsAsNoneAndCreatesNone) {
  EXPECT_EQ(get_ai_personalization(conn(), kAnn), std::nullopt);
  EXPECT_EQ(rows(), 0);
}

TEST_F(AiPersonalizationStore, StoresTheNormalisedRecordInOneRow) {
  // The role loses its spaces, the repeated "ship" goes, "Direct" falls back to "encouraging" and
  // the unknown "speed" is dropped. January in New York gives the offset -05:00.
  upsert_ai_personalization(conn(), kAnn,
                            {true, "  developer ", "ship\r\nship\nlearn", "Direct", "quality, speed", 1.0});
  EXPECT_EQ(get_ai_personalization(conn(), kAnn),
            (AiPersonalizationData{true, "developer", "ship\nlearn", "encouraging", "quality", 1.0}));
  EXPECT_EQ(updated_at(), "2026-01-15T09:00:00-05:00");

  clock.clock().advance(std::chrono::minutes(3));
  // This record is already in normal form, so it must read back equal. Its empty goals and focus
  // show that a second save overwrites the old values instead of merging with them.
  AiPersonalizationData second{false, "writer", "", "concise", "", 0.25};
  upsert_ai_personalization(conn(), kAnn, second);
  EXPECT_EQ(get_ai_personalization(conn(), kAnn), second);
  EXPECT_EQ(updated_at(), "2026-01-15T09:03:00-05:00");
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(get_ai_personalization(conn(), "bob@example.com"), std::nullopt);
}

TEST_F(AiPersonalizationStore, ARefusedSaveLeavesTheRowAsItWas) {
  AiPersonalizationData stored{true, "dev", "a", "direct", "balance", 0.5};
  upsert_ai_personalization(conn(), kAnn, stored);
  AiPersonalizationData bad = stored;
  // 2.5 is above the limit of 2, so the save must throw before it writes.
  bad.temperature = 2.5;
  EXPECT_THROW(upsert_ai_personalization(conn(), kAnn, bad), AiPersonalizationError);
  EXPECT_EQ(get_ai_personalization(conn(), kAnn), stored);
}

TEST_F(AiPersonalizationStore, ReadsARowExactlyAsStored) {
  // An imported row is not tidied on the way out; a whole-number
  // temperature reads as a float, a non-zero flag as on.
  conn().execute(
      "INSERT INTO ai_personalization (email, enabled, role, goals, tone, focus, temperature, "
      "updated_at) VALUES (?1, 5, ' r ', 'a\na\nb\nc\nd', 'LOUD', 'x,y', 3, 'u')",
      {kAnn});
  // The flag 5 reads as true and the integer 3 as 3.0. Spaces, repeated goals, the unknown tone
  // and a temperature above 2 all survive, since the rules run on saving alone.
  EXPECT_EQ(get_ai_personalization(conn(), kAnn),
            (AiPersonalizationData{true, " r ", "a\na\nb\nc\nd", "LOUD", "x,y", 3.0}));

  conn().execute("UPDATE ai_personalization SET temperature = 'warm' WHERE email = ?1", {kAnn});
  EXPECT_THROW(get_ai_personalization(conn(), kAnn), db::SqliteError);
  // The temperature is made readable again, so that the text in enabled is the one cause of the
  // second error.
  conn().execute("UPDATE ai_personalization SET temperature = 1, enabled = 'yes' WHERE email = ?1",
                 {kAnn});
  EXPECT_THROW(get_ai_personalization(conn(), kAnn), db::SqliteError);
}

}  // namespace
}  // namespace kv
