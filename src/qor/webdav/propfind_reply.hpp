#pragma once
// Reading a PROPFIND multistatus reply. An XML parser with namespaces does
// the reading, so any prefix the server binds to "DAV:" (D:, d:, none) works
// and attributes or entities in an href change nothing. The reply comes from
// a server of the user's choice and is read as untrusted: a document type
// declaration stops the reading (no entity of it is ever expanded), and
// nothing outside the reply is fetched.
#include <string>
#include <string_view>
#include <vector>

namespace kv::qor {

// The names of the plain resources the reply lists, in document order: for
// each DAV:response whose DAV:resourcetype holds no DAV:collection, the last
// path segment of each of its DAV:href, percent-decoded. The folder itself and
// sub-folders are collections and never listed, whatever their names.
//
// A reply that is not well-formed yields the names of the responses complete
// before the fault. The body's bytes are taken as UTF-8 whatever it declares,
// each broken sequence read as U+FFFD. Never throws but for memory.
std::vector<std::string> parse_propfind_names(std::string_view body);

// The name an href's text stands for: trimmed of Unicode white space, cut of
// trailing "/", its last segment, percent-decoded (an escape that is not "%"
// and two hexadecimal digits stays as written), its bytes read as UTF-8 with
// each broken sequence as U+FFFD, so such a file still counts for retention
// and the choice of a restore. Empty when nothing is left.
std::string href_name(std::string_view href);

}  // namespace kv::qor
