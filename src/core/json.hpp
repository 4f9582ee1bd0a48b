#pragma once
// The one strict JSON reader of every JSON input: no conversion between JSON
// types, a record is an object (an array only where its format says so), the
// first missing required key named, and duplicate keys refused where a
// format asks for it. This is its core: the record shapes, the rules and the
// words of their reasons, and the reading of a parsed tree, which command
// arguments, manifests and service replies take. The streaming form of the
// same reader (src/formats/json_cursor.hpp) reads large documents and the
// files whose faults are reported by place on top of this core.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Records keep their keys in declared order when written.
using Json = nlohmann::ordered_json;

// A reading failure; what() is the reason in the reader's words.
class JsonReadError : public std::runtime_error {
 public:
  explicit JsonReadError(const std::string& reason) : std::runtime_error(reason) {}
};

// Parses text; with reject_duplicates a repeated key in one object fails.
Json parse_json(std::string_view text, bool reject_duplicates = false);

// A member by its path from the top object: member names, "[]" for every
// element of an array, "[0]" for its first element only. Every member name
// on the way counts too: {"choices", "[]", "message"} covers "choices".
using JsonPath = std::vector<std::string_view>;

// Parses a reply of which only the members on `read` are looked at. Those
// must come once in their object, or the answer would silently be whichever
// copy came last; any other member may repeat (some providers repeat their
// bookkeeping, such as "usage") and is passed over like any unknown member.
Json parse_json_reading(std::string_view text, const std::vector<JsonPath>& read);

// The reasons the readers give, in the same words whichever reads.
std::string duplicate_field_reason(std::string_view key);
// "invalid type: <found>, expected <expected>"
std::string invalid_type_reason(std::string_view found, std::string_view expected);
// "invalid value: integer `<integer>`, expected <expected>": out of its range.
std::string out_of_range_reason(std::string_view integer, std::string_view expected);

// "string \"x\"", "integer `5`", "null" ... as used in reasons.
std::string describe_json(const Json& v);
[[noreturn]] void throw_invalid_type(const Json& v, std::string_view expected);

// Field rules. Each fails with JsonReadError when the value is not of its kind.
std::string read_text(const Json& v);
std::optional<std::string> read_optional_text(const Json* v);  // nullptr or null: absent
bool read_bool(const Json& v);
std::int64_t read_i64(const Json& v);
std::uint64_t read_u64(const Json& v);
double read_f64(const Json& v);
// A text that must be one of `variants` (also accepted: {"variant": null}
// when allow_tagged_object is set).
std::string read_variant(const Json& v, const std::vector<std::string_view>& variants,
                         bool allow_tagged_object = false);

// Walks a record given as an object (keys matched exactly; unknown keys
// ignored) or, only where its format says so, as an array (elements are the
// fields in declared order). `visit(index, value)` reads each given field;
// afterwards the first required field that was not given fails as missing.
// Any other value, an array included unless allowed, is of the wrong type.
struct RecordShape {
  std::string_view type_name;                  // "CreateTaskInput"
  std::vector<std::string_view> fields;        // JSON keys in declared order
  std::vector<bool> required;                  // same length as fields
  // Set where the format also takes the array form: how many elements such
  // an array holds at least (trailing optional fields may be left off).
  std::optional<size_t> min_array_len = std::nullopt;

  // The index of the field `key` names (matched exactly); fields.size() for
  // a key the record does not read.
  size_t index_of(std::string_view key) const;
  // "missing field `<key>`" for the first required field not `given`;
  // nothing when every one is.
  std::optional<std::string> missing_reason(const std::vector<bool>& given) const;
  // The array form held `length` elements, too few or too many.
  std::string invalid_length_reason(size_t length) const;
};
void read_record(const Json& v, const RecordShape& shape,
                 const std::function<void(size_t index, const Json& value)>& visit);

}  // namespace kv
