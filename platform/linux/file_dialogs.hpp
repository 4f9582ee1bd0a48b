#pragma once
// Native open and save dialogs. They are shown on the main thread without
// blocking it; a command thread that asks for one waits for the answer. Under
// the test harness the answers come from its folder instead of a person.
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "src/router/app_handle.hpp"
#include "src/runtime/host.hpp"

namespace kv::shell {

using DialogAnswer = std::optional<std::filesystem::path>;

class FileDialogs {
 public:
  void set_parent(GtkWindow* parent) { parent_ = parent; }

  // From any thread but the main one: shows the dialog and waits.
  DialogAnswer ask(FileDialogKind kind, const FileDialogRequest& request);

  // Main thread: shows the dialog, opened in `folder` when one is given;
  // `done` runs on the main thread.
  void show(FileDialogKind kind, const FileDialogRequest& request,
            std::function<void(DialogAnswer)> done,
            const std::optional<std::filesystem::path>& folder = std::nullopt);

  // Main thread, at exit: every open dialog ends as cancelled, and so does
  // every later request. The caller then runs the main loop's pending jobs
  // once, so no waiting thread is left behind.
  void close();

 private:
  struct Open {
    GtkFileChooserNative* dialog;
    std::function<void(DialogAnswer)> done;
  };
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self);

  std::mutex closing_mutex_;
  bool closing_ = false;
  GtkWindow* parent_ = nullptr;
  std::map<GtkNativeDialog*, Open> open_;
};

// The harness's answer: the next line of <dir>/dialog-answers ("cancel" or a
// path), after recording the request in <dir>/dialogs.jsonl.
DialogAnswer harness_dialog_answer(const std::filesystem::path& dir, FileDialogKind kind,
                                   const FileDialogRequest& request);

}  // namespace kv::shell
