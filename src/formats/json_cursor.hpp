#pragma once
// The streaming form of the one strict JSON reader (src/core/json.hpp), for
// "data.json" of a backup, the account service's replies and the session
// file. It reads straight into records, with the core's record shapes, rules
// and reasons, and reports the first problem met, in document order, with
// the line and column where it was found: wrong types are never converted, a
// record's repeated key fails as soon as it is read, and its first missing
// required key is named after the record has been read.
//
// Why it does not parse into the core's tree first: for a backup of a large
// store the tree costs several times the file's size in memory and keeps no
// trace of where a value stood, while the import must report the first fault
// by line and column. This one keeps only the record being read. Command
// arguments are small and stay with the tree; the account service's replies
// and the session file use this one too, for its rule on repeated keys: only
// a repeat of a key the record reads fails, as those formats ask.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/json.hpp"

namespace kv {

// The core's reading failure, with the place where it was found.
class JsonCursorError : public JsonReadError {
 public:
  explicit JsonCursorError(const std::string& message) : JsonReadError(message), message_(message) {}
  bool placed() const { return line_ != 0; }
  void place(size_t line, size_t column);
  // "{message} at line {line} column {column}" once placed.
  const char* what() const noexcept override { return text_.empty() ? message_.c_str() : text_.c_str(); }

 private:
  std::string message_;
  std::string text_;
  size_t line_ = 0;
};

class JsonCursor {
 public:
  explicit JsonCursor(std::string_view input) : s_(input) {}

  std::string read_string();
  std::optional<std::string> read_optional_string();  // null for none
  bool read_bool();
  std::int64_t read_i64();
  std::int32_t read_i32();
  double read_f64();  // any JSON number

  // How many elements the list that comes next holds, found by skimming it;
  // 0 when it cannot be counted (reading it then reports why). Reads nothing.
  size_t peek_list_size();

  // A list; `element` reads one element each time it is called.
  void read_list(const std::function<void()>& element);

  // A record, given as an object (keys in any order, unknown keys skipped)
  // or, only where its format says so, as an array of its values in key
  // order. Any other value, an array included unless allowed, is of the
  // wrong type. `field(i)` reads the value of key i.
  void read_record(const RecordShape& shape, const std::function<void(size_t)>& field);

  // Checks that only white space is left.
  void finish();

 private:
  struct Number {
    enum class Kind { Unsigned, Signed, Float } kind;
    std::uint64_t u;
    std::int64_t i;
    double f;
  };

  std::optional<unsigned char> skip_space();  // the next byte, not consumed
  std::optional<unsigned char> peek() const;
  void eat() { ++i_; }

  [[noreturn]] void fail_here(const std::string& message) const;   // at the last byte read
  [[noreturn]] void fail_ahead(const std::string& message) const;  // at the next byte
  void place(JsonCursorError& e) const;
  [[noreturn]] void fail_invalid_type(std::string_view expected);

  Number parse_number(bool positive);
  std::string parse_string_body();
  void parse_escape(std::string& out);
  std::uint16_t parse_hex4();
  void parse_ident(std::string_view rest);
  template <typename Visit>
  auto read_number(std::string_view expected, Visit visit) -> decltype(visit(Number{}));

  bool next_list_element(bool& first);
  void end_list();
  void end_object();
  void read_record_object(const RecordShape& shape, const std::function<void(size_t)>& field);
  void read_record_array(const RecordShape& shape, const std::function<void(size_t)>& field);

  void skip_value();
  void skip_number();
  void skip_string_body();

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace kv
