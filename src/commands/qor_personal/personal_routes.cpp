/*
 * Maps the personal command names to their functions through lambdas that keep no state. Each
 * takes the bridge and its arguments from the CommandArgs, calls one function and returns its
 * reply; where the function returns nothing the reply is null, while the commands that change soul
 * notes answer with the notes as they stand afterwards. The lambdas test no session themselves and
 * leave that to the functions they call.
 */
#include "src/commands/qor_personal/personal_routes.hpp"

#include "src/commands/qor_personal/ai_settings_commands.hpp"
#include "src/commands/qor_personal/profile_commands.hpp"
#include "src/commands/qor_personal/soul_note_commands.hpp"
#include "src/commands/qor_personal/work_schedule_commands.hpp"
#include "src/router/router.hpp"

namespace kv {

// The bridge is looked up first, then the arguments in their order, each
// into a variable of its own: the first that is missing or mistyped is the
// one the reply names. Argument faults come before the session test.
void bind_qor_personal_commands(Router& router) {
  router.bind("qor_get_profile", [](CommandArgs& a) -> Json { return qor::qor_get_profile(a.bridge()); });
  router.bind("qor_set_profile", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    // Either text may be absent, but the profile is replaced as a whole: a call that sends only a
    // nickname drops the stored avatar.
    const std::optional<std::string> nickname = a.optional_text("nickname");
    const std::optional<std::string> avatar = a.optional_text("avatar");
    qor::qor_set_profile(bridge, nickname, avatar);
    return nullptr;
  });
  router.bind("qor_set_server", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    // Takes the engine alone and asks for no session, so the address can be set before anyone
    // signs in.
    qor::qor_set_server(bridge.engine(), a.text("url"));
    return nullptr;
  });

  router.bind("qor_get_soul_notes", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    // The locale selects the default notes that are offered to the store before reading, so this
    // command can write as well as read.
    return qor::qor_get_soul_notes(bridge, a.text("locale"));
  });
  router.bind("qor_set_soul_notes_config", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    const bool enabled = a.boolean("enabled");
    // Only reads the number; qor_set_soul_notes_config decides which intervals are allowed.
    const std::int64_t interval = a.record("intervalSecs", read_i64);
    return qor::qor_set_soul_notes_config(bridge, enabled, interval);
  });
  router.bind("qor_add_soul_note", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    return qor::qor_add_soul_note(bridge, a.text("text"));
  });
  router.bind("qor_update_soul_note", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    // Separate statements fix the order: as arguments of one call, text could be read before id,
    // and a request lacking both could name the wrong one.
    const std::string id = a.text("id");
    const std::string text = a.text("text");
    return qor::qor_update_soul_note(bridge, id, text);
  });
  router.bind("qor_delete_soul_note", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    return qor::qor_delete_soul_note(bridge, a.text("id"));
  });

  router.bind("qor_get_ai_official",
              [](CommandArgs& a) -> Json { return qor::qor_get_ai_official(a.bridge()); });
  router.bind("qor_set_ai_official", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    qor::qor_set_ai_official(bridge, a.boolean("enabled"));
    return nullptr;
  });
  router.bind("qor_get_ai_personalization",
              [](CommandArgs& a) -> Json { return qor::qor_get_ai_personalization(a.bridge()); });
  router.bind("qor_set_ai_personalization", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    // The record is read before the function is entered, so one that the reader throws on reaches
    // neither the session test nor the store.
    qor::qor_set_ai_personalization(bridge, a.record("data", read_ai_personalization_data));
    return nullptr;
  });

  router.bind("qor_get_work_schedule",
              [](CommandArgs& a) -> Json { return qor::qor_get_work_schedule(a.bridge()); });
  router.bind("qor_set_work_schedule", [](CommandArgs& a) -> Json {
    qor::QorBridge& bridge = a.bridge();
    qor::qor_set_work_schedule(bridge, a.record("data", read_work_schedule_data));
    return nullptr;
  });
}

}  // namespace kv
