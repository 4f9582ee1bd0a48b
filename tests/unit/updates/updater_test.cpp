// The updater against the stand-in update host, with keys made by minisign
// for each test: every bad answer ends in its code or in "no update", and
// the executable is byte for byte what it was, except after the one valid
// install.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "src/updates/update_error.hpp"
#include "src/updates/updater.hpp"
#include "tests/standins/minisign_key.hpp"
#include "tests/standins/update_standin.hpp"
#include "tests/support/faulty_file_env.hpp"
#include "tests/support/test_support.hpp"

namespace kv::updates {
namespace {

namespace fs = std::filesystem;
using test::CannedResponse;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Hidden files are listed too, so a staged package left behind would show up. The names are sorted
// because directory_iterator gives no set order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A signature line of a signature file with one decoded byte flipped.
std::string tampered(const std::string& signature_b64, size_t line, size_t byte) {
  std::string file = test::unbase64(signature_b64);
  size_t start = 0;
  for (size_t i = 0; i < line; ++i) start = file.find('\n', start) + 1;
  size_t end = file.find('\n', start);
  std::string raw = test::unbase64(file.substr(start, end - start));
  raw[byte] = static_cast<char>(raw[byte] ^ 0x01);
  return test::base64(file.substr(0, start) + test::base64(raw) + file.substr(end));
}

std::string with_trusted_comment(const std::string& signature_b64, const std::string& comment) {
  std::string file = test::unbase64(signature_b64);
  // The line, not the end of "untrusted comment: ".
  size_t start = file.find("\ntrusted comment: ") + 1;
  size_t end = file.find('\n', start);
  return test::base64(file.substr(0, start) + "trusted comment: " + comment + file.substr(end));
}

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest() {
    fs::create_directories(app_dir);
    fs::create_directories(dir.path() / "keys");
    fs::create_directories(dir.path() / "stranger");
    std::ofstream(exe, std::ios::binary) << kOld;
    fs::permissions(exe, fs::perms(0755));
    settings.endpoint = standin.manifest_url();
    settings.pubkey = key.public_key();
    settings.allow_loopback_http = true;
    settings.current_version = "0.5.0-qor.1";
    settings.platform = "linux-x86_64";
    settings.executable = exe;
  }

  // Check, then install what was offered: "installed", "no update" or the
  // code of the failure.
  std::string update() {
    Updater updater(settings);
    try {
      std::optional<Release> release = updater.check();
      if (!release) return "no update";
      updater.download_and_install(*release, recorder());
      return "installed";
    } catch (const UpdateError& e) {
      return e.what();
    }
  }

  // The callbacks append without clearing, so a second update in the same test adds to what the
  // first recorded. An unknown length is recorded as "?".
  DownloadEvents recorder() {
    return {[this](std::optional<std::uint64_t> length) {
              events.push_back("Started " + (length ? std::to_string(*length) : std::string("?")));
            },
            [this](std::size_t n) { chunks.push_back(n); },
            [this] { events.push_back("Finished"); }};
  }

  // The version and the signature are not compared here, so a test can offer a package under a
  // number it was not signed for.
  void offer(const std::string& version, const std::string& signature) {
    standin.set_manifest(standin.manifest_for(version, signature));
  }

  static constexpr const char* kOld = "#!/bin/sh\necho the running version\n";
  test::TempDir dir;
  fs::path app_dir = dir.path() / "app";
  fs::path exe = app_dir / "kelvarion";
  test::MinisignKey key{dir.path() / "keys"};
  test::UpdateStandin standin;
  UpdaterSettings settings;
  std::vector<std::string> events;
  std::vector<std::size_t> chunks;
  const std::string package = "#!/bin/sh\necho the new version\n" + std::string(700000, '#');
};

TEST_F(UpdaterTest, AVerifiedNewerPackageReplacesTheExecutable) {
  offer("0.5.0", key.sign_release(package, "0.5.0"));
  standin.set_package(package);

  EXPECT_EQ(update(), "installed");
  EXPECT_TRUE(read_bytes(exe) == package) << "the executable is not the package";
  EXPECT_EQ(fs::status(exe).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(names_in(app_dir), std::vector<std::string>{"kelvarion"});
  EXPECT_EQ(events, (std::vector<std::string>{"Started " + std::to_string(package.size()), "Finished"}));
  std::size_t total = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    total += chunks[i];
    // Progress comes in steps of at least kProgressStep; only the last chunk, which carries the
    // rest, may be smaller.
    if (i + 1 < chunks.size()) {
      EXPECT_GE(chunks[i], Updater::kProgressStep);
    }
  }
  EXPECT_EQ(total, package.size());
}

TEST_F(UpdaterTest, BadInputEndsInItsCodeAndLeavesTheExecutableAlone) {
  test::MinisignKey stranger{dir.path() / "stranger"};
  const std::string good = key.sign_release(package, "0.5.0");
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string expected;
    bool downloads;  // whether the package is asked for at all
  };
  // False in the last column means the update ends at the manifest or before it: version,
  // platform, address, the signature's form and its key id are settled there. What depends on the
  // package's bytes, and the signed version too, is refused only after the package has been asked
  // for.
  const Case cases[] = {
      {"same version", [&] { offer("0.5.0-qor.1", good); }, "no update", false},
      {"older version (no downgrade)", [&] { offer("0.4.2", good); }, "no update", false},
      {"no update (204)", [&] { standin.set_manifest_response({204, {}, "", {}, false}); }, "no update", false},
      {"broken signature", [&] { offer("0.5.0", tampered(good, 1, 30)); }, "updater.signature_mismatch", true},
      {"unreadable signature", [&] { offer("0.5.0", "bm90IGEgc2lnbmF0dXJl"); }, "updater.invalid_signature", false},
      {"signed by another key", [&] { offer("0.5.0", stranger.sign_release(package, "0.5.0")); }, "updater.wrong_key", false},
      {"package changed after signing", [&] { offer("0.5.0", key.sign_release(package + "x", "0.5.0")); },
       "updater.signature_mismatch", true},
      {"trusted comment changed", [&] { offer("0.5.0", with_trusted_comment(good, "version 9.9.9")); },
       "updater.comment_mismatch", true},
      // An older build, signed as what it is, offered under a newer number.
      {"signed as another version", [&] { offer("0.6.0", key.sign_release(package, "0.4.0")); },
       "updater.signature_mismatch", true},
      {"signed without a version", [&] { offer("0.5.0", key.sign(package, "timestamp:1 file:kelvarion")); },
       "updater.signature_mismatch", true},
      {"missing platform entry",
       [&] {
         Json m = standin.manifest_for("0.5.0", good);
         m["platforms"] = {{"windows-x86_64", m["platforms"]["linux-x86_64"]}};
         standin.set_manifest(m);
       },
       "updater.no_platform", false},
      {"malformed JSON",
       [&] { standin.set_manifest_response({200, {}, R"({"version": "0.5.0", "platforms": )", {}, false}); },
       "updater.invalid_manifest", false},
      {"manifest 404", [&] { standin.set_manifest_response({404, {}, "Not Found", {}, false}); },
       "updater.server_error", false},
      {"manifest 500", [&] { standin.set_manifest_response({500, {}, "oops", {}, false}); },
       "updater.server_error", false},
      {"package 404",
       [&] {
         offer("0.5.0", good);
         standin.set_package_response({404, {}, "Not Found", {}, false});
       },
       "updater.server_error", true},
      {"package over the size cap",
       [&] {
         // One byte less than the package: 700030 for its 700031 bytes.
         settings.max_package_bytes = package.size() - 1;
         offer("0.5.0", good);
       },
       "updater.too_large", true},
      {"package over the size cap without a length",
       [&] {
         // With no length announced, the excess shows only by counting the bytes that arrive.
         settings.max_package_bytes = package.size() - 1;
         offer("0.5.0", good);
         standin.set_package(package, false);
       },
       "updater.too_large", true},
      {"package on a plain address",
       [&] {
         Json m = standin.manifest_for("0.5.0", good);
         m["platforms"]["linux-x86_64"]["url"] = "http://updates.example/kelvarion";
         standin.set_manifest(m);
       },
       "updater.insecure_url", false},
      {"loopback http in a release build",
       [&] {
         settings.allow_loopback_http = false;
         offer("0.5.0", good);
       },
       "updater.insecure_url", false},
      {"endpoint unreachable",
       [&] { settings.endpoint = "http://127.0.0.1:1/updates/kelvarion-qor-latest.json"; },
       "updater.network", false},
  };
  for (const Case& c : cases) {
    UpdaterSettings saved = settings;
    standin.set_package(package);
    standin.set_manifest_response({204, {}, "", {}, false});
    size_t asked_before = standin.package_requests();
    c.arrange();
    EXPECT_EQ(update(), c.expected) << c.what;
    EXPECT_EQ(standin.package_requests() - asked_before, c.downloads ? 1u : 0u) << c.what;
    EXPECT_TRUE(read_bytes(exe) == kOld) << c.what << ": the executable changed";
    EXPECT_EQ(names_in(app_dir), std::vector<std::string>{"kelvarion"}) << c.what;
    // Some cases change the cap, the flag or the endpoint, which would spoil the cases after them.
    settings = saved;
  }
}

TEST_F(UpdaterTest, APackageWithoutALengthInstallsWithProgressOfUnknownTotal) {
  offer("0.6.0", key.sign_release(package, "0.6.0", true));
  // The second argument leaves out the length, so Started has no total to report and the sum of
  // the chunks must show that everything arrived.
  standin.set_package(package, false);
  EXPECT_EQ(update(), "installed");
  EXPECT_TRUE(read_bytes(exe) == package) << "the executable is not the package";
  EXPECT_EQ(events, (std::vector<std::string>{"Started ?", "Finished"}));
  std::size_t total = 0;
  for (std::size_t n : chunks) total += n;
  EXPECT_EQ(total, package.size());
}

TEST_F(UpdaterTest, AnInstallNeverTakesAVersionThatIsNotNewer) {
  Updater updater(settings);
  standin.set_package(package);
  for (const char* version : {"0.5.0-qor.1", "0.4.0", "not a version"}) {
    // Each release is signed for the very version it names, so the signature is no reason to
    // refuse it. It goes straight to download_and_install without a check, so the install has to
    // compare versions itself. Text that is no version gets the same code.
    Release stale{version, std::nullopt, std::nullopt, standin.package_url(), key.sign_release(package, version)};
    try {
      updater.download_and_install(stale, {});
      ADD_FAILURE() << version << " was installed";
    } catch (const UpdateError& e) {
      EXPECT_STREQ(e.what(), "updater.not_newer") << version;
    }
  }
  EXPECT_EQ(standin.package_requests(), 0u);
  EXPECT_TRUE(read_bytes(exe) == kOld) << "the executable changed";
}

// A disk that fills up or goes bad while the package arrives, an fsync that
// reports a failed write, and a rename the system refuses: the install fails,
// the executable is the old one and no part of the package stays beside it.
TEST_F(UpdaterTest, AFullOrFailingDiskLeavesTheOldExecutableAlone) {
  offer("0.5.0", key.sign_release(package, "0.5.0"));
  standin.set_package(package);
  // The staged file's name goes on after this prefix, so the messages are matched by their start
  // and end and the part between is left open.
  const std::string staged = app_dir.string() + "/.kelvarion.update-";
  // Both disk faults strike after 1000 of the package's 700031 bytes, so part of it has already
  // been written.
  const struct {
    const char* fault;
    void (*arrange)(test::FaultyFileEnv&);
    std::string detail_start, detail_end;
  } faults[] = {
      {"full disk", [](test::FaultyFileEnv& env) { env.fill_disk_after(1000); }, "cannot write " + staged,
       ": No space left on device"},
      {"bad disk", [](test::FaultyFileEnv& env) { env.break_disk_after(1000); }, "cannot write " + staged,
       ": Input/output error"},
      {"failed sync", [](test::FaultyFileEnv& env) { env.fail_syncs(); }, "cannot write " + staged,
       " to the disk: Input/output error"},
      {"rename refused", [](test::FaultyFileEnv& env) { env.refuse_renames(EIO); }, "cannot put " + staged,
       " in place of " + exe.string() + ": Input/output error"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.fault);
    test::FaultyFileEnv env;
    f.arrange(env);
    try {
      Updater updater(settings);
      std::optional<Release> release = updater.check();
      ASSERT_TRUE(release);
      // Put in place only after the check, so the faults meet the install alone. It goes out of
      // scope with the try block, before the handler and the checks on the folder run.
      test::ScopedFileEnv faulty(env);
      updater.download_and_install(*release, {});
      ADD_FAILURE() << "installed";
    } catch (const UpdateError& e) {
      EXPECT_STREQ(e.what(), "updater.install_failed");
      // rfind from position 0 can match only at the very start, so this asks whether the detail
      // begins with detail_start.
      EXPECT_EQ(e.detail().rfind(f.detail_start, 0), 0u) << e.detail();
      EXPECT_TRUE(e.detail().ends_with(f.detail_end)) << e.detail();
    }
    EXPECT_TRUE(read_bytes(exe) == kOld) << "the executable changed";
    EXPECT_EQ(names_in(app_dir), std::vector<std::string>{"kelvarion"});
  }
  // With the faults gone the same offer installs, so the failed attempts left nothing in the way.
  EXPECT_EQ(update(), "installed");
}

// Runs `work` in a child process that has no right to write `folder`: for an
// ordinary user the folder's mode does it; root first becomes "nobody".
std::string without_write_access(const fs::path& folder, const std::function<std::string()>& work) {
  fs::permissions(folder, fs::perms(0555));
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  // The child works on a copy of the memory, so what it records in the fixture is lost and only
  // the result string comes back, through the pipe. If the fork fails, nothing is written and the
  // result is empty.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // The mode does not hold root back, so root gives up its rights. The groups must go before the
    // user id, since after setuid the process may no longer change them. A failure exits without
    // writing, which leaves the caller an empty string.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    // The child then leaves through _exit, which runs no destructors, so it does not tear down the
    // fixture that the parent still uses.
    std::string result = work();
    (void)!::write(pipe_fds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string result;
  char buf[256];
  // read returns 0 only once every write end is closed, which is why the parent closes its own
  // first. Reading before waitpid keeps a long result from blocking the child on a full pipe.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  fs::permissions(folder, fs::perms(0755));
  return result;
}

TEST_F(UpdaterTest, AnUnwritableFolderFailsBeforeTheDownload) {
  offer("0.5.0", key.sign_release(package, "0.5.0"));
  standin.set_package(package);
  // The child must reach the folder to be refused in it.
  fs::permissions(dir.path(), fs::perms(0755));
  EXPECT_EQ(without_write_access(app_dir, [this] { return update(); }), "updater.not_writable");
  // The folder has to be found unwritable before the package is requested, so nothing is fetched
  // in vain.
  EXPECT_EQ(standin.package_requests(), 0u);
  EXPECT_TRUE(read_bytes(exe) == kOld) << "the executable changed";
  EXPECT_EQ(names_in(app_dir), std::vector<std::string>{"kelvarion"});
}

}  // namespace
}  // namespace kv::updates
