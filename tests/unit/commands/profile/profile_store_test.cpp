/*
 * Saves and reads profile rows through a test store's connection under a fixed zone and clock. A
 * save replaces nickname and avatar together and stamps updated_at; a read tells a missing row, a
 * null field and an empty text apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/commands/profile/profile_store.hpp"
#include "src/db/row_ops.hpp"
#include "tests/support/task_store.hpp"

namespace kv {
namespace {

class ProfileStore : public ::testing::Test {
 protected:
  db::Connection& conn() { return store.conn(); }
  // ProfileData holds just nickname and avatar, so the time of saving is read with SQL.
  std::string updated_at() {
    return db::query_row_str_arg(conn(), "SELECT updated_at FROM profile WHERE email = ?1",
                                 "a@example.com");
  }

  // Must stay above the clock: members are built in this order, and local_time should run with
  // Berlin already set. July there is summer time, hence +02:00 in the expected texts.
  test::ScopedTimeZone tz{"Europe/Berlin"};
  test::ScopedClock clock{test::local_time(2026, 7, 1, 12, 0, 0)};
  test::TaskStore store;
};

TEST_F(ProfileStore, NoRowReadsAsNone) {
  EXPECT_EQ(get_profile(conn(), "a@example.com"), std::nullopt);
}

TEST_F(ProfileStore, SavesKeepOneRowAndReplaceBothFields) {
  const std::string avatar = "data:image/png;base64,iVBORw0KGgo=";
  upsert_profile(conn(), "a@example.com", "Ann", avatar);
  EXPECT_EQ(get_profile(conn(), "a@example.com"), (ProfileData{"Ann", avatar}));
  EXPECT_EQ(updated_at(), "2026-07-01T12:00:00+02:00");

  // A save without the avatar clears it: every save writes both columns.
  clock.clock().advance(std::chrono::hours(1));
  upsert_profile(conn(), "a@example.com", "Annie", std::nullopt);
  EXPECT_EQ(get_profile(conn(), "a@example.com"), (ProfileData{"Annie", std::nullopt}));
  EXPECT_EQ(updated_at(), "2026-07-01T13:00:00+02:00");
  EXPECT_EQ(db::query_row_no_args(conn(), "SELECT COUNT(*) FROM profile"), 1);

  // A row with neither field still is a row.
  upsert_profile(conn(), "a@example.com", std::nullopt, std::nullopt);
  // Comparing an optional with a plain ProfileData is false when the optional is empty, so this
  // proves that the row exists with two null fields. The unknown email below gives no record at
  // all.
  EXPECT_EQ(get_profile(conn(), "a@example.com"), ProfileData{});
  EXPECT_EQ(get_profile(conn(), "b@example.com"), std::nullopt);
}

// The empty avatar must come back as an empty text, not as null, and the nickname keeps its outer
// spaces.
TEST_F(ProfileStore, StoresTextsExactlyAsGiven) {
  // The command trims and limits; the store keeps whatever reaches it.
  upsert_profile(conn(), "a@example.com", " 小明 ", "");
  EXPECT_EQ(get_profile(conn(), "a@example.com"), (ProfileData{" 小明 ", ""}));
}

TEST_F(ProfileStore, AColumnOfTheWrongTypeIsADatabaseError) {
  // X'00' is a blob, which SQLite does not convert to text even in a text column. Reading the
  // nickname must then throw rather than give null or raw bytes.
  conn().execute(
      "INSERT INTO profile (email, nickname, avatar, updated_at) VALUES ('a@example.com', X'00', NULL, 'u')");
  EXPECT_THROW(get_profile(conn(), "a@example.com"), db::SqliteError);
}

}  // namespace
}  // namespace kv
