/*
 * Parses JSON text in one forward pass, moving a single byte index over a string view and handing
 * over each value as it is met. The typed readers skip white space, look at the next byte to
 * choose a path, then consume the value; read_list and read_record drive callbacks that must each
 * consume exactly one value. A syntax fault is placed at the index when thrown, while a fault in a
 * number's range or a record's keys is thrown without a position and placed by the reader that
 * catches it. Only peek_list_size moves the index back.
 */
#include "src/formats/json_cursor.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace kv {
namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// These bytes end a plain run inside a string: the closing quote, a backslash, or a control
// character, which JSON forbids unescaped. Bytes from 0x80 up do not stop the run, so UTF-8 text
// is copied as it stands.
bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// parse_escape passes no surrogates and nothing above 0x10FFFF, so four bytes are enough. For
// example 0xE9 gives C3 A9, and 0x1F600 gives F0 9F 98 80.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Numbers are read the same whatever locale the window toolkit installed.
locale_t c_locale() {
  // Built once on first use and kept for the life of the process, since strtod_l needs it for each
  // number read as a float.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// A found float as messages show it: shortest round-trip digits, never in
// exponent form, and always with a decimal point.
std::string float_text(double f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  // Fixed form can be long: the largest double has 309 digits, and 5e-324 takes 326 characters, so
  // 400 holds any finite value.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  std::string out(buf, res.ptr);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

// A found string as messages show it: quoted, with control characters escaped.
std::string quoted_text(std::string_view s) {
  std::string out = "\"";
  for (size_t k = 0; k < s.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(s[k]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else if (c == 0xC2 && k + 1 < s.size() && static_cast<unsigned char>(s[k + 1]) < 0xA0) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned char>(s[k + 1]));
          out += buf;
          ++k;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

// Builds the full text now, because what() is noexcept and can only return a pointer to a string
// that already exists. Lines start at 1, so a nonzero line_ marks the error as placed.
void JsonCursorError::place(size_t line, size_t column) {
  line_ = line;
  text_ = message_ + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::optional<unsigned char> JsonCursor::peek() const {
  if (i_ < s_.size()) return static_cast<unsigned char>(s_[i_]);
  return std::nullopt;
}

// Leaves the index on the byte it returns, so calling it twice in a row is harmless and the caller
// must eat() that byte itself. An empty result means the end of the input.
std::optional<unsigned char> JsonCursor::skip_space() {
  while (i_ < s_.size()) {
    char c = s_[i_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++i_;
  }
  return std::nullopt;
}

namespace {

// Line counted from 1; column = bytes of that line up to and including the
// byte before `index`.
void position_of(std::string_view s, size_t index, size_t& line, size_t& column) {
  line = 1;
  column = 0;
  for (size_t k = 0; k < index; ++k) {
    if (s[k] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
}

}  // namespace

void JsonCursor::fail_here(const std::string& message) const {
  JsonCursorError e(message);
  place(e);
  throw e;
}

void JsonCursor::fail_ahead(const std::string& message) const {
  JsonCursorError e(message);
  size_t line, column;
  // Counts the unread byte as well, so the position names the offending byte itself. In `[1 2]`
  // the index stands at 3 when the comma is found missing, and the error says column 4. At the end
  // of the input there is no next byte, hence the min.
  position_of(s_, std::min(s_.size(), i_ + 1), line, column);
  e.place(line, column);
  throw e;
}

void JsonCursor::place(JsonCursorError& e) const {
  // The innermost position wins: an error already placed keeps it while passing through the
  // enclosing lists and records.
  if (e.placed()) return;
  size_t line, column;
  position_of(s_, i_, line, column);
  e.place(line, column);
}

// The caller has eaten the first letter. The byte after the word is not looked at, so in `nullx`
// the x is met by whatever reads next.
void JsonCursor::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (i_ >= s_.size()) fail_here("EOF while parsing a value");
    if (s_[i_++] != expected) fail_here("expected ident");
  }
}

// Checks the JSON grammar by hand while moving the index, then converts the span it covered. Whole
// numbers stay exact as Unsigned, or as Signed when negative; a fraction, an exponent or a
// magnitude past 64 bits gives a Float.
JsonCursor::Number JsonCursor::parse_number(bool positive) {
  // The sign, when there is one, has been read already.
  size_t start = positive ? i_ : i_ - 1;
  if (i_ >= s_.size()) fail_here("EOF while parsing a value");
  unsigned char first = static_cast<unsigned char>(s_[i_++]);
  if (first == '0') {
    // JSON allows no leading zeros, so `01` fails at the second digit, while `0`, `0.5` and `0e1`
    // go on.
    if (peek() && is_digit(*peek())) fail_ahead("invalid number");
  } else if (first >= '1' && first <= '9') {
    while (peek() && is_digit(*peek())) eat();
  } else {
    fail_here("invalid number");
  }
  size_t integer_end = i_;
  bool integral = true;
  if (peek() == '.') {
    integral = false;
    eat();
    size_t digits = i_;
    while (peek() && is_digit(*peek())) eat();
    if (i_ == digits) fail_ahead(peek() ? "invalid number" : "EOF while parsing a value");
  }
  if (peek() == 'e' || peek() == 'E') {
    integral = false;
    eat();
    if (peek() == '+' || peek() == '-') eat();
    if (i_ >= s_.size()) fail_here("EOF while parsing a value");
    if (!is_digit(static_cast<unsigned char>(s_[i_++]))) fail_here("invalid number");
    while (peek() && is_digit(*peek())) eat();
  }
  if (integral) {
    std::uint64_t v = 0;
    bool overflow = false;
    for (size_t k = positive ? start : start + 1; k < integer_end && !overflow; ++k) {
      std::uint64_t d = static_cast<std::uint64_t>(s_[k] - '0');
      // Tests before multiplying, as unsigned arithmetic would wrap silently. With v at
      // 1844674407370955161, a next digit of 5 gives exactly the largest 64-bit value, while 6
      // lowers the bound to 1844674407370955160 and overflows. The number is then read as a float
      // below.
      if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
      else v = v * 10 + d;
    }
    if (!overflow) {
      Number n{};
      if (positive) {
        n.kind = Number::Kind::Unsigned;
        n.u = v;
        return n;
      }
      // Minus zero and magnitudes beyond the signed range read as floats.
      std::int64_t neg = static_cast<std::int64_t>(~v + 1);
      // ~v + 1 is the two's complement negation. A v of 5 gives -5 and 2^63 gives the smallest
      // int64, both negative; 0 stays 0 and 2^63 + 1 wraps to a positive value, so those two
      // become floats. A Signed number is therefore below zero in every case.
      if (neg >= 0) {
        n.kind = Number::Kind::Float;
        n.f = -static_cast<double>(v);
      } else {
        n.kind = Number::Kind::Signed;
        n.i = neg;
      }
      return n;
    }
  }
  // The copy gives strtod_l the terminating null that a string_view lacks. It starts at the sign,
  // so the result needs no negation.
  std::string text(s_.substr(start, i_ - start));
  double f = strtod_l(text.c_str(), nullptr, c_locale());
  // A literal such as 1e400 is refused, whereas one too small for a double is accepted as the
  // nearest value, possibly zero.
  if (std::isinf(f)) fail_here("number out of range");
  Number n{};
  n.kind = Number::Kind::Float;
  n.f = f;
  return n;
}

std::uint16_t JsonCursor::parse_hex4() {
  if (i_ + 4 > s_.size()) {
    // Moves to the end first, so the error is placed at the last byte of the input and not at the
    // start of the cut-off escape.
    i_ = s_.size();
    fail_here("EOF while parsing a string");
  }
  std::uint16_t v = 0;
  for (int k = 0; k < 4; ++k) {
    int h = hex_value(static_cast<unsigned char>(s_[i_++]));
    if (h < 0) fail_here("invalid escape");
    v = static_cast<std::uint16_t>((v << 4) | h);
  }
  return v;
}

void JsonCursor::parse_escape(std::string& out) {
  if (i_ >= s_.size()) fail_here("EOF while parsing a string");
  char c = s_[i_++];
  switch (c) {
    case '"': out += '"'; return;
    case '\\': out += '\\'; return;
    case '/': out += '/'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case 'u': break;
    default: fail_here("invalid escape");
  }
  std::uint32_t n1 = parse_hex4();
  // A unit from DC00 to DFFF can only be the second half of a pair, so it is refused here. Units
  // outside the surrogate range are complete characters and need no partner.
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) fail_here("lone leading surrogate in hex escape");
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    append_utf8(out, n1);
    return;
  }
  for (char expected : {'\\', 'u'}) {
    if (i_ >= s_.size()) fail_here("EOF while parsing a string");
    if (s_[i_++] != expected) fail_here("unexpected end of hex escape");
  }
  std::uint32_t n2 = parse_hex4();
  if (n2 < 0xDC00 || n2 > 0xDFFF) fail_here("lone leading surrogate in hex escape");
  // Each half carries ten bits. D83D and DE00 give 0x3D shifted by ten, or 0xF400, plus 0x200,
  // which makes 0xF600, and adding 0x10000 gives 0x1F600.
  append_utf8(out, (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
}

// Starts after the opening quote and consumes the closing one. Plain runs are appended whole and
// only escapes are decoded singly, so start must be reset after each escape or its source text
// would be copied too.
std::string JsonCursor::parse_string_body() {
  std::string out;
  size_t start = i_;
  for (;;) {
    while (i_ < s_.size() && !needs_escape(static_cast<unsigned char>(s_[i_]))) ++i_;
    if (i_ == s_.size()) fail_here("EOF while parsing a string");
    char c = s_[i_];
    if (c == '"') {
      out.append(s_.substr(start, i_ - start));
      ++i_;
      return out;
    }
    if (c == '\\') {
      out.append(s_.substr(start, i_ - start));
      ++i_;
      parse_escape(out);
      start = i_;
      continue;
    }
    ++i_;
    fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

// Reads the wrong value before complaining, so the message can quote it and a malformed value
// reports its own syntax fault instead. Reading a boolean from `12` thus names the integer 12 and
// column 2.
void JsonCursor::fail_invalid_type(std::string_view expected) {
  std::string found;
  // At the end of the input c is 0, which matches no case and ends as "expected value".
  unsigned char c = peek().value_or(0);
  switch (c) {
    case 'n': eat(); parse_ident("ull"); found = "null"; break;
    case 't': eat(); parse_ident("rue"); found = "boolean `true`"; break;
    case 'f': eat(); parse_ident("alse"); found = "boolean `false`"; break;
    case '"': eat(); found = "string " + quoted_text(parse_string_body()); break;
    // Placed after the bracket, as every other value is placed after itself.
    case '[': eat(); found = "sequence"; break;
    case '{': eat(); found = "map"; break;
    default: {
      if (c != '-' && !is_digit(c)) fail_ahead("expected value");
      if (c == '-') eat();
      Number n = parse_number(c != '-');
      if (n.kind == Number::Kind::Unsigned) found = "integer `" + std::to_string(n.u) + "`";
      else if (n.kind == Number::Kind::Signed) found = "integer `" + std::to_string(n.i) + "`";
      else found = "floating point `" + float_text(n.f) + "`";
    }
  }
  JsonCursorError e(invalid_type_reason(found, expected));
  place(e);
  throw e;
}

std::string JsonCursor::read_string() {
  auto c = skip_space();
  if (!c) fail_ahead("EOF while parsing a value");
  if (*c != '"') fail_invalid_type("a string");
  eat();
  return parse_string_body();
}

std::optional<std::string> JsonCursor::read_optional_string() {
  auto c = skip_space();
  if (c == 'n') {
    eat();
    parse_ident("ull");
    return std::nullopt;
  }
  // read_string repeats the white space skip, which does nothing by now, and reports the end of
  // the input or a wrong type.
  return read_string();
}

bool JsonCursor::read_bool() {
  auto c = skip_space();
  if (!c) fail_ahead("EOF while parsing a value");
  if (*c == 't') {
    eat();
    parse_ident("rue");
    return true;
  }
  if (*c == 'f') {
    eat();
    parse_ident("alse");
    return false;
  }
  fail_invalid_type("a boolean");
}

template <typename Visit>
auto JsonCursor::read_number(std::string_view expected, Visit visit) -> decltype(visit(Number{})) {
  auto c = skip_space();
  if (!c) fail_ahead("EOF while parsing a value");
  if (*c != '-' && !is_digit(*c)) fail_invalid_type(expected);
  if (*c == '-') eat();
  Number n = parse_number(*c != '-');
  // The visitor checks range and type but knows no positions, so its errors are placed here, at
  // the last byte of the number.
  try {
    return visit(n);
  } catch (JsonCursorError& e) {
    place(e);
    throw;
  }
}

namespace {

[[noreturn]] void throw_float_found(double f, std::string_view expected) {
  throw JsonCursorError(invalid_type_reason("floating point `" + float_text(f) + "`", expected));
}

}  // namespace

std::int64_t JsonCursor::read_i64() {
  return read_number("i64", [](const Number& n) -> std::int64_t {
    switch (n.kind) {
      case Number::Kind::Unsigned:
        // Only the upper bound needs a test: 9223372036854775808 is refused, while its negative
        // arrives as Signed and fits. Forms such as `1.0`, `1e3` and `-0` arrive as Float and
        // count as the wrong type.
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          throw JsonCursorError(out_of_range_reason(std::to_string(n.u), "i64"));
        return static_cast<std::int64_t>(n.u);
      case Number::Kind::Signed: return n.i;
      case Number::Kind::Float: throw_float_found(n.f, "i64");
    }
    return 0;
  });
}

std::int32_t JsonCursor::read_i32() {
  return read_number("i32", [](const Number& n) -> std::int32_t {
    switch (n.kind) {
      case Number::Kind::Unsigned:
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
          throw JsonCursorError(out_of_range_reason(std::to_string(n.u), "i32"));
        return static_cast<std::int32_t>(n.u);
      case Number::Kind::Signed:
        // Signed numbers are negative, so they can only fall below the range, just as Unsigned
        // ones can only rise above it.
        if (n.i < std::numeric_limits<std::int32_t>::min())
          throw JsonCursorError(out_of_range_reason(std::to_string(n.i), "i32"));
        return static_cast<std::int32_t>(n.i);
      case Number::Kind::Float: throw_float_found(n.f, "i32");
    }
    return 0;
  });
}

double JsonCursor::read_f64() {
  return read_number("f64", [](const Number& n) -> double {
    switch (n.kind) {
      // Whole numbers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
      case Number::Kind::Unsigned: return static_cast<double>(n.u);
      case Number::Kind::Signed: return static_cast<double>(n.i);
      case Number::Kind::Float: return n.f;
    }
    return 0.0;
  });
}

// Moves to the next element and returns true, or returns false with the index still on `]`, which
// end_list consumes. The caller starts first at true and passes the same variable each time, since
// it decides whether a comma is due. In `[,1]` the comma is left for the element reader to refuse.
bool JsonCursor::next_list_element(bool& first) {
  auto c = skip_space();
  if (!c) fail_ahead("EOF while parsing a list");
  if (*c == ']') return false;
  if (*c == ',' && !first) {
    eat();
    c = skip_space();
    if (!c) fail_ahead("EOF while parsing a value");
    if (*c == ']') fail_ahead("trailing comma");
    return true;
  }
  if (!first) fail_ahead("expected `,` or `]`");
  first = false;
  return true;
}

// Expects the index after the last element wanted. An array record with more values than fields
// therefore fails here, at the first byte after the comma.
void JsonCursor::end_list() {
  auto c = skip_space();
  if (!c) fail_ahead("EOF while parsing a list");
  if (*c == ']') {
    eat();
    return;
  }
  if (*c == ',') {
    eat();
    if (skip_space() == ']') fail_ahead("trailing comma");
  }
  fail_ahead("trailing characters");
}

void JsonCursor::end_object() {
  auto c = skip_space();
  if (!c) fail_ahead("EOF while parsing an object");
  if (*c == '}') {
    eat();
    return;
  }
  fail_ahead(*c == ',' ? "trailing comma" : "trailing characters");
}

// Runs skip_value over each element, so the list is scanned once here and again when it is read.
// The index is restored on success and failure alike; a value that is not a list counts as 0.
size_t JsonCursor::peek_list_size() {
  size_t saved = i_;
  size_t n = 0;
  try {
    if (skip_space() == '[') {
      eat();
      bool first = true;
      while (next_list_element(first)) {
        skip_value();
        ++n;
      }
    }
  } catch (const JsonCursorError&) {
    n = 0;
  }
  i_ = saved;
  return n;
}

void JsonCursor::read_list(const std::function<void()>& element) {
  auto c = skip_space();
  if (!c) fail_ahead("EOF while parsing a value");
  if (*c != '[') fail_invalid_type("a sequence");
  eat();
  try {
    bool first = true;
    while (next_list_element(first)) element();
  } catch (JsonCursorError& e) {
    // The list's end is read before an unplaced error gets its position.
    try {
      // This only moves the index; a second fault met on the way is dropped so that the first one
      // is reported.
      end_list();
    } catch (JsonCursorError&) {
    }
    place(e);
    throw;
  }
  end_list();
}

void JsonCursor::read_record(const RecordShape& shape, const std::function<void(size_t)>& field) {
  auto c = skip_space();
  if (!c) fail_ahead("EOF while parsing a value");
  // An array is taken only when the shape sets min_array_len, which read_record_array then
  // dereferences without a test of its own.
  bool is_array = *c == '[' && shape.min_array_len;
  if (!is_array && *c != '{') fail_invalid_type("struct " + std::string(shape.type_name));
  eat();
  try {
    if (is_array) read_record_array(shape, field);
    else read_record_object(shape, field);
  } catch (JsonCursorError& e) {
    // A missing or repeated key is placed after the record's end is read.
    try {
      // After a missing key this eats the `}`, so `{"a":1}` lacking a key reports column 7. After
      // a repeated key it stops at the colon, so `{"a":1,"a":2}` reports column 10, the closing
      // quote of the second key.
      if (is_array) end_list();
      else end_object();
    } catch (JsonCursorError&) {
    }
    place(e);
    throw;
  }
  if (is_array) end_list();
  else end_object();
}

void JsonCursor::read_record_object(const RecordShape& shape,
                                    const std::function<void(size_t)>& field) {
  std::vector<bool> seen(shape.fields.size(), false);
  bool first = true;
  for (;;) {
    auto c = skip_space();
    if (!c) fail_ahead("EOF while parsing an object");
    if (*c == '}') break;
    if (*c == ',' && !first) {
      eat();
      c = skip_space();
    } else if (first) {
      first = false;
    } else {
      fail_ahead("expected `,` or `}`");
    }
    if (!c) fail_ahead("EOF while parsing a value");
    // An empty object has left the loop above, so a `}` here can only follow a comma.
    if (*c == '}') fail_ahead("trailing comma");
    if (*c != '"') fail_ahead("key must be a string");
    eat();
    std::string key = parse_string_body();
    const size_t index = shape.index_of(key);
    // index_of yields the field count for an unknown key, so the bound check must come before seen
    // is indexed. Unknown keys are not recorded and may repeat.
    if (index < shape.fields.size() && seen[index]) throw JsonCursorError(duplicate_field_reason(key));
    auto colon = skip_space();
    if (!colon) fail_ahead("EOF while parsing an object");
    if (*colon != ':') fail_ahead("expected `:`");
    eat();
    if (index == shape.fields.size()) {
      skip_value();
    } else {
      seen[index] = true;
      field(index);
    }
  }
  if (auto missing = shape.missing_reason(seen)) throw JsonCursorError(*missing);
}

void JsonCursor::read_record_array(const RecordShape& shape,
                                   const std::function<void(size_t)>& field) {
  bool first = true;
  for (size_t k = 0; k < shape.fields.size(); ++k) {
    if (!next_list_element(first)) {
      // With three fields and a minimum of 2, `[x]` fails with a length of 1, while `[x,y]`
      // returns and field(2) is not called, leaving that member as the caller set it.
      if (k < *shape.min_array_len) throw JsonCursorError(shape.invalid_length_reason(k));
      return;
    }
    field(k);
  }
}

// Follows the grammar of parse_number after any minus sign but converts nothing, so a skipped
// 1e400 passes. At the end of the input the 0 stands in for a digit and fails as an invalid
// number.
void JsonCursor::skip_number() {
  unsigned char first = 0;
  if (i_ < s_.size()) first = static_cast<unsigned char>(s_[i_++]);
  if (first == '0') {
    if (peek() && is_digit(*peek())) fail_ahead("invalid number");
  } else if (first >= '1' && first <= '9') {
    while (peek() && is_digit(*peek())) eat();
  } else {
    fail_here("invalid number");
  }
  if (peek() == '.') {
    eat();
    size_t digits = i_;
    while (peek() && is_digit(*peek())) eat();
    if (i_ == digits) fail_ahead("invalid number");
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    if (peek() == '+' || peek() == '-') eat();
    unsigned char d = 0;
    if (i_ < s_.size()) d = static_cast<unsigned char>(s_[i_++]);
    if (!is_digit(d)) fail_here("invalid number");
    while (peek() && is_digit(*peek())) eat();
  }
}

void JsonCursor::skip_string_body() {
  std::string scratch;
  for (;;) {
    while (i_ < s_.size() && !needs_escape(static_cast<unsigned char>(s_[i_]))) ++i_;
    if (i_ == s_.size()) fail_here("EOF while parsing a string");
    char c = s_[i_];
    if (c == '"') {
      ++i_;
      return;
    }
    if (c != '\\') fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    ++i_;
    scratch.clear();
    // Escapes are decoded only to check them, surrogate pairs included. Clearing scratch each time
    // keeps it to one character however long the string is.
    parse_escape(scratch);
  }
}

// Skips one well-formed value of any shape without building it; nesting is
// tracked on a heap stack, so depth costs no call stack.
void JsonCursor::skip_value() {
  // enclosing holds the bracket of the container being filled, and outer those around it. In
  // `{"a":[1]}` the `[` pushes `{` onto outer; after the 1, `]` closes the list and pops `{`, then
  // `}` finds outer empty and the value is complete.
  std::vector<char> outer;
  std::optional<char> enclosing;
  for (;;) {
    auto c = skip_space();
    if (!c) fail_ahead("EOF while parsing a value");
    std::optional<char> opened;
    switch (*c) {
      case 'n': eat(); parse_ident("ull"); break;
      case 't': eat(); parse_ident("rue"); break;
      case 'f': eat(); parse_ident("alse"); break;
      case '-': eat(); skip_number(); break;
      case '"': eat(); skip_string_body(); break;
      case '[':
      case '{':
        if (enclosing) outer.push_back(*enclosing);
        enclosing.reset();
        eat();
        opened = static_cast<char>(*c);
        break;
      default:
        if (!is_digit(*c)) fail_ahead("expected value");
        skip_number();
    }
    bool accept_comma;
    char frame;
    if (opened) {
      // Right after an opening bracket a comma is wrong but an immediate close is fine; after a
      // finished value it is either a comma or a close.
      accept_comma = false;
      frame = *opened;
    } else if (enclosing) {
      accept_comma = true;
      frame = *enclosing;
      enclosing.reset();
    } else if (!outer.empty()) {
      accept_comma = true;
      frame = outer.back();
      outer.pop_back();
    } else {
      return;
    }
    // Repeats because one value may end several containers in a row, as in `[[[1]]]`. It leaves on
    // a comma or at the first item of a newly opened container.
    for (;;) {
      auto d = skip_space();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      bool closes = (d == ']' && frame == '[') || (d == '}' && frame == '{');
      if (!closes) {
        if (!d) fail_ahead(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
        if (accept_comma) fail_ahead(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        break;
      }
      eat();
      if (outer.empty()) return;
      frame = outer.back();
      outer.pop_back();
      accept_comma = true;
    }
    // In an object the key and colon are consumed here, so the outer loop starts at a value in
    // both kinds of container.
    if (frame == '{') {
      auto d = skip_space();
      if (!d) fail_ahead("EOF while parsing an object");
      if (*d != '"') fail_ahead("key must be a string");
      eat();
      skip_string_body();
      d = skip_space();
      if (!d) fail_ahead("EOF while parsing an object");
      if (*d != ':') fail_ahead("expected `:`");
      eat();
    }
    enclosing = frame;
  }
}

void JsonCursor::finish() {
  if (skip_space()) fail_ahead("trailing characters");
}

}  // namespace kv
