// A WebDAV backup of a store of 100,000 tasks to a local lighttpd, beside
// the bare cost of the same work: the app's own export written to a file,
// then `curl -T` of that file to the same folder with the same credentials.
// Read the ratio of BM_WebdavBackup to BM_ExportThenCurlUpload: what the
// sealing, the listing, the retention and the record add to the transfer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bench/support/task_store.hpp"
#include "platform/linux/ports/linux_ports.hpp"
#include "src/commands/backup/backup_archive.hpp"
#include "src/commands/qor_backups/webdav_backup.hpp"
#include "src/core/files.hpp"
#include "src/db/db.hpp"
#include "src/qor/bridge/qor_bridge.hpp"
#include "src/qor/crypto/keys.hpp"
#include "src/qor/engine/state_file.hpp"
#include "tests/standins/webdav_server.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kTasks = 100000;

// Members are destroyed in reverse order, so the bridge goes first, while the database, mutex and
// config that its callbacks use still exist. Keep `bridge` last.
struct Bed {
  kv::test::TempDir root;
  std::unique_ptr<kv::db::Db> db;
  kv::test::WebdavServer server;
  kv::test::FakeApp app;
  std::mutex mutex;
  std::optional<kv::WebdavConfigData> config;
  std::unique_ptr<kv::qor::QorBridge> bridge;

  // The environment is set before anything else runs, so that whatever follows the XDG variables
  // lands in the temporary folder instead of the user's own.
  Bed() {
    ::setenv("XDG_DATA_HOME", (root.path() / "share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    kv::platform::install_linux_ports();
    const fs::path data = kv::db::data_dir();
    fs::create_directories(data / "logs");
    kv::bench::seed_task_store(data / "done.db", kTasks);
    db = std::make_unique<kv::db::Db>(kv::test::open_test_db(data / "done.db"));
    // `curl -T` does not create collections, so the target folder has to be on the server's disk
    // before the first upload.
    fs::create_directories(server.root() / "bench");
    config = kv::WebdavConfigData{true, server.url("bench"), server.account().user, server.account().password,
                                  std::nullopt};

    kv::qor::QorState session;
    session.email = "bench@example.test";
    // Written before the engine below is constructed on the same path. The data key is not part of
    // this file; it is set on the live session afterwards.
    kv::qor::write_state_file(session, root.path() / "qor-state.json");
    kv::qor::HostCallbacks host;
    // The same export function that the curl benchmark calls, so its cost appears on both sides of
    // the ratio.
    host.host_export_backup = [this] { return kv::build_backup_zip(*db); };
    host.host_read_webdav_config = [this](std::string) {
      std::lock_guard<std::mutex> lock(mutex);
      return config;
    };
    // Replaces the config in memory only, under the lock that the read callback also takes; a
    // later pass reads what an earlier one wrote.
    host.host_write_webdav_config = [this](std::string, kv::WebdavConfigData data) {
      std::lock_guard<std::mutex> lock(mutex);
      config = std::move(data);
    };
    bridge = std::make_unique<kv::qor::QorBridge>(
        app, std::make_unique<kv::qor::QorEngine>(root.path() / "qor-state.json"), std::move(host));
    bridge->engine().update([](kv::qor::Session& s) { s.set_data_key(kv::qor::random_data_key()); });
  }
};

// Built on the first call and shared by both benchmarks. Each calls it ahead of its timed loop, so
// seeding 100,000 tasks is not measured.
Bed& bed() {
  static Bed b;
  return b;
}

void BM_WebdavBackup(benchmark::State& state) {
  Bed& b = bed();
  size_t bytes = 0;
  for (auto _ : state) bytes = kv::qor::run_webdav_backup(*b.bridge)["size"].get<size_t>();
  // The size of the last backup, not the sum over the passes.
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ExportThenCurlUpload(benchmark::State& state) {
  Bed& b = bed();
  const fs::path out = b.root.path() / "export.zip";
  // Without --fail curl exits with 0 on an HTTP error status, and a refused upload would be timed
  // as a good one.
  const std::string command = "curl -sS --fail -o /dev/null -T '" + out.string() + "' -u '" +
                              b.server.account().user + ":" + b.server.account().password + "' '" +
                              b.server.url("bench/curl-upload.zip") + "'";
  for (auto _ : state) {
    // Every pass replaces the same local file and uploads to the same name. The timing includes
    // the export, the file write and the start of the curl process.
    kv::files::replace_file(out, kv::build_backup_zip(*b.db));
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}

}  // namespace

// Wall time, because curl and lighttpd run in processes of their own, whose CPU time would not be
// counted here. Both benchmarks run the same fixed number of passes.
BENCHMARK(BM_WebdavBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_ExportThenCurlUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

BENCHMARK_MAIN();
