/*
 * Tables of keys, kinds and member pointers describe the columns of each row record, and two
 * generic loops walk them to move values between records and SQL statements. row_params goes from
 * a record to a parameter list, row_from_columns from a result row to a record, and both take a
 * field's place in the schema as its place in the SQL. The order of each list is therefore a
 * contract: SQL with its columns in another order can put values into the wrong members. A schema
 * is built on first use and then shared, unchanged, by its callers.
 */
#include "src/records/table_rows.hpp"

namespace kv {
namespace {

// These four builders pair a kind with the one slot of Field that belongs to it, so a schema entry
// cannot name one kind and point to another. The slots are filled by position and differ in type,
// so a pointer in the wrong slot does not compile.
template <typename Row>
Field<Row> text(std::string_view key, std::string Row::*member) {
  return {key, FieldKind::Text, member, nullptr, nullptr, nullptr};
}
template <typename Row>
Field<Row> optional_text(std::string_view key, std::optional<std::string> Row::*member) {
  return {key, FieldKind::OptionalText, nullptr, member, nullptr, nullptr};
}
template <typename Row>
Field<Row> integer(std::string_view key, std::int64_t Row::*member) {
  return {key, FieldKind::Integer, nullptr, nullptr, member, nullptr};
}
template <typename Row>
Field<Row> real(std::string_view key, double Row::*member) {
  return {key, FieldKind::Real, nullptr, nullptr, nullptr, member};
}

}  // namespace

// The specializations stand before the instantiations at the end, because a template may not be
// specialized after a use has already instantiated it.
template <>
const RowSchema<ProjectRow>& row_schema<ProjectRow>() {
  using R = ProjectRow;
  // A function-local static is initialized once, even when several threads make the first call
  // together, so the returned reference stays good for later callers.
  static const RowSchema<R> schema{
      "ProjectRow",
      {text("id", &R::id), text("name", &R::name), text("icon", &R::icon),
       text("description", &R::description), integer("priority", &R::priority),
       text("status", &R::status), integer("is_default", &R::is_default),
       integer("sort_order", &R::sort_order), integer("is_core", &R::is_core),
       text("created_at", &R::created_at), text("updated_at", &R::updated_at),
       optional_text("launched_at", &R::launched_at), optional_text("archived_at", &R::archived_at),
       optional_text("archived_from_status", &R::archived_from_status)}};
  return schema;
}

template <>
const RowSchema<TaskRow>& row_schema<TaskRow>() {
  using R = TaskRow;
  // value and status are plain text at this level: no entry checks them, while task_from_row
  // refuses an unknown value.
  static const RowSchema<R> schema{
      "TaskRow",
      {text("id", &R::id), text("project_id", &R::project_id), text("name", &R::name),
       text("description", &R::description), text("value", &R::value),
       integer("score", &R::score), text("status", &R::status),
       text("created_at", &R::created_at), text("updated_at", &R::updated_at),
       optional_text("completed_at", &R::completed_at)}};
  return schema;
}

template <>
const RowSchema<SettingRow>& row_schema<SettingRow>() {
  using R = SettingRow;
  static const RowSchema<R> schema{"SettingRow", {text("key", &R::key), text("value", &R::value)}};
  return schema;
}

template <>
const RowSchema<ReportRow>& row_schema<ReportRow>() {
  using R = ReportRow;
  static const RowSchema<R> schema{
      "ReportRow",
      {text("type", &R::type), text("period_key", &R::period_key), text("content", &R::content),
       text("created_at", &R::created_at)}};
  return schema;
}

template <>
const RowSchema<LogRow>& row_schema<LogRow>() {
  using R = LogRow;
  static const RowSchema<R> schema{
      "LogRow",
      {text("project_id", &R::project_id), text("log_date", &R::log_date),
       text("file_path", &R::file_path), text("created_at", &R::created_at)}};
  return schema;
}

template <>
const RowSchema<ProfileRow>& row_schema<ProfileRow>() {
  using R = ProfileRow;
  static const RowSchema<R> schema{
      "ProfileRow",
      {text("email", &R::email), optional_text("nickname", &R::nickname),
       optional_text("avatar", &R::avatar), text("updated_at", &R::updated_at)}};
  return schema;
}

template <>
const RowSchema<SoulNoteRow>& row_schema<SoulNoteRow>() {
  using R = SoulNoteRow;
  static const RowSchema<R> schema{
      "SoulNoteRow",
      {text("email", &R::email), text("id", &R::id), text("text", &R::text),
       integer("sort_order", &R::sort_order), text("created_at", &R::created_at),
       text("updated_at", &R::updated_at)}};
  return schema;
}

template <>
const RowSchema<SoulNotesConfigRow>& row_schema<SoulNotesConfigRow>() {
  using R = SoulNotesConfigRow;
  // The flags enabled and seeded are 64-bit integers like the interval, so they go through as
  // numbers and are not narrowed to true or false.
  static const RowSchema<R> schema{
      "SoulNotesConfigRow",
      {text("email", &R::email), integer("enabled", &R::enabled),
       integer("interval_secs", &R::interval_secs), integer("seeded", &R::seeded),
       text("updated_at", &R::updated_at)}};
  return schema;
}

template <>
const RowSchema<SystemAchievementRow>& row_schema<SystemAchievementRow>() {
  using R = SystemAchievementRow;
  static const RowSchema<R> schema{
      "SystemAchievementRow", {text("id", &R::id), text("unlocked_at", &R::unlocked_at)}};
  return schema;
}

template <>
const RowSchema<AiPersonalizationRow>& row_schema<AiPersonalizationRow>() {
  using R = AiPersonalizationRow;
  // temperature is the one real column among the schemas, so the Real cases of both loops below
  // serve this record alone.
  static const RowSchema<R> schema{
      "AiPersonalizationRow",
      {text("email", &R::email), integer("enabled", &R::enabled), text("role", &R::role),
       text("goals", &R::goals), text("tone", &R::tone), text("focus", &R::focus),
       real("temperature", &R::temperature), text("updated_at", &R::updated_at)}};
  return schema;
}

template <>
const RowSchema<WebdavConfigRow>& row_schema<WebdavConfigRow>() {
  using R = WebdavConfigRow;
  static const RowSchema<R> schema{
      "WebdavConfigRow",
      {text("email", &R::email), integer("enabled", &R::enabled), text("url", &R::url),
       text("username", &R::username), text("password", &R::password),
       optional_text("last_success_at", &R::last_success_at), text("updated_at", &R::updated_at)}};
  return schema;
}

template <>
const RowSchema<WorkScheduleRow>& row_schema<WorkScheduleRow>() {
  using R = WorkScheduleRow;
  // workdays is a single text such as "1,1,1,1,1,0,0"; splitting it into flags is the work of
  // parse_workdays.
  static const RowSchema<R> schema{
      "WorkScheduleRow",
      {text("email", &R::email), text("workdays", &R::workdays), text("start", &R::start),
       text("end", &R::end), text("updated_at", &R::updated_at)}};
  return schema;
}

// A SettingRow with key "a" and value "b" gives two parameters, "a" then "b", because its schema
// lists key first.
template <typename Row>
db::Params row_params(const Row& row) {
  db::Params params;
  params.reserve(row_schema<Row>().fields.size());
  for (const auto& f : row_schema<Row>().fields) {
    // Each case adds exactly one parameter. A new FieldKind needs a case here and in
    // row_from_columns, or its field would be skipped and later parameters would move up one
    // place.
    switch (f.kind) {
      case FieldKind::Text: params.emplace_back(row.*(f.text)); break;
      // An absent text still takes its place in the list, which keeps the fields after it at their
      // positions.
      case FieldKind::OptionalText: params.push_back(db::opt(row.*(f.optional_text))); break;
      case FieldKind::Integer: params.emplace_back(row.*(f.integer)); break;
      case FieldKind::Real: params.emplace_back(row.*(f.real)); break;
    }
  }
  return params;
}

template <typename Row>
Row row_from_columns(const db::Row& columns) {
  Row row;
  // Columns are counted from zero in schema order: for LogRow, 0 is project_id and 3 is
  // created_at.
  int col = 0;
  for (const auto& f : row_schema<Row>().fields) {
    switch (f.kind) {
      case FieldKind::Text: row.*(f.text) = columns.text(col); break;
      case FieldKind::OptionalText: row.*(f.optional_text) = columns.optional_text(col); break;
      case FieldKind::Integer: row.*(f.integer) = columns.integer(col); break;
      case FieldKind::Real: row.*(f.real) = columns.real(col); break;
    }
    // The step stands outside the switch so that the position advances once per field, whatever
    // its kind.
    ++col;
  }
  return row;
}

// The bodies of both templates are visible in this source file only, so other files link against
// the copies made here. A new record needs a schema above and an entry in KV_FOR_EACH_BACKUP_ROW.
#define KV_INSTANTIATE_ROW(T)                    \
  template db::Params row_params<T>(const T&);   \
  template T row_from_columns<T>(const db::Row&);
KV_FOR_EACH_BACKUP_ROW(KV_INSTANTIATE_ROW)
#undef KV_INSTANTIATE_ROW

}  // namespace kv
