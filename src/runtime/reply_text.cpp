#include "src/runtime/reply_text.hpp"

namespace kv {
namespace {

// Json::dump() returns a string of its own, which would then be copied into
// the envelope; the serializer behind it can append to ours instead.
void append_json(std::string& out, const Json& value) {
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(out),
                                            ' ', Json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}

}  // namespace

std::string ok_reply_text(const Json& value) {
  std::string text = "{\"ok\":";
  append_json(text, value);
  text += '}';
  return text;
}

std::string ok_reply_from_text(std::string value_text) {
  value_text.insert(0, "{\"ok\":");
  value_text += '}';
  return value_text;
}

std::string error_reply_text(const std::string& text) {
  std::string out = "{\"error\":";
  append_json(out, Json(text));
  out += '}';
  return out;
}

}  // namespace kv
