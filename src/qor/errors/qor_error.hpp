#pragma once
// The one error of the Qor edition. Its display text is the sentence a user
// sees (the sign-in event and the official AI call carry it); what() is the
// text a failed Qor command sends to the page, which is the display text
// except for a state error that carries a dotted key ("webdav.invalid_url"):
// that key goes alone, so the page can translate it.
#include <string>
#include <string_view>

#include "src/core/errors.hpp"

namespace kv::qor {

class QorError : public CommandError {
 public:
  enum class Kind {
    Crypto,
    Api,
    Network,
    State,
    NotLoggedIn,
    StateFile,
    NicknameTooLong,
    AvatarTooLarge,
    SoulNoteEmpty,
    SoulNoteTooLong,
    SoulNotesNeedOne,
    InvalidInterval,
  };

  static QorError crypto(const std::string& detail) { return {Kind::Crypto, detail}; }
  static QorError api(const std::string& code, const std::string& message);
  static QorError network(const std::string& detail) { return {Kind::Network, detail}; }
  static QorError state(const std::string& text) { return {Kind::State, text}; }
  static QorError not_logged_in() { return {Kind::NotLoggedIn, {}}; }
  static QorError state_file(const std::string& detail) { return {Kind::StateFile, detail}; }
  static QorError nickname_too_long() { return {Kind::NicknameTooLong, {}}; }
  static QorError avatar_too_large() { return {Kind::AvatarTooLarge, {}}; }
  static QorError soul_note_empty() { return {Kind::SoulNoteEmpty, {}}; }
  static QorError soul_note_too_long() { return {Kind::SoulNoteTooLong, {}}; }
  static QorError soul_notes_need_one() { return {Kind::SoulNotesNeedOne, {}}; }
  static QorError invalid_interval() { return {Kind::InvalidInterval, {}}; }

  Kind kind() const { return kind_; }
  // The carried text (for Api: the message).
  const std::string& detail() const { return detail_; }
  // The service's error code; Api only.
  const std::string& code() const { return code_; }
  // The sentence for the user, with the carried texts filled in.
  const std::string& display() const { return display_; }

 private:
  QorError(Kind kind, std::string detail, std::string code = {});

  Kind kind_;
  std::string detail_;
  std::string code_;
  std::string display_;
};

// An area and a code of lower-case ASCII letters, digits and underscores
// joined by one full stop, optionally followed by ": " and a detail text.
bool is_dotted_key(std::string_view text);

}  // namespace kv::qor
