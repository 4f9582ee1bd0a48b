#pragma once
// The account service's replies, read strictly: a key the record lists is
// required unless said otherwise, given once and of its own JSON type; keys
// it does not list are skipped; nothing but white space may follow the
// value. A reply that breaks a rule fails as
// QorError::network("响应解析失败: " + the reader's description).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/json.hpp"
#include "src/formats/json_cursor.hpp"

namespace kv::qor {

// POST /auth/register
struct RegisterResponse {
  std::int64_t expires_in = 0;
};

// GET /auth/salts
struct SaltsResponse {
  std::string salt1;
  std::string salt2;
  bool e2e = true;  // absent: true
};

// POST /auth/login
struct LoginResponse {
  std::string access_token;
  std::int64_t expires_in = 0;
  std::string refresh_token;
  std::optional<std::string> wrapped_dek_kek;  // absent or null: none
  bool e2e = true;                             // absent: true; null refused
};

RegisterResponse read_register_response(std::string_view text);
SaltsResponse read_salts_response(std::string_view text);
LoginResponse read_login_response(std::string_view text);
// A reply of any shape (the refresh and the data-key upload).
Json read_any_reply(std::string_view text);

// For readers of further records: reads one record of `shape` from `text`,
// `field` reading the value of each listed key it meets, checks that only
// white space follows, and turns a reader's failure into the Network error
// above.
void read_reply_record(std::string_view text, const RecordShape& shape,
                       const std::function<void(JsonCursor&, size_t)>& field);

}  // namespace kv::qor
