#pragma once
// The error of every backup operation: export, preview, import and clearing,
// and the two backup host callbacks. what() is the sentence the page shows.
#include <filesystem>
#include <string>

#include "src/core/errors.hpp"
#include "src/core/files.hpp"
#include "src/db/db.hpp"
#include "src/db/db_errors.hpp"
#include "src/formats/zip_error.hpp"

namespace kv {

class BackupError : public CommandError {
 public:
  // `JsonWrite` is the variant the format calls Json (the name is taken by kv::Json).
  enum class Kind { InvalidFile, UnsupportedVersion, InvalidMode, JsonWrite, Zip, Io, Sqlite, Db };

  static BackupError invalid_file(const std::string& detail);
  static BackupError unsupported_version();
  static BackupError invalid_mode();
  static BackupError json(const std::string& detail);
  static BackupError zip(const std::string& detail);
  static BackupError io(const std::string& detail);
  static BackupError sqlite(const std::string& detail);
  // Carries the DbError's own text, its prefix included.
  static BackupError db(const db::DbError& error);

  Kind kind() const { return kind_; }

 private:
  BackupError(Kind kind, const std::string& text) : CommandError(text), kind_(kind) {}
  Kind kind_;
};

// A data folder that cannot be named reaches the user as an invalid file.
BackupError db_error_to_backup_error(const db::DbError& error);

// db::data_dir() with its failure converted as above.
std::filesystem::path backup_data_dir();

// Runs `body`, turning a failure of the ZIP reader or writer into the Zip or
// Io variant with the same detail.
template <typename Body>
auto with_backup_zip_errors(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const ZipError& e) {
    if (e.kind() == ZipError::Kind::Io) throw BackupError::io(e.what());
    throw BackupError::zip(e.what());
  }
}

// Runs `body`, turning a refused file operation into the Io variant.
template <typename Body>
auto with_backup_file_errors(Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const files::FileError& e) {
    throw BackupError::io(e.what());
  }
}

// Runs `body`, turning a database failure into the Sqlite variant.
template <typename Body>
auto with_backup_db_errors(Body&& body) -> decltype(body()) {
  return db::with_db_errors([](const db::SqliteError& e) { return BackupError::sqlite(e.what()); },
                            body);
}

}  // namespace kv
