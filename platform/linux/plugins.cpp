/*
 * Answers the page's plugin commands. handle splits the name into plugin and command and passes it
 * on; event and app commands hand their value back at once, while dialogs and the opener take the
 * responder along and may answer later. Exceptions thrown before handle returns become error
 * replies there, so work that goes on afterwards has to report its own failures. Dialogs are
 * opened on the calling thread, while folder checks and launches run on the pool.
 */
#include "platform/linux/plugins.hpp"

#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include "src/core/errors.hpp"
#include "src/core/os_ports.hpp"
#include "src/core/url_policy.hpp"
#include "src/runtime/plugin_permissions.hpp"

namespace kv::shell {
namespace {

class PluginArgError : public CommandError {
 public:
  using CommandError::CommandError;
};

const Json& member(const std::string& command, const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key))
    throw PluginArgError(command + ": missing argument `" + key + "`");
  return args[key];
}

// A value that cannot be read is reported under the command's and the argument's name. A missing
// one already has its text from member: listen without `event` gives "plugin:event|listen: missing
// argument `event`".
template <typename Read>
auto read_member(const std::string& command, const Json& args, const char* key, Read read) {
  try {
    return read(member(command, args, key));
  } catch (const JsonReadError& e) {
    throw PluginArgError(command + ": argument `" + key + "` is invalid: " + e.what());
  }
}

// The options object of the dialog commands, in the front end's usual shape:
// {"options": {"title", "filters": [{"name", "extensions"}], "defaultPath"}}.
FileDialogRequest read_dialog_options(const std::string& command, const Json& args) {
  FileDialogRequest request;
  // Arguments without an `options` member are read as the options object themselves; anything but
  // an object gives an empty request.
  const Json* options = args.is_object() && args.contains("options") ? &args["options"] : &args;
  if (!options->is_object()) return request;
  try {
    if (auto title = read_optional_text(options->contains("title") ? &(*options)["title"] : nullptr))
      request.title = *title;
    // Keeps the last part of the path alone: "/tmp/out/report.csv" suggests report.csv, and a path
    // that ends in a slash suggests no name.
    if (auto name = read_optional_text(options->contains("defaultPath") ? &(*options)["defaultPath"] : nullptr))
      request.default_name = std::filesystem::path(*name).filename().string();
    if (options->contains("filters") && (*options)["filters"].is_array()) {
      for (const auto& f : (*options)["filters"]) {
        FileFilter filter;
        // at throws when a filter lacks its name or extensions, so the whole request fails,
        // whereas a `filters` that is no array is passed over.
        filter.name = read_text(f.at("name"));
        for (const auto& ext : f.at("extensions")) filter.extensions.push_back(read_text(ext));
        request.filters.push_back(std::move(filter));
      }
    }
  } catch (const std::exception& e) {
    throw PluginArgError(command + ": argument `options` is invalid: " + e.what());
  }
  return request;
}

Json path_or_null(const DialogAnswer& answer) {
  return answer ? Json(answer->string()) : Json(nullptr);
}

// The folder to show for reveal_item_in_dir. The default handler of the
// "parent" must be a file manager: for `.../payload.sh/x` the parent is a
// script, and its handler would run it. Only a folder that exists qualifies.
std::string containing_folder_uri(const std::string& command, const std::string& path) {
  if (path.empty() || path[0] != '/') throw PluginArgError(command + ": " + path + " is not an absolute path");
  GFile* file = g_file_new_for_path(path.c_str());
  GFile* parent = g_file_get_parent(file);
  g_object_unref(file);
  if (!parent) throw CommandError(command + ": " + path + " has no containing folder");
  char* folder = g_file_get_path(parent);
  char* uri = g_file_get_uri(parent);
  g_object_unref(parent);
  struct stat info {};
  const bool is_folder = folder && ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
  const std::string folder_text = folder ? folder : "";
  const std::string uri_text = uri ? uri : "";
  g_free(folder);
  g_free(uri);
  if (!is_folder)
    throw CommandError(command + ": cannot reveal " + path + ": " + folder_text + " is not an existing folder");
  return uri_text;
}

}  // namespace

void PluginHost::handle(const std::string& name, const Json& args, const Responder& reply) {
  // The name must start with the prefix, as this cut is made outside the try. "plugin:dialog|open"
  // gives the plugin dialog and the command open; without a bar both are the whole rest, since
  // npos plus one is 0.
  const std::string body = name.substr(std::string(kPluginPrefix).size());
  const std::string plugin = body.substr(0, body.find('|'));
  const std::string command = body.substr(body.find('|') + 1);
  try {
    if (plugin == "event") {
      reply->ok(run_event(command, args));
    } else if (plugin == "app") {
      reply->ok(run_app(command));
    } else if (plugin == "process") {
      if (command == "restart") {
        reply->ok(nullptr);
        process_.restart();
      } else {
        // The code is read before the answer goes out, so that a malformed one yields an error
        // reply and no exit. Without a code it is 0.
        int code = 0;
        if (args.is_object() && args.contains("code")) code = static_cast<int>(read_i64(args["code"]));
        reply->ok(nullptr);
        process_.exit(code);
      }
    } else if (plugin == "dialog") {
      run_dialog(name, args, reply);
    } else if (plugin == "opener") {
      run_opener(name, args, reply);
    } else {
      reply->error(name + " is not supported by this desktop shell");
    }
  } catch (const CommandError& e) {
    // The CommandErrors thrown in this file name the command themselves; other exceptions get the
    // name put in front.
    reply->error(e.what());
  } catch (const std::exception& e) {
    reply->error(name + ": " + e.what());
  }
}

Json PluginHost::run_event(const std::string& command, const Json& args) {
  const std::string name = "plugin:event|" + command;
  if (command == "listen") {
    std::string event = read_member(name, args, "event", read_text);
    std::int64_t handler = read_member(name, args, "handler", read_i64);
    return events_.listen(event, handler);
  }
  if (command == "unlisten") {
    events_.unlisten(read_member(name, args, "eventId", read_u64));
    return nullptr;
  }
  // emit and emit_to: one window, so both reach every listener of the page.
  std::string event = read_member(name, args, "event", read_text);
  events_.emit(event, args.contains("payload") ? args["payload"] : Json(nullptr));
  return nullptr;
}

Json PluginHost::run_app(const std::string& command) {
  if (command == "version") return context_.package.version;
  if (command == "name") return context_.package.name;
  if (command == "identifier") return context_.identity.identifier;
  if (command == "shell_version")
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version());
  if (command == "supports_multiple_windows") return false;
  throw CommandError("plugin:app|" + command + " is not supported by this desktop shell");
}

void PluginHost::run_dialog(const std::string& name, const Json& args, const Responder& reply) {
  if (name == "plugin:dialog|open" || name == "plugin:dialog|save") {
    FileDialogKind kind = name == "plugin:dialog|open" ? FileDialogKind::Open : FileDialogKind::Save;
    // The callback's copy of the responder keeps the call open after handle has returned, until
    // the dialog is done; an empty answer is sent as null.
    dialogs_.show(kind, read_dialog_options(name, args),
                  [reply](DialogAnswer answer) { reply->ok(path_or_null(answer)); });
    return;
  }
  // message: a native message box; replies true once it is dismissed.
  std::string text = read_member(name, args, "message", read_text);
  std::string title;
  if (args.contains("title") && args["title"].is_string()) title = args["title"].get<std::string>();
  // The "%s" keeps percent signs in the page's text from being read as format directions.
  GtkWidget* box = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  // GTK carries a bare pointer, so the responder is copied to the heap; the closure's notifier
  // deletes it once the box is destroyed and its handler goes.
  auto* pending = new Responder(reply);
  g_signal_connect_data(
      box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer data) {
        (*static_cast<Responder*>(data))->ok(true);
        gtk_widget_destroy(GTK_WIDGET(dialog));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<Responder*>(data); },
      GConnectFlags(0));
  gtk_widget_show(box);
}

void PluginHost::run_opener(const std::string& name, const Json& args, const Responder& reply) {
  const bool reveal = name != "plugin:opener|open_url";
  std::string target = read_member(name, args, reveal ? "path" : "url", read_text);
  if (!reveal && !is_openable_url(target)) {
    reply->error(name + ": not allowed to open the URL " + target);
    return;
  }
  // The folder check reads the disk, which the window's thread never waits on.
  pool_.post([reply, name, target, reveal] {
    try {
      launcher().open(reveal ? containing_folder_uri(name, target) : target);
      reply->ok(nullptr);
    } catch (const std::exception& e) {
      reply->error(e.what());
    }
  });
}

}  // namespace kv::shell
