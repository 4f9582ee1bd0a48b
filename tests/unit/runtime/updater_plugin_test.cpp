// The updater plugin as the page calls it: the offered update's handle, the
// progress channel and the texts of its refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "src/runtime/updater_plugin.hpp"
#include "tests/standins/minisign_key.hpp"
#include "tests/standins/update_standin.hpp"
#include "tests/support/test_support.hpp"

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Unwraps the reply's "ok" member, so {"ok":null} reads as "ok null". Tests drop the first three
// characters, "ok ", to get back to the JSON.
class Answer final : public CallReply {
 public:
  void ok_text(std::string reply) override { done_.set_value("ok " + parse_json(reply)["ok"].dump()); }
  void error(const std::string& text) override { done_.set_value("error " + text); }
  // Can be called once per answer, because a std::future gives up its value on the first get.
  std::string get() { return future_.get(); }

 private:
  std::promise<std::string> done_;
  std::future<std::string> future_ = done_.get_future();
};

// Wires a plugin to a local update server, a fresh signing key and an executable that holds "old".
// Tests build the plugin themselves, after any change to settings, and read the executable back to
// see whether an install took place.
class UpdaterPluginTest : public ::testing::Test {
 protected:
  UpdaterPluginTest() {
    fs::create_directories(dir.path() / "keys");
    std::ofstream(exe, std::ios::binary) << "old";
    settings.endpoint = standin.manifest_url();
    settings.pubkey = key.public_key();
    settings.allow_loopback_http = true;
    settings.current_version = "0.5.0-qor.1";
    settings.platform = "linux-x86_64";
    settings.executable = exe;
  }

  // Blocks until the plugin answers, so it suits one command at a time. A test that needs two
  // overlapping commands calls handle directly for the first.
  std::string call(UpdaterPlugin& plugin, const std::string& command, Json args = Json::object()) {
    auto answer = std::make_shared<Answer>();
    plugin.handle("plugin:updater|" + command, args, answer);
    return answer->get();
  }

  // The handle of the update the last check offered.
  static std::uint64_t rid_of(const std::string& reply) { return parse_json(reply.substr(3))["rid"]; }

  std::vector<Json> heard() {
    // Takes the same lock as the event callback and returns a copy, which the test can walk
    // without holding it.
    std::lock_guard lock(mutex);
    return delivered;
  }

  std::string installed() {
    std::ifstream in(exe, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  test::TempDir dir;
  // Built from dir, as the key below is, so both must be declared after it.
  fs::path exe = dir.path() / "kelvarion";
  test::MinisignKey key{dir.path() / "keys"};
  test::UpdateStandin standin;
  updates::UpdaterSettings settings;
  std::mutex mutex;
  std::vector<Json> delivered;
  // The callback uses mutex and delivered, so both are declared above the hub and outlive it.
  EventHub events{[this](const std::string& event, const Json& payload, const Json& handlers) {
    std::lock_guard lock(mutex);
    delivered.push_back({{"event", event}, {"payload", payload}, {"handlers", handlers}});
  }};
  WorkerPool pool{2};
  // 600 * 1024 is 614400 bytes, the contentLength that the Started event must report.
  const std::string package = std::string(600 * 1024, 'p');
};

TEST_F(UpdaterPluginTest, ACheckHandsOutAHandleThatTheInstallReportsProgressOn) {
  standin.set_manifest(standin.manifest_for("0.5.0", key.sign_release(package, "0.5.0"), "Faster start"));
  standin.set_package(package);
  UpdaterPlugin plugin(settings, events, pool);

  std::string offered = call(plugin, "check");
  Json update = parse_json(offered.substr(3));
  EXPECT_EQ(update["currentVersion"], "0.5.0-qor.1");
  EXPECT_EQ(update["version"], "0.5.0");
  EXPECT_EQ(update["body"], "Faster start");
  // The date reaches the page with its UTC offset written as +00:00, not as Z.
  EXPECT_EQ(update["date"], "2026-12-01T10:00:00+00:00");

  const std::string channel = "updater://progress/1";
  events.listen(channel, 42);
  EXPECT_EQ(call(plugin, "download_and_install", {{"rid", update["rid"]}, {"onEvent", channel}}), "ok null");
  // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 600 KB.
  EXPECT_TRUE(installed() == package);

  std::vector<Json> got = heard();
  // Started, at least one Progress and Finished. How many chunks the body arrives in is not fixed,
  // so the test checks their sum and not their number.
  ASSERT_GE(got.size(), 3u);
  for (const Json& e : got) {
    EXPECT_EQ(e["event"], channel);
    EXPECT_EQ(e["handlers"], Json::array({42}));
  }
  EXPECT_EQ(got.front()["payload"], Json::parse(R"({"event":"Started","data":{"contentLength":614400}})"));
  EXPECT_EQ(got.back()["payload"], Json::parse(R"({"event":"Finished"})"));
  std::uint64_t received = 0;
  // Skips the first and last events, which are Started and Finished; the chunk lengths between
  // them must add up to 614400.
  for (size_t i = 1; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i]["payload"]["event"], "Progress");
    received += got[i]["payload"]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, package.size());

  // The handle is spent once its update is in place.
  EXPECT_EQ(call(plugin, "download_and_install", {{"rid", update["rid"]}, {"onEvent", channel}}),
            "error updater.unknown_update");
}

TEST_F(UpdaterPluginTest, OnlyTheLatestCheckHoldsAnUpdate) {
  standin.set_manifest(standin.manifest_for("0.5.0", key.sign_release(package, "0.5.0")));
  UpdaterPlugin plugin(settings, events, pool);
  const std::uint64_t first = rid_of(call(plugin, "check"));
  const std::uint64_t second = rid_of(call(plugin, "check"));
  // A new check gives a new handle even when it finds the same version, and the earlier handle
  // stops working.
  EXPECT_NE(first, second);
  const Json stale = {{"rid", first}, {"onEvent", "updater://progress/x"}};
  EXPECT_EQ(call(plugin, "download_and_install", stale), "error updater.unknown_update");

  // The manifest now names the running version. The check offers nothing, and it also drops the
  // handle that the second check gave out.
  standin.set_manifest(standin.manifest_for("0.5.0-qor.1", key.sign_release(package, "0.5.0-qor.1")));
  EXPECT_EQ(call(plugin, "check"), "ok null");
  const Json gone = {{"rid", second}, {"onEvent", "updater://progress/x"}};
  EXPECT_EQ(call(plugin, "download_and_install", gone), "error updater.unknown_update");
  // Both refusals came from the handle alone, before the package was asked for.
  EXPECT_EQ(standin.package_requests(), 0u);
}

TEST_F(UpdaterPluginTest, RefusalsAnswerWithTheirText) {
  // The signature covers other bytes than the package served below, so the check still offers the
  // update and the mismatch shows only at the install.
  standin.set_manifest(standin.manifest_for("0.5.0", key.sign_release(package + "tampered", "0.5.0")));
  standin.set_package(package);
  UpdaterPlugin plugin(settings, events, pool);
  const std::uint64_t rid = rid_of(call(plugin, "check"));
  const std::string channel = "updater://progress/7";
  // The order matters: the refusals at the top must leave the handle usable, because the last case
  // needs it to get as far as the signature. rid + 1 is a handle that was not given out.
  const std::pair<Json, std::string> cases[] = {
      {{{"rid", rid + 1}, {"onEvent", channel}}, "error updater.unknown_update"},
      {{{"rid", rid}, {"onEvent", "achievements://unlocked"}},
       "error plugin:updater|download_and_install: `onEvent` must name an event under updater://progress/"},
      {{{"rid", rid}}, "error plugin:updater|download_and_install: invalid arguments: `rid` and `onEvent` are required"},
      {{{"rid", "1"}, {"onEvent", channel}},
       "error plugin:updater|download_and_install: invalid arguments: invalid type: string \"1\", expected u64"},
      {{{"rid", rid}, {"onEvent", channel}}, "error updater.signature_mismatch"},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(call(plugin, "download_and_install", args), expected) << args;
  // The failed signature must leave the old executable in place, although the package had been
  // served.
  EXPECT_TRUE(installed() == "old");
  EXPECT_EQ(call(plugin, "install"), "error plugin:updater|install is not supported by this program");
}

TEST_F(UpdaterPluginTest, OneInstallAtATime) {
  // The package's body stops half way, so the first install is still
  // running when the second is asked for.
  test::CannedResponse stalled{200, {}, package, {}, true};
  standin.set_package_response(stalled);
  standin.set_manifest(standin.manifest_for("0.5.0", key.sign_release(package, "0.5.0")));
  // Ends the stalled download after half a second. It must be set before the plugin is built from
  // these settings.
  settings.package_limits.body = 500ms;
  UpdaterPlugin plugin(settings, events, pool);
  const std::uint64_t rid = rid_of(call(plugin, "check"));

  auto first = std::make_shared<Answer>();
  // Not sent through call, which would block until this install had failed and leave nothing for
  // the second request to collide with.
  plugin.handle("plugin:updater|download_and_install", {{"rid", rid}, {"onEvent", "updater://progress/a"}}, first);
  EXPECT_EQ(call(plugin, "download_and_install", {{"rid", rid}, {"onEvent", "updater://progress/b"}}),
            "error updater.busy");
  // The second request carried the same valid handle, so "busy" was about the running install. The
  // first then fails by itself when the body limit runs out.
  EXPECT_EQ(first->get(), "error updater.download_failed");
  EXPECT_TRUE(installed() == "old");
}

}  // namespace
}  // namespace kv
