// The baseline of the start-up benchmark: a bare WebKitGTK window of the same
// size showing a static page. It notes when the page has loaded in the same
// harness log format the app uses.
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void note(const char* what) {
  const char* dir = std::getenv("KELVARION_TEST_HARNESS");
  if (!dir) return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::string path = std::string(dir) + "/events.log";
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%lld %s\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec, what);
    std::fclose(f);
  }
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) note("page-loaded");
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><html><head><meta charset=utf-8><title>Static</title>"
                            "</head><body><h1>A static page</h1><p>Baseline.</p></body></html>",
                            "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
