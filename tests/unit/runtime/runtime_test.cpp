/*
 * Drives a real Runtime with a fake host in place of the window and a promise-backed reply in
 * place of the page. Calls go in through on_page_call and come back through the reply object,
 * while plugin commands, events, file dialogs and forward requests come out at the host, which
 * records them for comparison. The fixture redirects the data and configuration folders and
 * disables the session bus before a test builds its Runtime. The core's ordinary commands are held
 * until start has finished setup, so a test must start the runtime before it waits for their
 * answers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "src/runtime/deep_link.hpp"
#include "src/runtime/runtime.hpp"
#include "tests/support/env_guard.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

// A backend that records what the core asks of it.
class FakeHost final : public Host {
 public:
  void deliver_event(const std::string& event, const Json&, const Json& handlers) override {
    std::lock_guard lock(mutex_);
    delivered.push_back(event + " " + handlers.dump());
  }
  std::optional<std::filesystem::path> ask_file(FileDialogKind kind,
                                                const FileDialogRequest& request) override {
    std::lock_guard lock(mutex_);
    asked.push_back((kind == FileDialogKind::Open ? "open " : "save ") + request.default_name);
    return std::nullopt;
  }
  void run_plugin(const std::string& name, const Json&, const Responder& reply) override {
    plugins.push_back(name);
    // The reply names this host's work, so a test can tell it from an answer the core gave itself.
    reply->ok("ran " + name);
  }
  void show_fatal_error(const std::string& text) override { fatal.push_back(text); }
  void bring_forward() override { ++forward; }

  std::mutex mutex_;
  std::vector<std::string> delivered, asked, plugins, fatal;
  int forward = 0;
};

// One page call's answer, waited for.
class Answer final : public CallReply {
 public:
  // The text the page would read.
  void ok_text(std::string reply) override { done_.set_value(std::move(reply)); }
  // Success and failure share one string future; the prefix keeps a failure apart from a JSON
  // reply.
  void error(const std::string& text) override { done_.set_value("error " + text); }
  bool answered_within(std::chrono::milliseconds wait) {
    // Waiting does not consume the value, so get can still be called afterwards.
    return future_.wait_for(wait) == std::future_status::ready;
  }
  std::string get() { return future_.get(); }

 private:
  std::promise<std::string> done_;
  // Must stay below done_: members are initialised in declaration order, and the future is taken
  // from that promise.
  std::future<std::string> future_ = done_.get_future();
};

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() {
    env.set("XDG_DATA_HOME", (dir.path() / "data").string());
    env.set("XDG_CONFIG_HOME", (dir.path() / "config").string());
    env.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    config.version = "9.9.9";
    // The fixture's one grant, for the main window. Another plugin command is refused unless the
    // test adds its own entry before it builds the Runtime.
    config.permissions.allowed["plugin:event|listen"] = {Grant{true, {kMainWindow}, {}}};
  }

  // Returns without waiting. The answer is shared with the runtime, so it can be completed long
  // after this call has returned.
  std::shared_ptr<Answer> call(Runtime& runtime, const std::string& name, Json args = Json::object()) {
    auto answer = std::make_shared<Answer>();
    runtime.on_page_call(name, std::move(args), answer);
    return answer;
  }

  test::TempDir dir;
  test::EnvGuard env;
  FakeHost host;
  RuntimeConfig config;
};

TEST_F(RuntimeTest, PluginCommandsPassThePermissionCheckBeforeTheHostRunsThem) {
  Runtime runtime(host, config);
  EXPECT_EQ(call(runtime, "plugin:event|listen")->get(), R"({"ok":"ran plugin:event|listen"})");
  EXPECT_EQ(call(runtime, "plugin:window|close")->get(),
            "error plugin:window|close not allowed on window \"main\": the command is outside its "
            "permissions");
  // The refused window command is missing from the list, which shows that the permission check
  // came before the host was asked.
  EXPECT_EQ(host.plugins, std::vector<std::string>{"plugin:event|listen"});
  // A name outside every table is answered at once, setup or not.
  EXPECT_EQ(call(runtime, "no_such_command")->get(), "error command no_such_command not found");
}

TEST_F(RuntimeTest, UpdaterCommandsAreTheCoresOwnAndNeverReachTheHost) {
  config.permissions.allowed["plugin:updater|check"] = {Grant{true, {kMainWindow}, {}}};
  config.updater.endpoint = "http://updates.example/kelvarion-qor-latest.json";
  Runtime runtime(host, config);
  // A plain address is refused before anything is sent.
  EXPECT_EQ(call(runtime, "plugin:updater|check")->get(), "error updater.insecure_url");
  // The grant for check does not extend to the install: a command is looked up under its own full
  // name.
  EXPECT_EQ(call(runtime, "plugin:updater|download_and_install")->get(),
            "error plugin:updater|download_and_install not allowed on window \"main\": the command is "
            "outside its permissions");
  EXPECT_TRUE(host.plugins.empty());
}

TEST_F(RuntimeTest, CommandsWaitForSetupAndThenRunInTheirLanes) {
  Runtime runtime(host, config);
  auto early = call(runtime, "get_language");
  auto qor = call(runtime, "qor_status");
  // Nothing has started the runtime yet, so the call must still be pending: neither answered nor
  // refused. The bounded wait keeps the test from hanging here.
  EXPECT_FALSE(early->answered_within(std::chrono::milliseconds(50)));
  std::promise<void> ready;
  runtime.start({"/usr/bin/kelvarion"}, [&] { ready.set_value(); });
  ready.get_future().wait();
  EXPECT_EQ(early->get(), R"({"ok":"auto"})");
  // Setup started the Qor edition, so its status answers from the pool.
  EXPECT_NE(qor->get().find("\"qorBuild\":true"), std::string::npos) << qor->get();
  // The store is created under the XDG_DATA_HOME that the fixture set, not in the real user's
  // folder.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data/Kelvarion/done.db"));
  EXPECT_EQ(runtime.app().version(), "9.9.9");
}

TEST_F(RuntimeTest, EventsReachTheHostWithTheirListeners) {
  Runtime runtime(host, config);
  // listen returns an id for the registration, which is not the handler number 7; unlisten takes
  // that id.
  std::uint64_t first = runtime.events().listen("achievements://unlocked", 7);
  runtime.events().listen("other://event", 8);
  runtime.events().listen("achievements://unlocked", 9);
  runtime.app().emit("achievements://unlocked", Json::array());
  runtime.events().unlisten(first);
  runtime.app().emit("achievements://unlocked", Json::array());
  runtime.app().emit("nobody://listens", Json::array());
  // Three emits give two deliveries. The first goes to the host once with both handlers, not once
  // for each; handler 8 belongs to another event; the event without listeners does not reach the
  // host.
  EXPECT_EQ(host.delivered, (std::vector<std::string>{"achievements://unlocked [7,9]",
                                                      "achievements://unlocked [9]"}));
}

TEST_F(RuntimeTest, AnEventNobodyListensForGoesToTheSendersFallback) {
  Runtime runtime(host, config);
  std::vector<std::string> unheard;
  const auto send = [&](const char* what) {
    // The fallback refers to send's own parameter, so it is valid only while emit_or is running.
    runtime.app().emit_or("qor://signin-state", what, [&] { unheard.push_back(what); });
  };
  send("before the page listens");
  std::uint64_t id = runtime.events().listen("qor://signin-state", 3);
  send("heard");
  runtime.events().unlisten(id);
  send("after it stopped");
  EXPECT_EQ(unheard, (std::vector<std::string>{"before the page listens", "after it stopped"}));
  EXPECT_EQ(host.delivered, std::vector<std::string>{"qor://signin-state [3]"});
}

TEST_F(RuntimeTest, FileDialogsAndUrlsGoThroughTheHostAndTheUrlRule) {
  Runtime runtime(host, config);
  FileDialogRequest request;
  request.default_name = "backup.zip";
  // The fake host picks no file, and that empty result must come through to the caller unchanged.
  EXPECT_EQ(runtime.app().save_file(request), std::nullopt);
  EXPECT_EQ(host.asked, std::vector<std::string>{"save backup.zip"});
  try {
    runtime.app().open_url("file:///etc/passwd");
    FAIL() << "a file URL was opened";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "not allowed to open the URL file:///etc/passwd");
  }
}

TEST_F(RuntimeTest, ASecondStartBringsTheWindowForwardAndHandsOnItsLinksAfterSetup) {
  std::promise<std::string> link;
  // The handler is set outside the Runtime and refers to a local promise, so it has to be cleared
  // before the test returns.
  set_deep_link_handler([&](AppHandle&, const std::string& url) { link.set_value(url); });
  {
    Runtime runtime(host, config);
    runtime.on_second_start({"/usr/bin/kelvarion", "kelvarion://signin?tt=1"});
    // The window comes forward at once, before setup. The link waits for start, whose own
    // arguments carry none, so the one received must come from the second start.
    EXPECT_EQ(host.forward, 1);
    runtime.start({"/usr/bin/kelvarion"});
    EXPECT_EQ(link.get_future().get(), "kelvarion://signin?tt=1");
  }
  set_deep_link_handler(nullptr);
}

}  // namespace
}  // namespace kv
