/*
 * Brings file dialogs on the main thread together with callers on other threads. `ask` posts
 * `show` to the main thread and blocks on a promise; `show` stores the callback in `open_`, and
 * `on_response` or `close` takes it out and runs it. `open_` is used on the main thread only and
 * has no lock, while `closing_` is shared and guarded by `closing_mutex_`. With a harness folder,
 * both entry points answer from its files and no dialog is made.
 */
#include "platform/linux/file_dialogs.hpp"

#include <cctype>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/linux/main_thread.hpp"
#include "platform/linux/ports/harness.hpp"
#include "src/core/errors.hpp"
#include "src/core/json.hpp"

namespace kv::shell {
namespace {

// "png" -> "*.[pP][nN][gG]": GTK 3 patterns are case-sensitive.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // The character functions are undefined for negative values, which a plain char can hold.
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // Brackets make a wildcard character match itself: "a*" becomes "*.[aA][*]".
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

}  // namespace

DialogAnswer harness_dialog_answer(const std::filesystem::path& dir, FileDialogKind kind,
                                   const FileDialogRequest& request) {
  static std::mutex m;
  // Taking an answer means reading the file and writing it back without its first line. Two
  // threads doing so at once could get the same answer.
  std::lock_guard lock(m);
  Json record = Json::object();
  record["kind"] = kind == FileDialogKind::Open ? "open" : "save";
  record["title"] = request.title;
  Json filters = Json::array();
  for (const auto& f : request.filters) filters.push_back({{"name", f.name}, {"extensions", f.extensions}});
  record["filters"] = filters;
  record["defaultName"] = request.default_name;
  // Invalid UTF-8 in a title or name is replaced, where the default handling would throw.
  std::ofstream(dir / "dialogs.jsonl", std::ios::app)
      << record.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';

  const auto answers_file = dir / "dialog-answers";
  std::vector<std::string> lines;
  {
    std::ifstream in(answers_file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  if (lines.empty()) return std::nullopt;
  std::string answer = lines.front();
  std::ofstream out(answers_file, std::ios::trunc);
  // With the lines "/tmp/a.png" and "cancel", the first call returns the path and leaves "cancel"
  // for the second. A missing or used-up file counts as cancelled.
  for (size_t i = 1; i < lines.size(); ++i) out << lines[i] << '\n';
  if (answer.empty() || answer == "cancel") return std::nullopt;
  return std::filesystem::path(answer);
}

DialogAnswer FileDialogs::ask(FileDialogKind kind, const FileDialogRequest& request) {
  if (auto dir = platform::harness_dir()) return harness_dialog_answer(*dir, kind, request);
  // Waiting here would block the loop that has to run the posted job, so the answer could never
  // come.
  if (on_main_thread()) throw CommandError("a file dialog cannot wait on the window's own thread");
  // Shared because `std::function` needs a copyable callable and a promise can only be moved.
  auto answer = std::make_shared<std::promise<DialogAnswer>>();
  std::future<DialogAnswer> result = answer->get_future();
  {
    // Posting under the lock leaves two cases: `close` came first and the request is cancelled
    // here, or the job is already queued when `close` sets the flag, and the final run of pending
    // jobs reaches it. The lock is released before the wait, since `show` and `close` need it.
    std::lock_guard lock(closing_mutex_);
    if (closing_) return std::nullopt;
    post_to_main([this, kind, request, answer] {
      show(kind, request, [answer](DialogAnswer a) { answer->set_value(std::move(a)); });
    });
  }
  return result.get();
}

void FileDialogs::show(FileDialogKind kind, const FileDialogRequest& request,
                       std::function<void(DialogAnswer)> done,
                       const std::optional<std::filesystem::path>& folder) {
  if (auto dir = platform::harness_dir()) {
    done(harness_dialog_answer(*dir, kind, request));
    return;
  }
  {
    std::lock_guard lock(closing_mutex_);
    // Reached by a job that was queued before `close` but runs after it; the answer frees the
    // waiting thread.
    if (closing_) {
      done(std::nullopt);
      return;
    }
  }
  const bool save = kind == FileDialogKind::Save;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.c_str(), parent_,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes ownership
  }
  if (folder) gtk_file_chooser_set_current_folder(chooser, folder->c_str());
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!request.default_name.empty())
      gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Stored before the dialog is shown, so that a response finds its entry.
  open_[GTK_NATIVE_DIALOG(dialog)] = Open{dialog, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void FileDialogs::on_response(GtkNativeDialog* dialog, gint response, gpointer self_ptr) {
  auto* self = static_cast<FileDialogs*>(self_ptr);
  auto it = self->open_.find(dialog);
  if (it == self->open_.end()) return;
  // The entry leaves the map before the callback runs, so the callback may open another dialog.
  Open open = std::move(it->second);
  self->open_.erase(it);
  DialogAnswer answer;
  // Any other response, or a choice without a local file name, leaves the answer empty, which
  // means cancelled.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      answer = std::filesystem::path(file);
      g_free(file);
    }
  }
  g_object_unref(open.dialog);
  open.done(std::move(answer));
}

void FileDialogs::close() {
  {
    std::lock_guard lock(closing_mutex_);
    closing_ = true;
  }
  // The map is emptied first: a response arriving during the loop finds no entry and returns, so
  // no callback runs twice.
  auto open = std::move(open_);
  open_.clear();
  for (auto& [native, entry] : open) {
    gtk_native_dialog_destroy(native);
    g_object_unref(entry.dialog);
    // Wakes a thread blocked in `ask`, or cancels the download that was waiting for a place.
    entry.done(std::nullopt);
  }
}

}  // namespace kv::shell
