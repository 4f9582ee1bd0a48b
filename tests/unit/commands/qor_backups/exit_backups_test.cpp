// The backups at exit: each bounded, whatever the servers do.
#include "src/commands/qor_backups/exit_backups.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "src/commands/qor_backups/webdav_backup.hpp"
#include "tests/standins/loopback_server.hpp"
#include "tests/standins/webdav_server.hpp"
#include "tests/unit/commands/qor_backups/backup_bed.hpp"

namespace kv::qor {
namespace {

namespace fs = std::filesystem;
using test_bed::Bed;

class ExitBackupsTest : public ::testing::Test {
 protected:
  void SetUp() override { standin.reset(); }
  // The callback holds a reference to the bed and cancels its token, so the bed must outlive the
  // run that takes this bound. The limit is 300 milliseconds.
  ExitBound bound(Bed& bed) {
    return {std::chrono::milliseconds(300), [&bed] { bed.cancellation.cancel(); }};
  }
  WebdavConfigData target(const std::string& url) const {
    return {true, url, server.account().user, server.account().password, std::nullopt};
  }

  test::QorStandin standin;
  test::WebdavServer server;
};

TEST_F(ExitBackupsTest, BothTargetsGetTheirBackup) {
  Bed bed(standin);
  fs::create_directories(server.root() / "b");
  bed.host.webdav = target(server.url("b"));
  cloud_backup_now(bed.state, bound(bed));
  webdav_backup_now(bed.state, bound(bed));
  EXPECT_EQ(standin.count("PUT /storage/{id}"), 1);
  // Subtracting the end iterator counts the folder's entries, so this expects exactly one file and
  // nothing left over beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(server.root() / "b"), fs::directory_iterator()), 1);
}

// Servers that take a request and never answer: each run gives up at its
// bound instead of its requests' own, much longer, limits.
TEST_F(ExitBackupsTest, StalledServersAreLeftBehind) {
  Bed bed(standin);
  standin.fault({{"route", "POST /backups"}, {"stall", true}});
  test::LoopbackServer stalled([](const test::ReceivedRequest&) {
    test::CannedResponse never;
    // Ten minutes of silence is far beyond the 300 millisecond bound, so a run can only come back
    // in time by giving up.
    never.head_delay = std::chrono::minutes(10);
    return never;
  });
  bed.host.webdav = target(stalled.origin() + "/b");
  cloud_backup_now(bed.state, bound(bed));
  webdav_backup_now(bed.state, bound(bed));
  // One request arrived, so the run was really waiting on the server when it was cut off. No
  // upload followed it, and the WebDAV target below keeps no success time.
  EXPECT_EQ(standin.count("POST /backups"), 1);
  EXPECT_EQ(standin.count("PUT /storage/{id}"), 0);
  EXPECT_FALSE(bed.host.webdav->last_success_at);
}

TEST_F(ExitBackupsTest, ALockedSessionBuildsNothing) {
  Bed bed(standin);
  bed.host.webdav = target(server.url("b"));
  bed.lock();
  cloud_backup_now(bed.state, bound(bed));
  webdav_backup_now(bed.state, bound(bed));
  EXPECT_EQ(bed.host.exports, 0);
  // A state that holds no bridge has nothing to back up, and both calls must simply return, here
  // with their default bound.
  ManagedState without_bridge;
  cloud_backup_now(without_bridge);
  webdav_backup_now(without_bridge);
}

}  // namespace
}  // namespace kv::qor
