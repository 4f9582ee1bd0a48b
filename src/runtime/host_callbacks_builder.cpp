/*
 * Builds the table of callbacks through which the Qor edition reads and writes the local store.
 * Most callbacks go through locked(), which finds the store, takes its lock for one operation and
 * turns store errors into HostCallbackError. Export and restore call store_of() directly instead,
 * and a restore first puts its archive into a private file, because the import reads from a path.
 */
#include "src/runtime/host_callbacks_builder.hpp"

#include <filesystem>
#include <map>

#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/backup/import_data.hpp"
#include "src/commands/personalization/personalization_store.hpp"
#include "src/commands/profile/profile_store.hpp"
#include "src/commands/qor_backups/restore_file.hpp"
#include "src/commands/settings/settings_store.hpp"
#include "src/commands/soul_notes/soul_notes_store.hpp"
#include "src/commands/webdav/webdav_config_store.hpp"
#include "src/commands/work_schedule/work_schedule_store.hpp"
#include "src/core/files.hpp"
#include "src/db/db.hpp"

namespace kv {
namespace {

using qor::HostCallbackError;

// One text for two cases: no store has been set yet, or its lock could not be had.
constexpr char kLockFailed[] = "数据库锁获取失败";

db::Db& store_of(ManagedState* state) {
  // Loaded anew on each call, so the callbacks can be built before the store exists and fail with
  // a text while it is absent.
  db::Db* db = state->db.load();
  if (!db) throw HostCallbackError(kLockFailed);
  return *db;
}

// Slots 3 to 17: the store locked for the operation alone, and its failure
// as text.
template <typename Op>
auto locked(ManagedState* state, Op op) {
  // `held` lives until the function returns, so the result is complete before the lock goes. The
  // plain `auto` return type drops references, so a caller gets its own value and not a view into
  // locked data.
  std::optional<db::Db::Lock> held = store_of(state).try_lock();
  if (!held) throw HostCallbackError(kLockFailed);
  try {
    // Works for operations that return nothing too, since a void expression may be returned.
    // Exceptions other than the two kinds caught below pass through unchanged.
    return op(held->conn());
  } catch (const db::SqliteError& e) {
    throw HostCallbackError(e.what());
  } catch (const CommandError& e) {
    throw HostCallbackError(e.what());
  }
}

// The archive of a restore, in a private file of the data folder that goes
// with the restore, however it ends.
files::PrivateFile restore_file(const std::string& archive) {
  std::filesystem::path dir;
  try {
    dir = db::data_dir();
  } catch (const db::DbError& e) {
    throw HostCallbackError(e.what());
  }
  try {
    // If the write throws, unwinding destroys `file` before the error is translated, so a partly
    // written archive is not handed on.
    files::PrivateFile file = qor::new_restore_file(dir, ".zip");
    file.write(archive);
    return file;
  } catch (const files::FileError& e) {
    throw HostCallbackError(e.what());
  }
}

// The summary's members in byte order of their names, as every object the
// Qor edition builds: the import's own order is its declared one.
Json sorted_members(const Json& object) {
  // std::map compares keys as unsigned bytes, so upper case sorts before lower case: members b, a,
  // Z come out as Z, a, b. Only the top level is reordered; nested objects keep their order.
  std::map<std::string, Json> members;
  for (auto it = object.begin(); it != object.end(); ++it) members.emplace(it.key(), it.value());
  Json sorted = Json::object();
  for (auto& [key, value] : members) sorted[key] = std::move(value);
  return sorted;
}

}  // namespace

qor::HostCallbacks build_host_callbacks(ManagedState& managed) {
  // The lambdas copy this pointer, not the state, so the ManagedState must outlive every callback
  // built here.
  ManagedState* state = &managed;
  qor::HostCallbacks h;
  // The export and the import take the store's lock themselves for their
  // whole run.
  h.host_export_backup = [state]() -> std::string {
    try {
      return build_backup_zip(store_of(state));
    } catch (const CommandError& e) {
      throw HostCallbackError(e.what());
    }
  };
  h.host_restore_backup = [state](std::string archive) -> Json {
    // A named local, so the file stays in place until import_data has read it by path and the
    // summary is built; it is destroyed on return or on a throw.
    const files::PrivateFile file = restore_file(archive);
    // The bytes are on disk now. clear() alone keeps the capacity, so shrink_to_fit() asks for the
    // memory back before the import begins.
    archive.clear();
    archive.shrink_to_fit();
    try {
      return sorted_members(to_json(import_data(store_of(state), file.path().string(), "merge")));
    } catch (const CommandError& e) {
      throw HostCallbackError(e.what());
    }
  };
  h.host_read_profile = [state](std::string email) {
    // Capturing by reference is sound because locked() runs the operation before it returns, while
    // `email` is still alive. The callbacks below rely on the same thing.
    return locked(state, [&](db::Connection& c) { return get_profile(c, email); });
  };
  h.host_write_profile = [state](std::string email, std::optional<std::string> nickname,
                                 std::optional<std::string> avatar) {
    // Nothing is returned, so a failed write shows itself only as a HostCallbackError.
    locked(state, [&](db::Connection& c) { upsert_profile(c, email, nickname, avatar); });
  };
  h.host_read_soul_notes = [state](std::string email) {
    return locked(state, [&](db::Connection& c) { return list_soul_notes(c, email); });
  };
  h.host_seed_soul_notes = [state](std::string email, std::vector<std::string> texts) {
    locked(state, [&](db::Connection& c) { seed_default_soul_notes(c, email, texts); });
  };
  h.host_write_soul_notes_config = [state](std::string email, bool enabled, std::int64_t interval, bool seeded) {
    locked(state, [&](db::Connection& c) { upsert_soul_notes_config(c, email, enabled, interval, seeded); });
  };
  h.host_write_soul_note = [state](std::string email, std::optional<std::string> id, std::string text) {
    return locked(state, [&](db::Connection& c) { return upsert_soul_note(c, email, id, text); });
  };
  h.host_delete_soul_note = [state](std::string email, std::string id) {
    return locked(state, [&](db::Connection& c) { return delete_soul_note_row(c, email, id); });
  };
  h.host_read_ai_official = [state] {
    return locked(state, [](db::Connection& c) { return read_official_ai_setting(c); });
  };
  h.host_write_ai_official = [state](bool enabled) {
    locked(state, [&](db::Connection& c) { write_official_ai_setting(c, enabled); });
  };
  h.host_read_ai_personalization = [state](std::string email) {
    return locked(state, [&](db::Connection& c) { return get_ai_personalization(c, email); });
  };
  h.host_write_ai_personalization = [state](std::string email, AiPersonalizationData data) {
    locked(state, [&](db::Connection& c) { upsert_ai_personalization(c, email, data); });
  };
  h.host_read_work_schedule = [state](std::string email) {
    return locked(state, [&](db::Connection& c) { return get_work_schedule(c, email); });
  };
  h.host_write_work_schedule = [state](std::string email, WorkScheduleData data) {
    locked(state, [&](db::Connection& c) { upsert_work_schedule(c, email, data); });
  };
  h.host_read_webdav_config = [state](std::string email) {
    return locked(state, [&](db::Connection& c) { return get_webdav_config(c, email); });
  };
  h.host_write_webdav_config = [state](std::string email, WebdavConfigData data) {
    locked(state, [&](db::Connection& c) { upsert_webdav_config(c, email, data); });
  };
  return h;
}

}  // namespace kv
