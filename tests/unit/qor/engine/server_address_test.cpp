/*
 * Runs a table of addresses through server_address_problem, which returns a value for a refused
 * address and nothing for an accepted one. An empty address passes, https is open to any host, and
 * plain http needs localhost, [::1] or a 127.x.x.x address.
 */
#include "src/qor/engine/server_address.hpp"

#include <gtest/gtest.h>

namespace kv::qor {
namespace {

TEST(ServerAddress, HttpsEverywhereAndPlainHttpOnlyForThisComputer) {
  const struct {
    const char* url;
    bool accepted;
  } cases[] = {
      {"", true},
      {"https://accounts.kelvarion.invalid", true},
      {"https://accounts.example.test:8443/api//", true},
      {"HTTPS://Accounts.Example.Test", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.1.2.3", true},
      {"http://localhost:3000/", true},
      {"http://[::1]:9000", true},
      {"http://accounts.example.test", false},
      {"http://127.0.0.1.example.test", false},
      {"http://128.0.0.1", false},
      {"http://127.0.0.256", false},
      {"http://localhost.example.test", false},
      {"http://[::2]", false},
      {"ftp://accounts.example.test", false},
      {"accounts.example.test", false},
      {"https://", false},
      {"https:///path", false},
      {"https://user:pw@accounts.example.test", false},
      {"https://accounts.example.test:", false},
      {"https://accounts.example.test:99999", false},
      {"https://accounts.example.test:8a", false},
      {"https://accounts.example.test/a b", false},
      {" https://accounts.example.test", false},
      {"http://localhost\n.evil.test", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!server_address_problem(c.url).has_value(), c.accepted) << c.url;
}

}  // namespace
}  // namespace kv::qor
