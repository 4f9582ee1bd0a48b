#pragma once
// The user's preferred interface language as a BCP 47 tag.
#include <string>
#include <string_view>

namespace kv::platform {

// LANGUAGE, LC_ALL, LC_MESSAGES, LANG in that order: the first one that is set
// and not empty decides. "zh_CN.UTF-8" gives "zh-CN"; "C", "POSIX", nothing at
// all or a text that is no locale name gives "en".
std::string preferred_ui_language();

// The mapping of one POSIX locale name (or a LANGUAGE list) to a tag.
std::string locale_name_to_tag(std::string_view name);

}  // namespace kv::platform
