/*
 * Lower-cases an address through ICU, going from UTF-8 to UTF-16 and back.
 */
#include "src/commands/qor_account/email_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kv::qor {

std::string lower_case_email(std::string_view email) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(email.data(), static_cast<int32_t>(email.size())));
  std::string out;
  text.toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace kv::qor
