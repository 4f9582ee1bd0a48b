#pragma once
// One record per user table, mirroring its columns under the column names.
// Each record's schema (keys in order and their kinds) drives the backup's
// JSON writer and reader and each table store's bulk reads and writes alike,
// so a column is named once here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/db/connection.hpp"

namespace kv {

struct ProjectRow {
  std::string id, name, icon, description;
  std::int64_t priority = 0;
  std::string status;
  std::int64_t is_default = 0, sort_order = 0, is_core = 0;
  std::string created_at, updated_at;
  std::optional<std::string> launched_at, archived_at, archived_from_status;
  bool operator==(const ProjectRow&) const = default;
};

struct TaskRow {
  std::string id, project_id, name, description, value;
  std::int64_t score = 0;
  std::string status, created_at, updated_at;
  std::optional<std::string> completed_at;
  bool operator==(const TaskRow&) const = default;
};

struct SettingRow {
  std::string key, value;
  bool operator==(const SettingRow&) const = default;
};

struct ReportRow {
  std::string type, period_key, content, created_at;
  bool operator==(const ReportRow&) const = default;
};

struct LogRow {
  std::string project_id, log_date, file_path, created_at;
  bool operator==(const LogRow&) const = default;
};

struct ProfileRow {
  std::string email;
  std::optional<std::string> nickname, avatar;
  std::string updated_at;
  bool operator==(const ProfileRow&) const = default;
};

struct SoulNoteRow {
  std::string email, id, text;
  std::int64_t sort_order = 0;
  std::string created_at, updated_at;
  bool operator==(const SoulNoteRow&) const = default;
};

struct SoulNotesConfigRow {
  std::string email;
  std::int64_t enabled = 0, interval_secs = 0, seeded = 0;
  std::string updated_at;
  bool operator==(const SoulNotesConfigRow&) const = default;
};

struct SystemAchievementRow {
  std::string id, unlocked_at;
  bool operator==(const SystemAchievementRow&) const = default;
};

struct AiPersonalizationRow {
  std::string email;
  std::int64_t enabled = 0;
  std::string role, goals, tone, focus;
  double temperature = 0.0;
  std::string updated_at;
  bool operator==(const AiPersonalizationRow&) const = default;
};

struct WebdavConfigRow {
  std::string email;
  std::int64_t enabled = 0;
  std::string url, username, password;
  std::optional<std::string> last_success_at;
  std::string updated_at;
  bool operator==(const WebdavConfigRow&) const = default;
};

struct WorkScheduleRow {
  std::string email, workdays, start, end, updated_at;
  bool operator==(const WorkScheduleRow&) const = default;
};

// Applies X to each of the twelve row records, in the order of the backup file.
#define KV_FOR_EACH_BACKUP_ROW(X)                                                   \
  X(ProjectRow) X(TaskRow) X(SettingRow) X(ReportRow) X(LogRow) X(ProfileRow)       \
  X(SoulNoteRow) X(SoulNotesConfigRow) X(SystemAchievementRow) X(AiPersonalizationRow) \
  X(WebdavConfigRow) X(WorkScheduleRow)

// One column of a row record. Exactly one member pointer is set, the one of
// its kind.
enum class FieldKind { Text, OptionalText, Integer, Real };

template <typename Row>
struct Field {
  std::string_view key;
  FieldKind kind;
  std::string Row::*text = nullptr;
  std::optional<std::string> Row::*optional_text = nullptr;
  std::int64_t Row::*integer = nullptr;
  double Row::*real = nullptr;
};

template <typename Row>
struct RowSchema {
  std::string_view name;  // "ProjectRow", as the reader's messages name it
  std::vector<Field<Row>> fields;
};

// Defined for the twelve row records.
template <typename Row>
const RowSchema<Row>& row_schema();

// The row's values in schema order, as statement parameters.
template <typename Row>
db::Params row_params(const Row& row);

// Builds a row from a result whose columns are the schema's, in its order.
template <typename Row>
Row row_from_columns(const db::Row& columns);

template <typename Row>
using RowVisitor = std::function<void(const Row&)>;

// Hands over each row of `sql` (its columns the schema's, in order) as it is
// read, so a big table never sits in memory as records.
template <typename Row>
void each_table_row(db::Connection& conn, const std::string& sql, const RowVisitor<Row>& visit) {
  db::Statement stmt = conn.prepare(sql);
  while (stmt.step()) visit(row_from_columns<Row>(stmt.row()));
}

}  // namespace kv
