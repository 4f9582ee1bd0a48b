#include "platform/linux/ports/ui_language.hpp"

#include <cstdlib>

namespace kv::platform {
namespace {

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string locale_name_to_tag(std::string_view name) {
  // LANGUAGE holds a priority list "zh_CN:en"; its first entry counts.
  name = name.substr(0, name.find(':'));
  // language[_territory][.codeset][@modifier]: the codeset and modifier are no
  // part of the tag.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en";
  std::string tag;
  for (char c : name) {
    if (c == '_' || c == '-') {
      if (tag.empty() || tag.back() == '-') return "en";
      tag += '-';
    } else if (is_alnum(c)) {
      tag += c;
    } else {
      return "en";
    }
  }
  if (tag.back() == '-') return "en";
  return tag;
}

std::string LocaleUiLanguage::preferred() const {
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return locale_name_to_tag(value);
  }
  return "en";
}

}  // namespace kv::platform
