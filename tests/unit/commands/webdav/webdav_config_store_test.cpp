/*
 * Exercises saving, validating and reading back a WebDAV login kept as one database row per email.
 * The fixture gives each test its own data folder, key file, time zone and stopped clock, and
 * opens a real database there. Tests write through the store's save function or, to plant rows it
 * would refuse, through raw SQL. They then compare what the store's reader returns with what the
 * columns literally hold, which shows where trimming and sealing happen. The last test carries a
 * row through a backup export and import.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/backup/import_data.hpp"
#include "src/commands/webdav/webdav_config_error.hpp"
#include "src/commands/webdav/webdav_config_store.hpp"
#include "src/db/row_ops.hpp"
#include "src/secrets/master_key.hpp"
#include "src/secrets/sealing.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

const std::string kAnn = "ann@example.com";

// Counts copies of the whole string, not bytes: repeat("é", 100) is 100 characters but 200 bytes
// in UTF-8, which lets the cases below tell a character limit from a byte limit.
std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A real store in a private data folder, sealing under a private key file
// (no session bus).
class WebdavConfigStore : public ::testing::Test {
 protected:
  // Order matters here: the environment must point into the temporary folder before db::data_dir()
  // is asked for a path, and keys remembered from an earlier test must be dropped before anything
  // is sealed.
  WebdavConfigStore() {
    env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    env.set("XDG_DATA_HOME", (dir.path() / "share").string());
    secrets::forget_master_keys();
    std::filesystem::create_directories(db::data_dir() / "logs");
    db = std::make_unique<db::Db>(test::open_test_db(db::data_dir() / "done.db"));
  }
  // Runs before the members are destroyed, so the key of this test's folder is forgotten and
  // cannot carry over into the next test.
  ~WebdavConfigStore() override { secrets::forget_master_keys(); }

  // Takes the database lock for this one call, as the other helpers do. A test that holds the lock
  // itself works on lock.conn() directly instead.
  std::optional<WebdavConfigData> read(const std::string& email = kAnn) {
    auto lock = db->lock();
    return get_webdav_config(lock.conn(), email);
  }
  void save(const WebdavConfigData& data) {
    auto lock = db->lock();
    upsert_webdav_config(lock.conn(), kAnn, data);
  }
  // Gives the error key of a refused save, or an empty string when the save went through, in which
  // case the row really was written. Any other exception type passes through and fails the test.
  std::string save_error(const WebdavConfigData& data) {
    try {
      save(data);
    } catch (const WebdavConfigError& e) {
      return e.text();
    }
    return "";
  }
  // Reads the stored text without going through get_webdav_config, so a sealed password shows up
  // sealed. The column name is joined into the SQL because a name cannot be a bound parameter;
  // pass only literals.
  std::string column(const std::string& name) {
    auto lock = db->lock();
    return db::query_row_str_arg(lock.conn(), "SELECT " + name + " FROM webdav_config WHERE email = ?1",
                                 kAnn);
  }
  void exec(const std::string& sql, const db::Params& params = {}) {
    auto lock = db->lock();
    lock.conn().execute(sql, params);
  }

  test::EnvGuard env;
  test::TempDir dir;
  test::ScopedTimeZone tz{"Asia/Shanghai"};
  // Declared after tz because members are built in order: the local time must be worked out once
  // the zone is set. The clock stays at 20:00:00 until a test advances it.
  test::ScopedClock clock{test::local_time(2026, 4, 10, 20, 0, 0)};
  std::unique_ptr<db::Db> db;
};

TEST_F(WebdavConfigStore, NoRowReadsAsNone) { EXPECT_EQ(read(), std::nullopt); }

TEST_F(WebdavConfigStore, RefusesTheFirstBrokenRuleWithItsKey) {
  const std::string ok = "https://dav.example.com/kv";
  struct Case {
    std::string url, username, password;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"https://" + repeat("a", 504), "ann", "pw", ""},  // 512 characters
      {"https://" + repeat("a", 505), "ann", "pw", "webdav.url_too_long"},
      // The length comes first, even without a scheme.
      {repeat("a", 513), "ann", "pw", "webdav.url_too_long"},
      // 500 characters, 600 bytes.
      {"https://" + repeat("a", 392) + repeat("é", 100), "ann", "pw", ""},
      {"HTTPS://dav.example.com", "ann", "pw", "webdav.invalid_url"},
      {"", "", "", "webdav.invalid_url"},
      {"ftp://dav.example.com", "ann", "pw", "webdav.invalid_url"},
      {"  http://dav.example.com", "ann", "pw", ""},
      {ok, " \u3000 ", "pw", "webdav.username_required"},
      {ok, repeat("u", 256), "pw", ""},
      {ok, repeat("用", 256), "pw", ""},
      {ok, repeat("u", 257), "pw", "webdav.username_too_long"},
      {ok, "ann", "", "webdav.password_required"},
      {ok, "ann", " \t ", "webdav.password_required"},
      {ok, "ann", repeat("p", 256), ""},
      {ok, "ann", repeat("密", 256), ""},
      {ok, "ann", repeat("p", 257), "webdav.password_too_long"},
  };
  // All cases share one database, so an accepted case leaves its row for the next one to replace;
  // only the returned key is compared.
  for (const Case& c : cases) {
    // The checks hold with WebDAV switched off too.
    EXPECT_EQ(save_error({false, c.url, c.username, c.password, std::nullopt}), c.error)
        << c.url.substr(0, 20) << " / " << c.username.substr(0, 10);
  }
}

TEST_F(WebdavConfigStore, StoresTrimmedLoginAndTheExactPasswordSealed) {
  // The URL and username lose their outer white space, but the two spaces on each side of the
  // password belong to it and must survive.
  save({true, "  https://dav.example.com/kv/ \n", " ann\t", "  pass word  ", std::nullopt});
  EXPECT_EQ(column("url"), "https://dav.example.com/kv/");  // the trailing "/" stays
  EXPECT_EQ(column("username"), "ann");
  EXPECT_EQ(column("updated_at"), "2026-04-10T20:00:00+08:00");

  // Checked on the raw column, since read() opens the seal and could not show that the plain
  // password is absent from the database.
  std::string at_rest = column("password");
  EXPECT_TRUE(is_sealed(at_rest));
  EXPECT_EQ(at_rest.find("pass word"), std::string::npos);
  EXPECT_EQ(read(), (WebdavConfigData{true, "https://dav.example.com/kv/", "ann", "  pass word  ",
                                      std::nullopt}));
}

TEST_F(WebdavConfigStore, EverySaveReplacesTheWholeRow) {
  save({true, "https://a.example.com", "ann", "one", "2026-04-10T19:00:00+08:00"});
  clock.clock().advance(std::chrono::seconds(30));
  // The empty last-success time here must wipe the one saved before; a save that kept old values
  // for empty fields would fail the next comparison.
  save({false, "https://b.example.com", "bob", "two", std::nullopt});
  EXPECT_EQ(read(), (WebdavConfigData{false, "https://b.example.com", "bob", "two", std::nullopt}));
  EXPECT_EQ(column("updated_at"), "2026-04-10T20:00:30+08:00");
  // lastSuccessAt is kept exactly as it arrives, form unchecked.
  save({true, "https://b.example.com", "bob", "two", "yesterday"});
  EXPECT_EQ(read()->last_success_at, "yesterday");
  // Taken only after the last read(), which locks for itself.
  auto lock = db->lock();
  EXPECT_EQ(db::query_row_no_args(lock.conn(), "SELECT COUNT(*) FROM webdav_config"), 1);
  EXPECT_EQ(get_webdav_config(lock.conn(), "bob@example.com"), std::nullopt);
}

TEST_F(WebdavConfigStore, ARefusedSaveLeavesTheRowAsItWas) {
  WebdavConfigData stored{true, "https://a.example.com", "ann", "one", std::nullopt};
  save(stored);
  // The URL has no scheme. The new password "two" differs from the stored "one", so a partial
  // write would show in the comparison below.
  EXPECT_EQ(save_error({true, "a.example.com", "ann", "two", std::nullopt}), "webdav.invalid_url");
  EXPECT_EQ(read(), stored);
}

TEST_F(WebdavConfigStore, ReadsOldAndForeignRows) {
  // A plain password written before passwords were sealed reads as itself,
  // and a flag of 2 as on.
  exec(
      "INSERT INTO webdav_config (email, enabled, url, username, password, updated_at) "
      "VALUES (?1, 2, 'https://a.example.com', 'ann', ' plain ', 'u')",
      {kAnn});
  // The row went in by raw SQL, so no rule or trimming touched it, and the spaces around the
  // password come back too.
  EXPECT_EQ(read(), (WebdavConfigData{true, "https://a.example.com", "ann", " plain ", std::nullopt}));

  // A password sealed under another user's key (a copied data folder) reads
  // as empty, never as the sealed text.
  save({true, "https://a.example.com", "ann", "secret", std::nullopt});
  // Moving the config folder alone is not enough: the remembered key has to be dropped as well, or
  // it could still open the password. The open database stays where it was.
  env.set("XDG_CONFIG_HOME", (dir.path() / "elsewhere").string());
  secrets::forget_master_keys();
  EXPECT_EQ(read(), (WebdavConfigData{true, "https://a.example.com", "ann", "", std::nullopt}));

  // Text that is no number is an error for the whole read, unlike the 2 above, which counts as on.
  exec("UPDATE webdav_config SET enabled = 'on' WHERE email = ?1", {kAnn});
  EXPECT_THROW(read(), db::SqliteError);
}

TEST_F(WebdavConfigStore, KeepsItsPasswordThroughTheBackupsExportAndImport) {
  // The export leaves the password out; the import keeps the stored one
  // because the login it compares is the one stored here, trimmed.
  save({true, " https://dav.example.com/kv/ ", " ann ", " pw ", std::nullopt});
  std::filesystem::path archive = dir.path() / "backup.zip";
  {
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // archive before the import opens it.
    std::string bytes = build_backup_zip(*db);
    std::ofstream(archive, std::ios::binary) << bytes;
  }
  // Makes the row differ from the archive. After the import, enabled being true again proves the
  // archive's row was applied, while the password can only have come from the stored row.
  exec("UPDATE webdav_config SET enabled = 0 WHERE email = ?1", {kAnn});
  import_data(*db, archive.string(), "merge");
  EXPECT_EQ(read(), (WebdavConfigData{true, "https://dav.example.com/kv/", "ann", " pw ", std::nullopt}));
}

}  // namespace
}  // namespace kv
