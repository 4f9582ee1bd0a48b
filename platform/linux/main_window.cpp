#include "platform/linux/main_window.hpp"

#include <gdk/gdkx.h>

#include <string>

#include "platform/linux/asset_server.hpp"
#include "platform/linux/downloads.hpp"
#include "platform/linux/ports/harness.hpp"
#include "src/core/os_ports.hpp"
#include "src/core/url_policy.hpp"

namespace kv::shell {
namespace {

struct PolicyData {
  std::function<void(const std::string&)> open_externally;
};

bool allowed_in_page(const std::string& uri) {
  // about:blank and about:srcdoc belong to the page that creates the frame.
  return is_app_uri(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

// Whether the user asked for this address themselves: a link they clicked,
// or for a new window also a window.open() run by their click. Scripts,
// redirects, forms and frames loading their source never qualify, so a page
// cannot start the system's browser on its own. WebKitGTK does not tell
// which frame a navigation is for; a click on a link inside a frame of the
// page (which only holds the app's own content) counts like one in the page.
bool asked_by_user(WebKitPolicyDecisionType type, WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action) || webkit_navigation_action_is_redirect(action))
    return false;
  const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || kind == WEBKIT_NAVIGATION_TYPE_OTHER;
  // A link aimed at a named frame would open in that frame, not the window.
  return kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && !webkit_navigation_action_get_frame_name(action);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* raw = webkit_uri_request_get_uri(request);
  std::string uri = raw ? raw : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && allowed_in_page(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A file the page built is saved, never shown in place of the page;
  // where it goes is asked when the download starts.
  if (is_page_made_download(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // Never a second window, never another origin in this one.
  webkit_policy_decision_ignore(decision);
  auto* policy = static_cast<PolicyData*>(data);
  if (asked_by_user(type, action) && is_openable_url(uri) && policy->open_externally)
    policy->open_externally(uri);
  else
    platform::harness_note("launch refused " + uri);
  return TRUE;
}

void set_default_icon(std::string_view png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  bool ok = loader &&
            gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                    &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  if (ok) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(pixbuf);
  } else {
    g_warning("failed to load the default window icon from the application icon resource: %s",
              error ? error->message : "no PNG loader");
  }
  if (error) g_error_free(error);
  if (loader) g_object_unref(loader);
}

// Web storage lives beside other per-user app data and survives restarts.
// Without a data folder the window still opens, keeping its storage in
// memory, so that the start-up failure the store then reports can be shown.
WebKitWebsiteDataManager* create_data_manager(const std::string& identifier) {
  try {
    const std::string data = (user_folders().data_home() / identifier).string();
    const std::string cache = (user_folders().cache_home() / identifier).string();
    return webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                           "base-cache-directory", cache.c_str(), nullptr);
  } catch (const OsError&) {
    return webkit_website_data_manager_new_ephemeral();
  }
}

WebKitWebContext* create_web_context(const app::AppContext& context) {
  WebKitWebsiteDataManager* manager = create_data_manager(context.identity.identifier);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_app_scheme(web_context, context.assets);
  return web_context;
}

}  // namespace

MainWindow create_main_window(const app::AppContext& context, const MainWindowOptions& options) {
  MainWindow main;
  set_default_icon(context.icon_png);
  main.web_context = create_web_context(context);
  main.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", main.web_context, "user-content-manager",
      options.content, "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(main.view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  auto* policy = new PolicyData{options.open_externally};
  g_signal_connect_data(main.view, "decide-policy", G_CALLBACK(on_decide_policy), policy,
                        [](gpointer p, GClosure*) { delete static_cast<PolicyData*>(p); },
                        GConnectFlags(0));

  const app::WindowConfig& config = context.window;
  main.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(main.window, config.title.c_str());
  gtk_window_set_default_size(main.window, config.width, config.height);
  // The view's size request is the window's smallest inner size.
  gtk_widget_set_size_request(GTK_WIDGET(main.view), config.min_width, config.min_height);
  if (config.center) gtk_window_set_position(main.window, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(main.window), GTK_WIDGET(main.view));

  // window.close() from the page, or a driver closing its session's view.
  g_signal_connect_swapped(main.view, "close", G_CALLBACK(gtk_widget_destroy), main.window);
  return main;
}

void bring_forward(GtkWindow* window) {
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  guint32 time = GDK_CURRENT_TIME;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // Window managers refuse focus for an unknown time stamp; the X server's
  // own time is always acceptable.
  if (gdk && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
  gtk_window_present_with_time(window, time);
}

}  // namespace kv::shell
