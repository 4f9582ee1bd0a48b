/*
 * Commands are accepted by name, given a lane and answered through the call's respond function.
 * dispatch_command checks the name against two fixed tables, then queues or directly runs a job
 * that calls run, which finds the bound handler and turns its result or exception into a Reply.
 * Most app commands run on the dispatching thread, while list_tasks and the qor commands go to the
 * worker pool. Handlers must be bound before calls arrive, because run reads the maps without a
 * lock.
 */
#include "src/router/router.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kv {

const std::array<std::string_view, 40> kAppCommands = {
    "list_tasks",          "create_task",          "update_task",
    "delete_task",         "toggle_task_done",     "list_projects",
    "create_project",      "update_project",       "delete_project",
    "move_project",        "archive_project",      "reactivate_project",
    "launch_project",      "unlaunch_project",     "set_launch_date",
    "set_core_project",    "get_project_detail",   "pick_project_icon",
    "crop_project_icon",   "load_project_icon_preview", "get_analysis",
    "analyze_period",      "analyze_project",      "list_project_logs",
    "get_project_log",     "get_system_achievements", "get_language",
    "set_language",        "get_system_locale",    "get_deepseek_config",
    "set_deepseek_config", "test_deepseek_connection", "open_url",
    "get_update_capability", "is_qor_build",       "export_data",
    "pick_backup_file",    "preview_import",       "import_data",
    "clear_all_data"};

// Being listed here rather than in kAppCommands also decides the lane: these commands go to the
// pool.
const std::array<std::string_view, 35> kQorCommands = {
    "qor_status",                "qor_open_website",          "qor_register",
    "qor_verify",                "qor_login",                 "qor_unlock",
    "qor_logout",                "qor_list_devices",          "qor_revoke_device",
    "qor_backup_now",            "qor_list_backups",          "qor_restore_latest",
    "qor_get_webdav_config",     "qor_set_webdav_config",     "qor_test_webdav",
    "qor_webdav_backup_now",     "qor_webdav_list_backups",   "qor_webdav_restore_latest",
    "qor_set_server",            "qor_get_profile",           "qor_set_profile",
    "qor_get_soul_notes",        "qor_set_soul_notes_config", "qor_add_soul_note",
    "qor_update_soul_note",      "qor_delete_soul_note",      "qor_get_ai_official",
    "qor_set_ai_official",       "qor_get_ai_quota",          "qor_get_ai_personalization",
    "qor_set_ai_personalization", "qor_get_work_schedule",    "qor_set_work_schedule",
    "qor_confirm_signin",        "qor_take_signin_outcome"};

namespace {

// Atomic because run reads it on pool threads while another thread may set it.
std::atomic<bool> g_abort_on_stray_errors{false};

template <size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view name) {
  return std::find(table.begin(), table.end(), name) != table.end();
}

}  // namespace

std::string internal_error_text(std::string_view command) {
  return "internal error in " + std::string(command);
}

void abort_on_stray_errors(bool on) { g_abort_on_stray_errors = on; }

bool runs_on_pool(std::string_view app_command) { return app_command == "list_tasks"; }

// The app lane calls the job at once on the caller's thread; the pool lane posts it. The pool is
// held by reference and must outlive the router's use of it.
Router::Router(ManagedState& state, WorkerPool& pool)
    : state_(state),
      lanes_{[](std::function<void()> job) { job(); },
             [&pool](std::function<void()> job) { pool.post(std::move(job)); }} {}

void Router::bind(std::string_view name, CommandHandler handler) {
  // An unlisted name is refused at binding, since dispatch_command would never let a call reach
  // it.
  if (!in_table(kAppCommands, name) && !in_table(kQorCommands, name))
    throw std::logic_error("no command named " + std::string(name));
  // A name has one handler at a time, in one map or the other, so the latest binding replaces an
  // earlier one of either form.
  text_handlers_.erase(std::string(name));
  handlers_[std::string(name)] = std::move(handler);
}

void Router::bind_text(std::string_view name, TextHandler handler) {
  if (!in_table(kAppCommands, name) && !in_table(kQorCommands, name))
    throw std::logic_error("no command named " + std::string(name));
  handlers_.erase(std::string(name));
  text_handlers_[std::string(name)] = std::move(handler);
}

Reply Router::run(const std::string& name, const Json& args, AppHandle* app, ListSink* list_sink) {
  auto it = handlers_.find(name);
  auto text_it = text_handlers_.find(name);
  // A name can be listed in the tables and still have no handler; such a call is answered with an
  // error.
  if (it == handlers_.end() && text_it == text_handlers_.end())
    return Reply::err("command " + name + " is not available in this build");
  CommandArgs reader(name, args, app, state_, list_sink);
  try {
    // A text handler's result is passed on as finished text, while the other form returns a value
    // for Reply::ok.
    if (text_it != text_handlers_.end()) return Reply::ok_text(text_it->second(reader));
    return Reply::ok(it->second(reader));
  } catch (const CommandError& e) {
    return Reply::err(e.what());
  } catch (const FatalStop& e) {
    // A fatal stop is cleared and logged, and the reply is none rather than an error text.
    clear_fatal_stop();
    std::fprintf(stderr, "command %s stopped: %s\n", name.c_str(), e.what());
    return Reply::none();
  } catch (const std::exception& e) {
    // A body that let a lower-level error escape still answers the page,
    // with a text that gives nothing of the error away.
    std::fprintf(stderr, "command %s failed: %s\n", name.c_str(), e.what());
    // The message is printed before this point, so the cause is on stderr even when the process
    // aborts.
    if (g_abort_on_stray_errors) std::abort();
    return Reply::err(internal_error_text(name));
  }
}

// False means that the name is in neither table, and the call is then left unmoved for the caller.
// True means only that a job was handed to a lane; a failure inside it arrives through respond.
bool Router::dispatch_command(Call& call) {
  const bool app = in_table(kAppCommands, call.name);
  if (!app && !in_table(kQorCommands, call.name)) return false;
  // The lane is chosen before the call is moved from, since its name cannot be relied on
  // afterwards.
  const bool serial = app && !runs_on_pool(call.name);
  // std::function needs a copyable target, so the job shares ownership of the call. This also
  // keeps the arguments alive while a pool thread reads them by reference.
  auto moved = std::make_shared<Call>(std::move(call));
  auto job = [this, moved] {
    moved->respond(run(moved->name, moved->args, moved->app, moved->list_sink));
  };
  // On the app lane the reply has been given before this function returns; on the pool lane it may
  // come later, from another thread.
  if (serial) lanes_.app(std::move(job));
  else lanes_.pool(std::move(job));
  return true;
}

}  // namespace kv
