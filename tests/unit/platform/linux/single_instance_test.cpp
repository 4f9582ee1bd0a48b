/*
 * Exercises the rule that one copy of the program runs per name, using real Unix sockets in a
 * temporary folder. The first acquire becomes Primary and, once it calls listen, receives the
 * arguments and working folder of later starts, which get Forwarded and no instance. Other tests
 * cover what is left after a release or a kill, starts that race, a hand-over that cannot succeed,
 * and folders that are not private enough. Starts collects what the running copy receives, since
 * its callbacks are awaited from the test's own thread.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/linux/single_instance.hpp"

namespace kv::shell {
namespace {

namespace fs = std::filesystem;
using Role = SingleInstance::Role;

// Later starts seen by a running copy.
class Starts {
 public:
  std::function<void(SecondStart)> sink() {
    // The function keeps a pointer to this object, so the object must still exist for as long as
    // the instance may deliver starts.
    return [this](SecondStart s) {
      std::lock_guard lock(m_);
      seen_.push_back(std::move(s));
      cv_.notify_all();
    };
  }
  // The first `n` starts, or fewer when they do not come within seconds.
  std::vector<SecondStart> wait_for(size_t n) {
    std::unique_lock lock(m_);
    // The condition is checked under the lock, also before the first wait, so a start that came
    // earlier is not missed. Running out of time is no error here; callers check the size they get
    // back.
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return seen_.size() >= n; });
    return seen_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<SecondStart> seen_;
};

// A private runtime folder (mkdtemp makes it 0700, as a login's is).
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kv-instance-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
  }
  void TearDown() override {
    // Full owner rights are put back first, since remove_all needs to list and write the folder.
    fs::permissions(folder_, fs::perms::owner_all);
    fs::remove_all(folder_);
  }
  fs::path with_mode(const std::string& name, mode_t mode) const {
    const fs::path folder = folder_ / name;
    // The mode is set by a separate chmod because the one given at creation is narrowed by the
    // umask.
    fs::create_directory(folder);
    ::chmod(folder.c_str(), mode);
    return folder;
  }
  fs::path socket_file(const std::string& name = "data") const {
    return folder_ / ("kelvarion-" + name + ".sock");
  }
  SingleInstance::Acquired acquire(const SecondStart& start = {}, const std::string& name = "data") {
    return SingleInstance::acquire(folder_, name, start);
  }

  fs::path folder_;
};

TEST_F(SingleInstanceTest, SecondStartHandsOverItsArgumentsAndWorkingFolder) {
  // The result is held in a variable for the whole test, as it owns the instance that keeps the
  // name taken.
  auto first = acquire({{"kelvarion"}, "/"});
  ASSERT_EQ(first.role, Role::Primary) << first.reason;
  Starts starts;
  // Listening starts before the second acquire, so the hand-over finds someone to take it.
  first.instance->listen(starts.sink());

  SecondStart second{{"/usr/bin/kelvarion", "kelvarion://x?tt=1", "é ü"}, "/tmp/work"};
  auto forwarded = acquire(second);
  EXPECT_EQ(forwarded.role, Role::Forwarded);
  EXPECT_EQ(forwarded.instance, nullptr);

  auto seen = starts.wait_for(1);
  ASSERT_EQ(seen.size(), 1u);
  // The arguments include a query string and non-ASCII text with a space, and must arrive
  // unchanged and in order.
  EXPECT_EQ(seen[0].args, second.args);
  EXPECT_EQ(seen[0].cwd, "/tmp/work");
}

TEST_F(SingleInstanceTest, ReleaseRemovesTheSocketFileAndFreesTheName) {
  auto first = acquire();
  ASSERT_EQ(first.role, Role::Primary) << first.reason;
  EXPECT_TRUE(fs::is_socket(socket_file()));
  first.instance->listen([](SecondStart) {});
  first.instance->release();
  EXPECT_FALSE(fs::exists(socket_file()));

  // `first` is still in scope here, so it is release, not destruction, that freed the name.
  auto again = acquire();
  EXPECT_EQ(again.role, Role::Primary) << again.reason;
  EXPECT_NE(again.instance, nullptr);
}

TEST_F(SingleInstanceTest, AKilledCopyLeavesNothingThatStopsTheNextStart) {
  // The child reports through this pipe, so the parent knows the name is taken before it kills the
  // child.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto owner = acquire();
    char role = owner.role == Role::Primary ? 'P' : 'x';
    // _exit ends the child at once; a normal return would go on running the test program a second
    // time.
    if (::write(ready[1], &role, 1) != 1) ::_exit(1);
    while (true) ::pause();
  }
  ::close(ready[1]);
  char role = 0;
  // Blocks until the child has its role. As the parent closed its own write end, a child that dies
  // early gives end of file and a failed check rather than a hang.
  ASSERT_EQ(::read(ready[0], &role, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(role, 'P');
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL leaves no chance to clean up, so the file is still there although nobody listens on
  // it.
  ASSERT_TRUE(fs::is_socket(socket_file())) << "the killed copy's socket file is the case under test";

  auto next = acquire();
  ASSERT_EQ(next.role, Role::Primary) << next.reason;
  Starts starts;
  next.instance->listen(starts.sink());
  // The name really is the new copy's: a later start reaches it.
  EXPECT_EQ(acquire({{"kelvarion", "kelvarion://later"}, "/"}).role, Role::Forwarded);
  ASSERT_EQ(starts.wait_for(1).size(), 1u);
}

TEST_F(SingleInstanceTest, SimultaneousStartsMakeOneRunningCopy) {
  constexpr int kStarts = 6;
  // Sized before the threads start, so each writes only its own element and nothing is
  // reallocated. It also keeps the winning instance alive until all the others have handed over.
  std::vector<SingleInstance::Acquired> results(kStarts);
  Starts starts;
  std::vector<std::thread> threads;
  for (int i = 0; i < kStarts; ++i) {
    threads.emplace_back([&, i] {
      // The index travels as an argument, which makes the six starts differ.
      results[i] = acquire({{"kelvarion", std::to_string(i)}, "/"});
      if (results[i].instance) results[i].instance->listen(starts.sink());
    });
  }
  for (auto& t : threads) t.join();
  int primaries = 0;
  int forwarded = 0;
  for (const auto& r : results) {
    primaries += r.role == Role::Primary;
    forwarded += r.role == Role::Forwarded;
  }
  // Whichever thread wins, the sum must come out as one Primary and five Forwarded; another role,
  // such as Refused, would show up in the second count.
  EXPECT_EQ(primaries, 1);
  EXPECT_EQ(forwarded, kStarts - 1);
  EXPECT_EQ(starts.wait_for(kStarts - 1).size(), size_t{kStarts - 1});
}

TEST_F(SingleInstanceTest, AStartTooLargeToHandOverEndsInsteadOfRunningBeside) {
  // Over 1 MiB of arguments, as a command line may hold.
  SecondStart huge{{"kelvarion"}, "/"};
  // Nine arguments of 120 KiB make 1080 KiB, just over the limit of 1024. Each one alone stays
  // below the 128 KiB that Linux allows for a single argument.
  for (int i = 0; i < 9; ++i) huge.args.push_back(std::string(120 * 1024, 'a' + i));

  auto first = acquire({{"kelvarion"}, "/"});
  ASSERT_EQ(first.role, Role::Primary) << first.reason;
  Starts starts;
  first.instance->listen(starts.sink());

  auto second = acquire(huge);
  EXPECT_EQ(second.role, Role::Refused);
  EXPECT_EQ(second.instance, nullptr);
  EXPECT_NE(second.reason.find("more than the 1 MiB it may hand over"), std::string::npos) << second.reason;

  // The running copy goes on taking starts, and the large one never came.
  EXPECT_EQ(acquire({{"kelvarion", "kelvarion://later"}, "/"}).role, Role::Forwarded);
  auto seen = starts.wait_for(1);
  // Exactly one start is expected, so even a partly delivered large one would fail the test.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].args, (std::vector<std::string>{"kelvarion", "kelvarion://later"}));

  // With no copy running, the same start is the running copy.
  EXPECT_EQ(acquire(huge, "other").role, Role::Primary);
}

TEST_F(SingleInstanceTest, AnOwnerThatTakesNothingStillKeepsASecondCopyOut) {
  // Something of ours listens on the name and closes every connection
  // unanswered: not a copy on its way out, as it is there each time.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address was zeroed and at most its size minus one is copied, so the path stays terminated.
  std::strncpy(addr.sun_path, socket_file().c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  std::thread owner([fd] {
    // Runs until accept fails, which the shutdown at the end of the test brings about.
    for (int peer; (peer = ::accept(fd, nullptr, nullptr)) >= 0;) ::close(peer);
  });

  auto second = acquire({{"kelvarion", "kelvarion://x"}, "/"});
  EXPECT_EQ(second.role, Role::Refused);
  EXPECT_EQ(second.instance, nullptr);
  EXPECT_NE(second.reason.find("does not take the hand-over"), std::string::npos) << second.reason;
  // The socket file belongs to a live listener, so the refused start must not have removed it.
  EXPECT_TRUE(fs::is_socket(socket_file()));

  ::shutdown(fd, SHUT_RDWR);
  // Shutting the socket down wakes the blocked accept on Linux. The thread is joined before the
  // close, so it cannot call accept on a descriptor number that is already free.
  owner.join();
  ::close(fd);
}

TEST_F(SingleInstanceTest, AFolderOthersCouldUseIsRefused) {
  const fs::path real = folder_ / "real";
  fs::create_directory(real);
  // Exactly mode 0700, so the link case fails only for being a link and not for what it points to.
  fs::permissions(real, fs::perms::owner_all, fs::perm_options::replace);
  struct Case {
    const char* what;
    std::function<fs::path()> make;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"mode 0755", [&] { return with_mode("open", 0755); }, "has mode 0755, not 0700"},
      {"mode 0770", [&] { return with_mode("group", 0770); }, "has mode 0770, not 0700"},
      {"mode 0711", [&] { return with_mode("passable", 0711); }, "has mode 0711, not 0700"},
      {"mode 0777", [&] { return with_mode("world", 0777); }, "has mode 0777, not 0700"},
      {"a link to a good folder", [&] {
         fs::create_directory_symlink(real, folder_ / "link");
         return folder_ / "link";
       }, "is not a folder"},
      {"a file", [&] {
         std::ofstream(folder_ / "file") << "x";
         return folder_ / "file";
       }, "is not a folder"},
      {"a missing folder", [&] { return folder_ / "missing"; }, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each folder is made only when its case runs, after `real` exists for the link to point to.
    const fs::path folder = c.make();
    auto got = SingleInstance::acquire(folder, "data", {});
    EXPECT_EQ(got.role, Role::Unavailable);
    EXPECT_EQ(got.instance, nullptr);
    EXPECT_NE(got.reason.find(c.reason), std::string::npos) << got.reason;
    // Following the link would have left a socket in the good folder behind it.
    EXPECT_FALSE(fs::exists(real / "kelvarion-data.sock"));
    // symlink_status does not follow links, so this looks only into real folders; a refusal must
    // leave nothing in them.
    if (fs::is_directory(fs::symlink_status(folder))) {
      EXPECT_TRUE(fs::is_empty(folder));
    }
  }
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderAPrivateOneUnderTheTempFolderServes) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied, because the pointer from getenv need not stay valid once the environment changes.
  std::string saved_runtime = saved ? saved : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", folder_.c_str(), 1);
  const fs::path chosen = runtime_folder();
  ::unsetenv("TMPDIR");
  // Put back before the checks, since a failed ASSERT returns from the test and would leave the
  // variable unset for later ones.
  if (saved) ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);

  EXPECT_EQ(chosen, folder_ / ("kelvarion-" + std::to_string(::getuid())));
  struct stat info {};
  ASSERT_EQ(::lstat(chosen.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The folder that was chosen must also pass acquire's own demand for mode 0700.
  EXPECT_EQ(SingleInstance::acquire(chosen, "data", {}).role, Role::Primary);
}

TEST(SingleInstanceNameTest, NamesDifferByDataFolder) {
  // The same path must give the same name each time, or two starts on one data folder would not
  // find each other.
  EXPECT_EQ(instance_name_for("/home/a/.local/share/Kelvarion"),
            instance_name_for("/home/a/.local/share/Kelvarion"));
  EXPECT_NE(instance_name_for("/home/a/.local/share/Kelvarion"),
            instance_name_for("/tmp/other/Kelvarion"));
}

}  // namespace
}  // namespace kv::shell
