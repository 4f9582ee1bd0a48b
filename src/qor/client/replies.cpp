/*
 * Reads the text of an account reply into a plain struct and reports text that cannot be read as
 * one kind of error. Each record reader lists its keys with a required flag for each and passes a
 * callback that stores the value for a key's index. The cursor drives the callback, so an optional
 * key that is absent leaves the struct's default in place.
 */
#include "src/qor/client/replies.hpp"

#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

[[noreturn]] void unreadable(const std::string& reason) {
  throw QorError::network("响应解析失败: " + reason);
}

}  // namespace

void read_reply_record(std::string_view text, const RecordShape& shape,
                       const std::function<void(JsonCursor&, size_t)>& field) {
  try {
    JsonCursor cursor(text);
    // The index is the key's place in the shape's list; the callback must read the value through
    // this same cursor.
    cursor.read_record(shape, [&](size_t index) { field(cursor, index); });
    cursor.finish();
  } catch (const JsonCursorError& e) {
    unreadable(e.what());
  }
}

RegisterResponse read_register_response(std::string_view text) {
  RegisterResponse reply;
  read_reply_record(text, {"RegisterResponse", {"expires_in"}, {true}},
                    [&](JsonCursor& c, size_t) { reply.expires_in = c.read_i64(); });
  return reply;
}

SaltsResponse read_salts_response(std::string_view text) {
  SaltsResponse reply;
  // The false flag belongs to e2e, so a reply with just the two salts is accepted.
  read_reply_record(text, {"SaltsResponse", {"salt1", "salt2", "e2e"}, {true, true, false}},
                    [&](JsonCursor& c, size_t i) {
                      if (i == 0) reply.salt1 = c.read_string();
                      else if (i == 1) reply.salt2 = c.read_string();
                      else reply.e2e = c.read_bool();
                    });
  return reply;
}

LoginResponse read_login_response(std::string_view text) {
  LoginResponse reply;
  read_reply_record(
      text,
      {"LoginResponse",
       {"access_token", "expires_in", "refresh_token", "wrapped_dek_kek", "e2e"},
       {true, true, true, false, false}},
      [&](JsonCursor& c, size_t i) {
        // The cases follow the order of the key list above and must change with it.
        switch (i) {
          case 0: reply.access_token = c.read_string(); break;
          case 1: reply.expires_in = c.read_i64(); break;
          case 2: reply.refresh_token = c.read_string(); break;
          case 3: reply.wrapped_dek_kek = c.read_optional_string(); break;
          default: reply.e2e = c.read_bool(); break;
        }
      });
  return reply;
}

Json read_any_reply(std::string_view text) {
  try {
    return parse_json(text);
  } catch (const JsonReadError& e) {
    // parse_json reports through its own exception type, hence a separate translation to the same
    // error.
    unreadable(e.what());
  }
}

}  // namespace kv::qor
