/*
 * Builds the two texts an error carries. display_of makes the user's sentence from the kind,
 * detail and code; page_text picks what the base class receives, which is that sentence or, for a
 * State error with a dotted key, the bare detail.
 */
#include "src/qor/errors/qor_error.hpp"

namespace kv::qor {
namespace {

std::string display_of(QorError::Kind kind, const std::string& detail, const std::string& code) {
  using Kind = QorError::Kind;
  switch (kind) {
    case Kind::Crypto: return "加密失败: " + detail;
    case Kind::Api: return "API 错误 [" + code + "] " + detail;
    case Kind::Network: return "网络错误: " + detail;
    case Kind::State: return "状态错误: " + detail;
    case Kind::NotLoggedIn: return "尚未登录";
    case Kind::StateFile: return "状态文件读写失败: " + detail;
    case Kind::NicknameTooLong: return "昵称过长（最多 32 个字符）";
    case Kind::AvatarTooLarge: return "头像图片过大（最多 500KB）";
    case Kind::SoulNoteEmpty: return "寄语内容不能为空";
    case Kind::SoulNoteTooLong: return "寄语过长（最多 60 个英文字符宽，中文按 2 个计）";
    case Kind::SoulNotesNeedOne: return "至少需要一条寄语才能开启";
    case Kind::InvalidInterval: return "无效的切换时间";
  }
  // Reached only for a value outside the enumerators; each listed kind returns inside the switch.
  return detail;
}

std::string page_text(QorError::Kind kind, const std::string& detail, const std::string& display) {
  // The whole detail goes out, including text after the key: "webdav.invalid_url: x" is sent as it
  // is, while "尚未登录" has no key and keeps the prefix.
  if (kind == QorError::Kind::State && is_dotted_key(detail)) return detail;
  return display;
}

bool is_key_part(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

// The base is initialised first, while the parameters are still intact. display_ reads the members
// because the parameters have been moved from by then, so it must stay declared after them.
QorError::QorError(Kind kind, std::string detail, std::string code)
    : CommandError(page_text(kind, detail, display_of(kind, detail, code))),
      kind_(kind),
      detail_(std::move(detail)),
      code_(std::move(code)),
      display_(display_of(kind_, detail_, code_)) {}

QorError QorError::api(const std::string& code, const std::string& message) {
  return {Kind::Api, message, code};
}

bool is_dotted_key(std::string_view text) {
  std::string_view key = text;
  // Only the text before the first ": " is tested, so the detail may hold any characters.
  if (size_t detail = text.find(": "); detail != std::string_view::npos) key = text.substr(0, detail);
  size_t dot = key.find('.');
  if (dot == std::string_view::npos) return false;
  // The split is at the first dot and a part may not contain one, so "a.b.c" fails on "b.c"; "a."
  // fails on its empty second part.
  return is_key_part(key.substr(0, dot)) && is_key_part(key.substr(dot + 1));
}

}  // namespace kv::qor
