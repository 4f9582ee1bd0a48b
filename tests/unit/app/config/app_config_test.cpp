/*
 * Pins the values built into the desktop program: identity, window, updater settings and the
 * plugin commands the page may call. The configuration tests build a context or a permission
 * record and compare it with literal values, so an intended change to the configuration has to be
 * made here as well. Two small helpers, for version numbers and MIME types, are checked by
 * example. The last tests build the context on a thread of its own and cover both its stack size
 * and its fatal ending.
 */
#include <gtest/gtest.h>

#include "app/config/app_context.hpp"
#include "app/config/context_thread.hpp"
#include "app/config/permissions.hpp"
#include "src/updates/minisign.hpp"

namespace kv::app {
namespace {

TEST(AppConfigTest, ContextCarriesTheBuiltInConfiguration) {
  AppContext ctx = build_app_context({}, {});
  EXPECT_EQ(ctx.identity.product_name, "Kelvarion Qor");
  EXPECT_EQ(ctx.identity.version, "0.5.0-qor.1");
  EXPECT_EQ(ctx.identity.identifier, "com.kelvarion.qor");
  EXPECT_EQ(ctx.window.label, "main");
  EXPECT_EQ(ctx.window.url, "index.html");
  EXPECT_EQ(ctx.window.title, "Kelvarion Qor");
  EXPECT_EQ(std::make_pair(ctx.window.width, ctx.window.height), std::make_pair(1100, 720));
  EXPECT_EQ(std::make_pair(ctx.window.min_width, ctx.window.min_height), std::make_pair(900, 600));
  EXPECT_TRUE(ctx.window.center);
  EXPECT_EQ(ctx.package.description, "栖禾 Kelvarion —— 个人成果记录工具");
}

TEST(AppConfigTest, UpdaterSettingsAreAnHttpsEndpointAndAMinisignKey) {
  AppContext ctx = build_app_context({}, {});
  EXPECT_TRUE(ctx.updater.endpoint.starts_with("https://")) << ctx.updater.endpoint;
  EXPECT_TRUE(ctx.updater.endpoint.ends_with("/updates/kelvarion-qor-latest.json")) << ctx.updater.endpoint;
  // Plain HTTP to the local machine is off in the built-in configuration.
  EXPECT_FALSE(ctx.updater.loopback_http);
  // 152 characters of Base64 for the two-line key file of 114 characters.
  EXPECT_EQ(ctx.updater.pubkey.size(), 152u);
  // 114 bytes are 38 groups of three, which gives 38 × 4 = 152 characters without padding. The
  // length alone would not show a damaged key, so the text must also parse.
  EXPECT_NO_THROW(updates::parse_public_key(ctx.updater.pubkey));
}

TEST(AppConfigTest, PermissionRecordGrantsExactlyTheDefaultSets) {
  PermissionRecord record = main_window_permissions();
  // The exact count catches a command that slips in or drops out, which the samples below could
  // miss.
  EXPECT_EQ(record.allowed.size(), 103u);
  EXPECT_TRUE(record.denied.empty());
  for (const auto& [command, grants] : record.allowed) {
    // ASSERT ends the test here, because grants[0] would be read out of bounds on an empty list.
    ASSERT_EQ(grants.size(), 1u) << command;
    EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(grants[0].local_only);
  }
  for (const char* granted :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:app|version",
        "plugin:process|restart", "plugin:updater|check", "plugin:updater|download_and_install",
        "plugin:dialog|open", "plugin:opener|open_url", "plugin:window|internal_toggle_maximize"})
    EXPECT_TRUE(permission_allows(record, granted, "main", true)) << granted;
  // Names are compared exactly: a trailing blank or a capital letter is enough to be refused. The
  // program's own list_tasks is not in this record either.
  for (const char* refused :
       {"plugin:window|set_size", "plugin:window|close", "plugin:window|hide",
        "plugin:window|set_position", "plugin:webview|set_webview_size", "plugin:fs|read_file",
        "plugin:event|listen ", "Plugin:event|listen", "list_tasks"})
    EXPECT_FALSE(permission_allows(record, refused, "main", true)) << refused;
  // Another window, or remote content, has no plugin command at all.
  EXPECT_FALSE(permission_allows(record, "plugin:app|version", "second", true));
  // Same command and window as a granted case above; only the local flag differs, so it alone
  // causes the refusal.
  EXPECT_FALSE(permission_allows(record, "plugin:app|version", "main", false));
}

TEST(AppConfigTest, SemanticVersions) {
  for (const char* ok : {"0.5.0-qor.1", "1.2.3", "1.0.0-alpha.beta", "1.0.0+build.7", "10.20.30"})
    EXPECT_TRUE(is_semantic_version(ok)) << ok;
  // In order: a missing part, a leading zero, an empty pre-release, a numeric pre-release with a
  // leading zero, an empty identifier between dots, a "v" prefix and no text.
  for (const char* no : {"0.5", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "v1.0.0", ""})
    EXPECT_FALSE(is_semantic_version(no)) << no;
}

TEST(AppConfigTest, MimeTypesByExtension) {
  EXPECT_EQ(mime_type_for("/index.html"), "text/html");
  EXPECT_EQ(mime_type_for("/assets/index.js"), "text/javascript");
  EXPECT_EQ(mime_type_for("/assets/index.css"), "text/css");
  // An extension without a known type falls back to plain bytes.
  EXPECT_EQ(mime_type_for("/x.bin"), "application/octet-stream");
}

TEST(ContextThreadTest, BuildsOnALargeStack) {
  AppContext ctx = build_context_on_thread([] {
    // Well past the default 8 MiB main-thread limit's neighbourhood for
    // secondary threads (often 2 MiB under sanitizers): 6 MiB of stack.
    volatile char big[6 * 1024 * 1024];
    // Writing both ends, through volatile, makes the thread really use the whole span, so a stack
    // that is too small faults here.
    big[0] = 1;
    big[sizeof(big) - 1] = big[0];
    return build_app_context({}, {});
  });
  EXPECT_EQ(ctx.window.label, "main");
}

TEST(ContextThreadDeathTest, AFailedContextEndsWithStatus101) {
  // The statement runs in a child process, whose exit status and error output are matched. The
  // lambda needs its written return type, since a body that only throws would be deduced as void.
  EXPECT_EXIT(build_context_on_thread([]() -> AppContext { throw std::logic_error("bad"); }),
              ::testing::ExitedWithCode(101),
              "the generated application context failed fatally during its creation");
}

}  // namespace
}  // namespace kv::app
