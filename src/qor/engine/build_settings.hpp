#pragma once
// The maker's addresses, fixed when the program is built (the CMake cache
// settings KV_QOR_SERVER_URL and KV_QOR_WEBSITE_URL). A test points the
// session at a stand-in through the session file's server address; there is
// no switch for it at run time.
#include <string>

namespace kv::qor {

// The account service used while the session names none.
std::string default_server_url();

// The account page of the maker's web site; it does not follow the server
// address, since the site and the service are separate hosts.
std::string account_page_url();

}  // namespace kv::qor
