#pragma once
// The text of a page call's answer: {"ok": value} or {"error": text}, as the
// page interface reads it. A reply can run to tens of megabytes, so the
// value is written once, straight into the answer's text, on the thread
// that ran the command.
#include <string>

#include "src/core/json.hpp"

namespace kv {

// {"ok":<value>}. Invalid UTF-8 in a text is written as U+FFFD rather than
// failing the call.
std::string ok_reply_text(const Json& value);

// {"ok":<value>} around a value a body already wrote as JSON text. The
// envelope goes into the same buffer (its spare room usually holds the few
// extra bytes), so a list of tens of megabytes is not copied again.
std::string ok_reply_from_text(std::string value_text);

// {"error":"<text>"}.
std::string error_reply_text(const std::string& text);

}  // namespace kv
