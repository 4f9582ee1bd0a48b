/*
 * Decides what happens to each download the web context starts. `on_download_started` cancels
 * content the page did not make and connects handlers to the rest; `on_decide_destination` then
 * opens a save dialog and returns at once, and the dialog's answer later sets the destination or
 * cancels. Outcomes go to the harness notes. The `FileDialogs` pointer is passed along through the
 * signal data.
 */
#include "platform/linux/downloads.hpp"

#include <filesystem>
#include <string>

#include "platform/linux/asset_server.hpp"
#include "platform/linux/ports/harness.hpp"

namespace kv::shell {
namespace {

// A missing request or URI gives an empty string, which matches neither accepted prefix, so such a
// download is refused.
std::string request_uri(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// The user's Downloads folder when the desktop names one that exists, else
// their home folder.
std::filesystem::path downloads_folder() {
  std::error_code ec;
  // The error-code form makes a folder that cannot be examined count as absent instead of
  // throwing.
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      dir && std::filesystem::is_directory(dir, ec))
    return dir;
  return g_get_home_dir();
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer dialogs_ptr) {
  auto* dialogs = static_cast<FileDialogs*>(dialogs_ptr);
  FileDialogRequest request;
  // The page gives no title here; GTK's own words follow the desktop's language.
  request.title = g_dgettext("gtk30", "Save File");
  request.default_name = suggested && *suggested ? suggested : "download";
  // The transfer waits for the answer while the main loop keeps running.
  g_object_ref(download);
  // `show` runs the callback once on each of its paths, including the harness and shutdown, so the
  // reference taken above is released once. Under the harness that happens before `show` returns.
  dialogs->show(FileDialogKind::Save, request,
                [download](DialogAnswer answer) {
                  if (answer) {
                    // The dialog itself asked before replacing a file.
                    webkit_download_set_allow_overwrite(download, TRUE);
                    webkit_download_set_destination(download, answer->c_str());
                  } else {
                    // WebKit reports a cancelled download through "failed", so dismissing the
                    // dialog is noted there.
                    webkit_download_cancel(download);
                  }
                  g_object_unref(download);
                },
                downloads_folder());
  // TRUE marks the signal as handled; otherwise WebKit would pick a destination by itself.
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer dialogs) {
  const std::string uri = request_uri(download);
  // Checked before any handler is connected, so a refused download leaves only this note and never
  // reaches a dialog.
  if (!is_page_made_download(uri)) {
    platform::harness_note("download refused " + uri);
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), dialogs);
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                     const char* to = webkit_download_get_destination(d);
                     // A download cancelled before a place was chosen has no destination to note.
                     if (to) platform::harness_note(std::string("download finished ") + to);
                   }),
                   nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer) {
                     platform::harness_note(std::string("download failed ") + error->message);
                   }),
                   nullptr);
}

}  // namespace

bool is_page_made_download(std::string_view uri) {
  const std::string blob_prefix = std::string("blob:") + kAppOrigin + "/";
  return uri.starts_with(blob_prefix) || uri.starts_with("data:");
}

void accept_page_downloads(WebKitWebContext* context, FileDialogs& dialogs) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &dialogs);
}

}  // namespace kv::shell
