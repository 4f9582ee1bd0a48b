/*
 * Reads, adds, changes and deletes the account's soul notes and stores their enabled flag and
 * interval. Each command asks for the session first, writes through the host and then loads the
 * data again, so the reply shows what is stored. Two commands together keep the notes from being
 * enabled while there are none: the config command refuses it, and deleting the last note switches
 * them off.
 */
#include "src/commands/qor_personal/soul_note_commands.hpp"

#include <algorithm>

#include "src/commands/soul_notes/default_soul_notes.hpp"
#include "src/core/text.hpp"

namespace kv::qor {
namespace {

constexpr std::int64_t kIntervals[] = {30, 60, 300, 1800, 3600};
// In units of note_width: 60 ASCII characters, 30 Chinese ones, or a mix such as 20 and 20 (20 +
// 40).
constexpr size_t kMaxWidth = 60;

// Width by code point: ASCII 1, anything else 2. The text is valid UTF-8
// (it came through the JSON reader), so lead bytes mark code points.
size_t note_width(const std::string& text) {
  size_t width = 0;
  // The byte must be unsigned: as a signed char, values from 0x80 up would be negative and count
  // as ASCII.
  for (unsigned char byte : text) {
    if (byte < 0x80) width += 1;
    else if ((byte & 0xC0) != 0x80) width += 2;
  }
  return width;
}

SoulNotesData load(const QorBridge& bridge, const std::string& email) {
  return call_host(bridge.host().host_read_soul_notes, email);
}

Json view(const SoulNotesData& data) {
  Json notes = Json::array();
  for (const SoulNote& note : data.notes) {
    Json item = Json::object();
    item["id"] = note.id;
    item["text"] = note.text;
    notes.push_back(std::move(item));
  }
  Json out = Json::object();
  out["enabled"] = data.enabled;
  out["intervalSecs"] = data.interval_secs;
  out["notes"] = std::move(notes);
  return out;
}

}  // namespace

// Callers must store the returned text, not their input, since the limit is tested on the trimmed
// form.
std::string check_soul_note_text(const std::string& text) {
  std::string trimmed = trim_unicode(text);
  if (trimmed.empty()) throw QorError::soul_note_empty();
  if (note_width(trimmed) > kMaxWidth) throw QorError::soul_note_too_long();
  return trimmed;
}

Json qor_get_soul_notes(const QorBridge& bridge, const std::string& locale) {
  const std::string email = bridge.engine().require_session();
  // The store seeds and marks the account in one transaction, so a failure
  // half-way never leaves the first notes to be stored a second time.
  call_host(bridge.host().host_seed_soul_notes, email, default_soul_notes(locale));
  return view(load(bridge, email));
}

Json qor_set_soul_notes_config(const QorBridge& bridge, bool enabled, std::int64_t interval_secs) {
  const std::string email = bridge.engine().require_session();
  // Tested even when enabled is false, so switching the notes off also needs a listed interval.
  if (std::find(std::begin(kIntervals), std::end(kIntervals), interval_secs) == std::end(kIntervals))
    throw QorError::invalid_interval();
  const SoulNotesData now = load(bridge, email);
  if (enabled && now.notes.empty()) throw QorError::soul_notes_need_one();
  // The seeded mark goes back as it was read, so a config change does not alter it.
  call_host(bridge.host().host_write_soul_notes_config, email, enabled, interval_secs, now.seeded);
  return view(load(bridge, email));
}

Json qor_add_soul_note(const QorBridge& bridge, const std::string& text) {
  const std::string email = bridge.engine().require_session();
  std::string note = check_soul_note_text(text);
  // No id means a new note; the update below passes the id of the note to change.
  call_host(bridge.host().host_write_soul_note, email, std::nullopt, note);
  return view(load(bridge, email));
}

Json qor_update_soul_note(const QorBridge& bridge, const std::string& id, const std::string& text) {
  const std::string email = bridge.engine().require_session();
  std::string note = check_soul_note_text(text);
  call_host(bridge.host().host_write_soul_note, email, std::optional<std::string>(id), note);
  return view(load(bridge, email));
}

Json qor_delete_soul_note(const QorBridge& bridge, const std::string& id) {
  const std::string email = bridge.engine().require_session();
  const std::int64_t left = call_host(bridge.host().host_delete_soul_note, email, id);
  // Loaded after the deletion because the write below takes the whole config, and the interval and
  // seeded mark must carry over.
  const SoulNotesData now = load(bridge, email);
  if (left == 0 && now.enabled)
    call_host(bridge.host().host_write_soul_notes_config, email, false, now.interval_secs, now.seeded);
  return view(load(bridge, email));
}

}  // namespace kv::qor
