/*
 * Produces the two texts that identify this installation. The label is built from the host name
 * and the os-release file, with each fact failing separately to an empty text that device_label
 * then fills in. The id comes from memory, then from its file, then from a new UUID, and the mutex
 * makes simultaneous first calls agree on one id.
 */
#include "src/qor/engine/device_identity.hpp"

#include <unistd.h>

#include <sstream>
#include <system_error>

#include "src/core/files.hpp"
#include "src/core/text.hpp"
#include "src/core/utf8.hpp"
#include "src/core/uuid.hpp"

namespace kv::qor {
namespace {

constexpr size_t kHostChars = 40;
constexpr size_t kSystemChars = 60;

// A value of os-release: quoted with " or ', or bare; backslash escapes
// inside double quotes.
std::string unquote(std::string_view value) {
  // The size check keeps a lone quote from counting as both ends. Inside double quotes a backslash
  // is dropped and the next character kept, so "a\"b" gives a"b.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    const char quote = value.front();
    value = value.substr(1, value.size() - 2);
    if (quote == '\'') return std::string(value);
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      out += value[i];
    }
    return out;
  }
  return std::string(value);
}

std::string pretty_name(const std::filesystem::path& os_release) {
  std::string text;
  try {
    text = files::read_file(os_release);
  } catch (const files::FileError&) {
    return {};
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) return unquote(line.substr(12));
  }
  return {};
}

std::string part(const std::string& text, size_t chars) {
  // Decoding comes first so the limit counts characters and not bytes; trimming before the cut
  // keeps leading blanks from using it up.
  return utf8::first_chars(trim_unicode(utf8::decode_lossy(text)), chars);
}

bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    // Only lower-case hex passes, and the length must be exactly 36, so a stored id followed by a
    // newline is replaced.
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

DeviceFacts read_device_facts(const std::filesystem::path& os_release) {
  DeviceFacts facts;
  char host[256] = {};
  // The last byte is never offered to gethostname, so a cut-off name still ends in a zero.
  if (::gethostname(host, sizeof host - 1) == 0) facts.host_name = host;
  facts.os_name = pretty_name(os_release);
  return facts;
}

std::string device_label(const DeviceFacts& facts) {
  std::string host = part(facts.host_name, kHostChars);
  std::string system = part(facts.os_name, kSystemChars);
  if (host.empty() && system.empty()) return "Kelvarion 桌面端";
  if (host.empty()) host = "Linux";
  if (system.empty()) system = "Linux";
  return host + " \u00b7 " + system;
}

std::string DeviceId::get() {
  std::lock_guard lock(mutex_);
  if (id_) return *id_;
  try {
    std::string stored = files::read_file(file_);
    if (is_uuid(stored)) return *(id_ = stored);
  } catch (const files::FileError&) {
  }
  // Set before the write, so later calls return this id even if saving fails.
  id_ = new_uuid_v4();
  try {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    files::replace_file(file_, *id_);
  } catch (const files::FileError&) {
  }
  return *id_;
}

}  // namespace kv::qor
