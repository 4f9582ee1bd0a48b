/*
 * Turns the two addresses set at build time into strings.
 */
#include "src/qor/engine/build_settings.hpp"

namespace kv::qor {

std::string default_server_url() { return KV_QOR_SERVER_URL; }

std::string account_page_url() { return std::string(KV_QOR_WEBSITE_URL) + "/account.html"; }

}  // namespace kv::qor
