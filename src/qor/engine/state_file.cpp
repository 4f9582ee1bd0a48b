/*
 * Converts the session record to and from its JSON file. Both directions walk the same key table
 * by index, with text_field mapping an index to its member and is_secret marking the ones to seal.
 * Reading checks size, UTF-8, structure and server address in turn before unsealing anything.
 * Writing builds the whole text first, then makes the file private and replaces it, so a failure
 * to seal leaves the old file untouched.
 */
#include "src/qor/engine/state_file.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "src/core/files.hpp"
#include "src/core/json.hpp"
#include "src/core/utf8.hpp"
#include "src/formats/json_cursor.hpp"
#include "src/qor/engine/server_address.hpp"
#include "src/qor/errors/qor_error.hpp"
#include "src/secrets/sealing.hpp"

namespace kv::qor {
namespace {

namespace fs = std::filesystem;

// The position is the link to the record: text_field and is_secret use the same numbers, so a key
// that is added or moved must be changed in all three, along with the loops that stop at 9.
constexpr std::array<std::string_view, 10> kKeys = {
    "serverUrl", "email",         "deviceId",    "salt1",        "salt2",
    "authKey",   "wrappedDekKek", "accessToken", "refreshToken", "e2e"};

std::string* text_field(QorState& s, size_t index) {
  std::string* fields[] = {&s.server_url,  &s.email,           &s.device_id,
                           &s.salt1,       &s.salt2,           &s.auth_key,
                           &s.wrapped_dek_kek, &s.access_token, &s.refresh_token};
  return index < 9 ? fields[index] : nullptr;
}

// These are authKey, accessToken and refreshToken.
bool is_secret(size_t index) { return index == 5 || index == 7 || index == 8; }

std::string unsealed(const std::string& stored) {
  if (stored.empty()) return stored;
  // A secret that cannot be opened becomes empty. If that is the login proof or access token,
  // signed_in() turns false while the e-mail stays.
  return unseal_secret(stored).value_or(std::string());
}

// An empty value stays empty in the file, so "none" is stored without sealing.
std::string sealed(const std::string& plain) { return plain.empty() ? plain : seal_secret(plain); }

// A new session file is made private before anything goes into it, and an
// older one that others could read is made private first, so the text that
// replaces it is never readable by others, not even for a moment.
void make_private(const fs::path& path) {
  try {
    files::create_new_file(path, 0600);
    return;
  } catch (const files::FileError& e) {
    // An existing file is the expected case after the first save and only needs its mode
    // corrected; other errors go to the caller.
    if (e.code() != EEXIST) throw;
  }
  if (::chmod(path.c_str(), 0600) != 0) throw files::FileError(errno, path);
}

}  // namespace

QorState parse_state_text(std::string_view text) {
  QorState state;
  state.e2e = true;  // a file without the key is an account from before the choice existed
  JsonCursor cursor(text);
  RecordShape shape{"QorState", {kKeys.begin(), kKeys.end()}, std::vector<bool>(kKeys.size(), false)};
  cursor.read_record(shape, [&](size_t index) {
    // Indexes 0 to 8 are texts; for 9, e2e, text_field returns null and a boolean is read.
    if (std::string* field = text_field(state, index)) *field = cursor.read_string();
    else state.e2e = cursor.read_bool();
  });
  // Refuses anything but white space after the object.
  cursor.finish();
  return state;
}

QorState read_state_file(const fs::path& path) {
  std::error_code ec;
  // The empty record has e2e false, unlike a parsed file that lacks the key.
  if (!fs::exists(path, ec)) return QorState{};
  std::string text;
  try {
    text = files::read_file(path, kStateFileLimit);
  } catch (const files::FileError& e) {
    throw QorError::state_file(std::string("读取会话状态失败: ") + e.what());
  }
  if (!utf8::is_valid(text))
    throw QorError::state_file("读取会话状态失败: stream did not contain valid UTF-8");
  QorState state;
  try {
    state = parse_state_text(text);
  } catch (const JsonCursorError& e) {
    throw QorError::state_file(std::string("会话状态解析失败: ") + e.what());
  }
  // Checked before the secrets are opened, so a refused address never ends up in a record with
  // usable tokens.
  if (auto problem = server_address_problem(state.server_url))
    throw QorError::state_file("会话状态解析失败: " + *problem);
  for (size_t i = 0; i < 9; ++i)
    if (is_secret(i)) *text_field(state, i) = unsealed(*text_field(state, i));
  return state;
}

void write_state_file(const QorState& state, const fs::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // For a bare file name no folder is created and ec stays clear.
  if (ec) throw QorError::state_file("创建数据目录失败: " + ec.message());
  std::string text;
  try {
    // text_field hands out writable pointers, so it needs a copy that is not const.
    QorState copy = state;
    Json out = Json::object();
    for (size_t i = 0; i < 9; ++i) {
      const std::string& value = *text_field(copy, i);
      out[std::string(kKeys[i])] = is_secret(i) ? sealed(value) : value;
    }
    out["e2e"] = state.e2e;
    text = out.dump(2);
  } catch (const std::exception& e) {
    throw QorError::state_file(std::string("会话状态序列化失败: ") + e.what());
  }
  try {
    make_private(path);
    files::replace_file(path, text);
  } catch (const files::FileError& e) {
    throw QorError::state_file(std::string("写入会话状态失败: ") + e.what());
  }
}

}  // namespace kv::qor
