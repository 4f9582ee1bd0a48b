#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "src/router/router.hpp"
#include "src/runtime/command_bindings.hpp"

namespace kv {
namespace {

// The commands of the table whose bodies are not part of the build yet: the
// Qor edition's. Binding one takes it off this list; a name bound by mistake,
// or one left unbound, fails here.
const std::set<std::string_view> kNotBoundYet = {};

TEST(CommandBindings, EveryCommandOfTheTableIsBoundButThoseNotBuiltYet) {
  ManagedState state;
  WorkerPool pool{1};
  Router router{state, pool};
  bind_all_commands(router);
  for (const auto& table : {std::vector<std::string_view>(kAppCommands.begin(), kAppCommands.end()),
                            std::vector<std::string_view>(kQorCommands.begin(), kQorCommands.end())})
    for (std::string_view name : table)
      EXPECT_EQ(router.bound(name), kNotBoundYet.count(name) == 0) << name;
  for (std::string_view name : kNotBoundYet)
    EXPECT_TRUE(std::find(kQorCommands.begin(), kQorCommands.end(), name) != kQorCommands.end())
        << name << " is no command of the table";
}

}  // namespace
}  // namespace kv
