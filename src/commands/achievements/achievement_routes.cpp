/*
 * Binds one read command: its handler turns each achievement view into an array element, so no
 * views give an empty array.
 */
#include "src/commands/achievements/achievement_routes.hpp"

#include "src/commands/achievements/achievement_commands.hpp"

namespace kv {

void bind_achievement_commands(Router& router) {
  router.bind("get_system_achievements", [](CommandArgs& a) {
    db::Db& state = a.db();
    Json list = Json::array();
    for (const auto& view : get_system_achievements(state)) list.push_back(to_json(view));
    return list;
  });
}

}  // namespace kv
