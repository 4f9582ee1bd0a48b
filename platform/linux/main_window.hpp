#pragma once
// The window "main" with its web view: size and placement from the
// configuration, persistent web storage, the app's own scheme, and the
// navigation rules (the page never leaves the app's origin; web, mail and
// phone links the user clicks go to the system's handlers).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "app/config/app_context.hpp"

namespace kv::shell {

struct MainWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
};

struct MainWindowOptions {
  bool automation = false;  // driven by WebDriver: the view is handed to its session
  WebKitUserContentManager* content = nullptr;
  // Called for an http, https, mailto or tel address the user clicked, which
  // the page may not navigate to but the system may open. Must not block.
  std::function<void(const std::string& url)> open_externally;
};

// Creates the window and view (not yet loaded) on the main thread.
MainWindow create_main_window(const app::AppContext& context, const MainWindowOptions& options);

// Brings the window forward: leaves the minimised state, shows it, focuses it.
void bring_forward(GtkWindow* window);

}  // namespace kv::shell
