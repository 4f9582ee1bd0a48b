#pragma once
// An account's soul notes and their rotation, as the store reads them.
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct SoulNote {
  std::string id;
  std::string text;
  bool operator==(const SoulNote&) const = default;
};

// What an account without a configuration row reads as: rotation off every
// 300 seconds, never seeded.
struct SoulNotesData {
  std::vector<SoulNote> notes;  // in list order
  std::int64_t interval_secs = 300;
  bool enabled = false;
  bool seeded = false;
  bool operator==(const SoulNotesData&) const = default;
};

// The outcome of writing one note.
struct SoulNoteWrite {
  std::string id;       // the id given, or the new one
  std::int64_t count;   // the account's notes afterwards
};

}  // namespace kv
