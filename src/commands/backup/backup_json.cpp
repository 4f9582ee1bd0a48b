/*
 * Writes and reads data.json from the same row schemas, so a field's key and kind are defined once
 * for both directions. The writer appends to the caller's string and tracks only the nesting depth
 * and whether the current block is still empty, which decides commas and line breaks. The reader
 * hands each field's index to a callback that stores the value in the matching member. Calls to
 * the writer must nest properly, since it does not check them.
 */
#include "src/commands/backup/backup_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "src/formats/json_cursor.hpp"

namespace kv {
namespace {

// ---- writing ----

}  // namespace

// The outer block's first_ need not be saved: the block opened here is itself an element of the
// outer one, so close() can simply set the flag to false.
void BackupJsonWriter::open(char bracket) {
  out_ += bracket;
  ++depth_;
  first_ = true;
}

// An empty block gets no line break and comes out as [] or {}. The depth drops first so that the
// closing bracket lines up with the line that opened the block.
void BackupJsonWriter::close(char bracket) {
  --depth_;
  if (!first_) newline();
  out_ += bracket;
  first_ = false;
}

void BackupJsonWriter::newline() {
  out_ += '\n';
  out_.append(static_cast<size_t>(depth_) * 2, ' ');
}

// Starts an element of the enclosing block on a line of its own.
void BackupJsonWriter::element() {
  if (!first_) out_ += ',';
  newline();
  first_ = true;  // a block opened as this element starts out empty
}

void BackupJsonWriter::key(std::string_view k) {
  element();
  string(k);
  out_ += ": ";
}

void BackupJsonWriter::string(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out_ += '"';
  size_t start = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(s[k]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(s.substr(start, k - start));
    start = k + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\t': out_ += "\\t"; break;
      case '\n': out_ += "\\n"; break;
      case '\f': out_ += "\\f"; break;
      case '\r': out_ += "\\r"; break;
      default:
        out_ += "\\u00";
        out_ += hex[c >> 4];
        out_ += hex[c & 0xF];
    }
  }
  out_.append(s.substr(start));
  out_ += '"';
  first_ = false;
}

void BackupJsonWriter::integer(std::int64_t v) {
  // The longest value, the smallest 64-bit integer, takes 20 characters with its sign, so the
  // conversion cannot run out of room.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, res.ptr);
  first_ = false;
}

// The shortest digits that read back to the same double, laid out as plain
// decimals with a point (0.7, 1.0, 12340000000.0) between 1e-5 and 1e16 and in
// exponent form (1e16, 1.5e-7) outside that range. Non-finite values have no
// JSON form and are written as null.
void BackupJsonWriter::real(double v) {
  first_ = false;
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  if (v == 0.0) {
    out_ += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }
  char buf[64];
  // Without a precision argument to_chars gives the shortest digits that round-trip. The code
  // below only moves the decimal point and never rounds.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  if (sci.front() == '-') {
    out_ += '-';
    sci.remove_prefix(1);
  }
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());
  int length = static_cast<int>(digits.size());
  // For 1234.5 the scientific text is 1.2345e+03, so digits is 12345, exp10 is 3 and kk is 4: the
  // point goes after the fourth digit.
  int kk = exp10 + 1;  // 10^(kk-1) <= |v| < 10^kk
  // Whole numbers are padded with zeros: 100.0 has digits 1 and kk 3, which gives 1, two zeros and
  // then ".0".
  if (length <= kk && kk <= 16) {
    out_ += digits + std::string(static_cast<size_t>(kk - length), '0') + ".0";
  } else if (0 < kk && kk <= 16) {
    // Here length exceeds kk, so at least one digit is left after the point.
    out_ += digits.substr(0, static_cast<size_t>(kk)) + "." + digits.substr(static_cast<size_t>(kk));
  } else if (-5 < kk && kk <= 0) {
    // 0.00012 has digits 12 and kk -3, so three zeros stand between the point and the digits.
    out_ += "0." + std::string(static_cast<size_t>(-kk), '0') + digits;
  } else {
    out_ += digits.substr(0, 1);
    if (length > 1) out_ += "." + digits.substr(1);
    out_ += "e" + std::to_string(kk - 1);
  }
}

void BackupJsonWriter::begin(std::int32_t version, const std::string& exported_at) {
  open('{');
  key("version");
  integer(version);
  key("exportedAt");
  string(exported_at);
}

void BackupJsonWriter::open_list(std::string_view k) {
  key(k);
  open('[');
}

// Fields go out in schema order, and an absent optional text is written as null, so every row of a
// type carries the same keys.
template <typename Row>
void BackupJsonWriter::row(const Row& r) {
  element();
  open('{');
  for (const auto& f : row_schema<Row>().fields) {
    key(f.key);
    switch (f.kind) {
      case FieldKind::Text: string(r.*(f.text)); break;
      case FieldKind::OptionalText:
        if (const auto& v = r.*(f.optional_text)) {
          string(*v);
        } else {
          out_ += "null";
          first_ = false;
        }
        break;
      case FieldKind::Integer: integer(r.*(f.integer)); break;
      case FieldKind::Real: real(r.*(f.real)); break;
    }
  }
  close('}');
}

void BackupJsonWriter::close_list() { close(']'); }

void BackupJsonWriter::finish() { close('}'); }

// The body of row() is visible only in this file, so each row type needs an explicit instantiation
// here. A type left out of the list compiles elsewhere but fails to link.
#define KV_INSTANTIATE_ROW(T) template void BackupJsonWriter::row<T>(const T&);
KV_FOR_EACH_BACKUP_ROW(KV_INSTANTIATE_ROW)
#undef KV_INSTANTIATE_ROW

namespace {

// ---- reading ----

template <typename Row>
const RecordShape& shape_of() {
  // Built once per row type on first use. Fields are pushed in schema order because read_row uses
  // the same index for the shape and the schema.
  static const RecordShape shape = [] {
    const auto& schema = row_schema<Row>();
    RecordShape s{schema.name, {}, {}, schema.fields.size()};
    for (const auto& f : schema.fields) {
      s.fields.push_back(f.key);
      s.required.push_back(f.kind != FieldKind::OptionalText);
    }
    return s;
  }();
  return shape;
}

template <typename Row>
Row read_row(JsonCursor& in) {
  const auto& fields = row_schema<Row>().fields;
  Row row;
  in.read_record(shape_of<Row>(), [&](size_t i) {
    const auto& f = fields[i];
    switch (f.kind) {
      case FieldKind::Text: row.*(f.text) = in.read_string(); break;
      case FieldKind::OptionalText: row.*(f.optional_text) = in.read_optional_string(); break;
      case FieldKind::Integer: row.*(f.integer) = in.read_i64(); break;
      case FieldKind::Real: row.*(f.real) = in.read_f64(); break;
    }
  });
  return row;
}

template <typename Row>
void read_rows(JsonCursor& in, std::vector<Row>& out) {
  // Sized up front: growing a list of a hundred thousand rows step by step
  // costs more than skimming it once.
  out.reserve(in.peek_list_size());
  in.read_list([&] { out.push_back(read_row<Row>(in)); });
}

// The position of a name here is the case number in parse_backup_json, so both must change
// together. The names from "profile" on are not required; a document without them leaves those
// lists empty.
const RecordShape kBackupDataShape{
    "BackupData",
    {"version", "exportedAt", "projects", "tasks", "settings", "analysisReports", "aiLogs",
     "profile", "soulNotes", "soulNotesConfig", "systemAchievements", "aiPersonalization",
     "webdavConfig", "workSchedule"},
    {true, true, true, true, true, true, true, false, false, false, false, false, false, false},
    7};

}  // namespace

// Uses the same keys and order as the streaming export, so a new list has to be added to both, as
// well as to kBackupDataShape. The reserved size is only an estimate; the string still grows when
// rows are longer.
std::string write_backup_json(const BackupData& data) {
  std::string out;
  out.reserve(256 + data.tasks.size() * 420 + data.projects.size() * 500);
  BackupJsonWriter w(out);
  w.begin(data.version, data.exported_at);
  w.list("projects", data.projects);
  w.list("tasks", data.tasks);
  w.list("settings", data.settings);
  w.list("analysisReports", data.analysis_reports);
  w.list("aiLogs", data.ai_logs);
  w.list("profile", data.profile);
  w.list("soulNotes", data.soul_notes);
  w.list("soulNotesConfig", data.soul_notes_config);
  w.list("systemAchievements", data.system_achievements);
  w.list("aiPersonalization", data.ai_personalization);
  w.list("webdavConfig", data.webdav_config);
  w.list("workSchedule", data.work_schedule);
  w.finish();
  return out;
}

BackupData parse_backup_json(std::string_view text) {
  JsonCursor in(text);
  BackupData data;
  in.read_record(kBackupDataShape, [&](size_t i) {
    switch (i) {
      case 0: data.version = in.read_i32(); break;
      case 1: data.exported_at = in.read_string(); break;
      case 2: read_rows(in, data.projects); break;
      case 3: read_rows(in, data.tasks); break;
      case 4: read_rows(in, data.settings); break;
      case 5: read_rows(in, data.analysis_reports); break;
      case 6: read_rows(in, data.ai_logs); break;
      case 7: read_rows(in, data.profile); break;
      case 8: read_rows(in, data.soul_notes); break;
      case 9: read_rows(in, data.soul_notes_config); break;
      case 10: read_rows(in, data.system_achievements); break;
      case 11: read_rows(in, data.ai_personalization); break;
      case 12: read_rows(in, data.webdav_config); break;
      case 13: read_rows(in, data.work_schedule); break;
    }
  });
  in.finish();
  return data;
}

}  // namespace kv
