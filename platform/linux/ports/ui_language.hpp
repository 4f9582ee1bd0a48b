#pragma once
// The user's preferred interface language from the locale environment.
#include <string>
#include <string_view>

#include "src/core/os_ports.hpp"

namespace kv::platform {

// LANGUAGE, LC_ALL, LC_MESSAGES, LANG in that order: the first one that is set
// and not empty decides. "zh_CN.UTF-8" gives "zh-CN"; "C", "POSIX", nothing at
// all or a text that is no locale name gives "en".
class LocaleUiLanguage final : public UiLanguage {
 public:
  std::string preferred() const override;
};

// The mapping of one POSIX locale name (or a LANGUAGE list) to a tag.
std::string locale_name_to_tag(std::string_view name);

}  // namespace kv::platform
