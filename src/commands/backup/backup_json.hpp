#pragma once
// "data.json" in bytes and back: the pretty, two-space-indented document the
// export writes, and the strict reading of any such document.
#include <string>
#include <string_view>
#include <vector>

#include "src/commands/backup/backup_data.hpp"

namespace kv {

// Writes the document piece by piece, so the export can stream rows from
// the database without holding the tables in memory: begin(), then the
// fourteen values in order (each list opened, filled and closed), finish().
class BackupJsonWriter {
 public:
  explicit BackupJsonWriter(std::string& out) : out_(out) {}

  void begin(std::int32_t version, const std::string& exported_at);
  void open_list(std::string_view key);
  template <typename Row>
  void row(const Row& row);
  void close_list();
  template <typename Row>
  void list(std::string_view key, const std::vector<Row>& rows) {
    open_list(key);
    for (const Row& r : rows) row(r);
    close_list();
  }
  void finish();

 private:
  void open(char bracket);
  void close(char bracket);
  void key(std::string_view k);
  void element();
  void string(std::string_view s);
  void integer(std::int64_t v);
  void real(double v);
  void newline();

  std::string& out_;
  int depth_ = 0;
  bool first_ = true;
};

// Every key of every record, in record order; lists of records one row per
// block; no newline after the closing brace.
std::string write_backup_json(const BackupData& data);

// Reads one BackupData, optionally surrounded by white space. Throws
// JsonCursorError with the reader's message, position included. The version
// is not checked here.
BackupData parse_backup_json(std::string_view text);

}  // namespace kv
