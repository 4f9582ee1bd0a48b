#include "src/core/json.hpp"

#include <limits>
#include <set>

namespace kv {

Json parse_json(std::string_view text, bool reject_duplicates) {
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> duplicate;
  auto track = [&](int, Json::parse_event_t event, Json& parsed) {
    if (!reject_duplicates) return true;
    switch (event) {
      case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case Json::parse_event_t::object_end: open_objects.pop_back(); break;
      case Json::parse_event_t::key:
        if (!open_objects.back().insert(parsed.get<std::string>()).second && !duplicate)
          duplicate = parsed.get<std::string>();
        break;
      default: break;
    }
    return true;
  };
  Json out;
  try {
    out = Json::parse(text.begin(), text.end(), track);
  } catch (const Json::parse_error& e) {
    throw JsonReadError(e.what());
  }
  if (duplicate) throw JsonReadError("duplicate field `" + *duplicate + "`");
  return out;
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
  throw JsonReadError("invalid type: " + describe_json(v) + ", expected " + std::string(expected));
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
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw JsonReadError("invalid value: integer `" + v.dump() + "`, expected i64");
    return static_cast<std::int64_t>(u);
  }
  if (!v.is_number_integer()) throw_invalid_type(v, "i64");
  return v.get<std::int64_t>();
}

std::uint64_t read_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer())
    throw JsonReadError("invalid value: integer `" + v.dump() + "`, expected u64");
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
    std::string name = check(it.key());
    if (!it.value().is_null()) throw_invalid_type(it.value(), "unit variant");
    return name;
  }
  throw_invalid_type(v, "enum");
}

void read_record(const Json& v, const RecordShape& shape,
                 const std::function<void(size_t, const Json&)>& visit) {
  std::vector<bool> given(shape.fields.size(), false);
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (size_t i = 0; i < shape.fields.size(); ++i) {
        if (it.key() == shape.fields[i]) {
          visit(i, it.value());
          given[i] = true;
          break;
        }
      }
    }
    for (size_t i = 0; i < shape.fields.size(); ++i)
      if (shape.required[i] && !given[i])
        throw JsonReadError("missing field `" + std::string(shape.fields[i]) + "`");
    return;
  }
  if (v.is_array() && shape.min_array_len) {
    if (v.size() < *shape.min_array_len || v.size() > shape.fields.size()) {
      throw JsonReadError("invalid length " + std::to_string(v.size()) + ", expected struct " +
                          std::string(shape.type_name) + " with " +
                          std::to_string(shape.fields.size()) + " elements");
    }
    for (size_t i = 0; i < v.size(); ++i) visit(i, v[i]);
    return;
  }
  throw_invalid_type(v, "struct " + std::string(shape.type_name));
}

}  // namespace kv
