#pragma once
// Reading a provider's reply. Members the reader never looks at may come
// twice (some providers repeat their bookkeeping, such as "usage") and are
// passed over like any other unknown member; a member the reader does look at
// must come once, or the answer would silently be whichever copy came last.
#include <string_view>
#include <vector>

#include "src/core/json.hpp"

namespace kv {

// A member the reader looks at, by its path from the top object: member
// names, "[]" for every element of an array, "[0]" for its first element
// only. Every member name on the way is read too: {"choices", "[]",
// "message"} covers "choices" as well.
using ReplyPath = std::vector<std::string_view>;

// Parses the body. Throws JsonReadError when it is no JSON, or with
// "duplicate field `<name>`" when a member on one of `read` occurs twice in
// one object.
Json parse_reply(std::string_view body, const std::vector<ReplyPath>& read);

}  // namespace kv
