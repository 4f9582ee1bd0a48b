/*
 * Parses JSON text, optionally refusing repeated members, and converts parsed values to C++ ones
 * with uniform error texts. Both parse functions go through parse_checked, which follows the
 * parser's events with a stack of Frames and asks a predicate whether the current member must be
 * unique. The readers check a value's type before converting it and throw JsonReadError on a
 * mismatch. read_record maps an object or an array onto the field indexes of a RecordShape and
 * leaves the conversion to its visitor.
 */
#include "src/core/json.hpp"

#include <limits>
#include <set>

namespace kv {

namespace {

// One open object or array while a text is parsed, for the rule on
// repeated keys.
struct Frame {
  bool array = false;
  std::string member;          // objects: the member now being read
  std::size_t elements = 0;    // arrays: elements begun so far
  std::set<std::string> seen;  // objects: members under the rule met so far
};

using Frames = std::vector<Frame>;

bool step_matches(std::string_view step, const Frame& frame) {
  if (!frame.array) return step == frame.member;
  // elements is raised as an element begins, so it is 1 throughout the first element: "[0]"
  // matches there alone, while "[]" matches in each.
  return step == "[]" || (step == "[0]" && frame.elements == 1);
}

// Whether the member just named in the innermost object lies on a read path.
bool on_read_path(const Frames& frames, const std::vector<JsonPath>& read) {
  for (const JsonPath& path : read) {
    // The frames need only match the start of a path. For the path a, [], b both the outer member
    // a and a member b inside an element count; a member c beside b does not, nor does anything
    // deeper than b.
    if (frames.size() > path.size()) continue;
    bool match = true;
    for (std::size_t i = 0; match && i < frames.size(); ++i) match = step_matches(path[i], frames[i]);
    if (match) return true;
  }
  return false;
}

// Parses `text`. With a rule, a member named twice in one object fails where
// `must_be_unique(frames)` holds for it (the innermost frame names it).
Json parse_checked(std::string_view text, const std::function<bool(const Frames&)>& must_be_unique) {
  Frames frames;
  std::optional<std::string> duplicate;
  auto begin_value = [&] {
    if (!frames.empty() && frames.back().array) ++frames.back().elements;
  };
  auto track = [&](int, Json::parse_event_t event, Json& parsed) {
    if (!must_be_unique) return true;
    switch (event) {
      case Json::parse_event_t::object_start:
        // Counts in the enclosing array, so it must come before the new frame is pushed.
        begin_value();
        frames.push_back({});
        break;
      case Json::parse_event_t::array_start:
        begin_value();
        frames.emplace_back().array = true;
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end: frames.pop_back(); break;
      case Json::parse_event_t::key: {
        Frame& object = frames.back();
        object.member = parsed.get<std::string>();
        // Only the first repeat is kept, and parsing goes on: the error is raised after the parse,
        // so a syntax error later in the text is reported instead. Members outside the rule never
        // enter seen.
        if (!duplicate && must_be_unique(frames) && !object.seen.insert(object.member).second)
          duplicate = object.member;
        break;
      }
      case Json::parse_event_t::value: begin_value(); break;
    }
    return true;
  };
  Json out;
  try {
    out = Json::parse(text.begin(), text.end(), track);
  } catch (const Json::parse_error& e) {
    throw JsonReadError(e.what());
  }
  if (duplicate) throw JsonReadError(duplicate_field_reason(*duplicate));
  return out;
}

}  // namespace

Json parse_json(std::string_view text, bool reject_duplicates) {
  if (!reject_duplicates) return parse_checked(text, nullptr);
  return parse_checked(text, [](const Frames&) { return true; });
}

Json parse_json_reading(std::string_view text, const std::vector<JsonPath>& read) {
  return parse_checked(text, [&](const Frames& frames) { return on_read_path(frames, read); });
}

std::string duplicate_field_reason(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string invalid_type_reason(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string out_of_range_reason(std::string_view integer, std::string_view expected) {
  return "invalid value: integer `" + std::string(integer) + "`, expected " + std::string(expected);
}

std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::array: return "a sequence";
    case Json::value_t::object: return "a map";
    default: return "a value";
  }
}

void throw_invalid_type(const Json& v, std::string_view expected) {
  // read_u64 and read_variant end in this call without a return, so it must always throw.
  throw JsonReadError(invalid_type_reason(describe_json(v), expected));
}

std::string read_text(const Json& v) {
  if (!v.is_string()) throw_invalid_type(v, "a string");
  return v.get<std::string>();
}

std::optional<std::string> read_optional_text(const Json* v) {
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw_invalid_type(*v, "a string");
  return v->get<std::string>();
}

bool read_bool(const Json& v) {
  if (!v.is_boolean()) throw_invalid_type(v, "a boolean");
  return v.get<bool>();
}

std::int64_t read_i64(const Json& v) {
  // Tested first because is_number_integer also holds for unsigned values, and a plain conversion
  // would wrap 9223372036854775808 to a negative number.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw JsonReadError(out_of_range_reason(v.dump(), "i64"));
    return static_cast<std::int64_t>(u);
  }
  if (!v.is_number_integer()) throw_invalid_type(v, "i64");
  return v.get<std::int64_t>();
}

std::uint64_t read_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // The parser stores integers without a minus sign as unsigned, so a signed one from a text is a
  // value like -1: a range error, not a type error.
  if (v.is_number_integer())
    throw JsonReadError(out_of_range_reason(v.dump(), "u64"));
  throw_invalid_type(v, "u64");
}

double read_f64(const Json& v) {
  if (!v.is_number()) throw_invalid_type(v, "f64");
  return v.get<double>();
}

std::string read_variant(const Json& v, const std::vector<std::string_view>& variants,
                         bool allow_tagged_object) {
  std::string expected;
  for (size_t i = 0; i < variants.size(); ++i)
    expected += (i ? ", `" : "`") + std::string(variants[i]) + "`";
  auto check = [&](const std::string& name) {
    for (auto candidate : variants)
      if (candidate == name) return name;
    throw JsonReadError("unknown variant `" + name + "`, expected one of " + expected);
  };
  if (v.is_string()) return check(v.get<std::string>());
  if (allow_tagged_object && v.is_object() && v.size() == 1) {
    auto it = v.begin();
    // The tag is checked before its value, so {"x": 1} with an unknown x reports the variant, not
    // the 1. A known name passes only with null, as in {"a": null}.
    std::string name = check(it.key());
    if (!it.value().is_null()) throw_invalid_type(it.value(), "unit variant");
    return name;
  }
  throw_invalid_type(v, "enum");
}

size_t RecordShape::index_of(std::string_view key) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == key) return i;
  // One past the last index means not found; read_record tests for it.
  return fields.size();
}

std::optional<std::string> RecordShape::missing_reason(const std::vector<bool>& given) const {
  // required and given must be as long as fields. The first gap in shape order is reported,
  // whatever the order in the text.
  for (size_t i = 0; i < fields.size(); ++i)
    if (required[i] && !given[i]) return "missing field `" + std::string(fields[i]) + "`";
  return std::nullopt;
}

std::string RecordShape::invalid_length_reason(size_t length) const {
  return "invalid length " + std::to_string(length) + ", expected struct " + std::string(type_name) +
         " with " + std::to_string(fields.size()) + " elements";
}

void read_record(const Json& v, const RecordShape& shape,
                 const std::function<void(size_t, const Json&)>& visit) {
  std::vector<bool> given(shape.fields.size(), false);
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      const size_t i = shape.index_of(it.key());
      if (i == shape.fields.size()) continue;
      // Runs before the check for missing fields, so a visitor may already have stored values when
      // read_record throws, and a bad value is reported ahead of a missing field.
      visit(i, it.value());
      given[i] = true;
    }
    if (auto missing = shape.missing_reason(given)) throw JsonReadError(*missing);
    return;
  }
  if (v.is_array() && shape.min_array_len) {
    // With three fields and a minimum of 2, lengths 2 and 3 pass; [5, 6] visits indexes 0 and 1
    // and leaves 2 unvisited. The required flags are not consulted for an array.
    if (v.size() < *shape.min_array_len || v.size() > shape.fields.size())
      throw JsonReadError(shape.invalid_length_reason(v.size()));
    for (size_t i = 0; i < v.size(); ++i) visit(i, v[i]);
    return;
  }
  throw_invalid_type(v, "struct " + std::string(shape.type_name));
}

}  // namespace kv
