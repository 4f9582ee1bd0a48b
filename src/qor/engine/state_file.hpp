#pragma once
// The session file "qor-state.json": the session record as a pretty-printed
// JSON object with its ten keys in a fixed order, the login proof and the two
// tokens sealed by the secrets module, mode 0600, replaced atomically.
//
// Reading is strict: one JSON object and nothing after it but white space, a
// known key given twice, a text key holding anything but a string, or a
// server address the session may not use all refuse the whole file. Keys the
// record does not know are skipped (and dropped at the next save); a missing
// text key reads as empty, a missing `e2e` as true. A plain secret written
// earlier reads as itself; a sealed one that cannot be opened reads as empty.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "src/qor/engine/qor_state.hpp"

namespace kv::qor {

inline constexpr char kStateFileName[] = "qor-state.json";

// A session file larger than this is refused unread: the record is a few
// hundred bytes, so such a file is not one this program wrote.
inline constexpr size_t kStateFileLimit = size_t{1} << 20;

// No file (or one that cannot even be looked at) gives the empty session.
// Throws QorError::state_file: "读取会话状态失败: ..." for a file that
// cannot be read (a named pipe, a device or a folder in its place, one over
// kStateFileLimit) or is not UTF-8, "会话状态解析失败: ..." for one that
// does not parse as the record.
QorState read_state_file(const std::filesystem::path& path);

// Creates the folder when it is missing, then replaces the file with the
// whole record. Throws QorError::state_file: "创建数据目录失败: ...",
// "会话状态序列化失败: ..." (no key to seal with), "写入会话状态失败: ...".
void write_state_file(const QorState& state, const std::filesystem::path& path);

// The record parsed from the file's text, secrets as stored (not unsealed).
QorState parse_state_text(std::string_view text);

}  // namespace kv::qor
