#pragma once
// The app-side operations the Qor edition reaches the app's data through:
// it never opens the database itself. The table is built by the runtime at
// setup, slot by slot in this order, and kept unchanged for the rest of the
// run. Each slot may be called from any thread, locks the store for its own
// operation only, and reports a failure by throwing HostCallbackError with
// the text the app side gives it (a database text, a dotted key of the
// store's checks, "数据库锁获取失败").
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/core/json.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "src/records/ai_personalization.hpp"
#include "src/records/profile.hpp"
#include "src/records/soul_notes.hpp"
#include "src/records/webdav_config.hpp"
#include "src/records/work_schedule.hpp"

namespace kv::qor {

class HostCallbackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HostCallbacks {
  // 1: the bytes of a backup archive of all data.
  std::function<std::string()> host_export_backup;
  // 2: merges a backup archive; the import's counts as a JSON object.
  std::function<Json(std::string archive)> host_restore_backup;
  // 3, 4: the account's profile.
  std::function<std::optional<ProfileData>(std::string email)> host_read_profile;
  std::function<void(std::string email, std::optional<std::string> nickname, std::optional<std::string> avatar)>
      host_write_profile;
  // 5 to 9: the account's soul notes and their rotation.
  std::function<SoulNotesData(std::string email)> host_read_soul_notes;
  std::function<void(std::string email, std::vector<std::string> texts)> host_seed_soul_notes;
  std::function<void(std::string email, bool enabled, std::int64_t interval_secs, bool seeded)>
      host_write_soul_notes_config;
  std::function<SoulNoteWrite(std::string email, std::optional<std::string> id, std::string text)>
      host_write_soul_note;
  std::function<std::int64_t(std::string email, std::string id)> host_delete_soul_note;
  // 10, 11: the switch to the official AI service (a setting, not per account).
  std::function<bool()> host_read_ai_official;
  std::function<void(bool enabled)> host_write_ai_official;
  // 12 to 17: the account's personalization, work schedule and WebDAV target.
  std::function<std::optional<AiPersonalizationData>(std::string email)> host_read_ai_personalization;
  std::function<void(std::string email, AiPersonalizationData data)> host_write_ai_personalization;
  std::function<std::optional<WorkScheduleData>(std::string email)> host_read_work_schedule;
  std::function<void(std::string email, WorkScheduleData data)> host_write_work_schedule;
  std::function<std::optional<WebdavConfigData>(std::string email)> host_read_webdav_config;
  std::function<void(std::string email, WebdavConfigData data)> host_write_webdav_config;
};

// Calls one slot; its failure text becomes QorError::state with that text.
// The engine's lock must not be held: a slot takes the store's lock.
template <typename Slot, typename... Args>
auto call_host(const Slot& slot, Args&&... args) {
  try {
    return slot(std::forward<Args>(args)...);
  } catch (const HostCallbackError& e) {
    throw QorError::state(e.what());
  }
}

}  // namespace kv::qor
