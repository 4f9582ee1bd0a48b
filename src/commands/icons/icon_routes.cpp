/*
 * Connects the page's icon commands to the functions that do the work, unpacking the named
 * arguments and turning each result into JSON.
 */
#include "src/commands/icons/icon_routes.hpp"

#include "src/commands/icons/icon_commands.hpp"
#include "src/router/router.hpp"

namespace kv {

void bind_icon_commands(Router& router) {
  router.bind("pick_project_icon", [](CommandArgs& a) -> Json {
    auto picked = pick_project_icon(a.app());
    // When no file was picked the page gets null, not an error.
    return picked ? Json(*picked) : Json(nullptr);
  });
  router.bind("crop_project_icon", [](CommandArgs& a) -> Json {
    auto path = a.text("path");
    auto input = a.record("input", read_crop_input);
    return crop_project_icon(path, input);
  });
  router.bind("load_project_icon_preview", [](CommandArgs& a) -> Json {
    auto path = a.text("path");
    return to_json(load_project_icon_preview(path));
  });
}

}  // namespace kv
