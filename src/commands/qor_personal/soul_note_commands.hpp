#pragma once
// The account's soul notes and their rotation. Every command answers with
// the list as it stands afterwards: {"enabled", "intervalSecs", "notes"},
// each note {"id", "text"}.
#include <cstdint>
#include <string>

#include "src/core/json.hpp"
#include "src/qor/bridge/qor_bridge.hpp"

namespace kv::qor {

// The text as stored (trimmed), or SoulNoteEmpty / SoulNoteTooLong: the
// width counts 1 for an ASCII code point and 2 for any other, at most 60.
std::string check_soul_note_text(const std::string& text);

// The first read of an account gives it the five starter notes of `locale`
// ("zh-CN" exactly: Chinese; anything else: English), once.
Json qor_get_soul_notes(const QorBridge& bridge, const std::string& locale);
Json qor_set_soul_notes_config(const QorBridge& bridge, bool enabled, std::int64_t interval_secs);
Json qor_add_soul_note(const QorBridge& bridge, const std::string& text);
// An id the account does not hold adds a note under exactly that id.
Json qor_update_soul_note(const QorBridge& bridge, const std::string& id, const std::string& text);
// Removing the last note switches the rotation off.
Json qor_delete_soul_note(const QorBridge& bridge, const std::string& id);

}  // namespace kv::qor
