/*
 * Stores each account's nickname and avatar as one row keyed by e-mail. A save and an import both
 * insert or overwrite that row, but only the save stamps the current time. The backup functions
 * carry whole rows, timestamp included, so a row read and imported again comes back with the same
 * values.
 */
#include "src/commands/profile/profile_store.hpp"

#include "src/core/clock.hpp"
#include "src/db/row_ops.hpp"

namespace kv {

std::optional<ProfileData> get_profile(db::Connection& conn, const std::string& email) {
  return db::query_optional<ProfileData>(
      conn, "SELECT nickname, avatar FROM profile WHERE email = ?1", {email},
      [](const db::Row& r) { return ProfileData{r.optional_text(0), r.optional_text(1)}; });
}

// Both fields are overwritten together: to change only the nickname, a caller must pass the
// current avatar as well, or it is lost.
void upsert_profile(db::Connection& conn, const std::string& email,
                    const std::optional<std::string>& nickname,
                    const std::optional<std::string>& avatar) {
  conn.execute(
      "INSERT INTO profile (email, nickname, avatar, updated_at) VALUES (?1, ?2, ?3, ?4)\n"
      "         ON CONFLICT(email) DO UPDATE SET\n"
      "         nickname = excluded.nickname,\n"
      "         avatar = excluded.avatar,\n"
      "         updated_at = excluded.updated_at",
      {email, db::opt(nickname), db::opt(avatar), now_rfc3339()});
}

std::vector<ProfileRow> read_profile_rows(db::Connection& conn) {
  return db::collect_rows<ProfileRow>(conn, "SELECT email, nickname, avatar, updated_at FROM profile",
                                      {}, row_from_columns<ProfileRow>);
}

// Keeps the archived updated_at, unlike upsert_profile.
void import_profile_row(db::Connection& conn, const ProfileRow& row) {
  conn.execute(
      "INSERT INTO profile (email, nickname, avatar, updated_at) VALUES (?1,?2,?3,?4)\n"
      "ON CONFLICT(email) DO UPDATE SET\n"
      "nickname = excluded.nickname,\n"
      "avatar = excluded.avatar,\n"
      "updated_at = excluded.updated_at",
      row_params(row));
}

void clear_profile_rows(db::Connection& conn) { conn.execute("DELETE FROM profile"); }

}  // namespace kv
