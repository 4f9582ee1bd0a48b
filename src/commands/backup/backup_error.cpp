/*
 * Builds each backup error through a named function that pairs one Kind with its fixed message
 * prefix and appends the caller's detail. The constructor is private, so code elsewhere cannot
 * combine a kind with another kind's wording.
 */
#include "src/commands/backup/backup_error.hpp"

namespace kv {

BackupError BackupError::invalid_file(const std::string& detail) {
  return BackupError(Kind::InvalidFile, "不是有效的备份文件: " + detail);
}

BackupError BackupError::unsupported_version() {
  return BackupError(Kind::UnsupportedVersion, "备份文件版本不受支持");
}

BackupError BackupError::invalid_mode() { return BackupError(Kind::InvalidMode, "无效的导入模式"); }

BackupError BackupError::json(const std::string& detail) {
  return BackupError(Kind::JsonWrite, "备份文件解析失败: " + detail);
}

BackupError BackupError::zip(const std::string& detail) {
  return BackupError(Kind::Zip, "打包/解包失败: " + detail);
}

BackupError BackupError::io(const std::string& detail) {
  return BackupError(Kind::Io, "文件读写失败: " + detail);
}

BackupError BackupError::sqlite(const std::string& detail) {
  return BackupError(Kind::Sqlite, "数据库错误: " + detail);
}

BackupError BackupError::db(const db::DbError& error) {
  return BackupError(Kind::Db, std::string("数据库错误: ") + error.what());
}

BackupError db_error_to_backup_error(const db::DbError& error) {
  return BackupError::invalid_file(error.what());
}

// Only db::DbError is converted; any other exception passes through unchanged. Callers that handle
// BackupError therefore need no separate case for a folder that cannot be named.
std::filesystem::path backup_data_dir() {
  try {
    return db::data_dir();
  } catch (const db::DbError& e) {
    throw db_error_to_backup_error(e);
  }
}

}  // namespace kv
