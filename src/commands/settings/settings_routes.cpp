/*
 * Connects the settings command names to their bodies. Each handler pulls the database, app handle
 * or named arguments out of CommandArgs and calls one function; the locale and build queries need
 * none of these. Setters and open_url answer null.
 */
#include "src/commands/settings/settings_routes.hpp"

#include "src/commands/settings/settings_commands.hpp"
#include "src/router/router.hpp"

namespace kv {

void bind_settings_commands(Router& router) {
  router.bind("get_language", [](CommandArgs& a) -> Json { return get_language(a.db()); });
  router.bind("set_language", [](CommandArgs& a) -> Json {
    auto& db = a.db();
    auto lang = a.text("lang");
    set_language(db, lang);
    return nullptr;
  });
  router.bind("get_system_locale", [](CommandArgs&) -> Json { return get_system_locale(); });
  router.bind("get_deepseek_config",
              [](CommandArgs& a) -> Json { return to_json(get_deepseek_config(a.db())); });
  router.bind("set_deepseek_config", [](CommandArgs& a) -> Json {
    auto& db = a.db();
    // The record reader turns the page's "input" object into the typed struct before the command
    // runs, so input that fails to parse changes no setting.
    auto input = a.record("input", read_set_deepseek_config_input);
    set_deepseek_config(db, input);
    return nullptr;
  });
  router.bind("open_url", [](CommandArgs& a) -> Json {
    auto& app = a.app();
    auto url = a.text("url");
    open_url(app, url);
    return nullptr;
  });
  router.bind("get_update_capability", [](CommandArgs&) -> Json { return get_update_capability(); });
  router.bind("is_qor_build", [](CommandArgs&) -> Json { return is_qor_build(); });
}

}  // namespace kv
